/*
 * Reads JPEG, GIF and ICO bytes back into plain facts and pixels so tests can inspect them. JPEG
 * goes through libjpeg, with its error exit turned into a longjmp so that a failure returns
 * nothing instead of ending the process. GIF and ICO are parsed by hand through Cursor, a
 * bounds-checked little-endian reader. ReadGif gathers each image's data with SubBlocks and hands
 * it to Lzw, which must yield exactly width times height indices. DrawFrame and DisposeFrame then
 * replay decoded frames onto one shared canvas: draw a frame first, dispose it after.
 */
#include "artwork/image_readers.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace artwork_test {
namespace {

// The error manager must stay the first member: libjpeg keeps only a pointer to it in cinfo->err,
// and that pointer is cast back to the whole struct to reach the jump buffer.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// Replaces libjpeg's error exit; jumping back to the setjmp in DecodeJpeg means control never
// returns into libjpeg after an error.
void OnJpegError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

// Sequential reader that reports running past the end instead of reading it.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // Written as remaining size against n rather than pos_ + n, so a huge n cannot wrap around; pos_
  // never exceeds the size, so the subtraction cannot underflow.
  bool Has(std::size_t n) const { return bytes_.size() - pos_ >= n; }
  std::optional<int> U8() {
    if (!Has(1))
      return std::nullopt;
    return bytes_[pos_++];
  }
  std::optional<int> U16() {
    if (!Has(2))
      return std::nullopt;
    // Little-endian: the bytes 0x34 0x12 give 0x1234.
    const int v = bytes_[pos_] | (bytes_[pos_ + 1] << 8);
    pos_ += 2;
    return v;
  }
  std::optional<std::uint32_t> U32() {
    // Both halves are read before the check, so if only the low half is present the position still
    // moves past those two bytes.
    auto lo = U16();
    auto hi = U16();
    if (!lo || !hi)
      return std::nullopt;
    return static_cast<std::uint32_t>(*lo) | (static_cast<std::uint32_t>(*hi) << 16);
  }
  bool Skip(std::size_t n) {
    if (!Has(n))
      return false;
    pos_ += n;
    return true;
  }
  std::size_t pos() const { return pos_; }
  // Clamps to the end, so a seek past the data makes every later read fail instead of reading out
  // of range.
  void Seek(std::size_t p) { pos_ = p <= bytes_.size() ? p : bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// Gathers the data sub-blocks that follow, up to the zero-length block.
std::optional<std::vector<std::uint8_t>> SubBlocks(Cursor& in) {
  // Running out of bytes before the zero-length terminator yields nothing, never a partial result.
  std::vector<std::uint8_t> data;
  for (;;) {
    auto n = in.U8();
    if (!n)
      return std::nullopt;
    if (*n == 0)
      return data;
    for (int i = 0; i < *n; ++i) {
      auto b = in.U8();
      if (!b)
        return std::nullopt;
      data.push_back(static_cast<std::uint8_t>(*b));
    }
  }
}

// GIF variable-width LZW: codes are read least significant bit first, the table holds at most 4096
// entries stored as a prefix code plus a last byte, and the code width grows from minSize + 1 up
// to 12 bits. Fails unless the end code arrives after exactly `expected` indices.
std::optional<std::vector<std::uint8_t>> Lzw(const std::vector<std::uint8_t>& data, int minSize,
                                             std::size_t expected) {
  // With minSize 2 the clear code is 4, the end code 5 and the first free table entry 6.
  if (minSize < 2 || minSize > 8)
    return std::nullopt;
  const int clear = 1 << minSize;
  const int end = clear + 1;
  // A prefix of -1 marks a root code, which ends expand's walk.
  std::vector<int> prefix(4096, -1);
  std::vector<std::uint8_t> suffix(4096, 0);
  for (int i = 0; i < clear; ++i)
    suffix[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  int width = minSize + 1;
  int next = end + 1;
  int previous = -1;
  std::vector<std::uint8_t> out;
  std::size_t bitPos = 0;
  // Follows prefix links back to a root, collecting bytes last to first, then reverses them; an
  // entry 6 holding prefix 1 and suffix 3 expands to {1, 3}.
  auto expand = [&](int code) {
    std::vector<std::uint8_t> s;
    while (code >= 0) {
      s.push_back(suffix[static_cast<std::size_t>(code)]);
      code = prefix[static_cast<std::size_t>(code)];
    }
    return std::vector<std::uint8_t>(s.rbegin(), s.rend());
  };
  for (;;) {
    // Fails when the data runs out before an end code.
    if (bitPos + static_cast<std::size_t>(width) > data.size() * 8)
      return std::nullopt;
    int code = 0;
    for (int i = 0; i < width; ++i, ++bitPos) {
      // Stream bit n is bit n % 8 of byte n / 8, and the first bit read becomes the lowest bit of
      // the code.
      if (data[bitPos / 8] & (1 << (bitPos % 8)))
        code |= 1 << i;
    }
    // Old entries are not erased on clear; they become unreachable because codes at or above next
    // are rejected.
    if (code == clear) {
      width = minSize + 1;
      next = end + 1;
      previous = -1;
      continue;
    }
    if (code == end)
      break;
    std::vector<std::uint8_t> s;
    // A known code is a root below clear or a table entry between end and next. A code equal to
    // next is not yet in the table: its string is the previous string plus that string's own first
    // byte, so if previous expands to {1, 3} the result is {1, 3, 1}.
    if (code < next && (code < clear || code > end)) {
      s = expand(code);
    } else if (code == next && previous >= 0) {
      s = expand(previous);
      s.push_back(s.front());
    } else {
      return std::nullopt;
    }
    // The new entry is the previous string plus the first byte of this one; none is added right
    // after a clear, when there is no previous code, nor once all 4096 slots are used.
    if (previous >= 0 && next < 4096) {
      prefix[static_cast<std::size_t>(next)] = previous;
      suffix[static_cast<std::size_t>(next)] = s.front();
      ++next;
      // With width 3, adding entry 7 makes next 8, so the following codes are read with 4 bits.
      if (next == (1 << width) && width < 12)
        ++width;
    }
    previous = code;
    out.insert(out.end(), s.begin(), s.end());
    // Stops as soon as the output exceeds `expected`, so a corrupt stream cannot grow it without
    // bound.
    if (out.size() > expected)
      return std::nullopt;
  }
  if (out.size() != expected)
    return std::nullopt;
  return out;
}

}  // namespace

std::optional<DecodedJpeg> DecodeJpeg(std::span<const std::uint8_t> bytes) {
  jpeg_decompress_struct cinfo{};
  JpegError err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  // Returns zero when first set; it returns 1 when OnJpegError jumps back out of any later libjpeg
  // call, and that path tears down the decompressor and yields nothing.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return std::nullopt;
  }
  jpeg_create_decompress(&cinfo);
  // libjpeg reads straight from the span during the calls below.
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return std::nullopt;
  }
  DecodedJpeg out;
  // Recorded before the output space is forced to RGB, so a greyscale file reports 1 here while
  // its pixels still come out as three equal channels.
  out.components = cinfo.num_components;
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  // One RGB scanline, three bytes per pixel, reused for every row.
  std::vector<unsigned char> row(static_cast<std::size_t>(out.width) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&cinfo, rows, 1);
    for (std::size_t x = 0; x < static_cast<std::size_t>(out.width); ++x) {
      out.pixels.push_back({row[x * 3], row[x * 3 + 1], row[x * 3 + 2]});
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

std::optional<GifFacts> ReadGif(std::span<const std::uint8_t> bytes) {
  Cursor in(bytes);
  GifFacts gif;
  if (!in.Has(6))
    return std::nullopt;
  // The signature is kept as read and not checked here.
  gif.signature.assign(bytes.begin(), bytes.begin() + 6);
  in.Skip(6);
  auto w = in.U16();
  auto h = in.U16();
  auto packed = in.U8();
  auto background = in.U8();
  // The skipped byte is the pixel aspect ratio.
  if (!w || !h || !packed || !background || !in.Skip(1))
    return std::nullopt;
  gif.backgroundIndex = *background;
  gif.width = *w;
  gif.height = *h;
  if (*packed & 0x80) {
    // 2 << N entries: N = 0 gives 2 colours, N = 7 gives 256.
    gif.globalTableSize = 2 << (*packed & 7);
    for (int i = 0; i < gif.globalTableSize; ++i) {
      auto r = in.U8();
      auto g = in.U8();
      auto b = in.U8();
      if (!b)
        return std::nullopt;
      gif.globalTable.push_back({*r, *g, *b});
    }
  }
  // Graphic control values wait here until the next image descriptor takes them and resets this,
  // so a control block applies only to the image that follows it.
  GifFrameFacts pending;
  for (;;) {
    auto block = in.U8();
    if (!block)
      return std::nullopt;
    if (*block == 0x3B) {
      gif.trailer = true;
      return gif;
    }
    if (*block == 0x21) {
      auto label = in.U8();
      if (!label)
        return std::nullopt;
      if (*label == 0xF9) {
        auto data = SubBlocks(in);
        if (!data || data->size() != 4)
          return std::nullopt;
        pending.hasControl = true;
        // First byte: disposal in bits 2 to 4, transparency flag in bit 0; the delay follows
        // little-endian.
        pending.disposal = ((*data)[0] >> 2) & 7;
        pending.transparent = ((*data)[0] & 1) != 0;
        pending.delay = (*data)[1] | ((*data)[2] << 8);
        pending.transparentIndex = (*data)[3];
        continue;
      }
      if (*label == 0xFF) {
        const std::size_t start = in.pos();
        auto data = SubBlocks(in);
        if (!data)
          return std::nullopt;
        // The first sub-block is a length byte of 11 and the identifier; SubBlocks joins it with
        // later sub-blocks, so offset 11 of data begins the next sub-block: a 1, then the loop
        // count low byte first.
        const std::string id(reinterpret_cast<const char*>(bytes.data() + start + 1),
                             bytes[start] == 11 ? 11 : 0);
        if (id == "NETSCAPE2.0" && data->size() == 11 + 3 && (*data)[11] == 1) {
          gif.loopCount = (*data)[12] | ((*data)[13] << 8);
        }
        continue;
      }
      // Other extension labels are skipped whole.
      if (!SubBlocks(in))
        return std::nullopt;
      continue;
    }
    // Any block other than extension, image or trailer makes the stream malformed.
    if (*block != 0x2C)
      return std::nullopt;
    GifFrameFacts frame = pending;
    pending = GifFrameFacts{};
    auto left = in.U16();
    auto top = in.U16();
    auto fw = in.U16();
    auto fh = in.U16();
    auto flags = in.U8();
    if (!flags)
      return std::nullopt;
    frame.left = *left;
    frame.top = *top;
    frame.width = *fw;
    frame.height = *fh;
    frame.localTable = (*flags & 0x80) != 0;
    frame.interlaced = (*flags & 0x40) != 0;
    // The local table is skipped, not kept: 3 bytes per entry, 2 << N entries.
    if (frame.localTable && !in.Skip(static_cast<std::size_t>(3 * (2 << (*flags & 7))))) {
      return std::nullopt;
    }
    auto minSize = in.U8();
    auto data = minSize ? SubBlocks(in) : std::nullopt;
    if (!data)
      return std::nullopt;
    // Indices are kept in the order the stream stores them.
    auto indices = Lzw(*data, *minSize, static_cast<std::size_t>(frame.width * frame.height));
    if (!indices)
      return std::nullopt;
    frame.indices = std::move(*indices);
    gif.frames.push_back(std::move(frame));
  }
}

void DrawFrame(const GifFacts& gif, std::size_t index, std::vector<Rgb>& canvas) {
  // Only a canvas of the wrong size is reset to white, so the first call starts blank and later
  // calls draw over the earlier frames.
  if (canvas.size() != static_cast<std::size_t>(gif.width * gif.height)) {
    canvas.assign(static_cast<std::size_t>(gif.width * gif.height), Rgb{255, 255, 255});
  }
  const GifFrameFacts& f = gif.frames[index];
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      const int i = f.indices[static_cast<std::size_t>(y * f.width + x)];
      if (f.transparent && i == f.transparentIndex)
        continue;
      const int cx = f.left + x;
      const int cy = f.top + y;
      // Pixels past the right or bottom edge of the logical screen are dropped.
      if (cx >= gif.width || cy >= gif.height)
        continue;
      canvas[static_cast<std::size_t>(cy * gif.width + cx)] =
          gif.globalTable[static_cast<std::size_t>(i)];
    }
  }
}

