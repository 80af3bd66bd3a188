#include "app/program.h"

#include "app/default_media.h"

#include "app/handlers/handle_got_file.h"
#include "app/handlers/handle_scan_click.h"
#include "app/handlers/handle_walking_figure.h"
#include "text/encoding.h"
#include "window/ids.h"

#ifndef CHASHA_REPUTATION_SERVICE_HOST
#define CHASHA_REPUTATION_SERVICE_HOST "localhost"
#endif
#ifndef CHASHA_HINT_PAGE_ADDRESS
#define CHASHA_HINT_PAGE_ADDRESS "http://localhost/?fromuid=10001"
#endif

namespace app {
namespace {

// The program's own initialisation step; it has nothing to do.
void ProgramInitializer() {}

// The exit routine: releases the one value that outlived the events.
void HandleExit(DropState& drop) {
  drop.resolvedTargetPath.clear();
  drop.resolvedTargetPath.shrink_to_fit();
}

using window::EventArgs;
using window::EventKind;
namespace ids = window::ids;

// Which handler runs for which control's event. Handlers reach each other only through the
// window's properties; `self` is the main window once it is made.
window::EventWiring WireHandlers(platform::Ports& ports, const Constants& constants,
                                 DropState& drop, window::MainWindow*& self) {
  window::EventWiring events;
  events.Connect(ids::MainWindow, EventKind::kCreated,
                 [&ports](const EventArgs&) { HandleCreated(ports); });
  events.Connect(ids::拖放对象1, EventKind::kGotFile, [&](const EventArgs& e) {
    HandleGotFile(e.text, constants.iconPlace, constants.winePrefix, drop, ports);
  });
  events.Connect(ids::图形按钮2, EventKind::kClicked, [&ports, &constants](const EventArgs&) {
    HandleScanClick(constants.reputationServiceHost, ports);
  });
  events.Connect(ids::时钟1, EventKind::kPeriodic, [](const EventArgs&) { HandleTimerTick(); });
  events.Connect(ids::透明标签4, EventKind::kLeftButtonPressed,
                 [&ports, &constants](const EventArgs& e) {
                   HandleHintPress(e.x, e.y, e.keys, ports, constants.hintPageAddress);
                 });
  events.Connect(ids::图形按钮1, EventKind::kClicked,
                 [&self](const EventArgs&) { HandleCloseClick(*self); });
  events.Connect(ids::图片框3, EventKind::kLeftButtonPressed,
                 [](const EventArgs& e) { HandleFigurePress(e.x, e.y, e.keys); });
  return events;
}

}  // namespace

Text LoadFailureMessage() {
  return text::Utf8ToGb18030("载入启动窗口失败");
}

Constants BuiltInConstants() {
  return Constants{CHASHA_REPUTATION_SERVICE_HOST, CHASHA_HINT_PAGE_ADDRESS,
                   platform::IconFilePlace(), platform::WinePrefixFolder()};
}

int ProgramStart(platform::Ports& ports, const Constants& constants,
                 const std::function<void(window::MainWindow&)>& show,
                 const std::function<int()>& runLoop, const Text& openPath) {
  ProgramInitializer();
  DropState drop;

  window::MainWindow* self = nullptr;
  window::MainWindow mainWindow(ports, WireHandlers(ports, constants, drop, self),
                                DefaultPictureMedia());
  self = &mainWindow;
  if (!mainWindow.Load())
    ports.FatalError(LoadFailureMessage());
  if (!mainWindow.destroyed()) {
    show(mainWindow);
    if (!openPath.empty()) {
      // Posted, so that the file arrives from the event loop as a dropped file does.
      ports.Post([&mainWindow, openPath] {
        mainWindow.DropFiles({openPath}, {}, window::AllowedEffects{true, true, true});
      });
    }
    runLoop();
  }
  HandleExit(drop);
  return 0;
}

}  // namespace app
