// File names survive the trip through the core's GB18030 texts whatever their bytes or units.
#include "text/path_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "text/encoding.h"

namespace {

using namespace text;

// Two uppercase digits per byte, high nibble first, so failures print raw bytes legibly; for
// example, 0xD6 becomes "D6".
std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : bytes) {
    out += kDigits[static_cast<std::uint8_t>(ch) >> 4];
    out += kDigits[static_cast<std::uint8_t>(ch) & 15];
  }
  return out;
}

// what labels the failure message; bytes is the raw file name.
struct NameCase {
  const char* what;
  std::string bytes;
};

// Literals are split, as in "a\x80\xBF" "b", because a following hex letter such as b or a would
// otherwise be read as part of the escape.
const NameCase kNastyNames[] = {
    {"GBK name from a Windows archive", "\xD6\xD0\xCE\xC4.exe"},
    {"lone continuation bytes",
     "a\x80\xBF"
     "b"},
    {"overlong slash and NUL", "\xC0\xAF\xE0\x80\xAF\xC0\x80"},
    {"overlong four-byte", "\xF0\x80\x80\x80"},
    {"UTF-8-encoded surrogates", "\xED\xA0\x80\xED\xBF\xBF"},
    {"encoded surrogate pair", "\xED\xA0\xBD\xED\xB8\x80"},
    {"past U+10FFFF", "\xF4\x90\x80\x80\xF7\xBF\xBF\xBF"},
    {"cut-off sequences",
     "\xE6\x9F"
     "a\xF0\x9F\x98"},
    {"cut off at the end", "x\xE6"},
    {"bytes that start nothing", "\xFE\xFF\xF8\x88\x80\x80\x80"},
    {"escape code points themselves", "\xEF\x9E\x80\xEF\x9F\xBF\xEF\x9F\x96"},
    {"escape code point beside the byte it stands for", "\xEF\x9F\x96\xD6"},
    {"private use without a GB18030 code", "\xEE\x9E\x8D\xEE\xA1\xA4"},
    {"valid neighbours of the escape range", "\xEF\x9D\xBF\xEF\xA0\x80"},
    {"UTF-8 Chinese", "\xE6\xA0\xB7\xE6\x9C\xAC.exe"},
    {"four-byte character", "\xF0\x9F\x98\x80"},
    {"GB18030 replacement bytes", "\x84\x31\xA4\x37"},
    {"NUL inside", std::string("a\0b", 3)},
    {"empty", ""},
};

TEST(PathEncoding, HandPickedNamesRoundTrip) {
  for (const NameCase& c : kNastyNames) {
    // The name goes to the core's text and back, and must return byte for byte.
    const Text gb = Utf8PathToGb18030(c.bytes);
    EXPECT_EQ(Hex(Gb18030ToUtf8Path(gb)), Hex(c.bytes)) << c.what;
    // The core's text is itself valid GB18030: labels and searches can walk it.
    EXPECT_EQ(Utf8ToGb18030(Gb18030ToUtf8(gb)), gb) << c.what;
  }
}

// Bytes drawn so that every kind of trouble is frequent: fragments of valid sequences, the
// escape range's own encoding, bytes that start nothing.
std::string RandomName(std::mt19937& random) {
  // The pieces are glued together with random bytes to form the names for
  // RandomByteStringsRoundTrip.
  static const std::string kPieces[] = {"a",
                                        "/",
                                        ".",
                                        "\x80",
                                        "\xBF",
                                        "\xC2",
                                        "\xE6",
                                        "\xED",
                                        "\xEF",
                                        "\xF0",
                                        "\xF4",
                                        "\xFF",
                                        "\x9E",
                                        "\x9F",
                                        "\xA0",
                                        "\xD6\xD0",
                                        "\xC3\xA9",
                                        "\xE6\xA0\xB7",
                                        "\xEF\x9E\x80",
                                        "\xEF\x9F\xBF",
                                        "\xEE\x9E\x8D",
                                        "\xF0\x9F\x98\x80",
                                        "\xED\xA0\x80"};
  std::string name;
  // From 0 to 12 pieces, so the empty name is drawn too.
  const int pieces = std::uniform_int_distribution<int>(0, 12)(random);
  for (int i = 0; i < pieces; ++i) {
    // One draw in three adds a fully random byte instead of a piece.
    if (random() % 3 == 0)
      name += static_cast<char>(random() & 0xFF);
    else
      name += kPieces[random() % std::size(kPieces)];
  }
  return name;
}

TEST(PathEncoding, RandomByteStringsRoundTrip) {
  // A fixed seed makes any failing name reproducible.
  std::mt19937 random(20260);
  int failures = 0;
  // The test stops after 10 failures to keep the report short.
  for (int round = 0; round < 200000 && failures < 10; ++round) {
    const std::string name = RandomName(random);
    const Text gb = Utf8PathToGb18030(name);
    if (Gb18030ToUtf8Path(gb) != name) {
      ADD_FAILURE() << Hex(name) << " came back as " << Hex(Gb18030ToUtf8Path(gb));
      ++failures;
    }
  }
}

