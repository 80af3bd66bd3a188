// The whole Qt program around the core: the application object, the window, the ports and the
// core's program frame.
#pragma once

#include "app/program.h"

namespace platform::qt {

// Runs the program with `constants` and returns its exit code. The Qt application sees no
// command-line arguments: the program takes none.
int RunProgram(const app::Constants& constants);

}  // namespace platform::qt
