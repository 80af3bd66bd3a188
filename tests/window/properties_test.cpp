// The property model: Text, Picture, Left and Interval as handlers read and write them.
#include "window/properties.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "window/ids.h"
#include "window_fixture.h"

namespace windowtest {
namespace {

namespace ids = window::ids;
using window::PropertyKind;
using window::PropertyValue;
using window::ReadProperty;
using window::WriteProperty;

constexpr Pixel kWhite = imaging::MakePixel(0xFF, 0xFF, 0xFF);
constexpr Pixel kFace = imaging::MakePixel(0xF0, 0xF0, 0xF0);
constexpr Pixel kRed = imaging::MakePixel(0xFF, 0, 0);

using Properties = WindowTest;

// Each helper writes one property kind to a control of the main window, and WriteInterval always
// targets 时钟1.
void WriteText(std::int32_t control, const Text& t) {
  WriteProperty(ids::MainWindow, control, PropertyKind::kText, t);
}
void WritePicture(std::int32_t control, const Bytes& b) {
  WriteProperty(ids::MainWindow, control, PropertyKind::kPicture, b);
}
void WriteLeft(std::int32_t control, std::int32_t v) {
  WriteProperty(ids::MainWindow, control, PropertyKind::kLeft, v);
}
void WriteInterval(std::int32_t v) {
  WriteProperty(ids::MainWindow, ids::时钟1, PropertyKind::kInterval, v);
}

TEST_F(Properties, TextOfEditBoxesAndLabelsReadsBackWhatWasWritten) {
  struct Case {
    std::int32_t control;
    Text written;
    Text read;
  };
  // Texts are bytes as written: GB18030 with CR LF pairs and a single "&" come back unchanged. A
  // text with an embedded NUL reads back only up to that NUL, so "\0x" reads as empty.
  const Case cases[] = {
      {ids::编辑框1, "C:\\a\\b.exe", "C:\\a\\b.exe"},
      {ids::编辑框2, "d41d8cd98f00b204e9800998ecf8427e", "d41d8cd98f00b204e9800998ecf8427e"},
      {ids::编辑框1, "", ""},
      {ids::透明标签3, "\xCE\xC4\xBC\xFE\r\n\r\n1", "\xCE\xC4\xBC\xFE\r\n\r\n1"},
      {ids::透明标签1, "a&b", "a&b"},
      // A text ends at its first NUL.
      {ids::编辑框2, Text("ab\0cd", 5), "ab"},
      {ids::透明标签4, Text("\0x", 2), ""},
  };
  for (const Case& c : cases) {
    WriteText(c.control, c.written);
    EXPECT_EQ(window::ReadText(ids::MainWindow, c.control), c.read);
  }
}

TEST_F(Properties, InitialTexts) {
  EXPECT_EQ(window::ReadText(ids::MainWindow, ids::编辑框1), "");
  EXPECT_EQ(window::ReadText(ids::MainWindow, ids::编辑框2), "");
  EXPECT_EQ(window::ReadText(ids::MainWindow, ids::透明标签3), "");
  // The hint's bytes from offset 18 on are 21 dashes and ">", 22 bytes, which gives the 40-byte
  // hint that the Load test sees (18 + 22).
  EXPECT_EQ(window::ReadText(ids::MainWindow, ids::透明标签4).substr(18),
            std::string(21, '-') + ">");
}

TEST_F(Properties, LabelWriteRepaintsWhatTheLabelCoversLeavingNoTrace) {
  const imaging::Image before = Snapshot();
  ports.ClearPresented();
  WriteText(ids::透明标签3, "0123456789");
  // The fake draws one pixel per byte along the label's top row at 104,40.
  EXPECT_EQ(At(104, 40), imaging::MakePixel(0, 0, 0));
  EXPECT_EQ(At(113, 40), imaging::MakePixel(0, 0, 0));
  // The whole label rectangle, 176x72 at 104,40, is presented even though only ten pixels changed.
  EXPECT_EQ(ports.Presented(), (std::vector<Rect>{{104, 40, 176, 72}}));

  WriteText(ids::透明标签3, "");
  // Rewriting the label as empty restores every canvas pixel, so the label draws over what lay
  // under it without leaving any of its old text.
  EXPECT_EQ(Snapshot().pixels, before.pixels);

  // A label reaching above the window presents only its part inside the window.
  ports.ClearPresented();
  WriteText(ids::透明标签2, "x");
  // The rectangle is cut at the window's top edge, y 0.
  EXPECT_EQ(ports.Presented(), (std::vector<Rect>{{0, 0, 358, 16}}));
}

TEST_F(Properties, EditBoxesStayHidden) {
  const imaging::Image before = Snapshot();
  WriteText(ids::编辑框1, "path");
  EXPECT_EQ(Snapshot().pixels, before.pixels);
}

// 图片框2 shows a picture from its top-left corner and cuts it at the box's edges. 图片框1 centres it,
// and a picture larger than the box is shrunk to fit. A 32x32 picture lands at 18+(56-32)/2 = 30
// and 47+(48-32)/2 = 55. A 64x64 picture becomes 48x48 at 18+(56-48)/2 = 22, 47.
TEST_F(Properties, PictureWritesShowByDisplayMode) {
  // 图片框2 (286,84 40x40, top-left) and 图片框1 (18,47 56x48, centred).
  struct Case {
    std::int32_t box;
    Bytes picture;
    Rect expectedArea;  // where the picture's colour shows; white elsewhere in the box
  };
  const Rect box2{286, 84, 40, 40};
  const Rect box1{18, 47, 56, 48};
  const Case cases[] = {
      {ids::图片框2, SolidPicture(24, 24, kRed), {286, 84, 24, 24}},
      {ids::图片框2, SolidPicture(60, 50, kRed), box2},  // cut at the box's edges
      {ids::图片框1, SolidPicture(32, 32, kRed), {30, 55, 32, 32}},
      {ids::图片框1, SolidPicture(64, 64, kRed), {22, 47, 48, 48}},
      {ids::图片框1, Bytes{}, {}},
      {ids::图片框1, Bytes{'t', 'e', 'x', 't', '\n', '!'}, {}},
  };
  for (const Case& c : cases) {
    WritePicture(c.box, c.picture);
    const Rect box = c.box == ids::图片框2 ? box2 : box1;
    const imaging::Image canvas = Snapshot();
    // The scan includes a one-pixel ring around the box, so red leaking past any edge is caught.
    for (int y = box.y - 1; y <= box.y + box.height; ++y) {
      for (int x = box.x - 1; x <= box.x + box.width; ++x) {
        const bool inBox =
            x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
        if (!inBox) {
          ASSERT_NE(canvas.at(x, y), kRed) << "outside the box at " << x << "," << y;
          continue;
        }
        const bool inPicture =
            x >= c.expectedArea.x && x < c.expectedArea.x + c.expectedArea.width &&
            y >= c.expectedArea.y && y < c.expectedArea.y + c.expectedArea.height;
        // Inside the box, red shows only in the expected area and white everywhere else. Empty
        // bytes and bytes that are no picture leave the box all white.
        ASSERT_EQ(canvas.at(x, y), inPicture ? kRed : kWhite) << x << "," << y;
      }
    }
  }
}

// A fully transparent picture hides the figure, and the box's face colour shows through both
// inside and outside the picture's 10x10 area.
TEST_F(Properties, PictureReplacesTheFigureAndTransparentPixelsShowTheBoxColour) {
  WritePicture(ids::图片框3, SolidPicture(10, 10, imaging::MakePixel(9, 9, 9, 0)));
  EXPECT_EQ(At(168, 128), kFace);
  EXPECT_EQ(At(200, 200), kFace);
  WritePicture(ids::图片框3, Bytes{});
  EXPECT_EQ(At(168, 128), kFace);
  EXPECT_TRUE(
      std::get<Bytes>(ReadProperty(ids::MainWindow, ids::图片框3, PropertyKind::kPicture)).empty());
}

TEST_F(Properties, LeftIsClampedAndReadBack) {
  struct Case {
    std::int32_t written;
    std::int32_t read;
  };
  // Values are clamped to -32627..32627. For example -32628, -40000 and INT32_MIN all read back as
  // -32627, and 32628 reads back as 32627.
  const Case cases[] = {
      {163, 163},       {-5, -5},         {-32627, -32627},
      {-32628, -32627}, {-40000, -32627}, {std::numeric_limits<std::int32_t>::min(), -32627},
      {32627, 32627},   {32628, 32627},   {std::numeric_limits<std::int32_t>::max(), 32627},
  };
  for (const Case& c : cases) {
    WriteLeft(ids::图片框3, c.written);
    EXPECT_EQ(window::ReadLeft(ids::MainWindow, ids::图片框3), c.read) << c.written;
  }
}

TEST_F(Properties, LeftMovesTheBoxAndRepaintsOldAndNewPlaces) {
  ports.ClearPresented();
  WriteLeft(ids::图片框3, 163);
  // The rectangle is the union of the old place, which starts at 168, and the new one, which
  // starts at 163, cut at the window's right edge: 163 + 195 = 358.
  EXPECT_EQ(ports.Presented(), (std::vector<Rect>{{163, 128, 195, 120}}));
  EXPECT_EQ(At(163, 128), FigurePixel(0, 0));
  EXPECT_EQ(At(357, 247), FigurePixel(194, 119));
  // y 248 is one row below the box (128 + 120), so the move keeps the box's top and height.
  EXPECT_EQ(At(163, 248), kFace);  // the box keeps its top and height

  // Far to the left the box no longer shows; the window shows what lay under it.
  WriteLeft(ids::图片框3, -202);
  // At -202 no column of the box reaches x 0. At -199 only column 0 lies in the window, and it
  // shows the figure's column 199.
  EXPECT_EQ(At(0, 128), kWhite);
  EXPECT_EQ(At(200, 248), kFace);
  WriteLeft(ids::图片框3, -199);
  EXPECT_EQ(At(0, 128), FigurePixel(199, 0));
  EXPECT_EQ(At(1, 128), kWhite);
  // The same value again is carried out all the same.
  ports.ClearPresented();
  WriteLeft(ids::图片框3, -199);
  // Writing -199 again still presents the one visible column.
  EXPECT_EQ(ports.Presented(), (std::vector<Rect>{{0, 128, 1, 120}}));
  // Wholly outside: nothing to present.
  WriteLeft(ids::图片框3, -40000);
  ports.ClearPresented();
  WriteLeft(ids::图片框3, -30000);
  EXPECT_TRUE(ports.Presented().empty());
}

TEST_F(Properties, IntervalRules) {
  struct Step {
    std::int32_t written;
    std::vector<std::pair<std::int32_t, int>> timerCalls;  // the calls this write makes
    std::int32_t read;
  };
  // A timer call is made only when the effective interval changes, and a negative value counts as
  // 0. For example, -5 while stopped makes no call, while -1 after 500 stops the timer with a call
  // for 0.
  const Step steps[] = {
      {0, {}, 0},   // already stopped: nothing
      {-5, {}, 0},  // negative counts as 0
      {1000, {{ids::时钟1, 1000}}, 1000},
      {1000, {}, 1000},                 // the same value keeps the rhythm
      {500, {{ids::时钟1, 500}}, 500},  // another value restarts it
      {-1, {{ids::时钟1, 0}}, 0},       // stops
      {0, {}, 0},
      {1000, {{ids::时钟1, 1000}}, 1000},
      {0, {{ids::时钟1, 0}}, 0},
  };
  for (const Step& s : steps) {
    ports.timerCalls.clear();
    WriteInterval(s.written);
    EXPECT_EQ(ports.timerCalls, s.timerCalls) << s.written;
    EXPECT_EQ(
        std::get<std::int32_t>(ReadProperty(ids::MainWindow, ids::时钟1, PropertyKind::kInterval)),
        s.read);
  }
}

// A tick is raised only while 时钟1 has a nonzero interval, and a tick for an id that is no timer is
// ignored.
TEST_F(Properties, TicksAreRaisedOnlyWhileTheTimerRuns) {
  window->TimerTick(ids::时钟1);
  EXPECT_EQ(events.ticks, 0);
  WriteInterval(1000);
  window->TimerTick(ids::时钟1);
  window->TimerTick(ids::时钟1);
  window->TimerTick(ids::图片框3);  // not a timer
  EXPECT_EQ(events.ticks, 2);
  WriteInterval(0);
  window->TimerTick(ids::时钟1);
  EXPECT_EQ(events.ticks, 2);
}

TEST_F(Properties, WritesOfAKindTheControlLacksChangeNothing) {
  const imaging::Image before = Snapshot();
  WriteText(ids::图片框1, "text");
  // Text written to a picture box and a picture written to a label both change no pixels.
  WritePicture(ids::透明标签3, SolidPicture(4, 4, kRed));
  WriteInterval(1000);
  // The interval write above changes no pixels, and clearing the calls here checks only the two
  // mismatched interval writes below: one to a picture box, and one holding Text instead of an
  // integer.
  ports.timerCalls.clear();
  WriteProperty(ids::MainWindow, ids::图片框1, PropertyKind::kInterval, std::int32_t{5});
  WriteProperty(ids::MainWindow, ids::时钟1, PropertyKind::kInterval, Text("5"));
  EXPECT_TRUE(ports.timerCalls.empty());
  EXPECT_EQ(Snapshot().pixels, before.pixels);
  EXPECT_EQ(window::ReadText(ids::MainWindow, ids::图片框1), "");
}

TEST_F(Properties, UnknownWindowOrControlIsFatal) {
  struct Case {
    std::int32_t window;
    std::int32_t control;
  };
  const Case cases[] = {
      {ids::MainWindow + 1, ids::编辑框1},
      {0, 0},
      {ids::MainWindow, 12345},
      {ids::MainWindow, ids::MainWindow},
  };
  // For each unknown window or control, both the read and the write raise the fatal error and log
  // one message each.
  for (const Case& c : cases) {
    ports.fatalMessages.clear();
    EXPECT_THROW(ReadProperty(c.window, c.control, PropertyKind::kText), FatalErrorRaised);
    EXPECT_THROW(WriteProperty(c.window, c.control, PropertyKind::kLeft, std::int32_t{1}),
                 FatalErrorRaised);
    EXPECT_EQ(ports.fatalMessages.size(), 2u);
  }
  // The window addressed as a control of itself is known.
  EXPECT_EQ(window::ReadText(ids::MainWindow, ids::MainWindowSelf), "");
}

// Destroy removes the window from the model at once, before the object itself is reset, and a new
// window then registers the same id.
TEST_F(Properties, TheWindowIsGoneFromThePropertyModelOnceDestroyed) {
  window->Destroy();
  EXPECT_THROW(window::ReadText(ids::MainWindow, ids::编辑框1), FatalErrorRaised);
  window.reset();
  // A new window takes the id again.
  window =
      std::make_unique<window::MainWindow>(ports, Handlers(), std::make_unique<FakeMedia>(players));
  ASSERT_TRUE(window->Load());
  WriteText(ids::编辑框1, "again");
  EXPECT_EQ(window::ReadText(ids::MainWindow, ids::编辑框1), "again");
}

// The first window keeps the id, so the second one's Load fails and leaves the first window's
// texts untouched.
TEST_F(Properties, ASecondWindowWithTheSameIdDoesNotLoad) {
  RecordingPorts otherPorts;
  window::MainWindow second(otherPorts, {}, std::make_unique<FakeMedia>(players));
  EXPECT_FALSE(second.Load());
  WriteText(ids::编辑框1, "first");
  EXPECT_EQ(window::ReadText(ids::MainWindow, ids::编辑框1), "first");
}

}  // namespace
}  // namespace windowtest
