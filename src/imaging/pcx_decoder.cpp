/*
 * Decodes a PCX picture into an Image. The 128-byte header is checked and its fields read. The
 * palette comes from the trailing 256-colour table, from grey levels or from the header's
 * 16-colour table. ScanLineReader then expands the coded bytes between the header and any trailing
 * table, one scan line at a time. Each expanded line holds bytesPerLine bytes for each plane in
 * turn, and the pixel loop reads plane p at p times bytesPerLine. Before the Image is allocated,
 * the coded data's size is checked against the smallest coded size that could fill the picture.
 */
#include "imaging/pcx_decoder.h"

#include <array>
#include <vector>

#include "common/byte_reader.h"
#include "imaging/decode_limits.h"

namespace imaging {

namespace {

constexpr std::uint64_t kHeaderSize = 128;
constexpr std::uint8_t kManufacturer = 0x0A;
constexpr std::uint64_t kEncodingOffset = 2;
constexpr std::uint64_t kBitsPerPixelOffset = 3;
constexpr std::uint64_t kWindowOffset = 4;  // xmin, ymin, xmax, ymax
constexpr std::uint64_t kHeaderPaletteOffset = 16;
constexpr std::uint64_t kPlanesOffset = 65;
constexpr std::uint64_t kBytesPerLineOffset = 66;

constexpr std::uint8_t kPlainEncoding = 0;
constexpr std::uint8_t kRunLengthEncoding = 1;

// The 256-colour table: a marker byte and 256 RGB triples at the very end of the file.
constexpr std::uint8_t kPaletteMarker = 0x0C;
constexpr std::uint64_t kTrailingPaletteSize = 1 + 256 * 3;

// A run-length code byte has its two top bits set; the other six bits are the count.
constexpr std::uint8_t kRunFlag = 0xC0;
constexpr std::uint8_t kRunCountMask = 0x3F;
constexpr std::uint64_t kLongestRun = 63;

using Palette = std::array<Pixel, 256>;

// The bytes of the scan lines, expanded from runs. A run may carry on into the next line.
class ScanLineReader {
 public:
  ScanLineReader(ByteReader in, bool runLength) : in_(in), runLength_(runLength) {}

  // Fills `out` with the next bytes; false when the data ends first.
  bool Fill(std::span<std::uint8_t> out) {
    for (auto& byte : out) {
      // This is a loop rather than a single test because a run code with count 0 sets pending_ to
      // 0 and yields no byte, so codes are read until one gives a byte or the data ends.
      while (pending_ == 0) {
        if (!NextCode())
          return false;
      }
      byte = value_;
      --pending_;
    }
    return true;
  }

 private:
  // Reads one code. In plain mode every byte is a literal. In run-length mode a byte with both top
  // bits set is a count in its low six bits followed by the value byte, so C5 7F gives five bytes
  // of 7F; any other byte is a literal.
  bool NextCode() {
    const auto code = in_.u8();
    if (!code)
      return false;
    if (runLength_ && (*code & kRunFlag) == kRunFlag) {
      const auto value = in_.u8();
      if (!value)
        return false;
      pending_ = *code & kRunCountMask;
      value_ = *value;
    } else {
      pending_ = 1;
      value_ = *code;
    }
    return true;
  }

  ByteReader in_;
  bool runLength_;
  // value_ and pending_ outlive each Fill call, which lets a run begun on one scan line finish on
  // the next.
  std::uint8_t value_ = 0;
  unsigned pending_ = 0;
};

// Reads `count` RGB triples from `offset` and leaves later entries black. The dereferences need
// the triples to lie inside the data: the header table at 16 ends at 64 within the checked 128
// bytes, and the trailing table is read only when all 769 bytes are present.
Palette ReadTriples(const ByteReader& in, std::uint64_t offset, std::uint64_t count) {
  Palette palette;
  palette.fill(MakePixel(0, 0, 0));
  for (std::size_t i = 0; i < count; ++i) {
    palette[i] = MakePixel(*in.u8_at(offset + 3 * i), *in.u8_at(offset + 3 * i + 1),
                           *in.u8_at(offset + 3 * i + 2));
  }
  return palette;
}

// Used for 8-bit single-plane files without a trailing table: index i maps to grey level i.
Palette GreyLevels() {
  Palette palette;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    palette[i] = MakePixel(level, level, level);
  }
  return palette;
}

// Reads bit x of a 1-bit plane, most significant bit first: x = 10 reads byte 1, bit 5.
bool Bit(std::span<const std::uint8_t> plane, std::size_t x) {
  return ((plane[x / 8] >> (7 - x % 8)) & 1) != 0;
}

}  // namespace

