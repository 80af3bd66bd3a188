/*
 * Assembles GIF byte streams for tests. GifWriter appends each block to one growing buffer in call
 * order, so callers chain its methods and finish with Trailer. Image data passes through
 * EncodeLzwPlain, which emits one literal code per pixel at a fixed width, and then ToSubBlocks,
 * which frames the result. PackCodes and Raw let tests insert hand-made code streams or arbitrary
 * bytes between the regular blocks, and nothing checks that the blocks form a valid file.
 */
#include "support/gif_writer.h"

namespace testsupport {
namespace {

// Low byte first, the order GIF uses for every 16-bit field.
void PutU16(Bytes& out, int value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// Size bits of a colour table holding `entries` colours: 2^(bits + 1) >= entries.
int TableBits(std::size_t entries) {
  // Example: 5 colours give bits 2, because 4 < 5 but 8 is not, so the table holds 8; bits stops
  // at 7, which means 256 entries.
  int bits = 0;
  while ((std::size_t{1} << (bits + 1)) < entries && bits < 7)
    ++bits;
  return bits;
}

void PutTable(Bytes& out, const std::vector<Rgb>& table) {
  // Entries beyond the given colours are padded with black, up to the power of two that the size
  // bits declare.
  const std::size_t entries = std::size_t{1} << (TableBits(table.size()) + 1);
  for (std::size_t i = 0; i < entries; ++i) {
    const Rgb colour = i < table.size() ? table[i] : Rgb{0, 0, 0};
    out.insert(out.end(), colour.begin(), colour.end());
  }
}

// Packs codes least significant bit first, the bit order of GIF LZW; fewer than 8 bits carry over
// between calls.
class BitWriter {
 public:
  void Put(int code, int bits) {
    buffer_ |= static_cast<std::uint32_t>(code) << held_;
    held_ += bits;
    while (held_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(buffer_ & 0xFF));
      buffer_ >>= 8;
      held_ -= 8;
    }
  }
  Bytes Finish() {
    if (held_ > 0)
      out_.push_back(static_cast<std::uint8_t>(buffer_ & 0xFF));
    return out_;
  }

 private:
  Bytes out_;
  std::uint32_t buffer_ = 0;
  int held_ = 0;
};

}  // namespace

Bytes EncodeLzwPlain(const std::vector<std::uint8_t>& indices, int minCodeSize) {
  const int clear = 1 << minCodeSize;
  // Example: minCodeSize 2 gives clear code 4, end code 5, 3-bit codes and a clear code before
  // every 2 indices.
  const int bits = minCodeSize + 1;
  // After a clear the decoder adds a table entry for every code but the first; the code size
  // would grow after clear - 1 codes, so a clear comes before that.
  const int perClear = clear - 2;
  BitWriter writer;
  // Starting at perClear makes the stream open with a clear code.
  int sinceClear = perClear;
  for (std::uint8_t index : indices) {
    if (sinceClear == perClear) {
      writer.Put(clear, bits);
      sinceClear = 0;
    }
    writer.Put(index, bits);
    ++sinceClear;
  }
  // clear + 1 is the end-of-information code.
  writer.Put(clear + 1, bits);
  return writer.Finish();
}

Bytes ToSubBlocks(const Bytes& data) {
  Bytes out;
  // Example: 600 bytes become blocks of 255, 255 and 90 bytes, each preceded by its length.
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t length = std::min<std::size_t>(255, data.size() - at);
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  // Empty data yields only this terminator.
  out.push_back(0);
  return out;
}

GifWriter::GifWriter(int screenWidth, int screenHeight, std::vector<Rgb> globalTable) {
  const std::string header = "GIF89a";
  bytes_.assign(header.begin(), header.end());
  PutU16(bytes_, screenWidth);
  PutU16(bytes_, screenHeight);
  const int bits = TableBits(globalTable.size());
  // 0x80 flags a global table and 0x70 sets the colour resolution to its highest; the low bits
  // give the table size.
  bytes_.push_back(static_cast<std::uint8_t>(globalTable.empty() ? 0 : (0x80 | 0x70 | bits)));
  bytes_.push_back(0);  // background colour index
  bytes_.push_back(0);  // pixel aspect ratio
  if (!globalTable.empty())
    PutTable(bytes_, globalTable);
}

GifWriter& GifWriter::Control(int disposal, int delay, std::optional<int> transparentIndex) {
  // Graphic control extension, with a block size of 4.
  bytes_.insert(bytes_.end(), {0x21, 0xF9, 0x04});
  bytes_.push_back(
      static_cast<std::uint8_t>(((disposal & 0x07) << 2) | (transparentIndex ? 1 : 0)));
  PutU16(bytes_, delay);
  bytes_.push_back(static_cast<std::uint8_t>(transparentIndex.value_or(0)));
  bytes_.push_back(0);
  return *this;
}

GifWriter& GifWriter::LoopCount(int loops) {
  const std::string id = "NETSCAPE2.0";
  bytes_.insert(bytes_.end(), {0x21, 0xFF, 0x0B});
  bytes_.insert(bytes_.end(), id.begin(), id.end());
  // A 3-byte sub-block: the id 1, then the 16-bit loop count.
  bytes_.insert(bytes_.end(), {0x03, 0x01});
  PutU16(bytes_, loops);
  bytes_.push_back(0);
  return *this;
}

GifWriter& GifWriter::Comment(const std::string& text) {
  bytes_.insert(bytes_.end(), {0x21, 0xFE});
  SubBlocks(Bytes(text.begin(), text.end()));
  return *this;
}

GifWriter& GifWriter::PlainText() {
  // Plain-text extension with a 12-byte header of zeros and fixed text.
  bytes_.insert(bytes_.end(), {0x21, 0x01, 0x0C});
  bytes_.insert(bytes_.end(), 12, 0);
  SubBlocks(Bytes{'h', 'i'});
  return *this;
}

GifWriter& GifWriter::Image(const GifFramePlan& image) {
  bytes_.push_back(0x2C);
  PutU16(bytes_, image.left);
  PutU16(bytes_, image.top);
  PutU16(bytes_, image.width);
  PutU16(bytes_, image.height);
  std::uint8_t packed = image.interlaced ? 0x40 : 0;
  if (!image.localTable.empty())
    packed |= static_cast<std::uint8_t>(0x80 | TableBits(image.localTable.size()));
  bytes_.push_back(packed);
  if (!image.localTable.empty())
    PutTable(bytes_, image.localTable);

  std::vector<std::uint8_t> stored;
  if (image.interlaced) {
    // The four GIF interlace passes; indices must hold width * height entries in screen order, and
    // the rows are reordered here.
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (int y = starts[pass]; y < image.height; y += steps[pass]) {
        const auto row = image.indices.begin() + static_cast<std::ptrdiff_t>(y * image.width);
        stored.insert(stored.end(), row, row + image.width);
      }
    }
  } else {
    stored = image.indices;
  }
  int minCodeSize = image.minCodeSize;
  // Example: a highest index of 5 needs 1 << 3 = 8 > 5, so minCodeSize becomes 3; indices up to 3
  // keep the minimum of 2.
  if (minCodeSize == 0) {
    std::uint8_t highest = 0;
    for (std::uint8_t index : stored)
      highest = std::max(highest, index);
    minCodeSize = 2;
    while ((1 << minCodeSize) <= highest)
      ++minCodeSize;
  }
  bytes_.push_back(static_cast<std::uint8_t>(minCodeSize));
  SubBlocks(EncodeLzwPlain(stored, minCodeSize));
  return *this;
}

