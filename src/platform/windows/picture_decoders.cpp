// platform::DecodeJpeg and platform::DecodePng on Windows: decoded by WIC.
#include <algorithm>
#include <array>

#include "common/byte_reader.h"
#include "imaging/picture_format.h"
#include "platform/jpeg_decoder.h"
#include "platform/png_decoder.h"
#include "platform/windows/wic_decode.h"

namespace platform {
namespace {

using imaging::AlphaOf;
using imaging::HasPngSignature;
using imaging::Image;
using imaging::Pixel;

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// As on every system: alpha from this value up counts as opaque, below as transparent.
constexpr std::uint8_t kOpaqueAlphaThreshold = 128;
// More scans than any encoder writes; a file with more is hostile (each scan of a progressive
// picture makes the decoder walk all of its coefficients again).
constexpr int kMaxScans = 100;

// The scans (start-of-scan segments) of a JPEG, counted up to kMaxScans + 1 over its marker
// segments; the entropy-coded data between them is stepped over byte by byte. Damage is left
// to the decoder to find.
int CountScans(std::span<const std::uint8_t> data) {
  ByteReader in(data);
  int scans = 0;
  if (!in.skip(2))  // start of image
    return scans;
  while (scans <= kMaxScans) {
    const auto byte = in.u8();
    if (!byte)
      break;
    if (*byte != 0xFF)
      continue;  // entropy-coded data
    auto marker = in.u8();
    while (marker && *marker == 0xFF)  // fill bytes
      marker = in.u8();
    if (!marker || *marker == 0xD9)  // the data ended, or end of image
      break;
    // A stuffed zero, a restart marker or TEM stands alone.
    if (*marker == 0x00 || *marker == 0x01 || (*marker >= 0xD0 && *marker <= 0xD7))
      continue;
    const auto length = in.u16be();
    if (!length || *length < 2 || !in.skip(*length - 2u))
      break;
    if (*marker == 0xDA)
      ++scans;
  }
  return scans;
}

}  // namespace

std::optional<Image> DecodeJpeg(std::span<const std::uint8_t> data) {
  if (CountScans(data) > kMaxScans)
    return std::nullopt;
  auto image = windows::DecodeWithWic(data, windows::WicContainer::kJpeg);
  if (image) {
    for (Pixel& p : image->pixels)
      p |= 0xFF000000u;
  }
  return image;
}

std::optional<Image> DecodePng(std::span<const std::uint8_t> data) {
  if (!HasPngSignature(data))
    return std::nullopt;
  auto image = windows::DecodeWithWic(data, windows::WicContainer::kPng);
  if (image) {
    for (Pixel& p : image->pixels) {
      const std::uint8_t alpha = AlphaOf(p) >= kOpaqueAlphaThreshold ? 255 : 0;
      p = (p & 0x00FFFFFFu) | (Pixel{alpha} << 24);
    }
  }
  return image;
}

}  // namespace platform
