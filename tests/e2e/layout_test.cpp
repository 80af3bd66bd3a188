// The labels' layout with a long Chinese file name: the name wraps inside its label in at most
// two lines (a longer one is shortened in its middle), and the name, the size line and the
// verdict sentence each keep rows of their own: with 12-pixel lines, two lines of name, an
// empty line and the size line end above the verdict label at y 90.
#include <algorithm>
#include <string>

#include "program_fixture.h"

namespace e2e {
namespace {

using std::chrono::seconds;

constexpr imaging::Pixel kWhite = 0xFFFFFFFF;

// Rows of `image` (from `top` on) holding a pixel darker than mid-grey.
std::vector<int> InkRows(const imaging::Image& image, int top) {
  std::vector<int> rows;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (ColourDistance(image.at(x, y), kWhite) > 128) {
        rows.push_back(top + y);
        break;
      }
    }
  }
  return rows;
}

struct InkBox {
  int right = -1;
};

// The rightmost column holding a pixel darker than mid-grey.
InkBox InkOf(const imaging::Image& image) {
  InkBox box;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (ColourDistance(image.at(x, y), kWhite) > 128)
        box.right = std::max(box.right, x);
    }
  }
  return box;
}

// Rows where `after` differs from `before`.
std::vector<int> ChangedRows(const imaging::Image& before, const imaging::Image& after, int top) {
  std::vector<int> rows;
  for (int y = 0; y < after.height; ++y) {
    for (int x = 0; x < after.width; ++x) {
      if (ColourDistance(before.at(x, y), after.at(x, y)) > 128) {
        rows.push_back(top + y);
        break;
      }
    }
  }
  return rows;
}

// Bands of consecutive rows.
std::vector<std::pair<int, int>> Bands(const std::vector<int>& rows) {
  std::vector<std::pair<int, int>> bands;
  for (int row : rows) {
    if (!bands.empty() && bands.back().second + 1 == row) {
      bands.back().second = row;
    } else {
      bands.emplace_back(row, row);
    }
  }
  return bands;
}

struct LayoutCase {
  const char* name;
  std::string fileName;
  int nameLines;  // lines of "文件名：" and the name, 14 Chinese characters a line
};

class LayoutTest : public ProgramTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTest, NameWrapsInTwelvePixelLinesAboveTheVerdict) {
  const LayoutCase& c = GetParam();
  server_->SetFallback(testsupport::ServerReply::Send(ReputationReply("2")));
  Launch();
  const Area labels{92, 40, 192, 88};  // the name and verdict labels, above the figure's box
  const imaging::Image empty = SettledShot(labels);
  xdnd::DragRequest request;
  request.files.push_back(MakeFile(c.fileName, "a file with a long name\n"));
  ASSERT_TRUE(DragOnto(request).accepted);
  ASSERT_TRUE(WaitUntil([&] { return CountDifferent(Shot(labels), empty) > 50; }, seconds(10)));
  const imaging::Image dropped = SettledShot(labels);
  x_->Click(At(kScanButton));
  const Area verdictLabel{92, 90, 192, 38};
  const imaging::Image noVerdict = Shot(verdictLabel);
  ASSERT_TRUE(
      WaitUntil([&] { return CountDifferent(Shot(verdictLabel), noVerdict) > 50; }, seconds(10)));
  const imaging::Image verdict = SettledShot(labels);
  const std::string picture = SavePicture(Shot(), std::string("layout-") + c.name).string();

  const std::vector<int> textRows = InkRows(dropped, labels.y);
  const std::vector<int> verdictRows = ChangedRows(dropped, verdict, labels.y);
  ASSERT_FALSE(textRows.empty()) << picture;
  ASSERT_FALSE(verdictRows.empty()) << picture;
  const std::vector<std::pair<int, int>> bands = Bands(textRows);
  // The name's lines are 12 pixels apart, as in the Windows GUI font.
  ASSERT_GE(bands.size(), static_cast<std::size_t>(c.nameLines)) << picture;
  EXPECT_LE(bands[static_cast<std::size_t>(c.nameLines) - 1].second, 40 + 12 * c.nameLines)
      << "the name takes more than " << c.nameLines << " lines of 12 pixels: " << picture;
  // Nothing of the text reaches past the label's right edge.
  EXPECT_LE(InkOf(dropped).right + labels.x, 104 + 176) << picture;
  // Name lines, an empty line, the size line, then the verdict sentence below all of them.
  ASSERT_EQ(bands.size(), static_cast<std::size_t>(c.nameLines) + 1) << picture;
  const std::pair<int, int> sizeLine = bands.back();
  EXPECT_GE(sizeLine.first - bands[bands.size() - 2].second, 8)
      << "no empty line between name and size: " << picture;
  EXPECT_LT(sizeLine.second, verdictRows.front())
      << "the size line meets the verdict sentence: " << picture;
}

INSTANTIATE_TEST_SUITE_P(
    Names, LayoutTest,
    testing::Values(LayoutCase{"TwoLinesOfChinese",
                               "第三季度财务报表审计意见补充说明与附件清单.exe", 2},
                    LayoutCase{"SixtyChineseCharacters",
                               "关于二〇二五年度第三季度财务报表审计意见及其补充说明的正式回复函件"
                               "与附件清单目录汇总表格及其说明文字最终定稿版本.exe",
                               2},
                    LayoutCase{"LongLatinName",
                               "quarterly financial statements audit opinion supplementary notes "
                               "and the complete list of attachments final version.exe",
                               2}),
    [](const testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace e2e
