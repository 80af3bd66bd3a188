/*
 * Checks that ParseCommandLine turns the program's arguments and the current folder into a start
 * request: run with a file, print help or version text, or refuse with exit code 2. A table of
 * cases drives one parameterized test, and each generated test takes its name from the case's name
 * field. Two further tests cover a name whose bytes are not UTF-8, and an empty or root current
 * folder. Expected open paths are written as UTF-8 and converted to GB18030 before comparing,
 * because that is the form the request holds.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/encoding.h"
#include "text/path_encoding.h"

namespace {

using Kind = app::StartRequest::Kind;

// One command line and what it must yield. messageHas is searched for as a substring, so an empty
// one matches any message, including an empty one.
struct LineCase {
  const char* name;
  std::vector<std::string_view> arguments;
  Kind kind;
  int exitCode;
  const char* openPathUtf8;  // the path handed to the window, before conversion
  const char* messageHas;    // a piece of the printed text
};

class ParseCommandLine : public testing::TestWithParam<LineCase> {};

TEST_P(ParseCommandLine, DecidesWhatTheProgramDoes) {
  const LineCase& c = GetParam();
  // Every table case uses the same current folder, and relative names join onto it:
  // "tools/setup.exe" becomes "/home/user/下载/tools/setup.exe", and "-" alone becomes
  // "/home/user/下载/-".
  const app::StartRequest request = app::ParseCommandLine(c.arguments, "/home/user/下载");
  EXPECT_EQ(request.kind, c.kind);
  EXPECT_EQ(request.exitCode, c.exitCode);
  EXPECT_EQ(request.openPath, text::Utf8ToGb18030(c.openPathUtf8));
  EXPECT_NE(request.message.find(c.messageHas), std::string::npos) << request.message;
  // An empty message needs no ending, but any text that is printed must end in a newline.
  if (!request.message.empty()) {
    EXPECT_EQ(request.message.back(), '\n');
  }
}

// A lone "-" and any name after "--" are files. Help wins even when a file comes before it.
// Unknown options, including Qt's "-platform", are refused, and so are two files or an empty name,
// each with exit code 2. Each name field must be a unique valid test identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseCommandLine,
    testing::Values(
        LineCase{"Nothing", {}, Kind::kRun, 0, "", ""},
        LineCase{"AbsoluteFile", {"/srv/setup.exe"}, Kind::kRun, 0, "/srv/setup.exe", ""},
        LineCase{"RelativeFileInTheCurrentFolder",
                 {"tools/setup.exe"},
                 Kind::kRun,
                 0,
                 "/home/user/下载/tools/setup.exe",
                 ""},
        LineCase{"ChineseName", {"/srv/安装程序.exe"}, Kind::kRun, 0, "/srv/安装程序.exe", ""},
        LineCase{"DashAloneIsAFile", {"-"}, Kind::kRun, 0, "/home/user/下载/-", ""},
        LineCase{"DashNameAfterDoubleDash",
                 {"--", "-odd.exe"},
                 Kind::kRun,
                 0,
                 "/home/user/下载/-odd.exe",
                 ""},
        LineCase{"HelpAfterDoubleDashIsAFile",
                 {"--", "--help"},
                 Kind::kRun,
                 0,
                 "/home/user/下载/--help",
                 ""},
        LineCase{"Help", {"--help"}, Kind::kPrint, 0, "", "Usage: chasha [FILE]"},
        LineCase{"ShortHelp", {"-h"}, Kind::kPrint, 0, "", "--version"},
        LineCase{"HelpWinsOverAFile", {"/srv/a.exe", "--help"}, Kind::kPrint, 0, "", "Usage"},
        LineCase{"Version", {"--version"}, Kind::kPrint, 0, "", "chasha " CHASHA_TEST_VERSION "\n"},
        LineCase{"ShortVersion", {"-V"}, Kind::kPrint, 0, "", "chasha " CHASHA_TEST_VERSION},
        LineCase{"UnknownOption", {"--scan"}, Kind::kRefuse, 2, "", "unknown option '--scan'"},
        LineCase{"QtOptionIsNotTaken", {"-platform", "xcb"}, Kind::kRefuse, 2, "", "-platform"},
        LineCase{"TwoFiles", {"/a.exe", "/b.exe"}, Kind::kRefuse, 2, "", "one file"},
        LineCase{"EmptyName", {""}, Kind::kRefuse, 2, "", "empty file name"}),
    [](const testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

// A name that is not UTF-8 (a GBK name from a Windows archive) reaches the window under its own
// bytes, as a dropped one does: converting it back for opening gives the same bytes.
TEST(ParseCommandLineBytes, NameThatIsNotUtf8KeepsItsBytes) {
  const std::string gbkName = "/srv/\xB0\xB2\xD7\xB0.exe";
  // The current folder is "/", so an absolute name is left as it is. Converting the open path back
  // must give the exact input bytes.
  const app::StartRequest request = app::ParseCommandLine({gbkName}, "/");
  ASSERT_EQ(request.kind, Kind::kRun);
  EXPECT_EQ(text::Gb18030ToUtf8Path(request.openPath), gbkName);
}

TEST(ParseCommandLineBytes, UnknownCurrentFolderLeavesARelativeNameAsGiven) {
  // With no current folder known, a relative name stays unchanged. With "/" as the folder it gains
  // a single leading slash, not two.
  EXPECT_EQ(app::ParseCommandLine({"a.exe"}, "").openPath, "a.exe");
  EXPECT_EQ(app::ParseCommandLine({"a.exe"}, "/").openPath, "/a.exe");
}

}  // namespace
