// Label captions drawn as Windows draws control captions: DrawTextW in DEFAULT_GUI_FONT, with
// mnemonic prefixes ("&x" underlines x, "&&" shows "&"). Callable from any thread: each call has
// its own memory DC.
#pragma once

#include "common/geometry.h"
#include "common/image.h"
#include "common/types.h"
#include "platform/ports.h"

namespace platform::win32 {

// Draws `text` (GB18030) in `colour` onto `canvas` inside `box`, clipped to `clip`, over what
// the canvas already shows there.
void DrawLabelText(imaging::Image& canvas, const Rect& box, const Rect& clip, const Text& text,
                   imaging::Pixel colour, LabelLines lines);

// The width in pixels of `line` (GB18030) drawn on one line by DrawLabelText.
int LabelTextWidth(const Text& line);

}  // namespace platform::win32
