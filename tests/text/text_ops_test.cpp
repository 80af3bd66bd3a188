#include "text/text_ops.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using namespace text;

struct CutCase {
  const char* what;
  std::string t;
  int start;  // MidText only
  int n;
  std::string left, right, mid;
};

TEST(TextOps, TextLength) {
  EXPECT_EQ(TextLength(""), 0);
  EXPECT_EQ(TextLength(std::string()), 0);
  EXPECT_EQ(TextLength("abc"), 3);
  EXPECT_EQ(TextLength("\xB2\xE9\xC9\xB1"), 4);        // bytes, not characters
  EXPECT_EQ(TextLength(std::string("ab\0cd", 5)), 2);  // a text ends at its NUL
}

TEST(TextOps, LeftRightMidClipTheirCounts) {
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      {LeftText("abc", 0), ""},
      {LeftText("abc", -3), ""},
      {LeftText("abc", 5), "abc"},
      {LeftText("abc", 2), "ab"},
      {LeftText("abc", INT_MAX), "abc"},
      {RightText("abc", -1), ""},
      {RightText("abc", 0), ""},
      {RightText("abc", 4), "abc"},
      {RightText("abc", 1), "c"},
      {RightText("abc", INT_MAX), "abc"},
      {MidText("abc", 0, 2), ""},
      {MidText("abc", 4, 1), ""},
      {MidText("abc", 2, 0), ""},
      {MidText("abc", 3, 5), "c"},
      {MidText("abc", 1, 2), "ab"},
      {MidText("abc", 2, INT_MAX), "bc"},
      {MidText("abc", INT_MIN, 2), ""},
      {MidText("abc", -1, 2), ""},
      {MidText("", 1, 1), ""},
      // Cutting works on raw bytes and may split a double-byte character.
      {LeftText("\xB2\xE9\xC9\xB1", 1), "\xB2"},
      {RightText("\xB2\xE9\xC9\xB1", 3), "\xE9\xC9\xB1"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
  }
}

struct SearchCase {
  std::string t, needle;
  bool ignoreCase;
  int first, last;
};

class Search : public testing::TestWithParam<SearchCase> {};

TEST_P(Search, FindsAtCharacterStartsOnly) {
  const auto& c = GetParam();
  EXPECT_EQ(FindText(c.t, c.needle, c.ignoreCase), c.first);
  EXPECT_EQ(FindTextBackward(c.t, c.needle, c.ignoreCase), c.last);
}

INSTANTIATE_TEST_SUITE_P(
    TextOps, Search,
    testing::Values(
        SearchCase{"a.b.c", ".", false, 2, 4}, SearchCase{"abc", ".", false, -1, -1},
        SearchCase{"ABC", "b", true, 2, 2}, SearchCase{"ABC", "b", false, -1, -1},
        SearchCase{"abc", "B", true, 2, 2}, SearchCase{"aaa", "aa", false, 1, 2},
        // A double-byte character whose second byte is a backslash, then a backslash.
        SearchCase{"\x95\x5C\x5C\x61", "\\", false, 3, 3},
        SearchCase{"\x95\x5C", "\\", false, -1, -1},
        // Four-byte GB18030 characters are walked as two double-byte pairs: 0x81 0x30 0x81
        // 0x30 (U+0080) holds the digit 0 only as trailing bytes, never at a character start.
        SearchCase{"\x81\x30\x81\x30", "0", false, -1, -1},
        SearchCase{"\x81\x30\x81\x30"
                   "0",
                   "0", false, 5, 5},
        SearchCase{"\x95\x30\x82\x5C"
                   "a\\b",
                   "\\", false, 6, 6},
        // A match may start at a character start and run across character boundaries.
        SearchCase{"\xB2\xE9\xC9\xB1", "\xE9\xC9", false, -1, -1},
        SearchCase{"x\xB2\xE9\xC9\xB1", "\xB2\xE9\xC9", false, 2, 2},
        // Bytes of 0x80 and above are never folded.
        SearchCase{"\xC1", "\xE1", true, -1, -1}, SearchCase{"\xC1\xC1", "\xE1\xC1", true, -1, -1},
        // Non-letters just outside A-Z are not folded.
        SearchCase{"[@", "{`", true, -1, -1}, SearchCase{"abc", "", false, 1, 1},
        SearchCase{"", "", false, -1, -1}, SearchCase{"", "a", false, -1, -1},
        SearchCase{"ab", "abc", false, -1, -1}, SearchCase{"C:\\A\\B.LNK", ".lnk", true, 7, 7},
        // A lone lead byte at the very end is one character.
        SearchCase{"a\xB0", "\xB0", false, 2, 2}));

TEST(TextOps, TrimText) {
  struct Case {
    std::string t, want;
  };
  const Case cases[] = {
      {"  a b  ", "a b"},
      {"\ta\t", "\ta\t"},
      {"\xA1\xA1"
       "a\xA1\xA1",
       "a"},
      {" \xA1\xA1 a \xA1\xA1 ", "a"},
      {"   ", ""},
      {"\xA1\xA1\xA1\xA1", ""},
      {"", ""},
      {"a \xB0", "a "},  // the lone byte goes, the space before it stays
      {"\xB0", ""},
      // 0xA1 followed by another byte is an ordinary character, which ends a trailing run.
      {"a\xA1\xA2 ", "a\xA1\xA2"},
      // The pair 0xA1 0xA1 that straddles two characters of the walk is no space.
      {"\xB2\xA1\xA1", "\xB2\xA1"},  // ...and a lone lead byte at the end goes
      {"\xB2\xA1\xA1\xA1", "\xB2\xA1"},
      {"\r\na\r\n", "\r\na\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimText(c.t), c.want) << "trimming [" << c.t << "]";
  }
}

TEST(TextOps, CompareText) {
  EXPECT_EQ(CompareText(std::string(), ""), 0);
  EXPECT_EQ(CompareText("lnk", "LNK"), 1);
  EXPECT_EQ(CompareText("LNK", "lnk"), -1);
  EXPECT_EQ(CompareText("ab", "abc"), -1);
  EXPECT_EQ(CompareText("abc", "ab"), 1);
  EXPECT_EQ(CompareText("\xB0", "z"), 1);
  EXPECT_EQ(CompareText("lnk", "lnk"), 0);
}

TEST(TextOps, JoinText) {
  EXPECT_EQ(JoinText({}), "");
  EXPECT_EQ(JoinText({"", std::string(), ""}), "");
  EXPECT_EQ(JoinText({"a", "", "bc", "d"}), "abcd");
}

TEST(TextOps, NumberToText) {
  EXPECT_EQ(NumberToText(std::int32_t{-1}), "-1");
  EXPECT_EQ(NumberToText(std::int32_t{0}), "0");
  EXPECT_EQ(NumberToText(std::int32_t{INT32_MIN}), "-2147483648");
  EXPECT_EQ(NumberToText(std::int32_t{1234567}), "1234567");
  EXPECT_EQ(NumberToText(std::int64_t{5000000000}), "5000000000");
}

TEST(TextOps, BytesToText) {
  EXPECT_EQ(BytesToText(Bytes{'a', 'b', 0, 'c', 'd'}), "ab");
  EXPECT_EQ(BytesToText(Bytes{}), "");
  EXPECT_EQ(BytesToText(Bytes{0, 'a'}), "");
  EXPECT_EQ(BytesToText(Bytes{0xB2, 0xE9}), "\xB2\xE9");
}

}  // namespace
