// Input routing: the picture buttons' states and clicks, moving the window by dragging, the
// left-button-pressed events of labels and picture boxes, and Esc.
#include <gtest/gtest.h>

#include "window/ids.h"
#include "window/properties.h"
#include "window_fixture.h"

namespace windowtest {
namespace {

using window::KeyState;
using window::MouseButton;

// Points on the controls, in client coordinates.
constexpr int kScanX = 280, kScanY = 10;       // 图形按钮2 (248,0 80x26)
// Inside the close button's 326..354 by 1..27 area, and outside the scan button, which ends at x
// 328.
constexpr int kCloseX = 340, kCloseY = 12;     // 图形按钮1 (326,1 28x26)
// A point of the window body that no control covers.
constexpr int kBodyX = 90, kBodyY = 160;       // no control
constexpr int kLabel3X = 150, kLabel3Y = 60;   // 透明标签3
constexpr int kHintX = 20, kHintY = 5;         // 透明标签4 (8,0 240x32)
// Inside 图片框3's 168..368 by 128..248 area.
constexpr int kFigureX = 200, kFigureY = 200;  // 图片框3

// One step of a mouse sequence.
struct Step {
  // `kMoveHeld` is a move with the left button down; `kDoubleDown` is a left press flagged as a
  // double click.
  enum Kind { kMove, kMoveHeld, kDown, kDoubleDown, kUp, kLeave } kind;
  int x = 0;
  int y = 0;
};

class Input : public WindowTest {
 protected:
  // Replays a sequence on the window with no modifier keys.
  void Run(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      switch (s.kind) {
        case Step::kMove:
          window->MouseMove(s.x, s.y, false);
          break;
        case Step::kMoveHeld:
          window->MouseMove(s.x, s.y, true);
          break;
        case Step::kDown:
          window->MouseDown(s.x, s.y, MouseButton::kLeft, {}, false);
          break;
        case Step::kDoubleDown:
          window->MouseDown(s.x, s.y, MouseButton::kLeft, {}, true);
          break;
        case Step::kUp:
          window->MouseUp(s.x, s.y, MouseButton::kLeft, {});
          break;
        case Step::kLeave:
          window->MouseLeave();
          break;
      }
    }
  }
  // (260,5) lies only in the scan button; (330,5) lies only in the close button.
  Pixel ScanButtonShows() { return At(260, 5); }
  Pixel CloseButtonShows() { return At(330, 5); }
};

TEST_F(Input, ScanButtonImageFollowsThePointerAndTheButton) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    Pixel shown;
  };
  const Case cases[] = {
      {"hover", {{Step::kMove, kScanX, kScanY}}, kScanHot},
      {"hover then off",
       {{Step::kMove, kScanX, kScanY}, {Step::kMove, kBodyX, kBodyY}},
       kScanNormal},
      {"hover then leave the window", {{Step::kMove, kScanX, kScanY}, {Step::kLeave}}, kScanNormal},
      // There is no pressed image: the normal one shows while the button is held.
      {"held down", {{Step::kMove, kScanX, kScanY}, {Step::kDown, kScanX, kScanY}}, kScanNormal},
      {"released over it",
       {{Step::kMove, kScanX, kScanY}, {Step::kDown, kScanX, kScanY}, {Step::kUp, kScanX, kScanY}},
       kScanNormal},
      {"released, then moved on it",
       {{Step::kDown, kScanX, kScanY},
        {Step::kUp, kScanX, kScanY},
        {Step::kMove, kScanX + 1, kScanY}},
       kScanHot},
      {"held and dragged off",
       {{Step::kDown, kScanX, kScanY}, {Step::kMoveHeld, kBodyX, kBodyY}},
       kScanNormal},
  };
  for (const Case& c : cases) {
    // The old window is released before `SetUp` builds a new one, so hover and capture state never
    // carry from one case to the next.
    window.reset();
    SetUp();  // a fresh window for each sequence
    Run(c.steps);
    EXPECT_EQ(ScanButtonShows(), c.shown) << c.what;
  }
}

TEST_F(Input, CloseButtonHotImage) {
  Run({{Step::kMove, kCloseX, kCloseY}});
  EXPECT_EQ(CloseButtonShows(), kCloseHot);
  // Hovering one button leaves the other showing its normal image.
  EXPECT_EQ(ScanButtonShows(), kScanNormal);
  Run({{Step::kMove, kScanX, kScanY}});
  EXPECT_EQ(CloseButtonShows(), kCloseNormal);
  // The move that leaves one button goes to it (it holds the capture); the next one reaches
  // the button now under the pointer.
  Run({{Step::kMove, kScanX, kScanY}});
  EXPECT_EQ(ScanButtonShows(), kScanHot);
}

