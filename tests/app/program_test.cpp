#include "app/program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/fake_ports.h"
#include "intake/md5.h"
#include "support/fixtures.h"
#include "text/encoding.h"
#include "window/ids.h"
#include "window/properties.h"

namespace {

TEST(ProgramStart, BuildsShowsRunsAndEndsWithZero) {
  testsupport::RecordingPorts ports;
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
        return ports.quitCodes.empty() ? -2 : ports.quitCodes.back();
      });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(loops, 1);
  EXPECT_EQ(ports.quitCodes, std::vector<int>{0});
}

// A file named on the command line is dropped onto the window by a task posted once the window
// has been shown, so it runs from the event loop as a real drop does.
TEST(ProgramStart, OpensTheGivenFileAsADropAfterShowing) {
  testsupport::TempDir folder;
  const std::filesystem::path file = folder / "setup 安装.exe";
  std::ofstream(file, std::ios::binary) << "MZ not really a program";
  const Text path = text::Utf8ToGb18030(file.string());
  app::Constants constants = app::BuiltInConstants();
  constants.iconTempPath = folder / "cache" / "1.ico";

  testsupport::RecordingPorts ports;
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
  testsupport::RecordingPorts ports;
  app::ProgramStart(
      ports, app::BuiltInConstants(), [](window::MainWindow&) {},
      [&] {
        EXPECT_TRUE(ports.posted.empty());
        ports.RunPosted();
        EXPECT_EQ(window::ReadText(window::ids::MainWindow, window::ids::编辑框1), "");
        return 0;
      });
}

TEST(BuiltInConstants, IconFileLivesInTheUsersCache) {
  const char* saved = std::getenv("XDG_CACHE_HOME");
  const std::string restore = saved ? saved : "";
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_CACHE_HOME", "/tmp/chasha-cache-test", 1);
  EXPECT_EQ(app::BuiltInConstants().iconTempPath, "/tmp/chasha-cache-test/chasha/1.ico");
  // A relative XDG_CACHE_HOME is invalid and ignored in favour of ~/.cache.
  setenv("XDG_CACHE_HOME", "relative", 1);
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(app::BuiltInConstants().iconTempPath, "/home/someone/.cache/chasha/1.ico");
  setenv("HOME", home.c_str(), 1);
  if (saved) {
    setenv("XDG_CACHE_HOME", restore.c_str(), 1);
  } else {
    unsetenv("XDG_CACHE_HOME");
  }
}

}  // namespace
