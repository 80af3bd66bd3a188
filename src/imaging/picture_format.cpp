/*
 * Guesses a picture format from the leading bytes, and the first test that matches wins. The fixed
 * signatures for JPEG, bitmap and GIF are tried first, then the icon and cursor header words, then
 * the PCX manufacturer and bits-per-pixel bytes.
 */
#include "imaging/picture_format.h"

#include <algorithm>
#include <array>

#include "common/byte_reader.h"

namespace imaging {

namespace {

// Shortest data that can be recognised at all.
constexpr std::size_t kMinRecognisedSize = 6;

constexpr std::uint16_t kIconResourceType = 1;
constexpr std::uint16_t kCursorResourceType = 2;

constexpr std::uint8_t kPcxManufacturer = 0x0A;

bool StartsWith(std::span<const std::uint8_t> data, std::span<const std::uint8_t> prefix) {
  return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

}  // namespace

PictureFormat DetectPictureFormat(std::span<const std::uint8_t> data) {
  // Six bytes cover every field read below (the GIF signatures, the words at 0, 2 and 4, and byte
  // 3), so none of these reads falls short.
  if (data.size() < kMinRecognisedSize)
    return PictureFormat::kNone;
  const ByteReader in(data);

  static constexpr std::array<std::uint8_t, 2> kJpegStart = {0xFF, 0xD8};
  static constexpr std::array<std::uint8_t, 2> kBitmapStart = {'B', 'M'};
  static constexpr std::array<std::uint8_t, 6> kGif87 = {'G', 'I', 'F', '8', '7', 'a'};
  static constexpr std::array<std::uint8_t, 6> kGif89 = {'G', 'I', 'F', '8', '9', 'a'};

  if (StartsWith(data, kJpegStart))
    return PictureFormat::kJpeg;
  if (StartsWith(data, kBitmapStart))
    return PictureFormat::kBitmap;
  if (StartsWith(data, kGif87) || StartsWith(data, kGif89))
    return PictureFormat::kGif;

  // Icon and cursor files: reserved 0, resource type, image count.
  if (in.u16_at(0) == 0 && in.u16_at(4).value_or(0) != 0) {
    const auto type = in.u16_at(2);
    if (type == kIconResourceType)
      return PictureFormat::kIcon;
    if (type == kCursorResourceType)
      return PictureFormat::kCursor;
  }

  // PCX: manufacturer byte, then version, encoding and bits per pixel (per plane).
  if (in.u8_at(0) == kPcxManufacturer) {
    const auto bitsPerPixel = in.u8_at(3);
    // Only the depths that DecodePcx accepts are recognised here; plane count and encoding are
    // left for the decoder to check.
    if (bitsPerPixel == 8 || bitsPerPixel == 1)
      return PictureFormat::kPcx;
  }
  return PictureFormat::kNone;
}

}  // namespace imaging
