#include "wine_fixture.h"

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace e2e {
namespace {

using std::chrono::seconds;

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

// Makes the prefix once (wineboot and the font set-up, under wine-run.sh's lock). Returns the
// reason to skip, empty when Wine is there; a failed set-up fails the test.
std::string PreparePrefix() {
  static const int status = [] {
    const std::string command = "CHASHA_WINEPREFIX=" + Quoted(CHASHA_WINE_E2E_PREFIX) + " " +
                                Quoted(CHASHA_WINE_RUN) + " --prepare";
    return std::system(command.c_str());
  }();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
    return "wine64 is not installed; the Windows program's end-to-end tests did not run";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "wine-run.sh --prepare failed (status " << status << ")";
  return {};
}

// Wine makes and destroys windows of its own while the program starts (its desktop, input
// method windows); one may be gone between listing the windows and asking for its size. Such
// errors mean "no such window"; Xlib's default handler would end the test program instead.
int IgnoreVanishedWindows(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow || error->error_code == BadDrawable ||
      error->error_code == BadMatch)
    return 0;
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof text);
  ADD_FAILURE() << "X error: " << text << " (request " << int{error->request_code} << ")";
  return 0;
}

// Ends every Wine process of the prefix (the program, and the desktop and services that Wine
// started for it on this test's X server) and waits until they are gone.
void EndWineProcesses() {
  const std::string command =
      "WINEPREFIX=" + Quoted(CHASHA_WINE_E2E_PREFIX) +
      "; export WINEPREFIX; server=$(command -v wineserver || echo /usr/lib/wine/wineserver64);"
      " \"$server\" -k >/dev/null 2>&1; \"$server\" -w >/dev/null 2>&1; true";
  std::system(command.c_str());
}

}  // namespace

void WineProgramTest::SetUp() {
  const std::string skip = PreparePrefix();
  if (HasFailure())
    return;
  if (!skip.empty())
    GTEST_SKIP() << skip;
  XSetErrorHandler(&IgnoreVanishedWindows);
  ProgramTest::SetUp();
  executable_ = CHASHA_WINE_RUN;
}

void WineProgramTest::TearDown() {
  program_.reset();
  EndWineProcesses();
  ProgramTest::TearDown();
}

void WineProgramTest::LaunchUnderWine(const std::string& locale,
                                      const std::map<std::string, std::string>& extraEnvironment) {
  std::map<std::string, std::string> environment{
      {"CHASHA_WINEPREFIX", CHASHA_WINE_E2E_PREFIX},
      {"LANG", locale},
      {"LC_ALL", locale},
  };
  for (const auto& [name, value] : extraEnvironment)
    environment[name] = value;
  Launch(environment, {CHASHA_WINE_PROGRAM});
}

void WineProgramTest::DropFiles(const std::vector<std::string>& paths) {
  const imaging::Image before = SettledShot(kNameLabel);
  xdnd::DragRequest request;
  request.files = paths;
  const xdnd::DragResult result = DragOnto(request);
  ASSERT_TRUE(result.accepted) << xdnd::Describe(result);
  ASSERT_TRUE(WaitUntil([&] { return CountDifferent(Shot(kNameLabel), before) > 20; }, seconds(10)))
      << "the name label did not change: " << SavePicture(Shot(), "wine-drop");
}

std::string WineProgramTest::Scan(std::size_t requestsBefore) {
  x_->Click(At(kScanButton));
  EXPECT_TRUE(WaitUntil([&] { return server_->Connections() > requestsBefore; }, seconds(15)))
      << "no request arrived: " << SavePicture(Shot(), "wine-scan");
  const std::vector<std::string> requests = server_->Requests();
  return requests.size() > requestsBefore ? requests[requestsBefore] : std::string();
}

std::string WineProgramTest::MakeFileAt(const std::string& name, const std::string& contents) {
  const std::filesystem::path path = temp_->path() / name;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
  return path.string();
}

std::string WineProgramTest::ProgramPath() {
  return CHASHA_WINE_PROGRAM;
}

int FigureBoxLeft(const imaging::Image& window) {
  for (int x = 0; x < window.width; ++x) {
    if (ColourDistance(window.at(x, 247), 0xFFFFFFFF) <= 8)
      return x;
  }
  return -1;
}

}  // namespace e2e
