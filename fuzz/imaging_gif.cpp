// Feeds arbitrary bytes to the GIF stream reader and composes a few passes the way the player
// does; nothing may read out of bounds, overflow or crash, whatever the blocks and LZW codes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "imaging/gif_canvas.h"
#include "imaging/gif_decoder.h"

namespace {

// Screens of many megapixels are allowed but only cost time here (frames are never larger
// than the screen): they are opened, not played.
constexpr std::int64_t kMaxPlayedPixels = std::int64_t{1} << 20;
constexpr int kPasses = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto stream = imaging::GifStream::Open(bytes);
  if (!stream)
    return 0;
  if (std::int64_t{stream->screenWidth()} * stream->screenHeight() > kMaxPlayedPixels)
    return 0;
  (void)imaging::ClassifyGif(bytes);
  (void)imaging::DecodeGifStill(bytes);

  imaging::Image canvas(stream->screenWidth(), stream->screenHeight(), imaging::kGifCanvasWhite);
  std::optional<imaging::SavedArea> under;
  for (int pass = 0; pass < kPasses; ++pass) {
    if (under) {
      imaging::RestoreCanvasArea(canvas, *under);
      under.reset();
    }
    auto frame = stream->NextFrame();
    if (!frame)
      continue;
    if (frame->disposal == 2 || frame->disposal == 3) {
      under = imaging::SaveCanvasArea(canvas, frame->left, frame->top, frame->width, frame->height);
    }
    imaging::DrawGifFrame(canvas, *frame);
  }
  return 0;
}
