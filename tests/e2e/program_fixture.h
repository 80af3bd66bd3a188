// A test fixture that runs the program on its own X server, with a loopback stand-in for the
// reputation service and a private cache folder, and drives it from outside.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/image.h"
#include "program_run.h"
#include "support/fixtures.h"
#include "support/loopback_server.h"
#include "x_session.h"
#include "xdnd_drag.h"

namespace e2e {

#ifdef CHASHA_UNDER_TEST
inline constexpr const char* kProgramUnderTest = CHASHA_UNDER_TEST;
#else
inline constexpr const char* kProgramUnderTest = "";
#endif

// Client-area rectangles of the window's parts.
struct Area {
  int x, y, width, height;
};
inline constexpr Area kWholeWindow{0, 0, 358, 249};
inline constexpr Area kNameLabel{104, 40, 176, 72};    // file name and size
inline constexpr Area kVerdictLabel{92, 90, 192, 40};  // verdict sentence
inline constexpr Area kVerdictIcon{286, 84, 40, 40};   // verdict icon box
inline constexpr Area kHintLabel{8, 0, 240, 32};       // hint text in the blue strip
inline constexpr Point kScanButton{288, 13};
inline constexpr Point kCloseButton{340, 13};
inline constexpr Point kBody{40, 170};  // white body, no control under it

// A reply of the reputation service whose status is `status`.
std::string ReputationReply(const std::string& status);

class ProgramTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the program with `extraEnvironment` added and `arguments` on its command line, and
  // waits for its first paint.
  void Launch(const std::map<std::string, std::string>& extraEnvironment = {},
              const std::vector<std::string>& arguments = {});

  Point At(Point client) const { return {origin_.x + client.x, origin_.y + client.y}; }
  imaging::Image Shot(Area area = kWholeWindow);
  // Waits until `done` holds, checking every 50 ms; false after `timeout`.
  static bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Waits until the area has looked the same for `quiet` (the window has settled).
  imaging::Image SettledShot(Area area,
                             std::chrono::milliseconds quiet = std::chrono::milliseconds(400));

  // Drags with a request aimed at the middle of the window.
  xdnd::DragResult DragOnto(xdnd::DragRequest request);
  // A small file in the test's folder with the given contents.
  std::string MakeFile(const std::string& name, const std::string& contents);

  // The program started by Launch.
  std::string executable_ = kProgramUnderTest;
  std::unique_ptr<XSession> x_;
  std::unique_ptr<testsupport::TempDir> temp_;
  std::unique_ptr<testsupport::LoopbackServer> server_;
  std::unique_ptr<ProgramRun> program_;
  Window window_ = 0;
  Point origin_;
};

std::string Md5HexOf(const std::string& bytes);

}  // namespace e2e
