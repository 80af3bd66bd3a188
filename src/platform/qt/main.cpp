// chasha on Linux: the Qt front end started with the built-in constants.
#include "app/program.h"
#include "platform/qt/run_program.h"

int main() {
  return platform::qt::RunProgram(app::BuiltInConstants());
}
