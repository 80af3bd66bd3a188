#include "app/handlers/handle_walking_figure.h"

#include "window/ids.h"
#include "window/properties.h"

namespace app {

namespace ids = window::ids;

void HandleTimerTick() {
  const std::int32_t left = window::ReadLeft(ids::MainWindow, ids::图片框3);
  // No edge stops the walk: the write clamps the position to the window machinery's range.
  window::WriteProperty(ids::MainWindow, ids::图片框3, window::PropertyKind::kLeft, left - 5);
}

void HandleFigurePress(int, int, int) {}

void HandleHintPress(int, int, int, platform::Ports& ports, const Text& hintPageAddress) {
  ports.OpenWebPage(hintPageAddress);
}

void HandleCloseClick(window::MainWindow& mainWindow) {
  mainWindow.RequestDestroy();
}

}  // namespace app
