/*
 * Implements ProgramTest. SetUp brings up an X session, a temporary folder and a loopback server
 * that answers with status 2. Launch starts the program with an environment pointing at these,
 * then waits for its window and first paint. Shot, SettledShot and WaitUntil observe the window
 * through screen grabs, while DragOnto and MakeFile feed it files. TearDown releases everything,
 * the program first.
 */
#include "program_fixture.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace e2e {

std::string ReputationReply(const std::string& status) {
  // The status text goes into db_stat unquoted, so "2" yields the JSON number 2.
  return testsupport::HttpResponse(
      "HTTP/1.0 200 OK", "{\"status\":0,\"data\":[{\"md5\":\"x\",\"db_stat\":" + status + "}]}",
      "Content-Type: application/json\r\n");
}

std::string Md5HexOf(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  char two[3];
  for (unsigned int i = 0; i < length; ++i) {
    // Each digest byte becomes two lowercase hex digits; the 3-byte buffer holds them plus the
    // terminator, so the 16 bytes of an MD5 give 32 characters.
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

void ProgramTest::SetUp() {
  x_ = std::make_unique<XSession>();
  ASSERT_TRUE(x_->ok()) << "Xvfb could not be started (scripts/install-deps.sh installs it)";
  temp_ = std::make_unique<testsupport::TempDir>();
  server_ = std::make_unique<testsupport::LoopbackServer>();
  ASSERT_NE(server_->port(), 0);
  server_->SetFallback(testsupport::ServerReply::Send(ReputationReply("2")));
}

void ProgramTest::Launch(const std::map<std::string, std::string>& extraEnvironment,
                         const std::vector<std::string>& arguments) {
  std::map<std::string, std::string> environment{
      {"DISPLAY", x_->name()},
      {"QT_QPA_PLATFORM", "xcb"},
      {"WAYLAND_DISPLAY", ""},
      {"XDG_CURRENT_DESKTOP", ""},
      // A press on the hint label opens nothing unless a test records it.
      {"BROWSER", "true"},
      {"XDG_CACHE_HOME", (temp_->path() / "cache").string()},
      {"CHASHA_E2E_REPUTATION_HOST", "127.0.0.1:" + std::to_string(server_->port())},
  };
  // In sanitizer builds: libdbus keeps memory until the process ends.
  const char* lsan = std::getenv("LSAN_OPTIONS");
  // An existing non-empty LSAN_OPTIONS is kept and joined with ':', so "a=1" becomes
  // "a=1:suppressions=…"; an unset or empty value gives only the suppressions entry.
  environment["LSAN_OPTIONS"] = std::string(lsan != nullptr ? lsan : "") +
                                (lsan != nullptr && *lsan != '\0' ? ":" : "") +
                                "suppressions=" CHASHA_E2E_LSAN_SUPPRESSIONS;
  for (const auto& [name, value] : extraEnvironment) {
    environment[name] = value;
  }
  program_ = std::make_unique<ProgramRun>(executable_, environment, std::string(), arguments);
  ASSERT_TRUE(program_->started());
  // The window is recognised by its 358 by 249 size, the same as kWholeWindow; the origin found
  // next turns client coordinates into screen ones for Shot and At.
  const std::optional<Window> window = x_->WaitForWindow(358, 249, std::chrono::seconds(20));
  ASSERT_TRUE(window.has_value()) << "the program's window did not appear";
  window_ = *window;
  origin_ = x_->Origin(window_);
  // The first paint shows the blue strip of the background picture.
  const bool painted = WaitUntil(
      [&] {
        // Two one-pixel grabs check that both have appeared: a near-white body at (2, 30) and the
        // blue strip at (2, 4).
        return ColourDistance(Shot({2, 30, 1, 1}).at(0, 0), 0xFFFFFFFF) <= 16 &&
               ColourDistance(Shot({2, 4, 1, 1}).at(0, 0), imaging::MakePixel(0x00, 0x9D, 0xEA)) <=
                   24;
      },
      std::chrono::seconds(10));
  ASSERT_TRUE(painted) << "window never painted; picture at " << SavePicture(Shot(), "first-paint");
}

void ProgramTest::TearDown() {
  // The program goes first, while the server and the X session it uses still exist.
  program_.reset();
  server_.reset();
  temp_.reset();
  x_.reset();
}

imaging::Image ProgramTest::Shot(Area area) {
  return x_->Grab(origin_.x + area.x, origin_.y + area.y, area.width, area.height);
}

bool ProgramTest::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // done is tested before the first sleep, so a condition that already holds returns at once.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

imaging::Image ProgramTest::SettledShot(Area area, std::chrono::milliseconds quiet) {
  imaging::Image last = Shot(area);
  auto stableSince = std::chrono::steady_clock::now();
  const auto deadline = stableSince + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    imaging::Image now = Shot(area);
    // Any changed pixel restarts the quiet period; if the area has not settled after 10 seconds,
    // the latest grab is returned anyway.
    if (CountDifferent(now, last, 0) != 0) {
      last = std::move(now);
      stableSince = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - stableSince >= quiet) {
      break;
    }
  }
  return last;
}

xdnd::DragResult ProgramTest::DragOnto(xdnd::DragRequest request) {
  // The drop lands on client point (179, 180), and the drag starts 200 pixels to its left on the
  // same row.
  const Point middle = At({179, 180});
  request.fromX = middle.x - 200;
  request.fromY = middle.y;
  request.toX = middle.x;
  request.toY = middle.y;
  Display* display = XOpenDisplay(x_->name().c_str());
  EXPECT_NE(display, nullptr);
  std::optional<xdnd::DragResult> result = xdnd::Drag(display, request);
  if (display != nullptr) {
    XCloseDisplay(display);
  }
  EXPECT_TRUE(result.has_value());
  return result.value_or(xdnd::DragResult{});
}

std::string ProgramTest::MakeFile(const std::string& name, const std::string& contents) {
  const std::filesystem::path path = temp_->path() / name;
  std::ofstream(path, std::ios::binary) << contents;
  return path.string();
}

}  // namespace e2e
