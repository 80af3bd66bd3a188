// Handlers of the walking figure, the hint label and the close button.
#pragma once

#include "common/types.h"
#include "platform/ports.h"
#include "window/main_window.h"

namespace app {

// Each tick of 时钟1 moves 图片框3 five pixels to the left, without end.
void HandleTimerTick();

// A press on the figure: nothing (such a press moves the window instead and never arrives).
void HandleFigurePress(int x, int y, int keys);

// A press on the hint label opens the hint page in the user's browser.
void HandleHintPress(int x, int y, int keys, platform::Ports& ports, const Text& hintPageAddress);

// The close button: the deferred destroy of the main window, carried out after this click.
void HandleCloseClick(window::MainWindow& mainWindow);

}  // namespace app
