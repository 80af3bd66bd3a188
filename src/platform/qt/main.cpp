// chasha on Linux: the Qt front end started with the built-in constants.
#include "app/program.h"
#include "platform/qt/run_program.h"

int main(int argc, char** argv) {
  return platform::qt::RunCommandLine(argc, argv, app::BuiltInConstants());
}
