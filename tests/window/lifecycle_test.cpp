// Loading, animated pictures and their players, and the two ways the window is destroyed.
#include <gtest/gtest.h>

#include <thread>

#include "window/ids.h"
#include "window/properties.h"
#include "window_fixture.h"

namespace windowtest {
namespace {

namespace ids = window::ids;
using window::PropertyKind;
using window::WriteProperty;

constexpr Pixel kRed = imaging::MakePixel(0xFF, 0, 0);
constexpr Pixel kGreen = imaging::MakePixel(0, 0xFF, 0);
constexpr Pixel kBlue = imaging::MakePixel(0, 0, 0xFF);

// Writes the Picture property of one control of the main window through the same property model
// the handlers use.
void WritePicture(std::int32_t control, const Bytes& b) {
  WriteProperty(ids::MainWindow, control, PropertyKind::kPicture, b);
}

// Hands `frame` to the latest player's sink from a thread of its own, as a player would.
void DeliverFrame(PlayerLog& log, const imaging::Image& frame) {
  // The sink is copied while log.mutex is held and called only after the lock is released, so
  // delivering the frame never runs with the log locked.
  window::FrameSink sink;
  {
    std::lock_guard lock(log.mutex);
    sink = log.lastSink;
  }
  ASSERT_TRUE(sink);
  // The sink runs on a thread of its own, and the join makes the test wait until the window has
  // taken the frame.
  std::thread player([&] { sink(frame); });
  player.join();
}

using Animation = WindowTest;

// Writing the animated bytes makes no player yet; the following Painted call makes and starts one,
// and a second paint starts none.
TEST_F(Animation, AnimatedPictureStartsPlayingAtTheFirstPaintAfterTheWrite) {
  const Bytes walking = SolidPicture(200, 150, kRed, /*animated=*/true);
  WritePicture(ids::图片框3, walking);
  EXPECT_EQ(players->made, 0);
  EXPECT_EQ(At(168, 128), kRed);  // the first frame shows until the player draws

  window->Painted();
  EXPECT_EQ(players->made, 1);
  EXPECT_EQ(players->starts, 1);
  EXPECT_EQ(players->gifs.back(), walking);
  window->Painted();
  EXPECT_EQ(players->made, 1) << "started once per write";

  // A frame handed in on the player's thread is composed into the box and presented.
  ports.ClearPresented();
  DeliverFrame(*players, imaging::Image(200, 150, kGreen));
  EXPECT_EQ(At(168, 128), kGreen);
  EXPECT_EQ(At(357, 247), kGreen);
  // The 200x150 frame is presented only as the box's area: x 168 to 357 and y 128 to 247, which is
  // why 357,247 is the last green pixel checked.
  EXPECT_EQ(ports.Presented(), (std::vector<Rect>{{168, 128, 190, 120}}));

  // The box keeps showing its latest frame when it is moved.
  WriteProperty(ids::MainWindow, ids::图片框3, PropertyKind::kLeft, std::int32_t{163});
  EXPECT_EQ(At(163, 128), kGreen);
}

// The same bytes written again stop the running player and put the picture's first frame back, and
// the next paint makes and starts a second player.
TEST_F(Animation, WritingTheSameGifAgainRestartsIt) {
  const Bytes walking = SolidPicture(200, 150, kRed, true);
  WritePicture(ids::图片框3, walking);
  window->Painted();
  DeliverFrame(*players, imaging::Image(200, 150, kGreen));
  WritePicture(ids::图片框3, walking);
  EXPECT_EQ(players->stops, 1);
  EXPECT_EQ(At(170, 130), kRed) << "the old frame is gone";
  window->Painted();
  EXPECT_EQ(players->made, 2);
  EXPECT_EQ(players->starts, 2);
}

// After the animated picture come a still image, empty bytes and two bytes that are no picture.
// Only the first of these stops the player, and none of them makes a new one.
TEST_F(Animation, StillPicturesGetNoPlayer) {
  const Bytes walking = SolidPicture(200, 150, kRed, true);
  WritePicture(ids::图片框3, walking);
  window->Painted();
  for (const Bytes& still : {SolidPicture(10, 10, kBlue), Bytes{}, Bytes{'x', 'y'}}) {
    WritePicture(ids::图片框3, still);
    window->Painted();
  }
  EXPECT_EQ(players->made, 1);
  EXPECT_EQ(players->stops, 1);
}

// Each box gets its own player from the one paint, and Destroy stops both.
TEST_F(Animation, EachBoxHasItsOwnPlayer) {
  WritePicture(ids::图片框2, SolidPicture(24, 24, kRed, true));
  WritePicture(ids::图片框3, SolidPicture(200, 150, kRed, true));
  window->Painted();
  EXPECT_EQ(players->made, 2);
  window->Destroy();
  EXPECT_EQ(players->stops, 2);
}

TEST_F(Animation, APictureWriteWaitsForThePlayersLastFrameBeforeTouchingThePicture) {
  WritePicture(ids::图片框3, SolidPicture(200, 150, kRed, true));
  window->Painted();
  // While it is being stopped, the player finishes one more frame on its own thread. The write
  // must not hold the canvas while it waits (that would deadlock here), and the late frame must
  // not survive the new picture.
  players->onStop = [this] { DeliverFrame(*players, imaging::Image(200, 150, kGreen)); };
  // This still picture's write stops the player, so onStop delivers the late green frame from
  // inside this call. Blue must still show after it returns.
  WritePicture(ids::图片框3, SolidPicture(200, 150, kBlue));
  // Cleared so that later stops, including the fixture's teardown, deliver no frame.
  players->onStop = nullptr;
  EXPECT_EQ(At(170, 130), kBlue);
}

TEST_F(Animation, PlayersStartOnlyWhileTheWindowLives) {
  WritePicture(ids::图片框3, SolidPicture(200, 150, kRed, true));
  // Escape is pressed before the first paint, and the paint that would start the player then makes
  // none.
  window->KeyDown(window::MainWindow::kKeyEscape);
  window->Painted();
  EXPECT_EQ(players->made, 0);
}

using Lifetime = WindowTest;

// Each request posts one task, and nothing is destroyed until the posted tasks run. Running both
// destroys the window once and quits once with code 0, after which reading any control of the
// window is fatal.
TEST_F(Lifetime, CloseRequestIsCarriedOutLaterAndOnce) {
  window->RequestDestroy();
  window->RequestDestroy();
  EXPECT_FALSE(window->destroyed());
  EXPECT_TRUE(ports.quits.empty());
  EXPECT_EQ(ports.posted.size(), 2u);
  ports.RunPosted();
  EXPECT_TRUE(window->destroyed());
  EXPECT_EQ(ports.quits, std::vector<int>{0});
  EXPECT_THROW(window::ReadText(ids::MainWindow, ids::编辑框1), FatalErrorRaised);
}

TEST_F(Lifetime, CloseRequestFromTheClickHandlerRunsAfterTheClick) {
  // The fixture's window is dropped first, because a second window with the same id does not load.
  window.reset();
  window::EventWiring h = Handlers();
  bool destroyedDuringClick = true;
  h.Connect(ids::图形按钮1, window::EventKind::kClicked, [&](const window::EventArgs&) {
    window->RequestDestroy();
    destroyedDuringClick = window->destroyed();
  });
  window = std::make_unique<window::MainWindow>(ports, h, std::make_unique<FakeMedia>(players));
  ASSERT_TRUE(window->Load());
  // A press and a release at 340,12 make a click on 图形按钮1, whose handler requests the destroy and
  // records destroyed() at once.
  window->MouseDown(340, 12, window::MouseButton::kLeft, {}, false);
  window->MouseUp(340, 12, window::MouseButton::kLeft, {});
  EXPECT_FALSE(destroyedDuringClick);
  EXPECT_FALSE(window->destroyed());
  ports.RunPosted();
  EXPECT_TRUE(window->destroyed());
  EXPECT_EQ(ports.quits, std::vector<int>{0});
}

// The posted task runs after the window is gone, and it must neither quit nor touch the window.
TEST_F(Lifetime, APostedRequestOutlivingTheWindowDoesNothing) {
  window->RequestDestroy();
  window.reset();
  ports.RunPosted();
  EXPECT_TRUE(ports.quits.empty());
}

TEST_F(Lifetime, DestroyStopsTheTimerAndEveryPlayer) {
  WriteProperty(ids::MainWindow, ids::时钟1, PropertyKind::kInterval, std::int32_t{1000});
  WritePicture(ids::图片框3, SolidPicture(200, 150, kRed, true));
  window->Painted();
  // Cleared so that only the timer calls made by Destroy are compared: one call for 时钟1 with
  // interval 0.
  ports.timerCalls.clear();
  window->Destroy();
  EXPECT_EQ(ports.timerCalls, (std::vector<std::pair<std::int32_t, int>>{{ids::时钟1, 0}}));
  EXPECT_EQ(players->stops, 1);
  EXPECT_EQ(ports.quits, std::vector<int>{0});
  // A second Destroy adds no quit.
  window->Destroy();
  EXPECT_EQ(ports.quits.size(), 1u);
}

TEST(Load, CreatedEventSeesEveryControlAndLoadFailsWithoutArtwork) {
  RecordingPorts ports;
  auto players = std::make_shared<PlayerLog>();
  Text hintSeen;
  window::EventWiring h;
  h.Connect(ids::MainWindow, window::EventKind::kCreated, [&](const window::EventArgs&) {
    // The Created handler can already read a label's text, so the controls exist before it runs;
    // the 40 bytes are checked below.
    hintSeen = window::ReadText(ids::MainWindow, ids::透明标签4);
    ports.RegisterDropTarget();
  });
  {
    window::MainWindow w(ports, h, std::make_unique<FakeMedia>(players));
    ASSERT_TRUE(w.Load());
    EXPECT_FALSE(w.Load()) << "loads once";
    EXPECT_EQ(hintSeen.size(), 40u);
    EXPECT_EQ(ports.dropRegistrations, 1);
  }

  // Media that cannot decode the background: the window is not built and not registered.
  class NoBackground : public FakeMedia {
   public:
    using FakeMedia::FakeMedia;
    // Fails only for two-byte input whose second byte is the background's ImageName; every other
    // input goes to FakeMedia.
    std::optional<window::ShownPicture> Decode(std::span<const std::uint8_t> bytes) override {
      if (bytes.size() == 2 &&
          bytes[1] == static_cast<std::uint8_t>(window::ImageName::kWindowBackgroundJpeg)) {
        return std::nullopt;
      }
      return FakeMedia::Decode(bytes);
    }
  };
  // Reuses the ports and handlers of w, which was destroyed at the end of its scope, so the id is
  // free again. Only the background decode keeps this window from loading.
  window::MainWindow broken(ports, h, std::make_unique<NoBackground>(players));
  EXPECT_FALSE(broken.Load());
  EXPECT_THROW(window::ReadText(ids::MainWindow, ids::编辑框1), FatalErrorRaised);
}

}  // namespace
}  // namespace windowtest
