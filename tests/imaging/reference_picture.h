// Reference decodes for the decoder tests: 8-bit RGBA PNG files written by ImageMagick, read
// by another PNG reader than the decoders under test (libpng's simplified interface on Linux,
// Windows Imaging Component on Windows).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/image.h"

namespace imagingtest {

// How far a JPEG decode may be from ImageMagick's in each colour channel. JPEG pictures are
// decoded by the system's codec: libjpeg-turbo on Linux rounds as ImageMagick does; Windows'
// codec (WIC) upsamples colour and rounds its own way, which differs by up to 16 (measured
// under Wine on the sample pictures).
#ifdef _WIN32
constexpr int kJpegTolerance = 16;
#else
constexpr int kJpegTolerance = 0;
#endif

// The folder of the sample pictures and their reference decodes.
std::filesystem::path PictureDir();

// The picture in a reference PNG with its alpha as stored (0 to 255); nullopt when unreadable.
std::optional<imaging::Image> ReadReferencePng(const std::filesystem::path& path);

// Compares a decode with its reference: same size; the reference's alpha, taken as opaque from
// 128 up, must match exactly; the colour of every opaque pixel must be within `tolerance` in
// each channel. The message names the first pixel that differs; empty when all match.
std::string CompareWithReference(const imaging::Image& decoded, const imaging::Image& reference,
                                 int tolerance);

}  // namespace imagingtest
