// GIF reading and composing as the picture boxes use them, on the built-in artwork:
//   - one whole cycle of the walking figure as its player runs it: every frame read from the
//     stored bytes, decoded and drawn onto the canvas;
//   - the reading alone (frames decoded, nothing drawn);
//   - what a Picture write of a GIF costs: the showing (still or animated) and the still first
//     frame, for the walking figure and a verdict icon.
//
//   build/<folder>/bench/bench_imaging_gif
#include <benchmark/benchmark.h>

#include <functional>
#include <optional>
#include <span>

#include "imaging/gif_canvas.h"
#include "imaging/gif_decoder.h"
#include "resources/artwork.h"

namespace {

// The walking figure has nine frames; one cycle reads each of them once.
constexpr int kWalkingFrames = 9;

using Artwork = std::span<const std::uint8_t> (*)();

void BM_WalkingCycleDecodeAndDraw(benchmark::State& state) {
  auto stream = imaging::GifStream::Open(resources::WalkingFigureGif());
  if (!stream) {
    state.SkipWithError("walking figure does not open");
    return;
  }
  imaging::Image canvas(stream->screenWidth(), stream->screenHeight(), imaging::kGifCanvasWhite);
  for (auto _ : state) {
    for (int i = 0; i < kWalkingFrames; ++i) {
      std::optional<imaging::GifFrame> frame = stream->NextFrame();
      if (!frame) {
        state.SkipWithError("a frame does not decode");
        return;
      }
      imaging::DrawGifFrame(canvas, *frame);
    }
    benchmark::DoNotOptimize(canvas.pixels.data());
    benchmark::ClobberMemory();
  }
  state.counters["frames_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kWalkingFrames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WalkingCycleDecodeAndDraw)->Unit(benchmark::kMicrosecond);

void BM_WalkingCycleDecodeOnly(benchmark::State& state) {
  auto stream = imaging::GifStream::Open(resources::WalkingFigureGif());
  if (!stream) {
    state.SkipWithError("walking figure does not open");
    return;
  }
  for (auto _ : state) {
    for (int i = 0; i < kWalkingFrames; ++i) {
      std::optional<imaging::GifFrame> frame = stream->NextFrame();
      if (!frame) {
        state.SkipWithError("a frame does not decode");
        return;
      }
      benchmark::DoNotOptimize(frame->pixels.pixels.data());
    }
  }
}
BENCHMARK(BM_WalkingCycleDecodeOnly)->Unit(benchmark::kMicrosecond);

// What a picture box does with GIF bytes written to it: decide still or animated, then decode
// the first frame as the still picture.
void ClassifyAndStill(benchmark::State& state, Artwork artwork) {
  const std::span<const std::uint8_t> bytes = artwork();
  for (auto _ : state) {
    const imaging::GifShowing showing = imaging::ClassifyGif(bytes);
    std::optional<imaging::Image> still = imaging::DecodeGifStill(bytes);
    if (showing == imaging::GifShowing::kNothing || !still) {
      state.SkipWithError("the GIF does not decode");
      return;
    }
    benchmark::DoNotOptimize(still->pixels.data());
  }
}
BENCHMARK_CAPTURE(ClassifyAndStill, walking_figure, &resources::WalkingFigureGif)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ClassifyAndStill, safe_verdict, &resources::SafeVerdictGif)
    ->Unit(benchmark::kMicrosecond);

void FirstFrameStill(benchmark::State& state, Artwork artwork) {
  const std::span<const std::uint8_t> bytes = artwork();
  for (auto _ : state) {
    std::optional<imaging::Image> still = imaging::DecodeGifStill(bytes);
    if (!still) {
      state.SkipWithError("the GIF does not decode");
      return;
    }
    benchmark::DoNotOptimize(still->pixels.data());
  }
}
BENCHMARK_CAPTURE(FirstFrameStill, walking_figure, &resources::WalkingFigureGif)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
