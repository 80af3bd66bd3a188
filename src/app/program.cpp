#include "app/program.h"

#include <cstdlib>

#include "intake/drop_effect.h"
#include "intake/handle_got_file.h"
#include "lookup/handle_scan_click.h"
#include "presentation/handle_walking_figure.h"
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

// The Wine prefix as Wine itself picks it: $WINEPREFIX, else ~/.wine. Wine refuses a prefix
// that is not an absolute path, and so does this.
std::filesystem::path WinePrefixFolder() {
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
    return *prefix == '/' ? std::filesystem::path(prefix) : std::filesystem::path();
  if (const char* home = std::getenv("HOME"); home && *home == '/')
    return std::filesystem::path(home) / ".wine";
  return {};
}

}  // namespace

Text LoadFailureMessage() {
  return text::Utf8ToGb18030("载入启动窗口失败");
}

Constants BuiltInConstants() {
  return Constants{CHASHA_REPUTATION_SERVICE_HOST, CHASHA_HINT_PAGE_ADDRESS,
                   UserCacheFolder() / "chasha" / "1.ico", WinePrefixFolder()};
}

int ProgramStart(platform::Ports& ports, const Constants& constants,
                 const std::function<void(window::MainWindow&)>& show,
                 const std::function<int()>& runLoop, const Text& openPath) {
  ProgramInitializer();
  intake::DropState drop;

  window::MainWindow* self = nullptr;
  window::EventHandlers handlers;
  handlers.created = [&ports] { intake::HandleCreated(ports); };
  handlers.gotFile = [&](const Text& path) {
    intake::HandleGotFile(path, constants.iconTempPath, constants.winePrefix, drop, ports);
  };
  handlers.scanClicked = [&] { lookup::HandleScanClick(constants.reputationServiceHost, ports); };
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
    ports.FatalError(LoadFailureMessage());
  if (!mainWindow.destroyed()) {
    show(mainWindow);
    if (!openPath.empty()) {
      ports.Post(
          [&mainWindow, openPath] { mainWindow.FilesDropped(intake::DropEventText({openPath})); });
    }
    runLoop();
  }
  HandleExit(drop);
  return 0;
}

}  // namespace app
