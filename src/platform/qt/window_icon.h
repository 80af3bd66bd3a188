// The window and taskbar icon, made from the program's embedded DEFAULT_ICON (.ico bytes).
#pragma once

#include <QIcon>

namespace platform::qt {

// The embedded icon, or an empty icon when it cannot be decoded.
QIcon DefaultWindowIcon();

}  // namespace platform::qt
