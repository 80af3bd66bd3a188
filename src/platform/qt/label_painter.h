// Draws a transparent label's caption onto the window canvas with Qt's text engine.
#pragma once

#include "common/image.h"
#include "common/types.h"
#include "platform/ports.h"

namespace platform::qt {

// Draws `text` (GB18030) in the labels' font (label_font.h) and `colour` inside `box`, clipped
// to `clip` and to the canvas. "&x" underlines x and "&&" shows one "&". kSingleCentred draws
// one line centred vertically; kWrapFromTop wraps words from the top and starts a new line at
// each "\r\n". The canvas is 0xAARRGGBB per pixel, which is QImage::Format_ARGB32.
void DrawLabelText(imaging::Image& canvas, const Rect& box, const Rect& clip, const Text& text,
                   imaging::Pixel colour, LabelLines lines);

// The width in pixels of `line` (GB18030) drawn as one line by DrawLabelText.
int LabelTextWidth(const Text& line);

}  // namespace platform::qt
