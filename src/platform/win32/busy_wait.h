// Long work of a handler without a frozen window: the work runs on a helper thread while the GUI
// thread takes only paint messages from its queue, so the frames that GIF players present reach
// the screen. Input, timer ticks and posted tasks stay queued until the work has ended (late
// ticks merge, as WM_TIMER does).
#pragma once

#include <functional>

#include "platform/win32/window_host.h"

namespace platform::win32 {

// After this many milliseconds the pointer over the window shows that it is busy.
inline constexpr unsigned kBusyCursorAfterMs = 300;

// On the GUI thread: runs `work` on a helper thread and returns when it has ended.
void RunWhilePainting(WindowHost& host, const std::function<void()>& work);

}  // namespace platform::win32
