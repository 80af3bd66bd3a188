// The variable-length-code LZW decompression that GIF image data uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/image.h"

namespace imaging {

// Codes of GIF LZW data never exceed 12 bits; the first code size is minCodeSize + 1.
constexpr int kGifMaxCodeBits = 12;

// Decodes `data` (the image's sub-blocks joined, without their length bytes) into at most
// `pixelCount` colour indices appended to `out`, and returns how many it produced.
//
// minCodeSize must be 1..11 (checked by the caller). Decoding stops at the end code, when
// `pixelCount` indices are out, when the data runs out, or at the first code that cannot be
// valid (a code beyond the next table entry, or a non-root code with no string before it).
// Data that starts without a clear code is decoded with the initial table. A full table is
// kept as it is until the next clear code.
std::size_t DecodeGifLzw(std::span<const std::uint8_t> data, int minCodeSize,
                         std::size_t pixelCount, std::vector<std::uint8_t>& out);

// The same decoding, giving each index's colour from `palette` straight into `out`: at most
// out.size() pixels, written from the start; pixels beyond the returned count are untouched.
std::size_t DecodeGifLzwColours(std::span<const std::uint8_t> data, int minCodeSize,
                                std::span<const Pixel, 256> palette, std::span<Pixel> out);

}  // namespace imaging
