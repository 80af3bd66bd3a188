// The program's frame: start-up, the handlers' wiring, and shutdown. A front end calls
// ProgramStart from its main function with its ports and its event loop.
#pragma once

#include <functional>
#include <optional>

#include "common/types.h"
#include "platform/ports.h"
#include "platform/user_folders.h"
#include "window/main_window.h"

namespace app {

// The built-in values the handlers use, in one place so tests can point them elsewhere.
struct Constants {
  Text reputationServiceHost;                    // host[:port] asked for file reputations
  Text hintPageAddress;                          // page opened by the hint label
  std::optional<platform::IconPlace> iconPlace;  // where a dropped file's icon is written
  Text winePrefix;  // where a shortcut's drive letters lead (GB18030; empty: nowhere)
};

// The message shown when the main window cannot be loaded, before the process ends with -1.
Text LoadFailureMessage();

// The shipped values: the build options, the per-user icon file and the user's Wine prefix
// (platform/user_folders.h).
Constants BuiltInConstants();

// Starts the program: builds the main window (raising its created event), hands it to `show`
// (the front end routes input to it and shows it centred), runs `runLoop` until the window has
// been destroyed, then runs the exit routine and returns 0. When the window cannot be built,
// ports.FatalError ends the process with -1 and the exit routine does not run.
// A non-empty `openPath` (in the core's code page) is dropped onto the window, as a drop of that
// one file, by a task posted once the window has been shown.
int ProgramStart(platform::Ports& ports, const Constants& constants,
                 const std::function<void(window::MainWindow&)>& show,
                 const std::function<int()>& runLoop, const Text& openPath = {});

}  // namespace app
