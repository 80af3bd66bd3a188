#include "imaging/gif_decoder.h"

#include <algorithm>
#include <cstring>

#include "common/byte_reader.h"
#include "imaging/gif_canvas.h"
#include "imaging/gif_lzw.h"

namespace imaging {
namespace {

constexpr std::size_t kHeaderSize = 6;
constexpr std::size_t kScreenDescriptorSize = 7;
constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kGraphicControlLabel = 0xF9;

// Whether a picture of this size may be allocated (both sides positive and within the limits
// of image.h).
bool SizeAllowed(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

// Reads a colour table of 2^(sizeBits + 1) entries.
std::optional<std::vector<Pixel>> ReadColourTable(ByteReader& reader, int sizeBits) {
  const std::size_t entries = std::size_t{1} << (sizeBits + 1);
  auto raw = reader.bytes(entries * 3);
  if (!raw)
    return std::nullopt;
  std::vector<Pixel> table(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    table[i] = MakePixel((*raw)[3 * i], (*raw)[3 * i + 1], (*raw)[3 * i + 2]);
  }
  return table;
}

// Skips a chain of sub-blocks up to and including its zero-length terminator.
bool SkipSubBlocks(ByteReader& reader) {
  for (;;) {
    auto length = reader.u8();
    if (!length)
      return false;
    if (*length == 0)
      return true;
    if (!reader.skip(*length))
      return false;
  }
}

// Joins a chain of sub-blocks (the image data) into one byte string.
bool ReadSubBlocks(ByteReader& reader, std::vector<std::uint8_t>& joined) {
  for (;;) {
    auto length = reader.u8();
    if (!length)
      return false;
    if (*length == 0)
      return true;
    auto block = reader.bytes(*length);
    if (!block)
      return false;
    joined.insert(joined.end(), block->begin(), block->end());
  }
}

// The destination row of the n-th decoded row of an interlaced image of `height` rows: first
// every 8th row from 0, then every 8th from 4, every 4th from 2, every 2nd from 1.
int InterlacedRow(int n, int height) {
  const int pass1 = (height + 7) / 8;
  if (n < pass1)
    return n * 8;
  n -= pass1;
  const int pass2 = (height + 3) / 8;
  if (n < pass2)
    return 4 + n * 8;
  n -= pass2;
  const int pass3 = (height + 1) / 4;
  if (n < pass3)
    return 2 + n * 4;
  n -= pass3;
  return 1 + n * 2;
}

}  // namespace

std::optional<GifStream> GifStream::Open(std::span<const std::uint8_t> bytes) {
  if (bytes.size() <= kHeaderSize + kScreenDescriptorSize)
    return std::nullopt;
  if (std::memcmp(bytes.data(), "GIF87a", kHeaderSize) != 0 &&
      std::memcmp(bytes.data(), "GIF89a", kHeaderSize) != 0) {
    return std::nullopt;
  }
  ByteReader reader(bytes);
  reader.skip(kHeaderSize);
  const auto width = reader.u16();
  const auto height = reader.u16();
  const auto packed = reader.u8();
  if (!width || !height || !packed || !reader.skip(2))
    return std::nullopt;
  if (!SizeAllowed(*width, *height))
    return std::nullopt;

  GifStream stream;
  stream.screenWidth_ = *width;
  stream.screenHeight_ = *height;
  if (*packed & 0x80) {
    auto table = ReadColourTable(reader, *packed & 0x07);
    if (!table)
      return std::nullopt;
    stream.globalTable_ = std::move(*table);
  }
  stream.firstBlock_ = reader.position();
  stream.position_ = stream.firstBlock_;
  stream.data_ = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  return stream;
}

void GifStream::Rewind() {
  position_ = firstBlock_;
  delay_ = 0;
  transparent_ = false;
  transparentIndex_ = 0;
}

std::optional<GifFrame> GifStream::NextFrame() {
  ByteReader reader(*data_);
  reader.seek(position_);
  std::uint8_t disposal = 0;
  bool hasControl = false;
  int loopsBack = 0;

  // Damaged or unrecognised data: no frame this time, and the next call starts over.
  auto damaged = [&]() -> std::optional<GifFrame> {
    position_ = firstBlock_;
    return std::nullopt;
  };

  for (;;) {
    const auto introducer = reader.u8();
    if (!introducer || *introducer == kTrailer || *introducer == 0) {
      // The end of the frames: play them again from the first block. Two loops back in one
      // call mean the whole data holds no image.
      if (++loopsBack > 1)
        return damaged();
      reader.seek(firstBlock_);
      continue;
    }
    if (*introducer == kExtensionIntroducer) {
      const auto label = reader.u8();
      if (!label)
        return damaged();
      if (*label == kGraphicControlLabel) {
        const auto length = reader.u8();
        if (!length || *length < 4)
          return damaged();
        auto body = reader.bytes(*length);
        if (!body || !SkipSubBlocks(reader))
          return damaged();
        const std::uint8_t fields = (*body)[0];
        disposal = static_cast<std::uint8_t>((fields >> 2) & 0x07);
        transparent_ = (fields & 0x01) != 0;
        delay_ = (*body)[1] | ((*body)[2] << 8);
        transparentIndex_ = (*body)[3];
        hasControl = true;
      } else if (!SkipSubBlocks(reader)) {
        return damaged();
      }
      continue;
    }
    if (*introducer != kImageSeparator)
      return damaged();

    const auto left = reader.u16();
    const auto top = reader.u16();
    const auto width = reader.u16();
    const auto height = reader.u16();
    const auto packed = reader.u8();
    if (!left || !top || !width || !height || !packed)
      return damaged();
    // An empty frame draws nothing; anything else must be of an allowed size.
    if (*width != 0 && *height != 0 && !SizeAllowed(*width, *height))
      return damaged();

    std::vector<Pixel> localTable;
    if (*packed & 0x80) {
      auto table = ReadColourTable(reader, *packed & 0x07);
      if (!table)
        return damaged();
      localTable = std::move(*table);
    }
    const std::vector<Pixel>& colours = (*packed & 0x80) ? localTable : globalTable_;

    const auto minCodeSize = reader.u8();
    if (!minCodeSize || *minCodeSize < 1 || *minCodeSize >= kGifMaxCodeBits)
      return damaged();
    std::vector<std::uint8_t> compressed;
    if (!ReadSubBlocks(reader, compressed))
      return damaged();

    GifFrame frame;
    // Only the part inside the logical screen is kept: nothing outside it is ever shown, and
    // the frame's memory stays within the screen's.
    int shownWidth = std::max(0, std::min<int>(*width, screenWidth_ - *left));
    int shownHeight = std::max(0, std::min<int>(*height, screenHeight_ - *top));
    if (shownWidth == 0 || shownHeight == 0) {
      shownWidth = 0;
      shownHeight = 0;
    }
    frame.left = *left;
    frame.top = *top;
    frame.width = shownWidth;
    frame.height = shownHeight;
    frame.disposal = disposal;
    frame.transparent = transparent_;
    frame.transparentIndex = transparentIndex_;
    frame.delay = delay_;
    frame.hasControl = hasControl;
    frame.interlaced = (*packed & 0x40) != 0;

    if (shownWidth > 0 && shownHeight > 0) {
      const std::size_t count = std::size_t{*width} * std::size_t{*height};
      std::vector<std::uint8_t> indices;  // grows only as far as the data reaches
      const std::size_t decoded = DecodeGifLzw(compressed, *minCodeSize, count, indices);
      frame.pixels = Image(shownWidth, shownHeight, 0);  // undecoded pixels stay transparent
      for (std::size_t i = 0; i < decoded; ++i) {
        const int x = static_cast<int>(i % *width);
        if (x >= shownWidth)
          continue;
        const int sourceRow = static_cast<int>(i / *width);
        const int y = frame.interlaced ? InterlacedRow(sourceRow, *height) : sourceRow;
        if (y >= shownHeight)
          continue;
        const std::uint8_t index = indices[i];
        Pixel colour = 0;
        if (!(frame.transparent && index == frame.transparentIndex)) {
          colour = index < colours.size() ? colours[index] : MakePixel(0, 0, 0);
        }
        frame.pixels.at(x, y) = colour;
      }
    }
    position_ = reader.position();
    return frame;
  }
}

bool GifStream::IsSingleFrame() const {
  GifStream probe = *this;
  probe.Rewind();
  if (!probe.NextFrame())
    return false;
  const auto next = ByteReader(*data_).u8_at(probe.position_);
  return !next || *next == kTrailer;
}

std::optional<Image> DecodeGifStill(std::span<const std::uint8_t> bytes) {
  auto stream = GifStream::Open(bytes);
  if (!stream)
    return std::nullopt;
  auto frame = stream->NextFrame();
  if (!frame)
    return std::nullopt;
  Image canvas(stream->screenWidth(), stream->screenHeight(), kGifCanvasWhite);
  DrawGifFrame(canvas, *frame);
  return canvas;
}

GifShowing ClassifyGif(std::span<const std::uint8_t> bytes) {
  auto stream = GifStream::Open(bytes);
  if (!stream)
    return GifShowing::kNothing;
  GifStream probe = *stream;
  if (!probe.NextFrame())
    return GifShowing::kNothing;
  return stream->IsSingleFrame() ? GifShowing::kStill : GifShowing::kAnimated;
}

}  // namespace imaging
