/*
 * Builds icon and bitmap files from IconImage records by appending little-endian fields to a byte
 * vector. EncodeIconFile writes the header and all directory entries first. A running offset makes
 * each entry point past the header, the directory and the images before it, and the images are
 * then appended in the same order. EncodeBitmapFile puts a file header before a single bitmap
 * image, with a pixel offset computed from the image's own header and palette.
 */
#include "intake/ico_writer.h"

#include "common/byte_reader.h"

namespace intake {
namespace {

constexpr std::size_t kImageSizeField = 20;

// The Put writers append little-endian fields, so PutU16 of 0x1234 appends 34 then 12; SetU32
// overwrites four bytes already written.
void PutU8(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
}
void PutU16(Bytes& out, std::uint32_t v) {
  PutU8(out, v);
  PutU8(out, v >> 8);
}
void PutU32(Bytes& out, std::uint32_t v) {
  PutU16(out, v);
  PutU16(out, v >> 16);
}
void SetU32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i)
    out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A PNG image always lists 0: its palette, if any, lives inside the PNG data.
std::uint32_t ColourCount(const IconImage& image) {
  if (image.png)
    return 0;
  const std::uint64_t bitsPerPixel = std::uint64_t{image.planes} * image.bitCount;
  // One plane of 4 bits gives 16 and 1 bit gives 2; 8 bits or more gives 0.
  return bitsPerPixel < 8 ? (1u << bitsPerPixel) : 0u;
}

}  // namespace

Bytes EncodeIconFile(const IconSet& icons) {
  const auto count = static_cast<std::uint32_t>(icons.size());
  std::uint64_t total = 6 + 16 * std::uint64_t{count};
  for (const IconImage& image : icons)
    total += image.bytes.size();

  Bytes out;
  out.reserve(static_cast<std::size_t>(total));
  PutU16(out, 0);
  PutU16(out, 1);
  PutU16(out, count);
  // With two images the first starts at 6 + 32 = 38 and the second at 38 plus the first's size.
  std::uint64_t offset = 6 + 16 * std::uint64_t{count};
  for (const IconImage& image : icons) {
    PutU8(out, static_cast<std::uint32_t>(image.width) & 0xFF);
    PutU8(out, static_cast<std::uint32_t>(image.height) & 0xFF);
    PutU8(out, ColourCount(image));
    PutU8(out, 0);
    PutU16(out, image.planes);
    PutU16(out, image.bitCount);
    PutU32(out, static_cast<std::uint32_t>(image.bytes.size()));
    PutU32(out, static_cast<std::uint32_t>(offset));
    offset += image.bytes.size();
  }
  for (const IconImage& image : icons) {
    const std::size_t start = out.size();
    out.insert(out.end(), image.bytes.begin(), image.bytes.end());
    if (!image.png)
      SetU32(out, start + kImageSizeField, 0);
  }
  return out;
}

std::optional<Bytes> EncodeBitmapFile(const IconImage& image) {
  if (image.png)
    return std::nullopt;
  ByteReader r(image.bytes);
  auto headerSize = r.u32_at(0);
  auto compression = r.u32_at(16);
  auto coloursUsed = r.u32_at(32);
  if (!headerSize || !compression || !coloursUsed)
    return std::nullopt;

  // The pixels start after the header, the colour masks of a 40-byte BI_BITFIELDS header and
  // the palette: the colours used, or all colours of a depth up to 8 bits when that is 0.
  std::uint64_t paletteEntries = *coloursUsed;
  if (paletteEntries == 0 && image.bitCount <= 8)
    paletteEntries = std::uint64_t{1} << image.bitCount;
  // For a 40-byte header, 8 bits and coloursUsed 0, there are 256 entries and the pixels start at
  // 40 + 1024 = 1064, so the file header records 1078.
  std::uint64_t pixelsAt = std::uint64_t{*headerSize} + 4 * paletteEntries;
  if (*compression == 3 && *headerSize == kBitmapHeaderSize)
    pixelsAt += 12;
  if (*headerSize < kBitmapHeaderSize || pixelsAt > image.bytes.size())
    return std::nullopt;

  const std::uint64_t fileSize = 14 + image.bytes.size();
  if (fileSize > 0xFFFFFFFFu)
    return std::nullopt;
  Bytes out;
  out.reserve(static_cast<std::size_t>(fileSize));
  PutU8(out, 'B');
  PutU8(out, 'M');
  PutU32(out, static_cast<std::uint32_t>(fileSize));
  PutU32(out, 0);
  PutU32(out, static_cast<std::uint32_t>(14 + pixelsAt));
  out.insert(out.end(), image.bytes.begin(), image.bytes.end());
  // Replaces the header's height field (offset 8 of the image header, 14 + 8 in the file) with
  // image.height.
  SetU32(out, 14 + 8, static_cast<std::uint32_t>(image.height));
  SetU32(out, 14 + kImageSizeField, 0);
  return out;
}

}  // namespace intake