GifWriter& GifWriter::Raw(const Bytes& bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

GifWriter& GifWriter::Trailer() {
  bytes_.push_back(0x3B);
  return *this;
}

void GifWriter::SubBlocks(const Bytes& data) {
  const Bytes framed = ToSubBlocks(data);
  bytes_.insert(bytes_.end(), framed.begin(), framed.end());
}

GifFramePlan Solid(int left, int top, int width, int height, std::uint8_t index) {
  GifFramePlan plan;
  plan.left = left;
  plan.top = top;
  plan.width = width;
  plan.height = height;
  // Every pixel of the rectangle takes the same index.
  plan.indices.assign(static_cast<std::size_t>(width * height), index);
  return plan;
}

// Uses the same packing as BitWriter, for tests that choose their own codes and widths.
Bytes PackCodes(const std::vector<std::pair<int, int>>& codes) {
  Bytes out;
  std::uint32_t buffer = 0;
  int held = 0;
  for (auto [code, bits] : codes) {
    buffer |= static_cast<std::uint32_t>(code) << held;
    held += bits;
    while (held >= 8) {
      out.push_back(static_cast<std::uint8_t>(buffer & 0xFF));
      buffer >>= 8;
      held -= 8;
    }
  }
  if (held > 0)
    out.push_back(static_cast<std::uint8_t>(buffer & 0xFF));
  return out;
}

}  // namespace testsupport
