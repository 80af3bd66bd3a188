// GIF reading: a stream reader that hands out one frame per call, in the order a player shows
// them, and the still picture of a one-frame GIF.
//
// The reader follows GIF87a/GIF89a: header, logical screen descriptor, optional global colour
// table, then blocks. Reading on to the next image:
//   - a graphic control extension (0x21 0xF9) sets the disposal method, the transparency flag,
//     the delay and the transparent colour index for the image that follows;
//   - application (0xFF), comment (0xFE), plain-text (0x01) and unknown extensions are skipped
//     with their sub-blocks;
//   - the trailer (0x3B), a zero byte where a block should start, or the end of the data sends
//     the read position back to the first block after the header and the global colour table,
//     so the frames repeat forever whatever loop count the file states;
//   - an image descriptor (0x2C) is decoded as the frame: its local colour table when it has
//     one, else the global one; LZW; interlaced rows placed in interlace order.
// A frame without a graphic control extension of its own has disposal method 0 and keeps the
// delay and transparency of the frame before it.
//
// Untrusted data: everything is read through ByteReader; screens and frames larger than
// kMaxImageSide / kMaxImagePixels are refused before anything is allocated (such a frame
// counts as damaged), and a frame keeps only its part inside the logical screen; the LZW decoder
// stops at the first code that cannot be valid (beyond the table) and copes with a missing
// clear code or end code. Pixels the LZW data does not reach are left transparent (they leave
// the canvas as it is), as are pixels of the transparent colour.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/image.h"

namespace imaging {

// The disposal method of a frame as the file states it (bits 2-4 of the graphic control
// extension's packed byte). Values 4-7 are kept as they are; players treat them like 0.
enum class GifDisposal : std::uint8_t {
  kNone = 0,               // not specified
  kLeave = 1,              // leave in place
  kRestoreBackground = 2,  // the player restores what lay under the frame
  kRestorePrevious = 3,    // the player restores what lay under the frame
};

struct GifFrame {
  // Position as the image descriptor gives it; size of the part of the image that lies
  // within the logical screen (0 when none does). Pixels outside the screen are never kept.
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::uint8_t disposal = 0;  // GifDisposal value, 0-7
  bool transparent = false;   // the transparency flag in effect for this frame
  std::uint8_t transparentIndex = 0;
  int delay = 0;            // hundredths of a second, 0-65535
  bool hasControl = false;  // the frame had a graphic control extension of its own
  bool interlaced = false;
  // width x height pixels (the shown part): opaque colours from the colour table, alpha 0 where the
  // frame is transparent (the transparent index with the flag set, or pixels the LZW data missed).
  // Indices beyond the colour table give opaque black.
  Image pixels;
};

class GifStream {
 public:
  // Reads header, logical screen and global colour table. Nothing when the bytes are not a
  // GIF ("GIF87a"/"GIF89a"), are 13 bytes or fewer, are cut short within the global colour
  // table, or state a logical screen that is empty or too large. Keeps its own copy of the
  // bytes.
  static std::optional<GifStream> Open(std::span<const std::uint8_t> bytes);

  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }

  // Reads on to the next image and decodes it (see the top of this file). Nothing when a
  // damaged or unrecognised block is met (the read position then goes back to the first
  // block, so the next call starts over) or when a whole loop over the data holds no image.
  std::optional<GifFrame> NextFrame();

  // Back to the first block after the global colour table, with no delay and no transparency
  // in effect.
  void Rewind();

  // One-frame rule: when the next block after the first frame is the trailer (or the data ends
  // there) the GIF has one frame. The frame's blocks are read and checked without decoding its
  // pixels. False when the first frame is damaged. Does not move this stream's read position.
  bool IsSingleFrame() const;

 private:
  GifStream() = default;

  std::shared_ptr<const std::vector<std::uint8_t>> data_;
  int screenWidth_ = 0;
  int screenHeight_ = 0;
  std::vector<Pixel> globalTable_;  // empty when the file has no global colour table
  std::size_t firstBlock_ = 0;      // offset just after the global colour table
  std::size_t position_ = 0;
  // Graphic control state in effect, carried from frame to frame.
  int delay_ = 0;
  bool transparent_ = false;
  std::uint8_t transparentIndex_ = 0;
};

// The first frame of a GIF drawn at its position onto a canvas of the logical-screen size
// that starts opaque white, exactly as a player's first frame looks: transparent pixels and
// the screen area outside the frame show white. Nothing when the GIF cannot be opened or its
// first frame does not decode.
std::optional<Image> DecodeGifStill(std::span<const std::uint8_t> bytes);

// How a picture box with its play-animation setting on shows GIF bytes.
enum class GifShowing {
  kNothing,   // not a GIF, 13 bytes or fewer, or the first frame does not decode
  kStill,     // one frame: DecodeGifStill
  kAnimated,  // more than one frame: presentation::GifPlayer
};
GifShowing ClassifyGif(std::span<const std::uint8_t> bytes);

}  // namespace imaging
