// chasha on Windows: the Win32 front end started with the built-in constants.
#include <windows.h>

#include "app/program.h"
#include "platform/win32/run_program.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  return platform::win32::RunProgram(instance, app::BuiltInConstants());
}
