// Writes src/text/gb18030_tables.cpp, the GB18030 mapping data of the core's codec, from what
// glibc's iconv does: the two-byte area code by code, and the four-byte codes of the Basic
// Multilingual Plane as runs of consecutive code points. It also checks the parts the codec
// computes instead of storing (single bytes, the supplementary planes, the encoder's choice
// between two codes of one character) and stops when glibc disagrees with them.
//
// Run: gb18030-table <output file>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kTwoByteCodes = 126 * 190;
constexpr std::uint32_t kFourByteBmpCodes = 39420;     // 0x81308130..0x8431A439
constexpr std::uint32_t kSupplementaryStart = 189000;  // linear index of 0x90308130

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok())
      iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts `in` whole in one call; false when iconv stops before its end.
  bool Convert(const std::string& in, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char buffer[64];
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
    out.assign(buffer, sizeof buffer - outLeft);
    return rc != static_cast<std::size_t>(-1) && inLeft == 0;
  }

 private:
  iconv_t cd_;
};

std::string Utf32(std::uint32_t c) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i)
    s[static_cast<std::size_t>(i)] = static_cast<char>((c >> (8 * i)) & 0xFF);
  return s;
}

// The one code point that `gb` decodes to, or -1.
long DecodeOne(Iconv& decoder, const std::string& gb) {
  std::string out;
  if (!decoder.Convert(gb, out) || out.size() != 4)
    return -1;
  std::uint32_t c = 0;
  for (int i = 3; i >= 0; --i)
    c = (c << 8) | static_cast<unsigned char>(out[static_cast<std::size_t>(i)]);
  return c;
}

std::string TwoByteCode(std::uint32_t index) {
  const std::uint32_t lead = 0x81 + index / 190;
  const std::uint32_t trail = index % 190 + (index % 190 < 0x3F ? 0x40 : 0x41);
  return {static_cast<char>(lead), static_cast<char>(trail)};
}

std::string FourByteCode(std::uint32_t linear) {
  return {static_cast<char>(0x81 + linear / 12600), static_cast<char>(0x30 + linear / 1260 % 10),
          static_cast<char>(0x81 + linear / 10 % 126), static_cast<char>(0x30 + linear % 10)};
}

