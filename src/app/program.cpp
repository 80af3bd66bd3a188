#include "app/program.h"

#include <cstdlib>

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
void HandleExit(intake::DropState& drop) {
  drop.resolvedTargetPath.clear();
  drop.resolvedTargetPath.shrink_to_fit();
}

std::filesystem::path UserCacheFolder() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/')
    return cache;
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".cache";
  }
  return std::filesystem::temp_directory_path();
}

}  // namespace

Constants BuiltInConstants() {
  return Constants{CHASHA_REPUTATION_SERVICE_HOST, CHASHA_HINT_PAGE_ADDRESS,
                   UserCacheFolder() / "chasha" / "1.ico"};
}

int ProgramStart(platform::Ports& ports, const Constants& constants,
                 const std::function<void(window::MainWindow&)>& show,
                 const std::function<int()>& runLoop) {
  ProgramInitializer();
  intake::DropState drop;

  window::MainWindow* self = nullptr;
  window::EventHandlers handlers;
  handlers.created = [&ports] { intake::HandleCreated(ports); };
  handlers.gotFile = [&](const Text& path) {
    intake::HandleGotFile(path, constants.iconTempPath, drop);
  };
  handlers.scanClicked = [&] { lookup::HandleScanClick(constants.reputationServiceHost); };
  handlers.timerTick = [] { presentation::HandleTimerTick(); };
  handlers.hintPress = [&](int x, int y, int keys) {
    presentation::HandleHintPress(x, y, keys, ports, constants.hintPageAddress);
  };
  handlers.closeClicked = [&] { presentation::HandleCloseClick(*self); };
  handlers.figurePress = [](int x, int y, int keys) {
    presentation::HandleFigurePress(x, y, keys);
  };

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
