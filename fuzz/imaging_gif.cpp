// Feeds arbitrary bytes to the GIF stream reader and composes a few passes the way the player
// does; nothing may read out of bounds, overflow or crash, whatever the blocks and LZW codes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "fuzz_limits.h"

#include "imaging/gif_canvas.h"
#include "imaging/gif_decoder.h"

namespace {

// Every pass decodes and draws a frame as large as the screen at most, pixel by pixel: small
// screens keep the passes quick, and clipping, disposal and restoring work alike at any size.
// The screen still holds a frame large enough to fill the LZW code table (4096 codes).
constexpr std::int64_t kMaxPlayedPixels = 96 * 96;
// Passes continue until this many frame pixels were played: a dozen passes over small frames
// (several loops of a short animation), one over a frame that fills a large screen.
constexpr std::int64_t kPlayedPixelBudget = 4 * 1024;
constexpr int kMaxPasses = 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  auto stream = imaging::GifStream::Open(bytes);
  if (!stream)
    return 0;
  // Frames are never larger than the screen: a small screen bounds every canvas and frame.
  if (!fuzzing::SmallEnoughToFuzz(stream->screenWidth(), stream->screenHeight(), kMaxPlayedPixels))
    return 0;
  (void)imaging::ClassifyGif(bytes);
  (void)imaging::DecodeGifStill(bytes);

  imaging::Image canvas(stream->screenWidth(), stream->screenHeight(), imaging::kGifCanvasWhite);
  std::optional<imaging::SavedArea> under;
  std::int64_t played = 0;
  for (int pass = 0; pass < kMaxPasses && played < kPlayedPixelBudget; ++pass) {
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
    played += std::int64_t{frame->width} * frame->height;
  }
  return 0;
}
