// Keeps the window untitled on X11, also on its taskbar button.
#pragma once

#include <QWidget>

namespace platform::qt {

// Qt names a window whose title is empty after the application (QPlatformWindow::
// formatWindowTitle); this clears the title properties of the created window again. Does
// nothing on other windowing systems.
void ClearWindowTitle(QWidget& window);

}  // namespace platform::qt