// A click counts when the left button is released over the button where the press started. A press
// that started on a label also counts, but one that started on the other button does not. The
// double-click press counts as a press, so a double click gives two clicks.
TEST_F(Input, ClicksOnReleasesOverTheButton) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int scanClicks;
    int closeClicks;
  };
  const Case cases[] = {
      {"click",
       {{Step::kMove, kScanX, kScanY}, {Step::kDown, kScanX, kScanY}, {Step::kUp, kScanX, kScanY}},
       1,
       0},
      {"release away",
       {{Step::kDown, kScanX, kScanY},
        {Step::kMoveHeld, kBodyX, kBodyY},
        {Step::kUp, kBodyX, kBodyY}},
       0,
       0},
      {"dragged off and back",
       {{Step::kDown, kScanX, kScanY},
        {Step::kMoveHeld, kBodyX, kBodyY},
        {Step::kMoveHeld, kScanX, kScanY},
        {Step::kUp, kScanX, kScanY}},
       1,
       0},
      {"double click",
       {{Step::kDown, kScanX, kScanY},
        {Step::kUp, kScanX, kScanY},
        {Step::kDoubleDown, kScanX, kScanY},
        {Step::kUp, kScanX, kScanY}},
       2,
       0},
      {"press on a label, release on the button",
       {{Step::kDown, kLabel3X, kLabel3Y},
        {Step::kMoveHeld, kScanX, kScanY},
        {Step::kUp, kScanX, kScanY}},
       1,
       0},
      {"press on a label, release on the button without a move",
       {{Step::kDown, kLabel3X, kLabel3Y}, {Step::kUp, kScanX, kScanY}},
       1,
       0},
      {"pressed on the X, released on the scan button",
       {{Step::kDown, kCloseX, kCloseY},
        {Step::kMoveHeld, kScanX, kScanY},
        {Step::kUp, kScanX, kScanY}},
       0,
       0},
      {"close button click",
       {{Step::kDown, kCloseX, kCloseY}, {Step::kUp, kCloseX, kCloseY}},
       0,
       1},
      {"press on the X, drag off, release",
       {{Step::kDown, kCloseX, kCloseY},
        {Step::kMoveHeld, kBodyX, kBodyY},
        {Step::kUp, kBodyX, kBodyY}},
       0,
       0},
  };
  for (const Case& c : cases) {
    window.reset();
    // Click counts live in `events`, which would otherwise carry over between cases.
    events = {};
    SetUp();
    Run(c.steps);
    EXPECT_EQ(events.scanClicks, c.scanClicks) << c.what;
    EXPECT_EQ(events.closeClicks, c.closeClicks) << c.what;
  }
}

// Only the left button presses a picture button: the right press leaves the normal image, and
// neither release clicks.
TEST_F(Input, OtherButtonsNeitherPressNorClick) {
  window->MouseDown(kScanX, kScanY, MouseButton::kRight, {}, false);
  EXPECT_EQ(ScanButtonShows(), kScanNormal);
  window->MouseUp(kScanX, kScanY, MouseButton::kRight, {});
  window->MouseUp(kScanX, kScanY, MouseButton::kMiddle, {});
  EXPECT_EQ(events.scanClicks, 0);
}

// A left press on the body or on any picture box starts a window move; a press on a label or
// button does not. On the hint label a single press is reported at label-relative coordinates:
// (20,5) becomes (12,5), x minus the label's left of 8. The third value is the key mask: ctrl 1,
// shift 2, alt 4, so all three give 7. A double click there reports nothing.
TEST_F(Input, MoveByDraggingAndPressEvents) {
  struct Case {
    const char* what;
    int x;
    int y;
    KeyState keys;
    bool doubleClick;
    int moves;
    std::vector<Press> hint;
  };
  const Case cases[] = {
      {"white body", kBodyX, kBodyY, {}, false, 1, {}},
      {"uncovered strip", 2, 20, {}, false, 1, {}},
      {"button-face rows", 10, 247, {}, false, 1, {}},
      {"figure box", kFigureX, kFigureY, {}, false, 1, {}},
      {"figure box, double click", kFigureX, kFigureY, {}, true, 1, {}},
      {"icon box", 20, 50, {}, false, 1, {}},
      {"verdict box", 290, 90, {}, false, 1, {}},
      {"hint label", kHintX, kHintY, {}, false, 0, {{12, 5, 0}}},
      {"hint label with keys", 247, 31, {true, true, true}, false, 0, {{239, 31, 7}}},
      {"hint label, ctrl", 8, 0, {true, false, false}, false, 0, {{0, 0, 1}}},
      {"hint label, shift", 8, 0, {false, true, false}, false, 0, {{0, 0, 2}}},
      {"hint label, alt", 8, 0, {false, false, true}, false, 0, {{0, 0, 4}}},
      {"hint label, double click", kHintX, kHintY, {}, true, 0, {}},
      {"label above the window's top", 2, 10, {}, false, 0, {}},  // 透明标签2
      {"name label", kLabel3X, kLabel3Y, {}, false, 0, {}},
      {"verdict label", 100, 100, {}, false, 0, {}},
      {"scan button", kScanX, kScanY, {}, false, 0, {}},
      {"close button", kCloseX, kCloseY, {}, false, 0, {}},
  };
  for (const Case& c : cases) {
    // All cases share one window, so only the counters are reset.
    ports.windowMoves = 0;
    events.hintPresses.clear();
    window->MouseDown(c.x, c.y, MouseButton::kLeft, c.keys, c.doubleClick);
    window->MouseUp(c.x, c.y, MouseButton::kLeft, c.keys);
    EXPECT_EQ(ports.windowMoves, c.moves) << c.what;
    EXPECT_EQ(events.hintPresses, c.hint) << c.what;
    EXPECT_TRUE(events.figurePresses.empty()) << c.what;
  }
}

