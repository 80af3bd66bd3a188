// The whole Qt program around the core: the application object, the window, the ports and the
// core's program frame.
#pragma once

#include "app/program.h"

namespace platform::qt {

// Runs the program with `constants` and returns its exit code. A non-empty `openPath` (in the
// core's code page) is opened as a drop of that file once the window is shown. The Qt
// application sees no command-line arguments.
int RunProgram(const app::Constants& constants, const Text& openPath = {});

// Does what the command line asks (app::ParseCommandLine): prints the usage or the version,
// refuses what it cannot use, or runs the program, opening the file it names. Returns the
// exit code.
int RunCommandLine(int argc, char** argv, const app::Constants& constants);

}  // namespace platform::qt