int Fail(const std::string& why) {
  std::cerr << "gb18030-table: " << why << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2)
    return Fail("usage: gb18030-table <output file>");
  Iconv decoder("UTF-32LE", "GB18030");
  Iconv encoder("GB18030", "UTF-32LE");
  if (!decoder.ok() || !encoder.ok())
    return Fail("iconv has no GB18030 converter");

  // Single bytes: ASCII is itself, 0x80 and 0xFF start nothing.
  for (std::uint32_t b = 0; b < 0x100; ++b) {
    const long c = DecodeOne(decoder, std::string(1, static_cast<char>(b)));
    if ((b < 0x80 && c != static_cast<long>(b)) || (b >= 0x80 && c != -1))
      return Fail("unexpected single byte " + std::to_string(b));
  }

  // Two-byte area: every code, in index order. A character outside the BMP is listed apart.
  std::vector<std::uint32_t> twoByte(kTwoByteCodes);
  std::map<std::uint32_t, std::uint32_t> reverse;  // code point -> GB bytes packed big-endian
  for (std::uint32_t i = 0; i < kTwoByteCodes; ++i) {
    const long c = DecodeOne(decoder, TwoByteCode(i));
    if (c <= 0)
      return Fail("two-byte code without a character: index " + std::to_string(i));
    twoByte[i] = static_cast<std::uint32_t>(c);
    const std::string code = TwoByteCode(i);
    reverse.emplace(twoByte[i], (static_cast<unsigned char>(code[0]) << 8) |
                                    static_cast<unsigned char>(code[1]));
  }

  // Four-byte BMP area: runs of consecutive code points for consecutive codes.
  struct Run {
    std::uint32_t linear, codePoint, count;
  };
  std::vector<Run> runs;
  for (std::uint32_t linear = 0; linear < kFourByteBmpCodes; ++linear) {
    const long c = DecodeOne(decoder, FourByteCode(linear));
    if (c < 0)
      continue;
    const auto cp = static_cast<std::uint32_t>(c);
    if (cp > 0xFFFF)
      return Fail("four-byte BMP code outside the BMP: " + std::to_string(linear));
    if (!runs.empty() && runs.back().linear + runs.back().count == linear &&
        runs.back().codePoint + runs.back().count == cp) {
      ++runs.back().count;
    } else {
      runs.push_back({linear, cp, 1});
    }
    std::uint32_t packed = 0;
    for (char ch : FourByteCode(linear))
      packed = (packed << 8) | static_cast<unsigned char>(ch);
    reverse.emplace(cp, packed);  // a two-byte code of the same character stays first
  }

  // The encoder must pick what the tables give (a two-byte code over a four-byte one), and
  // every other scalar value must follow the arithmetic of the supplementary planes or have
  // no code at all.
  std::vector<std::uint32_t> noCode;
  for (std::uint32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF)
      continue;
    std::string gb;
    const bool encoded = encoder.Convert(Utf32(c), gb);
    std::uint32_t packed = 0;
    for (char ch : gb)
      packed = (packed << 8) | static_cast<unsigned char>(ch);
    const auto it = reverse.find(c);
    if (it != reverse.end()) {
      if (!encoded || packed != it->second)
        return Fail("encoder disagrees with the tables at " + std::to_string(c));
    } else if (c > 0xFFFF) {
      const std::string expected = FourByteCode(kSupplementaryStart + (c - 0x10000));
      if (!encoded || gb != expected || DecodeOne(decoder, gb) != static_cast<long>(c))
        return Fail("supplementary code point off the arithmetic: " + std::to_string(c));
    } else if (encoded) {
      return Fail("BMP code point encoded outside the tables: " + std::to_string(c));
    } else {
      noCode.push_back(c);
    }
  }
  // Four-byte codes past the BMP area decode by the same arithmetic or not at all.
  for (std::uint32_t linear = kFourByteBmpCodes; linear < 126 * 10 * 126 * 10; ++linear) {
    const long c = DecodeOne(decoder, FourByteCode(linear));
    const bool supplementary =
        linear >= kSupplementaryStart && linear < kSupplementaryStart + 0x100000;
    if (supplementary ? c != static_cast<long>(linear - kSupplementaryStart + 0x10000) : c != -1)
      return Fail("four-byte code off the arithmetic: " + std::to_string(linear));
  }

  std::ofstream out(argv[1]);
  out << "// Generated by tools/gb18030-table from glibc's GB18030 converter; do not edit.\n"
         "// clang-format off\n"
         "#include \"text/gb18030_tables.h\"\n\n"
         "namespace text::gb18030 {\n\n"
         "const std::uint16_t kTwoByte[kTwoByteCount] = {\n";
  std::vector<std::pair<std::uint32_t, std::uint32_t>> supplementary;
  for (std::uint32_t i = 0; i < kTwoByteCodes; ++i) {
    std::uint32_t value = twoByte[i];
    if (value > 0xFFFF) {
      supplementary.emplace_back(i, value);
      value = 0;
    }
    char cell[16];
    std::snprintf(cell, sizeof cell, "0x%04X,", value);
    out << (i % 12 == 0 ? "" : " ") << cell << (i % 12 == 11 ? "\n" : "");
  }
  out << "};\n\nnamespace {\n\nconst TwoByteSupplementary kTwoByteSupplementaryData[] = {\n";
  for (const auto& [index, c] : supplementary) {
    char line[64];
    std::snprintf(line, sizeof line, "    {%u, 0x%X},\n", index, c);
    out << line;
  }
  out << "};\n\nconst FourByteRun kFourByteRunData[] = {\n";
  for (const Run& r : runs) {
    char line[64];
    std::snprintf(line, sizeof line, "    {%u, 0x%04X, %u},\n", r.linear, r.codePoint, r.count);
    out << line;
  }
  out << "};\n\n}  // namespace\n\n"
         "const std::span<const TwoByteSupplementary> "
         "kTwoByteSupplementary(kTwoByteSupplementaryData);\n"
         "const std::span<const FourByteRun> kFourByteRuns(kFourByteRunData);\n\n"
         "}  // namespace text::gb18030\n// clang-format on\n";
  out.close();
  if (!out)
    return Fail("cannot write " + std::string(argv[1]));

  std::cout << "two-byte codes " << kTwoByteCodes << " (" << supplementary.size()
            << " outside the BMP), four-byte BMP runs " << runs.size()
            << ", BMP code points without a code " << noCode.size() << "\n";
  return 0;
}
