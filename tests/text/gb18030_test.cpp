// The GB18030 codec against glibc's iconv: every code, every scalar value, and random strings
// through the whole-string conversions with their replacement rules.
#include "text/gb18030.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "text/encoding.h"
#include "text/iconv_reference.h"

namespace {

using namespace text;

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Compares the codec's reading of one code with iconv's; false (and a failure) when they differ.
bool DecodesAsIconv(const std::string& code) {
  const gb18030::Character ours = gb18030::DecodeAt(code, 0);
  const std::optional<char32_t> theirs = reference::DecodeOne(code);
  const bool same =
      theirs ? ours.length == code.size() && ours.codePoint == *theirs : ours.length != code.size();
  if (!same) {
    ADD_FAILURE() << Hex(code) << ": iconv "
                  << (theirs ? std::to_string(static_cast<std::uint32_t>(*theirs))
                             : std::string("rejects"))
                  << ", codec " << static_cast<std::uint32_t>(ours.codePoint) << " in "
                  << ours.length << " bytes";
  }
  return same;
}

TEST(Gb18030, EverySingleAndTwoByteCodeDecodesAsIconv) {
  int failures = 0;
  for (int b = 0; b < 0x100 && failures < 10; ++b)
    failures += !DecodesAsIconv(std::string(1, static_cast<char>(b)));
  for (int lead = 0x81; lead <= 0xFE && failures < 10; ++lead) {
    for (int trail = 0; trail < 0x100 && failures < 10; ++trail) {
      if (trail >= 0x30 && trail <= 0x39)
        continue;  // starts a four-byte code
      failures += !DecodesAsIconv({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
}

// All 1.6 million four-byte codes: the BMP runs, the gap after them, the supplementary planes
// and the codes past U+10FFFF.
TEST(Gb18030, EveryFourByteCodeDecodesAsIconv) {
  int failures = 0;
  std::string code(4, '\0');
  for (int b1 = 0x81; b1 <= 0xFE && failures < 10; ++b1) {
    for (int b2 = 0x30; b2 <= 0x39; ++b2) {
      for (int b3 = 0x81; b3 <= 0xFE; ++b3) {
        for (int b4 = 0x30; b4 <= 0x39; ++b4) {
          code = {static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3),
                  static_cast<char>(b4)};
          failures += !DecodesAsIconv(code);
        }
      }
    }
  }
  // Bytes outside the four-byte ranges in the third and fourth place.
  for (const char* bad : {"\x81\x30\x80\x30", "\x81\x30\xFF\x30", "\x81\x30\x81\x2F",
                          "\x81\x30\x81\x3A", "\x81\x30\x81\x81"})
    DecodesAsIconv(bad);
}

TEST(Gb18030, EveryScalarValueEncodesAsIconv) {
  int failures = 0;
  for (char32_t c = 0; c <= 0x10FFFF && failures < 10; ++c) {
    if (c == 0xD800)
      c = 0xE000;
    std::string ours;
    const bool encoded = gb18030::Append(c, ours);
    const std::optional<std::string> theirs = reference::EncodeOne(c);
    if (encoded != theirs.has_value() || (encoded && ours != *theirs)) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c) << ": iconv "
                    << (theirs ? Hex(*theirs) : "rejects") << ", codec "
                    << (encoded ? Hex(ours) : "rejects");
      ++failures;
    }
  }
  std::string out;
  EXPECT_FALSE(gb18030::Append(0xD800, out));
  EXPECT_FALSE(gb18030::Append(0x110000, out));
  EXPECT_TRUE(out.empty());
}

// Random strings, biased towards the shapes where decoders go wrong (a lead byte before a digit,
// cut-off codes, bytes that start nothing), against iconv with the same replacement rules.
TEST(Gb18030, RandomStringsConvertAsIconv) {
  std::mt19937 random(18030);
  const auto pick = [&](int low, int high) {
    return static_cast<char>(std::uniform_int_distribution<int>(low, high)(random));
  };
  int failures = 0;
  for (int round = 0; round < 20000 && failures < 10; ++round) {
    const int length = std::uniform_int_distribution<int>(0, 24)(random);
    std::string gb;
    std::string utf8;
    std::u16string utf16;
    for (int i = 0; i < length; ++i) {
      switch (std::uniform_int_distribution<int>(0, 5)(random)) {
        case 0:
          gb += pick(0, 0xFF);
          utf8 += pick(0, 0xFF);
          utf16 += static_cast<char16_t>(pick(0, 0xFF) & 0xFF);
          break;
        case 1:
          gb += pick(0x81, 0xFE);
          utf8 += pick(0x80, 0xBF);                                     // a continuation byte
          utf16 += static_cast<char16_t>(0xD800 + (random() & 0x7FF));  // a surrogate
          break;
        case 2:
          gb += pick(0x30, 0x39);
          utf8 += pick(0xC0, 0xFF);  // a lead byte, valid or not
          utf16 += static_cast<char16_t>(0xE000 + (random() & 0x1FFF));  // private use and on
          break;
        default: {
          std::string valid;
          const auto c = static_cast<char32_t>(random() % 0x110000);
          if (gb18030::Append(c, valid)) {
            gb += valid;
            utf8 += Gb18030ToUtf8(valid);
            utf16 += Gb18030ToUtf16(valid);
          }
        }
      }
    }
    const bool same = Gb18030ToUtf8(gb) == reference::Gb18030ToUtf8(gb) &&
                      Gb18030ToUtf16(gb) == reference::Gb18030ToUtf16(gb) &&
                      Utf8ToGb18030(utf8) == reference::Utf8ToGb18030(utf8) &&
                      Utf16ToGb18030(utf16) == reference::Utf16ToGb18030(utf16);
    if (!same) {
      ADD_FAILURE() << "gb " << Hex(gb) << " utf8 " << Hex(utf8) << " (round " << round << ")";
      ++failures;
    }
  }
}

}  // namespace
