// Reference decodes for the decoder tests: 8-bit RGBA PNG files written by ImageMagick, read
// through libpng's own simplified interface (not through the decoders under test).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/image.h"

namespace imagingtest {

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
