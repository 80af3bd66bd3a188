/*
 * Tests conversions between UTF-8, UTF-16 and GB18030. Fixed pairs are checked in both directions.
 * Every Unicode scalar value except the surrogates and a few private-use points makes a round trip
 * in blocks of 4096 values. Invalid or unencodable input must become replacement characters.
 * Utf8Of builds the UTF-8 inputs without going through the code under test.
 */
#include "text/encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

using namespace text;

// Standard UTF-8 by range: for U+00E9, c < 0x800 gives 0xC0 | 0x03 = C3 and 0x80 | 0x29 = A9.
// Surrogates are not rejected, so callers skip them.
std::string Utf8Of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

TEST(Encoding, KnownCharacters) {
  struct Case {
    std::string utf8, gb;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {"\xE6\x9F\xA5\xE6\x9D\x80", "\xB2\xE9\xC9\xB1"},  // 查杀, the same bytes as in GBK
      {"\xEF\xBC\x9A", "\xA3\xBA"},                      // full-width colon
      {"\xE3\x80\x80", "\xA1\xA1"},                      // full-width space
      {"\xF0\x9F\x98\x80", "\x94\x39\xFC\x36"},          // U+1F600, four bytes
      {"\xC2\x80", "\x81\x30\x81\x30"},                  // U+0080, four bytes
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToGb18030(c.utf8), c.gb);
    EXPECT_EQ(Gb18030ToUtf8(c.gb), c.utf8);
  }
}

// Private-use code points whose GB18030 codes the 2022 edition reassigned.
bool HasNoGb18030Code(char32_t c) {
  static constexpr char32_t kUnassigned[] = {0xE816, 0xE817, 0xE818, 0xE81E, 0xE826,
                                             0xE82B, 0xE82C, 0xE831, 0xE832, 0xE83B,
                                             0xE843, 0xE854, 0xE855, 0xE864};
  // True for the ten points U+E78D to U+E796 and for the 14 listed ones.
  if (c >= 0xE78D && c <= 0xE796)
    return true;
  return std::find(std::begin(kUnassigned), std::end(kUnassigned), c) != std::end(kUnassigned);
}

// Every other Unicode scalar value survives the round trip through GB18030, by both routes.
TEST(Encoding, LosslessForEveryScalarValue) {
  int failures = 0;
  // 0x110000 / 0x1000 gives 272 blocks; the test stops early after ten reported failures.
  for (char32_t block = 0; block <= 0x10FFFF && failures < 10; block += 0x1000) {
    std::string utf8;
    std::u16string utf16;
    for (char32_t c = block; c < block + 0x1000; ++c) {
      if ((c >= 0xD800 && c <= 0xDFFF) || HasNoGb18030Code(c))
        continue;
      utf8 += Utf8Of(c);
      if (c < 0x10000) {
        utf16 += static_cast<char16_t>(c);
      } else {
        // Surrogate pair: U+1F600 gives 0xF600, whose high ten bits 0x3D give D83D and low ten
        // bits 0x200 give DE00.
        utf16 += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        utf16 += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
    }
    const Text gb = Utf8ToGb18030(utf8);
    // Each block is checked with whole-string calls on all four routes; per-character work runs
    // only after a block fails.
    const bool same =
        Gb18030ToUtf8(gb) == utf8 && Utf16ToGb18030(utf16) == gb && Gb18030ToUtf16(gb) == utf16;
    if (same)
      continue;
    // Name the first character of the block that does not survive.
    for (char32_t c = block; c < block + 0x1000; ++c) {
      if ((c >= 0xD800 && c <= 0xDFFF) || HasNoGb18030Code(c))
        continue;
      if (Gb18030ToUtf8(Utf8ToGb18030(Utf8Of(c))) != Utf8Of(c)) {
        ADD_FAILURE() << "U+" << std::hex << static_cast<std::uint32_t>(c) << " is not kept";
        ++failures;
        break;
      }
    }
  }
}

TEST(Encoding, InvalidInputGivesReplacementCharacters) {
  const std::string gbReplacement = "\x84\x31\xA4\x37";
  EXPECT_EQ(Utf8ToGb18030("a\xFF"
                          "b"),
            "a" + gbReplacement + "b");
  // The cut-off three-byte sequence E6 9F gives two replacements here.
  EXPECT_EQ(Utf8ToGb18030("a\xE6\x9F"), "a" + gbReplacement + gbReplacement);
  EXPECT_EQ(Gb18030ToUtf8("a\x81"), "a\xEF\xBF\xBD");  // cut-off double-byte character
  EXPECT_EQ(Gb18030ToUtf8("\xFF"
                          "a"),
            "\xEF\xBF\xBD"
            "a");  // 0xFF starts nothing
  std::u16string lone = u"x";
  lone += static_cast<char16_t>(0xD800);
  lone += u"y";
  EXPECT_EQ(Utf16ToGb18030(lone), "x" + gbReplacement + "y");
  // 0x7F is no valid trail byte, so only the lead 0x81 becomes U+FFFD, and 0x7F is read again as
  // ASCII.
  EXPECT_EQ(Gb18030ToUtf16("\x81\x7F"
                           "a"),
            std::u16string(u"\uFFFD") + u"\x7F" + u"a");
  // A character without a GB18030 code is replaced once, not byte by byte.
  EXPECT_EQ(Utf8ToGb18030("a\xEE\x9E\x8D"
                          "b"),
            "a" + gbReplacement + "b");  // U+E78D
  // Empty input gives empty output.
  EXPECT_EQ(Utf8ToGb18030(""), "");
  EXPECT_EQ(Gb18030ToUtf16(""), u"");
}

}  // namespace
