// Throughput of the GB18030 codec against glibc's iconv with the same replacement rules (the
// tests' reference; its converters are opened once, not per call), on a mixed Chinese and ASCII
// text of about 64 KiB: file names, paths and the program's own sentences. Compare the ratios,
// not the times.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "text/encoding.h"
#include "text/iconv_reference.h"
#include "text/path_encoding.h"

namespace {

// Built once on first call; the fixed seed 7 gives the same text on every run. Pieces are appended
// until the text reaches 64 KiB, so it can run past that by up to one piece.
const std::string& MixedUtf8() {
  static const std::string text = [] {
    const char* pieces[] = {"/home/user/下载/",
                            "setup.exe",
                            "这个文件属于安全文件，放心使用",
                            "文件名：",
                            "\r\n\r\n文件大小：12345",
                            "C:\\Program Files\\应用程序\\",
                            "readme.txt ",
                            "样本 文件 (副本).dll",
                            "\xF0\x9F\x98\x80",
                            "Ünïcödé €"};
    std::mt19937 random(7);
    std::string out;
    while (out.size() < 64 * 1024)
      out += pieces[random() % std::size(pieces)];
    return out;
  }();
  return text;
}

// The GB18030 input is produced by the codec from the same mixed text, so both decoders of each
// pair read identical bytes.
const Text& MixedGb18030() {
  static const Text gb = text::Utf8ToGb18030(MixedUtf8());
  return gb;
}

// Throughput counts input bytes, so a UTF-8 and a GB18030 input of the same text report different
// byte totals; compare each codec with its iconv partner on the same input.
template <typename Convert>
void Run(benchmark::State& state, const std::string& input, Convert convert) {
  for (auto _ : state)
    benchmark::DoNotOptimize(convert(input));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void Utf8ToGb18030_Codec(benchmark::State& state) {
  Run(state, MixedUtf8(), [](const std::string& s) { return text::Utf8ToGb18030(s); });
}
void Utf8ToGb18030_Iconv(benchmark::State& state) {
  Run(state, MixedUtf8(), [](const std::string& s) { return text::reference::Utf8ToGb18030(s); });
}
void Gb18030ToUtf8_Codec(benchmark::State& state) {
  Run(state, MixedGb18030(), [](const std::string& s) { return text::Gb18030ToUtf8(s); });
}
void Gb18030ToUtf8_Iconv(benchmark::State& state) {
  Run(state, MixedGb18030(),
      [](const std::string& s) { return text::reference::Gb18030ToUtf8(s); });
}
void Gb18030ToUtf16_Codec(benchmark::State& state) {
  Run(state, MixedGb18030(), [](const std::string& s) { return text::Gb18030ToUtf16(s); });
}
void Gb18030ToUtf16_Iconv(benchmark::State& state) {
  Run(state, MixedGb18030(),
      [](const std::string& s) { return text::reference::Gb18030ToUtf16(s); });
}
// Has no iconv partner, so only its own rate can be read.
void Utf8PathToGb18030_Codec(benchmark::State& state) {
  Run(state, MixedUtf8(), [](const std::string& s) { return text::Utf8PathToGb18030(s); });
}

// No unit is set, so these report in the library's default nanoseconds.
BENCHMARK(Utf8ToGb18030_Codec);
BENCHMARK(Utf8ToGb18030_Iconv);
BENCHMARK(Gb18030ToUtf8_Codec);
BENCHMARK(Gb18030ToUtf8_Iconv);
BENCHMARK(Gb18030ToUtf16_Codec);
BENCHMARK(Gb18030ToUtf16_Iconv);
BENCHMARK(Utf8PathToGb18030_Codec);

}  // namespace

BENCHMARK_MAIN();