TEST(PathEncoding, ValidUtf8ConvertsAsText) {
  for (const char* name : {"plain.txt", "\xE6\xA0\xB7\xE6\x9C\xAC \xE6\x96\x87\xE4\xBB\xB6.exe",
                           "\xC3\x9C\xE2\x82\xAC\xF0\x9F\x98\x80", "\xEF\x9D\xBF\xEF\xA0\x80"}) {
    // Valid UTF-8 must convert exactly as plain text does, and come back unchanged.
    EXPECT_EQ(Utf8PathToGb18030(name), Utf8ToGb18030(name)) << name;
    EXPECT_EQ(Gb18030ToUtf8Path(Utf8ToGb18030(name)), name) << name;
  }
}

// A byte that is not UTF-8 becomes U+F700 + byte; the rest of the name stays as it is, so the
// extension check still sees ".exe" or ".lnk".
TEST(PathEncoding, StrayBytesBecomeTheirPrivateUseCodePoints) {
  const std::string escapedD6 = Utf8ToGb18030("\xEF\x9F\x96");  // U+F7D6
  EXPECT_EQ(Utf8PathToGb18030("\xD6.exe"), escapedD6 + ".exe");
  // The escape code point written in UTF-8 is escaped byte by byte, never taken as a byte.
  EXPECT_EQ(Utf8PathToGb18030("\xEF\x9F\x96"),
            Utf8ToGb18030("\xEF\x9F\xAF\xEF\x9E\x9F\xEF\x9E\x96"));  // U+F7EF U+F79F U+F796
}

TEST(PathEncoding, BrokenGb18030BecomesReplacementCharacters) {
  // A lead byte cut off at the end and a byte that starts nothing each become one replacement.
  EXPECT_EQ(Gb18030ToUtf8Path("a\x81"), "a\xEF\xBF\xBD");
  EXPECT_EQ(Gb18030ToUtf8Path("\xFF"), "\xEF\xBF\xBD");
  EXPECT_EQ(Gb18030ToUtf16Path("a\x80"), u"a\uFFFD");
}

std::u16string RandomUnits(std::mt19937& random) {
  // The units include both surrogate halves, the escape range's ends, U+FFFD, U+FFFF and NUL.
  static const char16_t kPieces[] = {u'a',   u'.',   0xD800, 0xDBFF, 0xDC00, 0xDFFF,
                                     0xD83D, 0xDE00, 0xF780, 0xF7D6, 0xF7FF, 0xE78D,
                                     0x6837, 0xFFFD, 0xFFFF, 0x0000};
  std::u16string units;
  const int count = std::uniform_int_distribution<int>(0, 12)(random);
  for (int i = 0; i < count; ++i) {
    // One draw in three adds a fully random unit, which may be a lone surrogate.
    if (random() % 3 == 0)
      units += static_cast<char16_t>(random() & 0xFFFF);
    else
      units += kPieces[random() % std::size(kPieces)];
  }
  return units;
}

TEST(PathEncoding, RandomUtf16NamesRoundTrip) {
  std::mt19937 random(54936);
  int failures = 0;
  for (int round = 0; round < 200000 && failures < 10; ++round) {
    const std::u16string name = RandomUnits(random);
    if (Gb18030ToUtf16Path(Utf16PathToGb18030(name)) != name) {
      std::string units;
      for (const char16_t u : name)
        units += std::to_string(static_cast<unsigned>(u)) + " ";
      ADD_FAILURE() << "units " << units << "do not come back";
      ++failures;
    }
  }
}

TEST(PathEncoding, Utf16NamesMatchTheTextConversionWhenValid) {
  // Valid UTF-16, including the surrogate pair of U+1F600.
  const std::u16string name = u"\u6837\u672C \U0001F600.exe";
  EXPECT_EQ(Utf16PathToGb18030(name), Utf16ToGb18030(name));
  std::u16string lone = u"x";
  // A lone low surrogate after 'x', which the text conversion would replace.
  lone += static_cast<char16_t>(0xDC00);
  EXPECT_NE(Utf16PathToGb18030(lone), Utf16ToGb18030(lone));  // kept, not replaced
  EXPECT_EQ(Gb18030ToUtf16Path(Utf16PathToGb18030(lone)), lone);
}

TEST(PathEncoding, NamesForDisplayReadUtf8FirstThenGb18030) {
  struct Case {
    const char* what;
    std::string bytes;     // the file name's bytes
    std::string expected;  // UTF-8
  };
  const Case cases[] = {
      {"GBK name", "\xD6\xD0\xCE\xC4.exe", "中文.exe"},
      {"GBK with an ASCII trail byte", "\x81\x40x", "丂x"},
      {"UTF-8 stays", "中文.exe", "中文.exe"},
      {"GBK beside UTF-8", "ab\xD6\xD0中", "ab中中"},
      {"bytes of neither", "a\xFF\x80z", "a\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"lead byte cut off", "x\xD6", "x\xEF\xBF\xBD"},
      {"four-byte GB18030", "\x81\x30\x81\x30", "\xC2\x80"},
  };
  for (const Case& c : cases) {
    // Bytes go to the core's path text, then through PathForDisplay, then to UTF-8 for comparison.
    EXPECT_EQ(Gb18030ToUtf8(PathForDisplay(Utf8PathToGb18030(c.bytes))), c.expected) << c.what;
  }
}

}  // namespace
