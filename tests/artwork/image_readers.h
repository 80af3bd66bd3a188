// Small readers used to check the embedded pictures, written apart from the generator so that a
// fault in its encoders cannot hide itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace artwork_test {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

struct DecodedJpeg {
  int width = 0;
  int height = 0;
  int components = 0;
  std::vector<Rgb> pixels;
  Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// Decodes through libjpeg; nothing when libjpeg refuses the data.
std::optional<DecodedJpeg> DecodeJpeg(std::span<const std::uint8_t> bytes);

struct GifFrameFacts {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool hasControl = false;  // a graphic control extension came before the image
  int delay = 0;
  int disposal = 0;
  bool transparent = false;
  int transparentIndex = 0;
  bool localTable = false;
  bool interlaced = false;
  std::vector<std::uint8_t> indices;  // width * height after LZW decoding
};

struct GifFacts {
  std::string signature;  // "GIF87a" or "GIF89a"
  int width = 0;
  int height = 0;
  int globalTableSize = 0;  // 0 without a global table
  int backgroundIndex = 0;
  std::vector<Rgb> globalTable;
  std::optional<int> loopCount;  // from a NETSCAPE2.0 application extension
  std::vector<GifFrameFacts> frames;
  bool trailer = false;  // the stream ended with 0x3B
};

// Nothing when the stream is malformed or its image data does not decode to the frame's size.
std::optional<GifFacts> ReadGif(std::span<const std::uint8_t> bytes);

// Plays the frames in order onto a white canvas of the logical screen size, as a GIF player
// does: transparent pixels leave the canvas, disposal 2 clears the frame's area to white after
// it has been shown. `canvas` carries over between calls so that a loop can be replayed.
void DrawFrame(const GifFacts& gif, std::size_t frame, std::vector<Rgb>& canvas);
void DisposeFrame(const GifFacts& gif, std::size_t frame, std::vector<Rgb>& canvas);

struct IcoFacts {
  int count = 0;
  int width = 0;  // from the directory entry, 0 meaning 256
  int height = 0;
  int bitCount = 0;
  std::uint32_t bytesInRes = 0;
  std::uint32_t imageOffset = 0;
  int headerWidth = 0;
  int headerHeight = 0;  // colour and mask rows together
  int headerBitCount = 0;
  std::uint32_t compression = 0;
  std::vector<Rgb> pixels;   // top to bottom
  std::vector<bool> masked;  // AND mask bit: true = transparent
};

std::optional<IcoFacts> ReadIco(std::span<const std::uint8_t> bytes);

}  // namespace artwork_test
