#include "platform/qt/run_program.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include <QApplication>

#include "app/command_line.h"

#include "platform/qt/font_preload.h"
#include "platform/qt/qt_ports.h"
#include "platform/qt/window_icon.h"
#include "platform/qt/window_widget.h"
#include "text/encoding.h"

namespace platform::qt {
namespace {

QtMessageHandler qtMessages = nullptr;

// While the application object is made: Qt ends the process with abort() when it cannot open
// its platform (no display to connect to, no platform plugin). The program ends instead as it
// does whenever its window cannot be loaded: the message on standard error, exit code -1.
void StartUpMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    qtMessages(type, context, message);
    return;
  }
  const std::string reason = message.toStdString();
  const std::string failure = text::Gb18030ToUtf8(app::LoadFailureMessage());
  std::fprintf(stderr, "chasha: %s\nchasha: %s\n", reason.c_str(), failure.c_str());
  std::fflush(stderr);
  std::_Exit(-1);
}

}  // namespace

int RunProgram(const app::Constants& constants, const Text& openPath) {
  static char programName[] = "chasha";
  static char* arguments[] = {programName, nullptr};
  int argumentCount = 1;
  // Fontconfig loads on a helper thread while Qt starts, the font database fills on another
  // while the window and its pictures are built.
  const FontconfigPreload fontconfig;
  qtMessages = qInstallMessageHandler(StartUpMessage);
  QApplication application(argumentCount, arguments);
  qInstallMessageHandler(qtMessages);
  const FontPreload fonts(fontconfig);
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
      [&ports] { return ports.RunLoop(); }, openPath);
}

int RunCommandLine(int argc, char** argv, const app::Constants& constants) {
  std::vector<std::string_view> arguments;
  if (argc > 1) {
    for (const char* argument : std::span(argv + 1, static_cast<std::size_t>(argc - 1))) {
      arguments.emplace_back(argument);
    }
  }
  std::error_code error;
  const std::string currentFolder = std::filesystem::current_path(error).native();
  const app::StartRequest request = app::ParseCommandLine(arguments, currentFolder);
  switch (request.kind) {
    case app::StartRequest::Kind::kPrint:
      std::fputs(request.message.c_str(), stdout);
      return std::fflush(stdout) == 0 ? request.exitCode : 1;
    case app::StartRequest::Kind::kRefuse:
      std::fputs(request.message.c_str(), stderr);
      return request.exitCode;
    case app::StartRequest::Kind::kRun:
      break;
  }
  return RunProgram(constants, request.openPath);
}

}  // namespace platform::qt
