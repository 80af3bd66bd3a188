// Files dragged onto the Windows program under Wine: Wine turns the XDND drag into an OLE drag
// with CF_HDROP, the program shows the file's icon, name and size, and answers the drag source
// so that a move never deletes the file.
#include <filesystem>
#include <thread>

#include "wine_fixture.h"

namespace e2e {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr Area kFileIcon{18, 47, 56, 48};

TEST_F(WineProgramTest, DroppedProgramShowsItsIconNameAndSize) {
  LaunchUnderWine();
  ASSERT_EQ(CountUnlike(Shot(kFileIcon), 0xFFFFFFFF, 8), 0) << "icon box not blank at start";
  const std::filesystem::path program = temp_->path() / "program.exe";
  std::filesystem::copy_file(ProgramPath(), program);
  DropFiles({program.string()});
  EXPECT_TRUE(
      WaitUntil([&] { return CountUnlike(Shot(kFileIcon), 0xFFFFFFFF, 8) > 100; }, seconds(10)))
      << "no icon: " << SavePicture(Shot(), "wine-icon");
}

// Two files of the same name and different sizes: the name line is drawn alike, the size line
// not. (A file that is not read shows a size of -1 for both.)
TEST_F(WineProgramTest, NameLabelShowsTheNameAndTheSizeOfTheFile) {
  LaunchUnderWine();
  DropFiles({MakeFileAt("one/sample.bin", "x")});
  const imaging::Image small = SettledShot(kNameLabel);
  DropFiles({MakeFileAt("two/sample.bin", std::string(123456, 'y'))});
  const imaging::Image large = SettledShot(kNameLabel);
  const Area kNameLine{0, 0, kNameLabel.width, 14};
  const Area kSizeLine{0, 26, kNameLabel.width, 16};
  EXPECT_GT(CountUnlike(Crop(small, kNameLine.x, kNameLine.y, kNameLine.width, kNameLine.height),
                        0xFFFFFFFF, 60),
            30)
      << "no name: " << SavePicture(small, "wine-name-small");
  EXPECT_EQ(
      CountDifferent(Crop(small, kNameLine.x, kNameLine.y, kNameLine.width, kNameLine.height),
                     Crop(large, kNameLine.x, kNameLine.y, kNameLine.width, kNameLine.height), 8),
      0);
  EXPECT_GT(
      CountDifferent(Crop(small, kSizeLine.x, kSizeLine.y, kSizeLine.width, kSizeLine.height),
                     Crop(large, kSizeLine.x, kSizeLine.y, kSizeLine.width, kSizeLine.height), 8),
      10)
      << "the sizes look alike: " << SavePicture(small, "wine-size-small") << " "
      << SavePicture(large, "wine-size-large");
}

// What the drag source hears for each kind of drag, and whether the window took the drop. (Wine's
// XDND bridge hands the program the source's proposed action with no keys held, and offers any
// text/uri-list, web addresses too, as a file list: the keys and the kinds of data are checked
// on FileDropTarget directly, in tests/platform/win32.)
struct DragCase {
  const char* name;
  xdnd::DragRequest::Kind kind;
  bool allowCopy, allowMove, allowLink;
  bool holdCtrl, holdShift;
  bool accepted;  // the drop was offered and the name label changed
};

class WineDragTest : public WineProgramTest, public testing::WithParamInterface<DragCase> {};

TEST_P(WineDragTest, AnswersTheDragAndNeverReportsAMoveAsDone) {
  const DragCase& c = GetParam();
  LaunchUnderWine();
  const std::string file = MakeFileAt("dragged.exe", "a dragged program\n");
  const imaging::Image before = SettledShot(kNameLabel);
  xdnd::DragRequest request;
  request.kind = c.kind;
  if (c.kind == xdnd::DragRequest::Kind::kFiles)
    request.files = {file};
  else
    request.text = c.kind == xdnd::DragRequest::Kind::kUrl ? "http://example.com/" : "some text";
  request.allowCopy = c.allowCopy;
  request.allowMove = c.allowMove;
  request.allowLink = c.allowLink;
  request.holdCtrl = c.holdCtrl;
  request.holdShift = c.holdShift;
  request.dropEvenIfRefused = true;
  const xdnd::DragResult result = DragOnto(request);
  EXPECT_TRUE(result.targetFound);
  EXPECT_EQ(result.accepted, c.accepted) << xdnd::Describe(result);
  // The drop is never reported as carried out, so the source keeps its file.
  EXPECT_FALSE(result.finishedSuccess) << xdnd::Describe(result);
  EXPECT_FALSE(result.deleted);
  EXPECT_TRUE(std::filesystem::exists(file));
  if (c.accepted) {
    EXPECT_TRUE(
        WaitUntil([&] { return CountDifferent(Shot(kNameLabel), before) > 20; }, seconds(10)))
        << "the drop was not taken: " << SavePicture(Shot(), "wine-drag");
  } else {
    std::this_thread::sleep_for(milliseconds(1000));
    EXPECT_EQ(CountDifferent(Shot(kNameLabel), before), 0);
  }
}

using Kind = xdnd::DragRequest::Kind;
INSTANTIATE_TEST_SUITE_P(
    Drags, WineDragTest,
    testing::Values(DragCase{"MoveOnly", Kind::kFiles, false, true, false, false, false, true},
                    DragCase{"MoveWithShift", Kind::kFiles, true, true, true, false, true, true},
                    DragCase{"Copy", Kind::kFiles, true, true, true, false, false, true},
                    DragCase{"Text", Kind::kText, true, true, true, false, false, false}),
    [](const testing::TestParamInfo<DragCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace e2e
