// Opening a file named on the command line, as a file manager's "Open with" starts the program:
// the window shows it exactly as after a drop of that file. And the answers that need no window.
#include <sys/wait.h>

#include <cstdio>

#include "program_fixture.h"
#include "support/loopback_server.h"

namespace e2e {
namespace {

using std::chrono::seconds;

class OpenWithTest : public ProgramTest {};

TEST_F(OpenWithTest, FileOnTheCommandLineShowsAsADropOfIt) {
  const std::string contents = "a program to check\n";
  const std::string file = MakeFile("样本 setup.exe", contents);

  // A drop of the file onto a window started without one.
  Launch();
  const imaging::Image blank = SettledShot(kNameLabel);
  xdnd::DragRequest drop;
  drop.files = {file};
  ASSERT_TRUE(DragOnto(drop).accepted);
  ASSERT_TRUE(WaitUntil([&] { return CountDifferent(Shot(kNameLabel), blank) > 20; }, seconds(10)));
  const imaging::Image dropped = SettledShot(kNameLabel);

  // The same file named on the command line, on a fresh display.
  program_.reset();
  x_ = std::make_unique<XSession>();
  ASSERT_TRUE(x_->ok());
  Launch({}, {file});
  ASSERT_TRUE(WaitUntil([&] { return CountDifferent(Shot(kNameLabel), blank) > 20; }, seconds(10)))
      << "name label unchanged: " << SavePicture(Shot(), "open-with");
  const imaging::Image opened = SettledShot(kNameLabel);
  EXPECT_EQ(CountDifferent(opened, dropped, 0), 0)
      << "opened " << SavePicture(opened, "open-with-opened") << ", dropped "
      << SavePicture(dropped, "open-with-dropped");

  // The digest kept is the file's.
  x_->Click(At(kScanButton));
  ASSERT_TRUE(WaitUntil([&] { return server_->Connections() > 0; }, seconds(10)));
  const testsupport::RequestHead head = testsupport::ParseRequestHead(server_->Requests().at(0));
  EXPECT_EQ(head.requestLine,
            "GET /secure/isAnalysised?md5=" + Md5HexOf(contents) + "&sha1= HTTP/1.0");
}

// A name that is not UTF-8 (GBK bytes, as unpacked from a Windows archive) is read under its
// own bytes.
TEST_F(OpenWithTest, FileNamedInGbkIsReadUnderItsOwnName) {
  const std::string contents = "named in GBK\n";
  Launch({}, {MakeFile("\xB0\xB2\xD7\xB0.exe", contents)});
  x_->Click(At(kScanButton));
  ASSERT_TRUE(WaitUntil([&] { return server_->Connections() > 0; }, seconds(10)));
  const testsupport::RequestHead head = testsupport::ParseRequestHead(server_->Requests().at(0));
  EXPECT_EQ(head.requestLine,
            "GET /secure/isAnalysised?md5=" + Md5HexOf(contents) + "&sha1= HTTP/1.0");
}

// Runs the program with one argument and no display; returns its exit code and what it wrote
// on standard output.
std::pair<int, std::string> RunWithoutDisplay(const std::string& argument) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" +
                              std::string(kProgramUnderTest) + "' " + argument + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return {-1, ""};
  }
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    output += buffer;
  }
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

struct AnswerCase {
  const char* argument;
  int exitCode;
  const char* output;  // how standard output starts
};

class CommandLineAnswer : public testing::TestWithParam<AnswerCase> {};

TEST_P(CommandLineAnswer, NeedsNoDisplay) {
  const auto [code, output] = RunWithoutDisplay(GetParam().argument);
  EXPECT_EQ(code, GetParam().exitCode);
  if (*GetParam().output == '\0') {
    EXPECT_EQ(output, "");
  } else {
    EXPECT_EQ(output.rfind(GetParam().output, 0), 0u) << output;
  }
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineAnswer,
                         testing::Values(AnswerCase{"--help", 0, "Usage: chasha [FILE]\n"},
                                         AnswerCase{"--version", 0,
                                                    "chasha " CHASHA_TEST_VERSION "\n"},
                                         AnswerCase{"--no-such-option", 2, ""}),
                         [](const testing::TestParamInfo<AnswerCase>& param) {
                           std::string name;
                           for (const char* c = param.param.argument; *c != '\0'; ++c) {
                             if (*c != '-') {
                               name += *c;
                             }
                           }
                           return name;
                         });

}  // namespace
}  // namespace e2e