// Changing 透明标签4's text through the property path leaves its left press working. The right press
// in between adds nothing, so only one press is recorded.
TEST_F(Input, HintLabelPressAfterItsTextChangedAndRightPressNothing) {
  window::WriteProperty(window::ids::MainWindow, window::ids::透明标签4,
                        window::PropertyKind::kText, Text("C:\\file.exe"));
  window->MouseDown(kHintX, kHintY, MouseButton::kLeft, {}, false);
  window->MouseDown(kHintX, kHintY, MouseButton::kRight, {}, false);
  window->MouseUp(kHintX, kHintY, MouseButton::kLeft, {});
  EXPECT_EQ(events.hintPresses.size(), 1u);
}

TEST_F(Input, EscDestroysAtOnceOtherKeysAreNotTaken) {
  // `KeyDown` returns whether the window took the key; Enter and letters are passed on.
  EXPECT_FALSE(window->KeyDown(13));
  EXPECT_FALSE(window->KeyDown('A'));
  EXPECT_TRUE(ports.quits.empty());
  EXPECT_TRUE(window->KeyDown(window::MainWindow::kKeyEscape));
  EXPECT_TRUE(window->destroyed());
  EXPECT_EQ(ports.quits, std::vector<int>{0});
  // Destroying sets 时钟1's period to 0 and quits with exit code 0, once.
  EXPECT_EQ(ports.timerCalls, (std::vector<std::pair<std::int32_t, int>>{{window::ids::时钟1, 0}}));
  // Nothing reaches a handler afterwards, and a second Esc is not taken.
  window->MouseDown(kHintX, kHintY, MouseButton::kLeft, {}, false);
  window->MouseDown(kScanX, kScanY, MouseButton::kLeft, {}, false);
  window->MouseUp(kScanX, kScanY, MouseButton::kLeft, {});
  window->TimerTick(window::ids::时钟1);
  window->DropFiles({"x"}, {}, window::AllowedEffects{true, true, true});
  EXPECT_FALSE(window->KeyDown(window::MainWindow::kKeyEscape));
  EXPECT_TRUE(events.hintPresses.empty());
  EXPECT_EQ(events.scanClicks, 0);
  EXPECT_TRUE(events.gotFile.empty());
  EXPECT_EQ(ports.quits.size(), 1u);
}

// The window decides drags: the effect shown while dragging, and whether a drop raises the
// got-file event. The drag source always hears that the drop did not complete.
TEST_F(Input, DragsAndDropsOfFilesAreDecidedByTheWindow) {
  using window::AllowedEffects;
  using window::DropEffect;
  using window::KeyState;
  // Copy, move, link, in that order.
  const AllowedEffects all{true, true, true};
  const AllowedEffects linkOnly{false, false, true};
  // These follow the same rules as the `ChooseDropEffect` table.
  EXPECT_EQ(window->DragEffect(true, {}, all), DropEffect::kCopy);
  EXPECT_EQ(window->DragEffect(true, KeyState{false, true, false}, all), DropEffect::kMove);
  EXPECT_EQ(window->DragEffect(true, {}, linkOnly), DropEffect::kLink);
  EXPECT_EQ(window->DragEffect(false, {}, all), DropEffect::kNone) << "not a list of files";
  EXPECT_EQ(window->DragEffect(true, KeyState{true, true, false}, all), DropEffect::kNone);

  // Accepted drops still return `kNone`; the path text reaches the got-file event as
  // `DropEventText` builds it.
  EXPECT_EQ(window->DropFiles({"/tmp/a b.txt"}, {}, all), DropEffect::kNone);
  EXPECT_EQ(window->DropFiles({"/x", "/y"}, KeyState{false, true, false}, all), DropEffect::kNone);
  // Refused drops raise nothing: no files, Ctrl and Shift together, no effect the source allows.
  EXPECT_EQ(window->DropFiles({}, {}, all), DropEffect::kNone);
  EXPECT_EQ(window->DropFiles({"/z"}, KeyState{true, true, false}, all), DropEffect::kNone);
  EXPECT_EQ(window->DropFiles({"/z"}, {}, AllowedEffects{}), DropEffect::kNone);
  // Only the two accepted drops appear: one path alone, and two joined with CRLF.
  EXPECT_EQ(events.gotFile, (std::vector<Text>{"/tmp/a b.txt", "/x\r\n/y\r\n"}));

  window->Destroy();
  // After `Destroy` every drag is refused.
  EXPECT_EQ(window->DragEffect(true, {}, all), DropEffect::kNone) << "the window is gone";
}

}  // namespace
}  // namespace windowtest
