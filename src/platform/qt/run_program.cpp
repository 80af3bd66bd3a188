#include "platform/qt/run_program.h"

#include <QApplication>

#include "platform/qt/font_preload.h"
#include "platform/qt/qt_ports.h"
#include "platform/qt/window_icon.h"
#include "platform/qt/window_widget.h"

namespace platform::qt {

int RunProgram(const app::Constants& constants) {
  static char programName[] = "chasha";
  static char* arguments[] = {programName, nullptr};
  int argumentCount = 1;
  QApplication application(argumentCount, arguments);
  // The font database fills on a helper thread while the window and its pictures are built.
  const FontPreload fonts;
  // The core decides when the program ends: when its window has been destroyed.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(DefaultWindowIcon());

  WindowWidget widget;
  // The X window exists, still unmapped, before the core builds its content.
  widget.CreateUnmapped();
  QtPorts ports(widget);
  return app::ProgramStart(
      ports, constants,
      [&widget](window::MainWindow& mainWindow) {
        widget.Attach(&mainWindow);
        widget.ShowCentred();
      },
      [&ports] { return ports.RunLoop(); });
}

}  // namespace platform::qt
