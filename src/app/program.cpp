#include "app/program.h"

#include "app/handlers/handle_got_file.h"
#include "app/handlers/handle_scan_click.h"
#include "app/handlers/handle_walking_figure.h"
#include "text/encoding.h"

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

}  // namespace

Constants BuiltInConstants() {
  return Constants{CHASHA_REPUTATION_SERVICE_HOST, CHASHA_HINT_PAGE_ADDRESS,
                   platform::IconFilePlace()};
}

int ProgramStart(platform::Ports& ports, const Constants& constants,
                 const std::function<void(window::MainWindow&)>& show,
                 const std::function<int()>& runLoop) {
  ProgramInitializer();
  DropState drop;

  window::MainWindow* self = nullptr;
  window::EventHandlers handlers;
  handlers.created = [&ports] { HandleCreated(ports); };
  handlers.gotFile = [&](const Text& path) { HandleGotFile(path, constants.iconPlace, drop); };
  handlers.scanClicked = [&] { HandleScanClick(constants.reputationServiceHost); };
  handlers.timerTick = [] { HandleTimerTick(); };
  handlers.hintPress = [&](int x, int y, int keys) {
    HandleHintPress(x, y, keys, ports, constants.hintPageAddress);
  };
  handlers.closeClicked = [&] { HandleCloseClick(*self); };
  handlers.figurePress = [](int x, int y, int keys) { HandleFigurePress(x, y, keys); };

  window::MainWindow mainWindow(ports, std::move(handlers));
  self = &mainWindow;
  if (!mainWindow.Load())
    ports.FatalError(text::Utf8ToGb18030("载入启动窗口失败"));
  if (!mainWindow.destroyed()) {
    show(mainWindow);
    runLoop();
  }
  HandleExit(drop);
  return 0;
}

}  // namespace app
