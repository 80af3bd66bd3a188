// The pictures of the program, each drawn and encoded to its file format.
#pragma once

#include "encoders.h"
#include "raster.h"

namespace artwork {

Bytes WindowBackground();
Bytes ScanButton(bool hot);
Bytes CloseButton(bool hot);
Bytes DefaultIcon();
// The program's icon for desktop menus: DefaultIcon's drawing at `size` pixels, with alpha.
Bytes AppIconPng(int size);
// The Windows program's icon resource: DefaultIcon's drawing at 48, 32 and 16 pixels, with
// alpha, in one icon file.
Bytes ProgramIcon();
Bytes FigureStill();
Bytes WalkingFigure();
Bytes UnknownVerdict();
Bytes SafeVerdict();
Bytes VirusVerdict();

// Shared helpers of the drawings.
RgbImage Flatten(const Canvas& canvas, Color background);
Rgb8 ToRgb8(Color c);
Contour RoundRect(double x0, double y0, double x1, double y1, double radius);

}  // namespace artwork
