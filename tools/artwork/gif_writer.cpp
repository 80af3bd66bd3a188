/*
 * Writes a GIF89a file from a palette and a list of indexed frames. EncodeGif emits the header,
 * one global colour table, an optional looping extension and, for each frame, a control block and
 * an image descriptor. EncodeLzw compresses each frame's indices and hands its codes to
 * CodeWriter, which packs them into length-prefixed sub-blocks of at most 255 bytes.
 */
#include <string_view>

#include "encoders.h"

namespace artwork {
namespace {

// Low byte first, as every GIF 16-bit field is stored.
void Put16(Bytes& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

// Returns the smallest exponent, at least 1, whose table holds the palette: 64 entries give 6, and
// 65 give 7.
int BitsFor(std::size_t paletteSize) {
  int bits = 1;
  while ((std::size_t{1} << bits) < paletteSize)
    ++bits;
  return bits;
}

// Packs variable-width codes least significant bit first into 255-byte sub-blocks.
class CodeWriter {
 public:
  explicit CodeWriter(Bytes& out) : out_(out) {}
  void Put(int code, int width) {
    // Fewer than 8 bits are left over between calls, so a code of up to 12 bits fits in the 32-bit
    // buffer. The code must be below 1 << width, or its high bits run into the next code.
    bits_ |= static_cast<std::uint32_t>(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      Byte(static_cast<std::uint8_t>(bits_ & 0xFF));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  void Finish() {
    // Pads the last partial byte with zero bits. The trailing 0 is the empty sub-block that ends
    // the image data.
    if (count_ > 0)
      Byte(static_cast<std::uint8_t>(bits_ & 0xFF));
    FlushBlock();
    out_.push_back(0);
  }

 private:
  void Byte(std::uint8_t b) {
    block_.push_back(b);
    if (block_.size() == 255)
      FlushBlock();
  }
  void FlushBlock() {
    if (block_.empty())
      return;
    out_.push_back(static_cast<std::uint8_t>(block_.size()));
    out_.insert(out_.end(), block_.begin(), block_.end());
    block_.clear();
  }
  Bytes& out_;
  Bytes block_;
  std::uint32_t bits_ = 0;
  int count_ = 0;
};

void EncodeLzw(Bytes& out, const std::vector<std::uint8_t>& indices, int minCodeSize) {
  out.push_back(static_cast<std::uint8_t>(minCodeSize));
  const int clear = 1 << minCodeSize;
  const int end = clear + 1;
  // child[code * 256 + byte] = code of the string (code, byte), or 0 when not yet known.
  std::vector<std::uint16_t> child(4096 * 256, 0);
  CodeWriter writer(out);
  int width = minCodeSize + 1;
  int next = end + 1;
  writer.Put(clear, width);
  // Empty input still gives a decodable stream: a clear code followed by the end code.
  if (indices.empty()) {
    writer.Put(end, width);
    writer.Finish();
    return;
  }
  int current = indices[0];
  for (std::size_t i = 1; i < indices.size(); ++i) {
    const int byte = indices[i];
    const std::size_t slot =
        static_cast<std::size_t>(current) * 256 + static_cast<std::size_t>(byte);
    // 0 can mean unknown because created codes start at end + 1, which is at least 6 with the
    // minimum code size of 2.
    if (child[slot] != 0) {
      current = child[slot];
      continue;
    }
    writer.Put(current, width);
    // With minCodeSize 6, codes start at 7 bits and become 8 bits once code 128 has been assigned
    // and next is 129.
    if (next < 4096) {
      child[slot] = static_cast<std::uint16_t>(next);
      ++next;
      // The decoder lags one entry behind, so it widens when it has seen this many codes.
      if (next > (1 << width) && width < 12)
        ++width;
    } else {
      // The table is full once code 4095 is taken. A clear code, sent at the current width of 12,
      // resets both sides to minCodeSize + 1 bits and an empty table.
      writer.Put(clear, width);
      std::fill(child.begin(), child.end(), 0);
      width = minCodeSize + 1;
      next = end + 1;
    }
    current = byte;
  }
  writer.Put(current, width);
  writer.Put(end, width);
  writer.Finish();
}

}  // namespace

Bytes EncodeGif(const GifImage& gif) {
  Bytes out;
  for (char c : std::string_view("GIF89a"))
    out.push_back(static_cast<std::uint8_t>(c));
  Put16(out, gif.width);
  Put16(out, gif.height);
  const int bits = BitsFor(gif.palette.size());
  // Bit 7 flags the global table, and both the colour resolution and the table size store bits -
  // 1, so a 64-entry palette writes 0xD5.
  out.push_back(static_cast<std::uint8_t>(0x80 | ((bits - 1) << 4) | (bits - 1)));
  // The see-through slot doubles as the background colour; its table entry is white.
  out.push_back(static_cast<std::uint8_t>(gif.transparentIndex));
  out.push_back(0);  // no aspect ratio
  // The table always has 2^bits entries, and slots past the palette are written as Rgb8{}.
  for (std::size_t i = 0; i < (std::size_t{1} << bits); ++i) {
    const Rgb8 c = i < gif.palette.size() ? gif.palette[i] : Rgb8{};
    out.push_back(c.r);
    out.push_back(c.g);
    out.push_back(c.b);
  }
  // Uses the application extension for looping, where a count of 0 means repeat forever.
  if (gif.loopCount) {
    out.push_back(0x21);
    out.push_back(0xFF);
    out.push_back(11);
    for (char c : std::string_view("NETSCAPE2.0"))
      out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(3);
    out.push_back(1);
    Put16(out, *gif.loopCount);
    out.push_back(0);
  }
  for (const GifFrame& f : gif.frames) {
    out.push_back(0x21);
    out.push_back(0xF9);
    out.push_back(4);
    // The disposal method goes in bits 2 to 4 and the transparency flag in bit 0. The index
    // written two fields later only takes effect when that flag is set.
    out.push_back(static_cast<std::uint8_t>((f.disposal << 2) | (f.transparent ? 1 : 0)));
    // Frame delay, in hundredths of a second.
    Put16(out, f.delay);
    out.push_back(static_cast<std::uint8_t>(gif.transparentIndex));
    out.push_back(0);
    out.push_back(0x2C);
    Put16(out, f.left);
    Put16(out, f.top);
    Put16(out, f.width);
    Put16(out, f.height);
    out.push_back(0);  // no local table, not interlaced
    // GIF needs a minimum code size of at least 2, so a two-colour palette is encoded with 2.
    EncodeLzw(out, f.indices, bits < 2 ? 2 : bits);
  }
  out.push_back(0x3B);
  return out;
}

}  // namespace artwork
