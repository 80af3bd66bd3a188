// Drag and drop from another program over XDND: what is accepted, the cursor (action) the
// source is shown, what a drop changes in the window, and what the source is told at the end.
#include <filesystem>
#include <thread>

#include "program_fixture.h"

namespace e2e {
namespace {

using std::chrono::seconds;
using Kind = xdnd::DragRequest::Kind;

// One drag of a given kind from a source that offers some actions while keys are held, and how the
// window must answer it.
struct DropCase {
  const char* name;
  Kind kind;
  int files;  // for Kind::kFiles
  bool ctrl;
  bool shift;
  // Comma-separated; the test only searches for "copy", "move" and "link" as substrings, so order
  // and separators do not matter.
  const char* actions;
  const char* shownAction;  // "None" when the drop is refused
  bool raisesEvent;         // the name label changes
};

// Every case launches a fresh program through the fixture.
class DropTest : public ProgramTest, public testing::WithParamInterface<DropCase> {};

TEST_P(DropTest, AcceptsFileListsOnlyAndNeverReportsCompletion) {
  const DropCase& c = GetParam();
  Launch();
  xdnd::DragRequest request;
  request.kind = c.kind;
  // The files exist before the drag and are checked to still exist after it.
  for (int i = 0; i < c.files; ++i) {
    request.files.push_back(MakeFile("dropped" + std::to_string(i) + ".txt",
                                     "file number " + std::to_string(i) + "\n"));
  }
  if (c.kind == Kind::kText)
    request.text = "some selected text";
  if (c.kind == Kind::kUrl)
    request.text = "http://example.com/setup.exe";
  if (c.kind == Kind::kHtml)
    request.text = "<b>bold</b>";
  const std::string actions = c.actions;
  request.allowCopy = actions.find("copy") != std::string::npos;
  request.allowMove = actions.find("move") != std::string::npos;
  request.allowLink = actions.find("link") != std::string::npos;
  request.holdCtrl = c.ctrl;
  request.holdShift = c.shift;
  request.dropEvenIfRefused = true;  // a refused drop must change nothing even when let go

  // A settled picture of the name label taken before the drag is the baseline for both branches
  // below.
  const imaging::Image before = SettledShot(kNameLabel);
  const xdnd::DragResult result = DragOnto(request);

  ASSERT_TRUE(result.targetFound);
  EXPECT_EQ(result.statusAction, c.shownAction);
  // accepted must agree with the action shown: true exactly when it is not "None".
  EXPECT_EQ(result.accepted, std::string(c.shownAction) != "None");
  EXPECT_TRUE(result.finished) << "the drop was never answered";
  // The finish message must arrive but without success; with the deleted check and the existence
  // checks below, this confirms that even a move leaves the dropped files in place.
  EXPECT_FALSE(result.finishedSuccess) << "the source heard that the drop completed";
  EXPECT_FALSE(result.deleted);
  for (const std::string& file : request.files) {
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
  }
  if (c.raisesEvent) {
    // More than 20 differing pixels counts as a change, waited for up to 10 s.
    EXPECT_TRUE(
        WaitUntil([&] { return CountDifferent(Shot(kNameLabel), before) > 20; }, seconds(10)))
        << "name label unchanged: " << SavePicture(Shot(), std::string("drop-") + c.name);
  } else {
    // A refused drop gives nothing to wait for, so a fixed pause comes before requiring that not
    // one pixel changed.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(CountDifferent(Shot(kNameLabel), before), 0)
        << "name label changed: " << SavePicture(Shot(), std::string("drop-") + c.name);
  }
}

// From the cases: Ctrl alone answers copy, Shift alone move, both together refuse; with no keys
// the answer is copy when offered, otherwise the one action offered; Shift on a copy-only source
// is refused; text, web addresses and HTML are always refused.
INSTANTIATE_TEST_SUITE_P(
    Sources, DropTest,
    testing::Values(
        DropCase{"OneFile", Kind::kFiles, 1, false, false, "copy,move,link", "XdndActionCopy",
                 true},
        DropCase{"ThreeFiles", Kind::kFiles, 3, false, false, "copy,move", "XdndActionCopy", true},
        DropCase{"CtrlCopies", Kind::kFiles, 1, true, false, "copy,move,link", "XdndActionCopy",
                 true},
        DropCase{"ShiftMoves", Kind::kFiles, 1, false, true, "copy,move,link", "XdndActionMove",
                 true},
        DropCase{"PlainMoveOnlySource", Kind::kFiles, 1, false, false, "move", "XdndActionMove",
                 true},
        DropCase{"LinkOnlySource", Kind::kFiles, 1, false, false, "link", "XdndActionLink", true},
        DropCase{"CtrlAndShiftRefused", Kind::kFiles, 1, true, true, "copy,move,link", "None",
                 false},
        DropCase{"ShiftOnCopyOnlySource", Kind::kFiles, 1, false, true, "copy", "None", false},
        DropCase{"Text", Kind::kText, 0, false, false, "copy,move,link", "None", false},
        DropCase{"WebAddress", Kind::kUrl, 0, false, false, "copy,move,link", "None", false},
        DropCase{"Html", Kind::kHtml, 0, false, false, "copy,move,link", "None", false}),
    [](const testing::TestParamInfo<DropCase>& param) { return std::string(param.param.name); });

// The keys may change while the file list is over the window: the answer follows them at every
// position, and the keys held at the drop decide whether the drop counts.
struct KeyChangeCase {
  const char* name;
  bool ctrlAtEnter;
  bool shiftAtEnter;
  xdnd::KeyChange change;   // from the third of four positions over the window on
  const char* firstAction;  // answer while the enter's keys are held
  const char* lastAction;   // answer after the change
  bool raisesEvent;
};

class KeyChangeTest : public ProgramTest, public testing::WithParamInterface<KeyChangeCase> {};

TEST_P(KeyChangeTest, AnswerFollowsTheKeysUntilTheDrop) {
  const KeyChangeCase& c = GetParam();
  Launch();
  xdnd::DragRequest request;
  request.files.push_back(MakeFile("keys.txt", "dragged with changing keys\n"));
  request.holdCtrl = c.ctrlAtEnter;
  request.holdShift = c.shiftAtEnter;
  // Four positions over the window, and the key change recorded below applies from the third of
  // them.
  request.steps = 4;
  request.keyChanges.push_back(c.change);
  request.dropEvenIfRefused = true;

  const imaging::Image before = SettledShot(kNameLabel);
  const xdnd::DragResult result = DragOnto(request);
  ASSERT_TRUE(result.targetFound);
  // One answer per position: two under the keys held at entry, then two after the change.
  EXPECT_EQ(result.statusActions,
            (std::vector<std::string>{c.firstAction, c.firstAction, c.lastAction, c.lastAction}));
  EXPECT_TRUE(result.finished) << "the drop was never answered";
  EXPECT_FALSE(result.finishedSuccess);
  // Whether the drop counts follows the keys held at the drop, that is, the answer after the
  // change.
  if (c.raisesEvent) {
    EXPECT_TRUE(
        WaitUntil([&] { return CountDifferent(Shot(kNameLabel), before) > 20; }, seconds(10)))
        << "name label unchanged: " << SavePicture(Shot(), std::string("keys-") + c.name);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_EQ(CountDifferent(Shot(kNameLabel), before), 0)
        << "name label changed: " << SavePicture(Shot(), std::string("keys-") + c.name);
  }
}

// Both keys held at entry are refused until released at the third position, after which copy is
// shown and the drop counts; the reverse case ends refused and changes nothing.
INSTANTIATE_TEST_SUITE_P(Changes, KeyChangeTest,
                         testing::Values(KeyChangeCase{"RefusedAtEnterThenReleased",
                                                       true,
                                                       true,
                                                       {2, false, false},
                                                       "None",
                                                       "XdndActionCopy",
                                                       true},
                                         KeyChangeCase{"ShiftThenCtrl",
                                                       false,
                                                       true,
                                                       {2, true, false},
                                                       "XdndActionMove",
                                                       "XdndActionCopy",
                                                       true},
                                         KeyChangeCase{"AcceptedAtEnterThenRefused",
                                                       false,
                                                       false,
                                                       {2, true, true},
                                                       "XdndActionCopy",
                                                       "None",
                                                       false}),
                         [](const testing::TestParamInfo<KeyChangeCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace e2e
