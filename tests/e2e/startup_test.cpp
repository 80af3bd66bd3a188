// Start-up where no window can be opened: the program says so and ends with -1, whatever the
// reason the windowing system gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "program_run.h"
#include "support/fixtures.h"

namespace e2e {
namespace {

// A display name where no X server listens.
std::string UnusedDisplay() {
  // Tries display numbers upward from 4242 and returns the first one whose local socket file is
  // absent, for example ":4243" when only X4242 exists.
  int number = 4242;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
    ++number;
  return ":" + std::to_string(number);
}

struct NoDisplayCase {
  const char* name;
  std::map<std::string, std::string> environment;  // an empty value removes the variable
};

class NoDisplayTest : public testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, ShowsTheLoadFailureAndExitsWithMinusOne) {
  testsupport::TempDir temp;
  const std::string errors = (temp.path() / "stderr.txt").string();
  std::map<std::string, std::string> environment{
      {"WAYLAND_DISPLAY", ""}, {"XDG_SESSION_TYPE", ""}, {"XDG_CACHE_HOME", temp.path().string()}};
  // A case's own variables replace these defaults when the names match, because operator[]
  // overwrites.
  for (const auto& [name, value] : GetParam().environment) {
    environment[name] = value;
  }
  ProgramRun program(CHASHA_UNDER_TEST, environment, errors);
  ASSERT_TRUE(program.started());
  // Polls every 20 ms for up to 20 s; on nullopt the ProgramRun destructor kills the still running
  // child.
  const std::optional<int> code = program.WaitExit(std::chrono::seconds(20));
  ASSERT_TRUE(code.has_value()) << "the program is still running";
  EXPECT_EQ(*code, 255) << "-1000 - n means signal n";
  // The standard error file holds what the child wrote before it ended; an unopened file yields
  // empty text and the check fails.
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("载入启动窗口失败"), std::string::npos) << text.str();
}

// Each case's name becomes the test name's suffix through the lambda below.
INSTANTIATE_TEST_SUITE_P(
    Reasons, NoDisplayTest,
    testing::Values(NoDisplayCase{"NoDisplayVariable", {{"DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}},
                    NoDisplayCase{"XcbWithoutDisplay",
                                  {{"DISPLAY", ""}, {"QT_QPA_PLATFORM", "xcb"}}},
                    NoDisplayCase{"DisplayWithoutServer",
                                  {{"DISPLAY", UnusedDisplay()}, {"QT_QPA_PLATFORM", "xcb"}}},
                    NoDisplayCase{"UnknownPlatform", {{"QT_QPA_PLATFORM", "no-such-platform"}}}),
    [](const testing::TestParamInfo<NoDisplayCase>& param) {
      return std::string(param.param.name);
    });

}  // namespace
}  // namespace e2e
