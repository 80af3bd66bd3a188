// The program's pictures and window icon, embedded in the binary.
// Each function returns the whole file as it lies in resources/ (made by tools/artwork).
#pragma once

#include <cstdint>
#include <span>

namespace resources {

// JPEG, 359 x 246: blue strip across the top (rows 0-26), white below.
std::span<const std::uint8_t> WindowBackgroundJpeg();
// JPEG, 80 x 30: the characters 查杀 in white on blue; the hot one on a lighter blue.
std::span<const std::uint8_t> ScanButtonNormalJpeg();
std::span<const std::uint8_t> ScanButtonHotJpeg();
// JPEG, 29 x 26: a thin white "X" on blue; the hot one on a lighter blue.
std::span<const std::uint8_t> CloseButtonNormalJpeg();
std::span<const std::uint8_t> CloseButtonHotJpeg();
// GIF, 200 x 150, one frame: the man in the purple suit striding to the left.
std::span<const std::uint8_t> FigureStillGif();
// GIF, 200 x 150, nine frames looping forever: the same man walking to the left.
std::span<const std::uint8_t> WalkingFigureGif();
// GIF, 24 x 24, six frames looping: a yellow face that blinks, squints and turns away.
std::span<const std::uint8_t> UnknownVerdictGif();
// GIF, 24 x 24, two frames looping: a broadly grinning yellow face.
std::span<const std::uint8_t> SafeVerdictGif();
// GIF, 24 x 24, one frame: a small penguin.
std::span<const std::uint8_t> VirusVerdictGif();
// ICO with one 48 x 48 24-bit image and its mask: a blue tile lettered 查杀.
std::span<const std::uint8_t> DefaultIcon();

}  // namespace resources
