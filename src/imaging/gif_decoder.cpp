#include "imaging/gif_decoder.h"

#include <algorithm>
#include <array>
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

// Joins a chain of sub-blocks (the image data) into one byte string, up to its terminator or
// as far as it is complete.
void JoinSubBlocks(ByteReader reader, std::vector<std::uint8_t>& joined) {
  for (;;) {
    auto length = reader.u8();
    if (!length || *length == 0)
      return;
    auto block = reader.bytes(*length);
    if (!block)
      return;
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

// Header and logical screen, read in place.
struct Screen {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> globalTable;  // RGB triples; empty when there is none
  std::size_t firstBlock = 0;                 // offset just after the global colour table
};

std::optional<Screen> ReadScreen(std::span<const std::uint8_t> bytes) {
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
  Screen screen;
  screen.width = *width;
  screen.height = *height;
  if (*packed & 0x80) {
    auto table = reader.bytes((std::size_t{1} << ((*packed & 0x07) + 1)) * 3);
    if (!table)
      return std::nullopt;
    screen.globalTable = *table;
  }
  screen.firstBlock = reader.position();
  return screen;
}

// The graphic control state in effect, carried from frame to frame.
struct Control {
  int delay = 0;
  bool transparent = false;
  std::uint8_t transparentIndex = 0;
};

// An image found by reading on through the blocks: its descriptor and where its parts lie.
struct ImageBlock {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  std::uint8_t disposal = 0;
  bool hasControl = false;
  std::span<const std::uint8_t> localTable;  // RGB triples; empty when there is none
  int minCodeSize = 0;
  std::size_t dataStart = 0;  // the first sub-block of the image data
};

// Reads on from the reader's position to the next image and past its data, whose sub-blocks
// are checked to be complete (see the top of gif_decoder.h). Graphic control extensions on
// the way update `control`. Nothing when a damaged or unrecognised block is met or when a
// whole loop over the data holds no image.
std::optional<ImageBlock> ReadToImage(ByteReader& reader, std::size_t firstBlock,
                                      Control& control) {
  std::uint8_t disposal = 0;
  bool hasControl = false;
  int loopsBack = 0;
  for (;;) {
    const auto introducer = reader.u8();
    if (!introducer || *introducer == kTrailer || *introducer == 0) {
      // The end of the frames: play them again from the first block. Two loops back in one
      // call mean the whole data holds no image.
      if (++loopsBack > 1)
        return std::nullopt;
      reader.seek(firstBlock);
      continue;
    }
    if (*introducer == kExtensionIntroducer) {
      const auto label = reader.u8();
      if (!label)
        return std::nullopt;
      if (*label == kGraphicControlLabel) {
        const auto length = reader.u8();
        if (!length || *length < 4)
          return std::nullopt;
        auto body = reader.bytes(*length);
        if (!body || !SkipSubBlocks(reader))
          return std::nullopt;
        const std::uint8_t fields = (*body)[0];
        disposal = static_cast<std::uint8_t>((fields >> 2) & 0x07);
        control.transparent = (fields & 0x01) != 0;
        control.delay = (*body)[1] | ((*body)[2] << 8);
        control.transparentIndex = (*body)[3];
        hasControl = true;
      } else if (!SkipSubBlocks(reader)) {
        return std::nullopt;
      }
      continue;
    }
    if (*introducer != kImageSeparator)
      return std::nullopt;

    const auto left = reader.u16();
    const auto top = reader.u16();
    const auto width = reader.u16();
    const auto height = reader.u16();
    const auto packed = reader.u8();
    if (!left || !top || !width || !height || !packed)
      return std::nullopt;
    // An empty frame draws nothing; anything else must be of an allowed size.
    if (*width != 0 && *height != 0 && !SizeAllowed(*width, *height))
      return std::nullopt;

    ImageBlock image;
    image.left = *left;
    image.top = *top;
    image.width = *width;
    image.height = *height;
    image.interlaced = (*packed & 0x40) != 0;
    image.disposal = disposal;
    image.hasControl = hasControl;
    if (*packed & 0x80) {
      auto table = reader.bytes((std::size_t{1} << ((*packed & 0x07) + 1)) * 3);
      if (!table)
        return std::nullopt;
      image.localTable = *table;
    }
    const auto minCodeSize = reader.u8();
    if (!minCodeSize || *minCodeSize < 1 || *minCodeSize >= kGifMaxCodeBits)
      return std::nullopt;
    image.minCodeSize = *minCodeSize;
    image.dataStart = reader.position();
    if (!SkipSubBlocks(reader))
      return std::nullopt;
    return image;
  }
}

// The size of the part of an image inside the logical screen; 0 x 0 when none is.
struct ShownSize {
  int width = 0;
  int height = 0;
};

ShownSize ShownPart(const ImageBlock& image, int screenWidth, int screenHeight) {
  const int width = std::max(0, std::min(image.width, screenWidth - image.left));
  const int height = std::max(0, std::min(image.height, screenHeight - image.top));
  if (width == 0 || height == 0)
    return {};
  return {width, height};
}

// The colour each index shows: its table entry, opaque black beyond the table, and
// `seeThrough` for the transparent index when the flag is set.
using Palette = std::array<Pixel, 256>;

Palette MakePalette(std::span<const std::uint8_t> rgb, const Control& control, Pixel seeThrough) {
  Palette palette;
  palette.fill(MakePixel(0, 0, 0));
  const std::size_t entries = std::min(palette.size(), rgb.size() / 3);
  for (std::size_t i = 0; i < entries; ++i)
    palette[i] = MakePixel(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  if (control.transparent)
    palette[control.transparentIndex] = seeThrough;
  return palette;
}

Palette MakePalette(std::span<const Pixel> table, const Control& control, Pixel seeThrough) {
  Palette palette;
  palette.fill(MakePixel(0, 0, 0));
  const std::size_t entries = std::min(palette.size(), table.size());
  std::copy_n(table.begin(), entries, palette.begin());
  if (control.transparent)
    palette[control.transparentIndex] = seeThrough;
  return palette;
}

// Working buffers of one thread, kept between frames so that playing does not allocate them
// anew for every frame. A buffer grown past kScratchKept by a large frame is given back.
struct Scratch {
  std::vector<std::uint8_t> compressed;
  std::vector<std::uint8_t> indices;
};
constexpr std::size_t kScratchKept = std::size_t{4} << 20;

Scratch& ThreadScratch() {
  thread_local Scratch scratch;
  return scratch;
}

void Trim(std::vector<std::uint8_t>& buffer) {
  if (buffer.capacity() > kScratchKept)
    std::vector<std::uint8_t>().swap(buffer);
}

// Decodes the image's pixels and puts the colours of its shown part into `target` with its
// top-left corner at (x0, y0), which must leave room for shown.width x shown.height pixels.
// Pixels the data does not reach are not touched.
void DecodeImage(std::span<const std::uint8_t> data, const ImageBlock& image,
                 const Palette& palette, ShownSize shown, Image& target, int x0, int y0) {
  Scratch& scratch = ThreadScratch();
  scratch.compressed.clear();
  ByteReader reader(data);
  if (reader.seek(image.dataStart))
    JoinSubBlocks(reader, scratch.compressed);

  const std::size_t width = static_cast<std::size_t>(image.width);
  const std::size_t targetWidth = static_cast<std::size_t>(target.width);
  const std::span<Pixel> pixels(target.pixels);
  const std::size_t origin =
      static_cast<std::size_t>(y0) * targetWidth + static_cast<std::size_t>(x0);
  if (!image.interlaced && shown.width == image.width && x0 == 0 && targetWidth == width) {
    // Whole rows in order, lying one after the other in the target as in the data: the
    // colours go straight in, and the rows below the screen are never decoded.
    DecodeGifLzwColours(scratch.compressed, image.minCodeSize, palette,
                        pixels.subspan(origin, width * static_cast<std::size_t>(shown.height)));
    Trim(scratch.compressed);
    return;
  }

  scratch.indices.clear();
  const std::size_t count = width * static_cast<std::size_t>(image.height);
  const std::size_t decoded =
      DecodeGifLzw(scratch.compressed, image.minCodeSize, count, scratch.indices);
  const std::span<const std::uint8_t> indices(scratch.indices);
  const std::size_t rows = (decoded + width - 1) / width;
  for (std::size_t row = 0; row < rows; ++row) {
    const int y = image.interlaced ? InterlacedRow(static_cast<int>(row), image.height)
                                   : static_cast<int>(row);
    if (y >= shown.height) {
      if (image.interlaced)
        continue;
      break;  // the rows below are all outside the screen
    }
    const std::size_t from = row * width;
    const std::size_t n = std::min(static_cast<std::size_t>(shown.width), decoded - from);
    const std::span<const std::uint8_t> source = indices.subspan(from, n);
    const std::span<Pixel> destination =
        pixels.subspan(origin + static_cast<std::size_t>(y) * targetWidth, n);
    for (std::size_t x = 0; x < n; ++x)
      destination[x] = palette[source[x]];
  }
  Trim(scratch.compressed);
  Trim(scratch.indices);
}

// The one-frame rule after the first image has been read: only the trailer or the end of the
// data may follow it.
bool NothingFollows(const ByteReader& reader) {
  const auto next = reader.u8_at(reader.position());
  return !next || *next == kTrailer;
}

}  // namespace

std::optional<GifStream> GifStream::Open(std::span<const std::uint8_t> bytes) {
  const std::optional<Screen> screen = ReadScreen(bytes);
  if (!screen)
    return std::nullopt;
  GifStream stream;
  stream.screenWidth_ = screen->width;
  stream.screenHeight_ = screen->height;
  const std::span<const std::uint8_t> rgb = screen->globalTable;
  stream.globalTable_.resize(rgb.size() / 3);
  for (std::size_t i = 0; i < stream.globalTable_.size(); ++i)
    stream.globalTable_[i] = MakePixel(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  stream.firstBlock_ = screen->firstBlock;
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
  Control control{delay_, transparent_, transparentIndex_};
  const std::optional<ImageBlock> image = ReadToImage(reader, firstBlock_, control);
  delay_ = control.delay;
  transparent_ = control.transparent;
  transparentIndex_ = control.transparentIndex;
  if (!image) {
    // Damaged or unrecognised data: no frame this time, and the next call starts over.
    position_ = firstBlock_;
    return std::nullopt;
  }

  GifFrame frame;
  // Only the part inside the logical screen is kept: nothing outside it is ever shown, and
  // the frame's memory stays within the screen's.
  const ShownSize shown = ShownPart(*image, screenWidth_, screenHeight_);
  frame.left = image->left;
  frame.top = image->top;
  frame.width = shown.width;
  frame.height = shown.height;
  frame.disposal = image->disposal;
  frame.transparent = control.transparent;
  frame.transparentIndex = control.transparentIndex;
  frame.delay = control.delay;
  frame.hasControl = image->hasControl;
  frame.interlaced = image->interlaced;
  if (shown.width > 0) {
    // Transparent pixels, and those the data does not reach, stay 0.
    const Palette palette = image->localTable.empty()
                                ? MakePalette(std::span<const Pixel>(globalTable_), control, 0)
                                : MakePalette(image->localTable, control, 0);
    frame.pixels = Image(shown.width, shown.height, 0);
    DecodeImage(*data_, *image, palette, shown, frame.pixels, 0, 0);
  }
  position_ = reader.position();
  return frame;
}

bool GifStream::IsSingleFrame() const {
  ByteReader reader(*data_);
  reader.seek(firstBlock_);
  Control control;
  return ReadToImage(reader, firstBlock_, control) && NothingFollows(reader);
}

std::optional<Image> DecodeGifStill(std::span<const std::uint8_t> bytes) {
  const std::optional<Screen> screen = ReadScreen(bytes);
  if (!screen)
    return std::nullopt;
  ByteReader reader(bytes);
  reader.seek(screen->firstBlock);
  Control control;
  const std::optional<ImageBlock> image = ReadToImage(reader, screen->firstBlock, control);
  if (!image)
    return std::nullopt;
  Image canvas(screen->width, screen->height, kGifCanvasWhite);
  const ShownSize shown = ShownPart(*image, screen->width, screen->height);
  if (shown.width > 0) {
    // The frame goes straight onto the white canvas: transparent pixels and pixels the data
    // does not reach show white.
    const Palette palette =
        MakePalette(image->localTable.empty() ? screen->globalTable : image->localTable, control,
                    kGifCanvasWhite);
    DecodeImage(bytes, *image, palette, shown, canvas, image->left, image->top);
  }
  return canvas;
}

GifShowing ClassifyGif(std::span<const std::uint8_t> bytes) {
  const std::optional<Screen> screen = ReadScreen(bytes);
  if (!screen)
    return GifShowing::kNothing;
  // Reading the first image's blocks decides it: decoding its pixels cannot fail.
  ByteReader reader(bytes);
  reader.seek(screen->firstBlock);
  Control control;
  if (!ReadToImage(reader, screen->firstBlock, control))
    return GifShowing::kNothing;
  return NothingFollows(reader) ? GifShowing::kStill : GifShowing::kAnimated;
}

}  // namespace imaging