void DisposeFrame(const GifFacts& gif, std::size_t index, std::vector<Rgb>& canvas) {
  const GifFrameFacts& f = gif.frames[index];
  // Every other disposal value leaves the canvas as drawn; the loops below clip to the screen the
  // same way DrawFrame does.
  if (f.disposal != 2)
    return;
  for (int y = f.top; y < f.top + f.height && y < gif.height; ++y) {
    for (int x = f.left; x < f.left + f.width && x < gif.width; ++x) {
      canvas[static_cast<std::size_t>(y * gif.width + x)] = Rgb{255, 255, 255};
    }
  }
}

// Reads the icon directory and only its first entry, then the 40-byte bitmap header at that
// entry's offset, accepting only an uncompressed-layout 24-bit square whose header height counts
// the colour and mask rows together.
std::optional<IcoFacts> ReadIco(std::span<const std::uint8_t> bytes) {
  Cursor in(bytes);
  IcoFacts ico;
  auto reserved = in.U16();
  auto type = in.U16();
  auto count = in.U16();
  if (!count || *reserved != 0 || *type != 1)
    return std::nullopt;
  ico.count = *count;
  auto w = in.U8();
  auto h = in.U8();
  // The two skipped bytes are the entry's colour count and reserved byte.
  if (!h || !in.Skip(2))
    return std::nullopt;
  ico.width = *w;
  ico.height = *h;
  auto planes = in.U16();
  auto bits = in.U16();
  auto size = in.U32();
  auto offset = in.U32();
  if (!offset || !planes)
    return std::nullopt;
  ico.bitCount = *bits;
  ico.bytesInRes = *size;
  ico.imageOffset = *offset;
  // Seek clamps, so an offset past the end makes the header reads below fail.
  in.Seek(*offset);
  auto headerSize = in.U32();
  auto hw = in.U32();
  auto hh = in.U32();
  auto hplanes = in.U16();
  auto hbits = in.U16();
  auto compression = in.U32();
  if (!compression || *headerSize != 40 || *hplanes != 1)
    return std::nullopt;
  ico.headerWidth = static_cast<int>(*hw);
  ico.headerHeight = static_cast<int>(*hh);
  ico.headerBitCount = *hbits;
  ico.compression = *compression;
  if (ico.headerBitCount != 24 || ico.headerWidth <= 0 || ico.headerWidth > 256 ||
      ico.headerHeight != 2 * ico.headerWidth) {
    return std::nullopt;
  }
  const int side = ico.headerWidth;
  // Rows are padded to 4 bytes: side 5 gives 15 colour bytes padded to 16, and a mask row of (5 +
  // 31) / 32 * 4 = 4 bytes.
  const std::size_t colourRow = static_cast<std::size_t>((side * 3 + 3) / 4 * 4);
  const std::size_t maskRow = static_cast<std::size_t>((side + 31) / 32 * 4);
  const std::size_t colourStart = *offset + 40;
  const std::size_t maskStart = colourStart + colourRow * static_cast<std::size_t>(side);
  // This one size check covers every byte read in the loops below.
  if (bytes.size() < maskStart + maskRow * static_cast<std::size_t>(side))
    return std::nullopt;
  for (int y = 0; y < side; ++y) {
    // Bitmap rows are stored bottom-up, so output row 0 reads stored row side - 1.
    const std::size_t row = static_cast<std::size_t>(side - 1 - y);
    for (int x = 0; x < side; ++x) {
      const std::size_t p = colourStart + row * colourRow + static_cast<std::size_t>(x) * 3;
      // Stored as blue, green, red; reordered to RGB.
      ico.pixels.push_back({bytes[p + 2], bytes[p + 1], bytes[p]});
      const std::uint8_t m = bytes[maskStart + row * maskRow + static_cast<std::size_t>(x / 8)];
      // Mask bits run most significant first: x = 9 reads byte 1 with mask 0x40.
      ico.masked.push_back((m & (0x80 >> (x % 8))) != 0);
    }
  }
  return ico;
}

}  // namespace artwork_test
