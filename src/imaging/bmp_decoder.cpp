#include "imaging/bmp_decoder.h"

#include <algorithm>
#include <array>
#include <bit>

#include "common/byte_reader.h"
#include "imaging/decode_limits.h"

namespace imaging {

namespace {

constexpr std::uint16_t kBitmapSignature = 0x4D42;  // "BM" read as a little-endian word
constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint64_t kPixelOffsetField = 10;

constexpr std::uint32_t kCoreHeaderSize = 12;   // BITMAPCOREHEADER
constexpr std::uint32_t kInfoHeaderSize = 40;   // BITMAPINFOHEADER
constexpr std::uint32_t kV2HeaderSize = 52;     // with the three colour masks
constexpr std::uint32_t kV3HeaderSize = 56;     // with the alpha mask as well
constexpr std::uint32_t kOs2V2HeaderSize = 64;  // OS/2 BITMAPINFOHEADER2
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kV5HeaderSize = 124;
constexpr std::uint64_t kMasksOffset = 40;  // colour masks inside the larger headers

enum Compression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitfields = 3,
  kAlphaBitfields = 6,
};

constexpr Pixel kOpaqueBlack = MakePixel(0, 0, 0);
constexpr std::uint8_t kOpaqueAlphaThreshold = 128;

// One channel of a bit-field pixel, scaled to 8 bits.
class Channel {
 public:
  Channel() = default;
  explicit Channel(std::uint32_t mask) : mask_(mask) {
    if (mask == 0)
      return;
    shift_ = std::countr_zero(mask);
    max_ = mask >> shift_;
  }
  bool present() const { return mask_ != 0; }
  std::uint8_t Extract(std::uint32_t value) const {
    if (mask_ == 0)
      return 0;
    const std::uint64_t v = (value & mask_) >> shift_;
    return static_cast<std::uint8_t>((v * 255 + max_ / 2) / max_);
  }

