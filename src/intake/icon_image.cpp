#include "intake/icon_image.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/byte_reader.h"

namespace intake {
namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool StartsWithPngSignature(const Bytes& bytes) {
  return bytes.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
}

// Samples per pixel of a PNG colour type; 0 for a type PNG does not define.
std::uint16_t PngChannels(std::uint8_t colourType) {
  switch (colourType) {
    case 0:
      return 1;  // grey
    case 2:
      return 3;  // RGB
    case 3:
      return 1;  // palette index
    case 4:
      return 2;  // grey and alpha
    case 6:
      return 4;  // RGBA
    default:
      return 0;
  }
}

bool ReadPngHeader(IconImage& image) {
  ByteReader r(image.bytes);
  // The signature, then the IHDR chunk: length 13, type, width, height, bit depth, colour type.
  if (!r.skip(kPngSignature.size()))
    return false;
  auto length = r.u32be();
  auto type = r.bytes(4);
  auto width = r.u32be();
  auto height = r.u32be();
  auto depth = r.u8();
  auto colourType = r.u8();
  if (!length || !type || !width || !height || !depth || !colourType)
    return false;
  const std::array<std::uint8_t, 4> ihdr = {'I', 'H', 'D', 'R'};
  if (*length != 13 || !std::equal(ihdr.begin(), ihdr.end(), type->begin()))
    return false;
  std::uint16_t channels = PngChannels(*colourType);
  if (channels == 0)
    return false;
  image.png = true;
  image.width = static_cast<std::int32_t>(*width);
  image.height = static_cast<std::int32_t>(*height);
  image.planes = 1;
  image.bitCount = static_cast<std::uint16_t>(*depth * channels);
  return true;
}

bool ReadBitmapHeader(IconImage& image) {
  if (image.bytes.size() < kBitmapHeaderSize)
    return false;
  ByteReader r(image.bytes);
  if (!r.skip(4))
    return false;  // the header's own size
  auto width = r.i32();
  auto height = r.i32();
  auto planes = r.u16();
  auto bitCount = r.u16();
  if (!width || !height || !planes || !bitCount)
    return false;
  image.width = *width;
  image.height = *height / 2;  // the stored height covers the colour bits and the mask
  image.planes = *planes;
  image.bitCount = *bitCount;
  return true;
}

}  // namespace

std::optional<IconImage> MakeIconImage(Bytes bytes) {
  IconImage image;
  image.bytes = std::move(bytes);
  bool ok = StartsWithPngSignature(image.bytes) ? ReadPngHeader(image) : ReadBitmapHeader(image);
  if (!ok)
    return std::nullopt;
  return image;
}

}  // namespace intake
