// Bounds that only the fuzz harnesses apply, so that each execution stays short and the fuzzer
// searches deep rather than wide. A picture that the product would accept but that is larger
// than a few tens of thousands of pixels exercises no code that a smaller one does not: it only
// spends time filling pixels. The harnesses read the size an input declares and skip decoding it
// when it is that large; sizes the product refuses still go to the decoder, as refusing them is
// quick and worth fuzzing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/byte_reader.h"
#include "imaging/decode_limits.h"

namespace fuzzing {

// 256 x 256, the largest icon that a directory entry can name.
constexpr std::int64_t kMaxFuzzedPixels = 256 * 256;

struct DeclaredSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// False for a size the product would decode but that is larger than `maxPixels`.
inline bool SmallEnoughToFuzz(std::int64_t width, std::int64_t height,
                              std::int64_t maxPixels = kMaxFuzzedPixels) {
  return !imaging::ImageSizeAllowed(width, height) || width * height <= maxPixels;
}

inline bool SmallEnoughToFuzz(const std::optional<DeclaredSize>& size) {
  return !size || SmallEnoughToFuzz(size->width, size->height);
}

// How a bitmap header's height turns into picture rows.
enum class DibRows {
  kSigned,       // bitmap files: negative for rows stored top to bottom
  kWithIconMask  // icon images: twice the rows, the colour rows followed by the mask rows
};

// The size a bitmap header (BITMAPCOREHEADER or BITMAPINFOHEADER and its successors) declares.
inline std::optional<DeclaredSize> DibDeclaredSize(std::span<const std::uint8_t> dib,
                                                   DibRows rows) {
  ByteReader in(dib);
  const auto headerSize = in.u32();
  if (!headerSize)
    return std::nullopt;
  std::int64_t width = 0;
  std::int64_t height = 0;
  if (*headerSize == 12) {
    const auto w = in.u16();
    const auto h = in.u16();
    if (!w || !h)
      return std::nullopt;
    width = *w;
    height = *h;
  } else {
    const auto w = in.i32();
    const auto h = in.i32();
    if (!w || !h)
      return std::nullopt;
    width = *w;
    height = *h;
  }
  if (rows == DibRows::kWithIconMask) {
    height /= 2;
  } else if (height < 0) {
    height = -height;
  }
  return DeclaredSize{width, height};
}

// The size in the header chunk of a PNG stream.
inline std::optional<DeclaredSize> PngDeclaredSize(std::span<const std::uint8_t> png) {
  ByteReader in(png);
  if (!in.seek(16))
    return std::nullopt;
  const auto width = in.u32be();
  const auto height = in.u32be();
  if (!width || !height)
    return std::nullopt;
  return DeclaredSize{*width, *height};
}

}  // namespace fuzzing