 private:
  std::uint32_t mask_ = 0;
  int shift_ = 0;
  std::uint64_t max_ = 1;
};

// What a bitmap header says, with the offsets counted from the header's first byte.
struct DibInfo {
  std::uint32_t headerSize = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;  // as stored: negative for rows stored top to bottom
  std::uint16_t bitCount = 0;
  std::uint32_t compression = kRgb;
  std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
  std::uint64_t tableOffset = 0;
  std::uint64_t tableEntries = 0;  // as stored
  std::uint64_t entrySize = 4;     // RGBQUAD; RGBTRIPLE after a core header
};

struct Palette {
  std::array<Pixel, 256> colours;
  Palette() { colours.fill(kOpaqueBlack); }
  // An index past the stored table shows black.
  Pixel operator[](std::uint32_t index) const {
    return index < colours.size() ? colours[index] : kOpaqueBlack;
  }
};

bool IsKnownHeaderSize(std::uint32_t size) {
  switch (size) {
    case kCoreHeaderSize:
    case kInfoHeaderSize:
    case kV2HeaderSize:
    case kV3HeaderSize:
    case kOs2V2HeaderSize:
    case kV4HeaderSize:
    case kV5HeaderSize:
      return true;
    default:
      return false;
  }
}

bool IsBitfields(std::uint32_t compression) {
  return compression == kBitfields || compression == kAlphaBitfields;
}

// The channel layout of uncompressed 16- and 32-bit pixels: 5-5-5 and 8-8-8 with the fourth
// byte as alpha (used by icons only).
void SetDefaultMasks(DibInfo& info) {
  if (info.bitCount == 16) {
    info.masks = {0x7C00, 0x03E0, 0x001F, 0};
  } else if (info.bitCount == 32) {
    info.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
  }
}

std::optional<DibInfo> ReadDibInfo(const ByteReader& dib) {
  DibInfo info;
  ByteReader in = dib;
  const auto headerSize = in.u32();
  if (!headerSize || !IsKnownHeaderSize(*headerSize) || dib.size() < *headerSize) {
    return std::nullopt;
  }
  info.headerSize = *headerSize;
  info.tableOffset = *headerSize;

  if (*headerSize == kCoreHeaderSize) {
    const auto width = in.u16();
    const auto height = in.u16();
    const auto planes = in.u16();
    const auto bitCount = in.u16();
    if (!width || !height || !planes || !bitCount)
      return std::nullopt;
    info.width = *width;
    info.height = *height;
    info.bitCount = *bitCount;
    info.entrySize = 3;
    info.tableEntries = *bitCount <= 8 ? (std::uint64_t{1} << *bitCount) : 0;
    SetDefaultMasks(info);
    return info;
  }

  const auto width = in.i32();
  const auto height = in.i32();
  const auto planes = in.u16();
  const auto bitCount = in.u16();
  const auto compression = in.u32();
  const bool skipped = in.skip(12);  // image size, horizontal and vertical resolution
  const auto colorsUsed = in.u32();
  if (!width || !height || !planes || !bitCount || !compression || !skipped || !colorsUsed) {
    return std::nullopt;
  }
  info.width = *width;
  info.height = *height;
  info.bitCount = *bitCount;
  info.compression = *compression;
  if (*bitCount <= 8) {
    info.tableEntries = *colorsUsed != 0 ? *colorsUsed : (std::uint64_t{1} << *bitCount);
  } else {
    info.tableEntries = *colorsUsed;  // an optional table that nothing here needs
  }

  if (IsBitfields(info.compression)) {
    // OS/2 uses compression 3 for Huffman coding, which is not supported.
    if (*headerSize == kOs2V2HeaderSize)
      return std::nullopt;
    const bool withAlpha = info.compression == kAlphaBitfields;
    if (*headerSize == kInfoHeaderSize) {
      // The masks follow the header and come before the colour table.
      const std::size_t maskCount = withAlpha ? 4 : 3;
      for (std::size_t i = 0; i < maskCount; ++i) {
        const auto mask = dib.u32_at(kInfoHeaderSize + 4 * i);
        if (!mask)
          return std::nullopt;
        info.masks[i] = *mask;
      }
      info.tableOffset += 4 * maskCount;
    } else {
      const std::size_t maskCount = *headerSize >= kV3HeaderSize ? 4 : 3;
      for (std::size_t i = 0; i < maskCount; ++i) {
        info.masks[i] = dib.u32_at(kMasksOffset + 4 * i).value_or(0);
      }
    }
  } else {
    SetDefaultMasks(info);
  }
  return info;
}

bool IsSupportedDepth(const DibInfo& info) {
  switch (info.bitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 24:
      return info.compression == kRgb || (info.compression == kRle8 && info.bitCount == 8) ||
             (info.compression == kRle4 && info.bitCount == 4);
    case 16:
    case 32:
      return info.compression == kRgb || IsBitfields(info.compression);
    default:
      return false;
  }
}

// Bytes per stored row: rows are padded to a multiple of 4 bytes.
std::uint64_t RowStride(std::int64_t width, std::uint16_t bitCount) {
  return ((static_cast<std::uint64_t>(width) * bitCount + 31) / 32) * 4;
}

// Reads `entries` colours of the table at `offset` of `in`; fewer when the data ends.
Palette ReadPalette(const ByteReader& in, std::uint64_t offset, std::uint64_t entries,
                    std::uint64_t entrySize) {
  Palette palette;
  const auto count =
      static_cast<std::size_t>(std::min<std::uint64_t>(entries, palette.colours.size()));
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t at = offset + i * entrySize;
    const auto blue = in.u8_at(at);
    const auto green = in.u8_at(at + 1);
    const auto red = in.u8_at(at + 2);
    if (!blue || !green || !red)
      break;
    palette.colours[i] = MakePixel(*red, *green, *blue);
  }
  return palette;
}

struct Channels {
  Channel red;
  Channel green;
  Channel blue;
  explicit Channels(const DibInfo& info)
      : red(info.masks[0]), green(info.masks[1]), blue(info.masks[2]) {}
};

