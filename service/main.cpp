// chasha-reputation: the reputation service that chasha asks about a dropped file's digest.
#include "cli.h"

int main(int argc, char** argv) {
  return reputation::RunCommandLine(argc, argv);
}
