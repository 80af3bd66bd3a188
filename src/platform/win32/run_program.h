// The whole Win32 program around the core: OLE, the window, the ports and the core's program
// frame.
#pragma once

#include <windows.h>

#include "app/program.h"

namespace platform::win32 {

// Runs the program with `constants` and returns its exit code: 0 after the window has been
// closed; a window that cannot be made ends the process with -1 after saying so.
int RunProgram(HINSTANCE instance, const app::Constants& constants);

}  // namespace platform::win32