std::optional<Image> DecodePcx(std::span<const std::uint8_t> data) {
  const ByteReader file(data);
  if (file.size() < kHeaderSize || file.u8_at(0) != kManufacturer)
    return std::nullopt;
  const std::uint8_t encoding = *file.u8_at(kEncodingOffset);
  const std::uint8_t bitsPerPixel = *file.u8_at(kBitsPerPixelOffset);
  const std::int64_t xMin = *file.u16_at(kWindowOffset);
  const std::int64_t yMin = *file.u16_at(kWindowOffset + 2);
  const std::int64_t xMax = *file.u16_at(kWindowOffset + 4);
  const std::int64_t yMax = *file.u16_at(kWindowOffset + 6);
  const std::uint8_t planes = *file.u8_at(kPlanesOffset);
  const std::uint64_t bytesPerLine = *file.u16_at(kBytesPerLineOffset);

  // These are the only layouts decoded: 8 bits in 1, 3 or 4 planes, or 1 bit in 1 to 4 planes.
  const bool eightBit = bitsPerPixel == 8 && (planes == 1 || planes == 3 || planes == 4);
  const bool oneBit = bitsPerPixel == 1 && planes >= 1 && planes <= 4;
  if ((!eightBit && !oneBit) || (encoding != kPlainEncoding && encoding != kRunLengthEncoding)) {
    return std::nullopt;
  }
  // The window is inclusive, so xMin 0 and xMax 639 give a width of 640; a max below its min gives
  // 0 or less, which ImageSizeAllowed judges.
  const std::int64_t width = xMax - xMin + 1;
  const std::int64_t height = yMax - yMin + 1;
  if (!ImageSizeAllowed(width, height))
    return std::nullopt;
  // Each plane's line must hold the width's bits rounded up to whole bytes: 640 one-bit pixels
  // need at least 80. Larger values are accepted, and the extra bytes are expanded but not shown.
  if (bytesPerLine < (static_cast<std::uint64_t>(width) * bitsPerPixel + 7) / 8)
    return std::nullopt;

  // The colours, and where the coded scan lines end.
  std::uint64_t packedEnd = file.size();
  Palette palette{};
  // 8-bit three- or four-plane and 1-bit one-plane pictures take their colours directly, so the
  // zeroed palette stays unused.
  if (bitsPerPixel == 8 && planes == 1) {
    const bool trailing = file.size() >= kHeaderSize + kTrailingPaletteSize &&
                          file.u8_at(file.size() - kTrailingPaletteSize) == kPaletteMarker;
    if (trailing) {
      // The table is cut off the coded data so that it is never expanded as scan lines.
      packedEnd = file.size() - kTrailingPaletteSize;
      palette = ReadTriples(file, packedEnd + 1, 256);
    } else {
      palette = GreyLevels();
    }
  } else if (bitsPerPixel == 1 && planes > 1) {
    palette = ReadTriples(file, kHeaderPaletteOffset, 16);
  }

  // packedEnd is at least 128, since the table is taken only from files of 897 bytes or more.
  const auto packed = file.slice(kHeaderSize, packedEnd - kHeaderSize);
  const std::uint64_t lineBytes = bytesPerLine * planes;
  const std::uint64_t totalBytes = lineBytes * static_cast<std::uint64_t>(height);
  // Each code of one or two bytes gives at most 63 bytes: too little data is refused before
  // the picture is allocated.
  const std::uint64_t leastPacked =
      encoding == kRunLengthEncoding ? (totalBytes + kLongestRun - 1) / kLongestRun : totalBytes;
  if (!packed || packed->size() < leastPacked)
    return std::nullopt;

  Image image(static_cast<int>(width), static_cast<int>(height));
  std::vector<std::uint8_t> line(static_cast<std::size_t>(lineBytes));
  const std::span<const std::uint8_t> lineView(line);
  ScanLineReader reader(*packed, encoding == kRunLengthEncoding);
  // All lines come from one reader in order, and a stream that runs short on any line refuses the
  // whole picture.
  for (int y = 0; y < image.height; ++y) {
    if (!reader.Fill(line))
      return std::nullopt;
    const auto planeBytes = static_cast<std::size_t>(bytesPerLine);
    auto plane = [&](std::size_t p) { return lineView.subspan(p * planeBytes, planeBytes); };
    for (int x = 0; x < image.width; ++x) {
      const auto ux = static_cast<std::size_t>(x);
      Pixel pixel = 0;
      if (bitsPerPixel == 8 && planes == 1) {
        pixel = palette[plane(0)[ux]];
      } else if (bitsPerPixel == 8) {
        // Planes 0, 1 and 2 give red, green and blue; a fourth plane is not read.
        pixel = MakePixel(plane(0)[ux], plane(1)[ux], plane(2)[ux]);
      } else if (planes == 1) {
        pixel = Bit(plane(0), ux) ? MakePixel(255, 255, 255) : MakePixel(0, 0, 0);
      } else {
        std::size_t index = 0;
        // Plane p supplies bit p of the palette index, so bits set in planes 0 and 2 give entry 5.
        // With 2 or 3 planes only the first 4 or 8 entries can be reached.
        for (std::size_t p = 0; p < planes; ++p)
          index |= std::size_t{Bit(plane(p), ux)} << p;
        pixel = palette[index];
      }
      image.at(x, y) = pixel;
    }
  }
  return image;
}

}  // namespace imaging
