// Builds small GIF files for tests, block by block. Image data is written as LZW that never
// compresses (a clear code before the table would grow), which every decoder must read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/types.h"

namespace testsupport {

using Rgb = std::array<std::uint8_t, 3>;

struct GifFramePlan {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  // width * height colour indices, rows top to bottom as they should appear on screen.
  std::vector<std::uint8_t> indices;
  std::vector<Rgb> localTable;  // written when not empty; padded to a power of two
  bool interlaced = false;      // rows are then stored in interlace order
  int minCodeSize = 0;          // 0: the smallest that fits the table (at least 2)
};

class GifWriter {
 public:
  // Header ("GIF89a"), logical screen and, when not empty, the global colour table.
  GifWriter(int screenWidth, int screenHeight, std::vector<Rgb> globalTable);

  GifWriter& Control(int disposal, int delay, std::optional<int> transparentIndex = {});
  GifWriter& LoopCount(int loops);  // NETSCAPE2.0 application extension
  GifWriter& Comment(const std::string& text);
  GifWriter& PlainText();
  GifWriter& Image(const GifFramePlan& image);
  GifWriter& Raw(const Bytes& bytes);
  GifWriter& Trailer();

  const Bytes& bytes() const { return bytes_; }

 private:
  void SubBlocks(const Bytes& data);
  Bytes bytes_;
};

// The LZW code stream (without sub-block framing) for `indices` that never compresses.
Bytes EncodeLzwPlain(const std::vector<std::uint8_t>& indices, int minCodeSize);

// Wraps data into sub-blocks of at most 255 bytes, followed by the zero-length terminator.
Bytes ToSubBlocks(const Bytes& data);

// A frame of one colour index over the given rectangle.
GifFramePlan Solid(int left, int top, int width, int height, std::uint8_t index);

// LZW codes of the given widths (code, bits), packed least significant bit first.
Bytes PackCodes(const std::vector<std::pair<int, int>>& codes);

}  // namespace testsupport
