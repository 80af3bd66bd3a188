#include "app/program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "intake/md5.h"
#include "platform/null/null_ports.h"
#include "support/core_path.h"
#include "support/fixtures.h"
#include "support/loopback_server.h"
#include "text/encoding.h"
#include "window/ids.h"
#include "window/properties.h"

namespace {

namespace ids = window::ids;
using window::MouseButton;

TEST(ProgramStart, BuildsShowsRunsAndEndsWithZero) {
  platform::null::RecordingPorts ports;
  int shown = 0;
  int loops = 0;
  window::MainWindow* shownWindow = nullptr;
  const int code = app::ProgramStart(
      ports, app::BuiltInConstants(),
      [&](window::MainWindow& w) {
        ++shown;
        shownWindow = &w;
        // The created event has run before the window is shown.
        EXPECT_EQ(ports.dropRegistrations, 1);
        EXPECT_FALSE(w.destroyed());
      },
      [&] {
        ++loops;
        // Esc while the loop runs destroys the window at once and ends the loop with 0.
        EXPECT_TRUE(shownWindow->KeyDown(window::MainWindow::kKeyEscape));
        EXPECT_TRUE(shownWindow->destroyed());
        return ports.quits.empty() ? -2 : ports.quits.back();
      });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(loops, 1);
  EXPECT_EQ(ports.quits, std::vector<int>{0});
}

// The whole program without a display, driven as a user would: a drop, a click on the scan
// button against a server on loopback, a press on the hint, a tick, and the close button.
TEST(HeadlessProgram, RunsFromDropToVerdictToClose) {
  const testsupport::TempDir files;
  const testsupport::TempDir cache;
  const std::filesystem::path program = files / "tool.exe";
  std::ofstream(program, std::ios::binary) << "some program";
  testsupport::LoopbackServer server;
  server.Enqueue(testsupport::ServerReply::Send(
      testsupport::HttpResponse("HTTP/1.0 200 OK", R"([{"db_stat":3}])")));
  const app::Constants constants{
      "127.0.0.1:" + std::to_string(server.port()), "http://hint.example/",
      platform::IconPlace{testsupport::CorePath(cache / "chasha"),
                          testsupport::CorePath(cache / "chasha" / "1.ico")},
      ""};

  platform::null::RecordingPorts ports;
  const int code = platform::null::RunProgram(ports, constants, [&](window::MainWindow& w) {
    const window::AllowedEffects any{true, true, true};
    EXPECT_EQ(w.DragEffect(true, {}, any), window::DropEffect::kCopy);
    EXPECT_EQ(w.DropFiles({testsupport::CorePath(program)}, {}, any), window::DropEffect::kNone);
    EXPECT_EQ(window::ReadText(ids::MainWindow, ids::编辑框1), testsupport::CorePath(program));
    EXPECT_EQ(window::ReadText(ids::MainWindow, ids::编辑框2).size(), 32u);

    w.MouseDown(288, 13, MouseButton::kLeft, {}, false);
    w.MouseUp(288, 13, MouseButton::kLeft, {});
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(window::ReadText(ids::MainWindow, ids::透明标签1),
              text::Utf8ToGb18030("这个文件存在病毒，建议删除"));
    EXPECT_EQ(ports.timerPeriods[ids::时钟1], 1000);

    w.MouseDown(100, 16, MouseButton::kLeft, {}, false);
    EXPECT_EQ(ports.openedPages, std::vector<Text>{"http://hint.example/"});

    const std::int32_t left = window::ReadLeft(ids::MainWindow, ids::图片框3);
    w.TimerTick(ids::时钟1);
    EXPECT_EQ(window::ReadLeft(ids::MainWindow, ids::图片框3), left - 5);

    // The close button's destroy waits for the click to end.
    w.MouseDown(340, 12, MouseButton::kLeft, {}, false);
    w.MouseUp(340, 12, MouseButton::kLeft, {});
    EXPECT_FALSE(w.destroyed());
    ports.RunPosted();
    EXPECT_TRUE(w.destroyed());
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ports.quits, std::vector<int>{0});
  EXPECT_TRUE(std::filesystem::exists(cache / "chasha")) << "the icon folder was made";
}

// A file named on the command line is dropped onto the window by a task posted once the window
// has been shown, so it runs from the event loop as a real drop does.
TEST(ProgramStart, OpensTheGivenFileAsADropAfterShowing) {
  testsupport::TempDir folder;
  const std::filesystem::path file = folder.path() / u8"setup 安装.exe";
  std::ofstream(file, std::ios::binary) << "MZ not really a program";
  const Text path = testsupport::CorePath(file);
  app::Constants constants = app::BuiltInConstants();
  constants.iconPlace = platform::IconPlace{testsupport::CorePath(folder / "cache"),
                                            testsupport::CorePath(folder / "cache" / "1.ico")};

  platform::null::RecordingPorts ports;
  bool postedAfterShow = false;
  const int code = app::ProgramStart(
      ports, constants, [&](window::MainWindow&) { postedAfterShow = ports.posted.empty(); },
      [&] {
        EXPECT_EQ(window::ReadText(window::ids::MainWindow, window::ids::编辑框1), "");
        ports.RunPosted();
        EXPECT_EQ(window::ReadText(window::ids::MainWindow, window::ids::编辑框1), path);
        EXPECT_EQ(window::ReadText(window::ids::MainWindow, window::ids::编辑框2),
                  intake::Md5Hex(testsupport::ReadFileBytes(file)));
        return 0;
      },
      path);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(postedAfterShow) << "the drop was posted before the window was shown";
}

TEST(ProgramStart, WithoutAFileNothingIsDropped) {
  platform::null::RecordingPorts ports;
  app::ProgramStart(
      ports, app::BuiltInConstants(), [](window::MainWindow&) {},
      [&] {
        EXPECT_TRUE(ports.posted.empty());
        ports.RunPosted();
        EXPECT_EQ(window::ReadText(window::ids::MainWindow, window::ids::编辑框1), "");
        return 0;
      });
}

}  // namespace