// The colour of pixel `x` of one stored row of an uncompressed bitmap.
Pixel RowPixel(std::span<const std::uint8_t> row, std::size_t x, const DibInfo& info,
               const Palette& palette, const Channels& channels) {
  switch (info.bitCount) {
    case 24:
      return MakePixel(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 16:
    case 32: {
      const std::size_t bytes = info.bitCount / 8;
      std::uint32_t value = 0;
      for (std::size_t i = 0; i < bytes; ++i) {
        value |= static_cast<std::uint32_t>(row[bytes * x + i]) << (8 * i);
      }
      return MakePixel(channels.red.Extract(value), channels.green.Extract(value),
                       channels.blue.Extract(value));
    }
    default: {
      const std::size_t bit = x * info.bitCount;
      const unsigned shift = static_cast<unsigned>(8 - info.bitCount - bit % 8);
      const unsigned mask = (1u << info.bitCount) - 1;
      return palette[(row[bit / 8] >> shift) & mask];
    }
  }
}

// Fills `image` from uncompressed rows; `bits` holds at least stride * height bytes.
void DecodeRows(const ByteReader& bits, const DibInfo& info, const Palette& palette, bool topDown,
                Image& image) {
  const std::uint64_t stride = RowStride(image.width, info.bitCount);
  const Channels channels(info);
  for (int stored = 0; stored < image.height; ++stored) {
    const auto row = bits.slice(static_cast<std::uint64_t>(stored) * stride, stride);
    const int y = topDown ? stored : image.height - 1 - stored;
    for (int x = 0; x < image.width; ++x) {
      image.at(x, y) = RowPixel(row->data(), static_cast<std::size_t>(x), info, palette, channels);
    }
  }
}

// Expands RLE8 or RLE4 data, rows bottom-up. Pixels the data skips stay as `image` holds them.
// False when the data ends before the end-of-bitmap code or the last row.
bool DecodeRle(ByteReader in, bool fourBit, const Palette& palette, Image& image) {
  const std::int64_t width = image.width;
  const std::int64_t height = image.height;
  std::int64_t x = 0;
  std::int64_t y = 0;  // counted from the bottom row
  auto put = [&](std::uint32_t index) {
    if (x < width && y < height) {
      image.at(static_cast<int>(x), static_cast<int>(height - 1 - y)) = palette[index];
    }
    ++x;
  };
  while (y < height) {
    const auto count = in.u8();
    const auto value = in.u8();
    if (!count || !value)
      return false;
    if (*count > 0) {
      // A run: one index repeated, or two alternating nibbles.
      const std::int64_t visible = std::clamp<std::int64_t>(width - x, 0, *count);
      for (std::int64_t i = 0; i < visible; ++i) {
        put(fourBit ? ((i % 2 == 0) ? (*value >> 4) : (*value & 0x0F)) : *value);
      }
      x += *count - visible;
      continue;
    }
    switch (*value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return true;
      case 2: {  // move right and up
        const auto dx = in.u8();
        const auto dy = in.u8();
        if (!dx || !dy)
          return false;
        x += *dx;
        y += *dy;
        break;
      }
      default: {  // literal indices, padded to a whole number of 16-bit words
        const std::size_t n = *value;
        const std::size_t length = fourBit ? (n + 1) / 2 : n;
        const auto literal = in.bytes(length);
        if (!literal || (length % 2 != 0 && !in.skip(1)))
          return false;
        for (std::size_t i = 0; i < n; ++i) {
          const std::uint8_t byte = (*literal)[fourBit ? i / 2 : i];
          put(fourBit ? ((i % 2 == 0) ? (byte >> 4) : (byte & 0x0F)) : byte);
        }
        break;
      }
    }
  }
  return true;
}

}  // namespace

