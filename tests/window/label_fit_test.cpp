// Fitting a label's first paragraph into a few lines: where lines break, how a long name keeps
// its end, and that nothing splits a character or its mnemonic prefix.
#include "window/label_fit.h"

#include <gtest/gtest.h>

#include <string>

#include "text/encoding.h"
#include "text/unicode.h"

namespace {

// Latin characters 6 pixels wide, CJK ones and "…" 12, as in the Windows GUI font; "&x" shows
// x and "&&" one "&", as a label with mnemonic prefixes does.
int MeasureLikeTheGuiFont(const Text& line) {
  const std::u16string s = text::Gb18030ToUtf16(line);
  int width = 0;
  for (std::size_t at = 0; at < s.size();) {
    if (s[at] == u'&' && at + 1 < s.size())
      ++at;
    const text::unicode::CodePoint c = text::unicode::DecodeUtf16At(s, at);
    const std::size_t length = c.length == 0 ? 1 : c.length;
    width += (c.length != 0 && c.value >= 0x2000) ? 12 : 6;
    at += length;
  }
  return width;
}

struct FitCase {
  const char* what;
  std::string text;  // UTF-8
  int maxLines;
  int width;
  std::string expected;  // UTF-8
};

class FitFirstParagraphTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitFirstParagraphTest, LaysOutTheFirstParagraph) {
  const FitCase& c = GetParam();
  const Text fitted = window::FitFirstParagraph(text::Utf8ToGb18030(c.text), c.maxLines, c.width,
                                                MeasureLikeTheGuiFont);
  EXPECT_EQ(text::Gb18030ToUtf8(fitted), c.expected);
}

const std::string kSixtyCharacterName =
    "关于二〇二五年度第三季度财务报表审计意见及其补充说明的正式回复函件"
    "与附件清单目录汇总表格及其说明文字最终定稿版本.exe";

INSTANTIATE_TEST_SUITE_P(
    Cases, FitFirstParagraphTest,
    testing::Values(
        FitCase{"ShortNameStaysAsItIs", "文件名：a.exe\r\n\r\n文件大小：10 字节", 2, 176,
                "文件名：a.exe\r\n\r\n文件大小：10 字节"},
        FitCase{"TwoLinesOfChineseBreakAtTheWidth",
                "文件名：第三季度财务报表审计意见补充说明与附件.exe\r\n\r\n文件大小：1", 2, 176,
                "文件名：第三季度财务报表审计\r\n意见补充说明与附件.exe\r\n\r\n文件大小：1"},
        FitCase{
            "LongNameKeepsItsStartAndItsExtension",
            "文件名：" + kSixtyCharacterName + "\r\n\r\n文件大小：24 字节", 2, 176,
            "文件名：关于二〇二五年度第三\r\n…其说明文字最终定稿版本.exe\r\n\r\n文件大小：24 字节"},
        FitCase{"OneLineAllowed", "文件名：" + kSixtyCharacterName, 1, 176,
                "…其说明文字最终定稿版本.exe"},
        FitCase{"LatinWordsBreakAtSpaces", "ab cd efghij kl", 3, 60, "ab cd \r\nefghij kl"},
        FitCase{"ALongWordBreaksAnywhere", "abcdefghijklmn", 2, 36, "abcdef\r\n…klmn"},
        FitCase{"AMnemonicPrefixStaysWithItsCharacter", "abcd&efg", 2, 30, "abcd&e\r\nfg"},
        FitCase{"APrefixedAmpersandIsOneCharacter", "abcd&&fg", 2, 30, "abcd&&\r\nfg"},
        FitCase{"CharactersOutsideTheBmpStayWhole", "😀😀😀😀😀", 2, 24, "😀😀\r\n…😀"},
        FitCase{"TooNarrowForAnythingStillEnds", "abc", 2, 5, "a\r\n…"},
        FitCase{"OnlyTheFirstParagraphIsShortened", "abc\r\nthe second paragraph is long", 2, 12,
                "ab\r\nc\r\nthe second paragraph is long"},
        FitCase{"NoLimitLeavesTheText", "abcdefgh", 0, 12, "abcdefgh"}),
    [](const testing::TestParamInfo<FitCase>& param) { return std::string(param.param.what); });

}  // namespace