std::optional<Image> DecodeBitmapFile(std::span<const std::uint8_t> data) {
  const ByteReader file(data);
  if (file.u16_at(0) != kBitmapSignature)
    return std::nullopt;
  const auto pixelOffset = file.u32_at(kPixelOffsetField);
  const auto dib = file.slice_from(kFileHeaderSize);
  if (!pixelOffset || !dib)
    return std::nullopt;
  const auto info = ReadDibInfo(*dib);
  if (!info || !IsSupportedDepth(*info))
    return std::nullopt;

  const bool topDown = info->height < 0;
  const std::int64_t height = topDown ? -info->height : info->height;
  const bool rle = info->compression == kRle8 || info->compression == kRle4;
  if ((topDown && rle) || !ImageSizeAllowed(info->width, height))
    return std::nullopt;

  const std::uint64_t tableStart = kFileHeaderSize + info->tableOffset;
  if (*pixelOffset < tableStart)
    return std::nullopt;
  const std::uint64_t roomForTable = (*pixelOffset - tableStart) / info->entrySize;
  const Palette palette =
      ReadPalette(file, tableStart, std::min(info->tableEntries, roomForTable), info->entrySize);

  const auto bits = file.slice_from(*pixelOffset);
  if (!bits)
    return std::nullopt;
  if (rle) {
    Image image(static_cast<int>(info->width), static_cast<int>(height), kOpaqueBlack);
    if (!DecodeRle(*bits, info->compression == kRle4, palette, image))
      return std::nullopt;
    return image;
  }
  const std::uint64_t stride = RowStride(info->width, info->bitCount);
  if (bits->size() / stride < static_cast<std::uint64_t>(height))
    return std::nullopt;
  Image image(static_cast<int>(info->width), static_cast<int>(height));
  DecodeRows(*bits, *info, palette, topDown, image);
  return image;
}

std::optional<Image> DecodeIconBitmap(std::span<const std::uint8_t> data) {
  const ByteReader in(data);
  const auto info = ReadDibInfo(in);
  if (!info || !IsSupportedDepth(*info))
    return std::nullopt;
  if (info->compression == kRle8 || info->compression == kRle4)
    return std::nullopt;
  const std::int64_t height = info->height / 2;
  if (!ImageSizeAllowed(info->width, height))
    return std::nullopt;

  const Palette palette = ReadPalette(in, info->tableOffset, info->tableEntries, info->entrySize);
  const std::uint64_t colourStart = info->tableOffset + info->tableEntries * info->entrySize;
  const std::uint64_t stride = RowStride(info->width, info->bitCount);
  const std::uint64_t maskStride = RowStride(info->width, 1);
  const auto rows = static_cast<std::uint64_t>(height);
  const auto colour = in.slice(colourStart, stride * rows);
  const auto mask = in.slice(colourStart + stride * rows, maskStride * rows);
  // A 32-bit image may carry its transparency in its fourth bytes alone and leave the mask out.
  if (!colour || (!mask && info->bitCount != 32))
    return std::nullopt;

  Image image(static_cast<int>(info->width), static_cast<int>(height));
  DecodeRows(*colour, *info, palette, false, image);

  // Transparency: from the alpha channel when a 32-bit image has one that is not all 0,
  // otherwise from the AND mask.
  const Channel alpha(info->bitCount == 32 ? info->masks[3] : 0);
  auto alphaAt = [&](std::uint64_t stored, std::uint64_t x) {
    return alpha.Extract(*colour->u32_at(stored * stride + 4 * x));
  };
  bool alphaUsed = false;
  for (std::uint64_t stored = 0; alpha.present() && stored < rows && !alphaUsed; ++stored) {
    for (std::uint64_t x = 0; x < static_cast<std::uint64_t>(image.width); ++x) {
      if (alphaAt(stored, x) != 0) {
        alphaUsed = true;
        break;
      }
    }
  }
  if (!alphaUsed && !mask)
    return image;
  for (int y = 0; y < image.height; ++y) {
    const std::uint64_t stored = rows - 1 - static_cast<std::uint64_t>(y);
    for (int x = 0; x < image.width; ++x) {
      const auto ux = static_cast<std::uint64_t>(x);
      const bool transparent =
          alphaUsed ? alphaAt(stored, ux) < kOpaqueAlphaThreshold
                    : ((*mask->u8_at(stored * maskStride + ux / 8) >> (7 - ux % 8)) & 1) != 0;
      if (transparent)
        image.at(x, y) &= 0x00FFFFFF;
    }
  }
  return image;
}

}  // namespace imaging
