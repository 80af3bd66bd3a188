/*
 * Checks intake::ShortcutFileFor and intake::ResolveShortcutTarget, which reads a shortcut file
 * and gives its target and arguments joined by one space, or empty text for what is no shortcut.
 * Sample folders are compared with the shell's answers in expected.tsv; links written into
 * temporary folders cover a name without ".lnk", a link with neither part, non-shortcuts, very
 * long paths and the 1023-byte cut.
 */
#include "intake/shortcut.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "intake/file_ops.h"
#include "shell_link_builder.h"
#include "support/core_path.h"
#include "support/fixtures.h"
#include "text/encoding.h"
#include "text/path_encoding.h"

namespace {

using namespace shell_link_test;
using testsupport::CorePath;
using testsupport::FixturesDir;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

// Two hex digits make one byte, so an empty field gives an empty string and an odd last digit is
// dropped by the i + 1 bound.
std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// std::getline yields no field after a final tab, so one is added: "a\tb\t" gives three fields,
// the last empty, which keeps an empty args_hex column indexable.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t'))
    fields.push_back(field);
  if (!line.empty() && line.back() == '\t')
    fields.push_back("");
  return fields;
}

// Each sample shortcut against what the shell's link object reports for it (expected.tsv:
// file name, target path and arguments as hex bytes).
TEST(ResolveShortcutTarget, MatchesTheShellOnEverySampleShortcut) {
  int checked = 0;
  for (const char* folder : {"lnk", "lnk-real"}) {
    const auto dir = FixturesDir() / folder;
    std::ifstream table(dir / "expected.tsv");
    ASSERT_TRUE(table.good()) << dir;
    std::string line;
    ASSERT_TRUE(std::getline(table, line));
    const auto header = SplitTabs(line);
    // Columns are found by header name so their order in the table is free; a missing name records
    // a failure and falls back to column 0 so the rows still run.
    const auto column = [&](const std::string& name) {
      for (std::size_t i = 0; i < header.size(); ++i) {
        if (header[i] == name)
          return i;
      }
      ADD_FAILURE() << "no column " << name;
      return std::size_t{0};
    };
    const std::size_t file_col = column("file"), path_col = column("path_hex"),
                      args_col = column("args_hex");
    while (std::getline(table, line)) {
      if (line.empty())
        continue;
      const auto row = SplitTabs(line);
      ASSERT_GT(row.size(), std::max({file_col, path_col, args_col})) << line;
      // The shell's answer is the path, one space and the arguments, the same shape
      // ResolveShortcutTarget returns.
      const std::string expected = FromHex(row[path_col]) + " " + FromHex(row[args_col]);
      EXPECT_EQ(intake::ResolveShortcutTarget(CorePath(dir / row[file_col])), expected)
          << folder << "/" << row[file_col];
      ++checked;
    }
  }
  EXPECT_GT(checked, 0) << "no sample shortcut was read";
}

TEST(ShortcutFileFor, AppendsLnkOnlyWhenThePathHoldsNone) {
  const struct {
    Text path;
    Text file;
  } cases[] = {
      {"C:\\a\\app", "C:\\a\\app.lnk"},
      {"C:\\a\\app.lnk", "C:\\a\\app.lnk"},
      {"C:\\a\\app.LNK", "C:\\a\\app.LNK"},
      {"C:\\a\\app.LnK", "C:\\a\\app.LnK"},
      {"C:\\x.lnk\\app.exe", "C:\\x.lnk\\app.exe"},
      {"C:\\a\\app.lnk2", "C:\\a\\app.lnk2"},
      {"C:\\a\\applnk", "C:\\a\\applnk.lnk"},
      {"C:\\a\\app.ln", "C:\\a\\app.ln.lnk"},
      {"", ".lnk"},
  };
  // .lnk is added only when no ".lnk", in any letter case, appears anywhere in the path:
  // "x.lnk\app.exe" and "app.lnk2" stay as they are, while "applnk" and "app.ln" gain it.
  for (const auto& c : cases) {
    EXPECT_EQ(intake::ShortcutFileFor(c.path), c.file) << c.path;
  }
}

Bytes AppLink(const std::u16string& arguments) {
  return Concat({Header(kHasLinkInfo | kHasArguments | kIsUnicode),
                 LocalLinkInfo("C:\\Tools\\app.exe", ""), UnicodeString(arguments), Terminal()});
}

TEST(ResolveShortcutTarget, ReadsTheShortcutWhenGivenWithoutItsExtension) {
  TempDir dir;
  const auto folder = dir.path() / u8"快捷方式";
  std::filesystem::create_directory(folder);
  WriteFileBytes(folder / u8"应用.lnk", AppLink(u"-x"));
  // The file on disk ends in ".lnk", so this call only succeeds if the extension is appended
  // before opening.
  EXPECT_EQ(intake::ResolveShortcutTarget(CorePath(folder / u8"应用")), "C:\\Tools\\app.exe -x");
  EXPECT_EQ(intake::ResolveShortcutTarget(CorePath(folder / u8"应用.lnk")),
            "C:\\Tools\\app.exe -x");
}

TEST(ResolveShortcutTarget, GivesOneSpaceForALinkWithoutPathOrArguments) {
  TempDir dir;
  WriteFileBytes(dir / "printers.lnk", Concat({Header(kHasIdList), IdList(), Terminal()}));
  // No LinkInfo and an empty ID list give an empty path and empty arguments, still joined by the
  // one space, which keeps this apart from the empty text of a non-shortcut.
  EXPECT_EQ(intake::ResolveShortcutTarget(CorePath(dir / "printers.lnk")), " ");
}

TEST(ResolveShortcutTarget, GivesEmptyTextForWhatIsNoShortcut) {
  TempDir dir;
  WriteFileBytes(dir / "empty.lnk", {});
  WriteFileBytes(dir / "text.lnk", {'h', 'e', 'l', 'l', 'o'});
  std::filesystem::create_directory(dir / "folder.lnk");
  Bytes damaged = AppLink(u"-x");
  // AppLink(u"-x") ends with a 2-byte count, 4 bytes of "-x" and a 4-byte terminal block, so
  // dropping 8 bytes leaves a count of 2 units with nothing after it.
  damaged.resize(damaged.size() - 8);  // cut inside the arguments
  WriteFileBytes(dir / "damaged.lnk", damaged);
  for (const char* name : {"missing.lnk", "empty.lnk", "text.lnk", "folder.lnk", "damaged.lnk"}) {
    EXPECT_EQ(intake::ResolveShortcutTarget(CorePath(dir / name)), "") << name;
  }
}

// The shell's 259-unit limit on a shortcut's own path is Windows' own: here a shortcut is read
// from any path the file system accepts, in folders of long Chinese names (well past 259
// UTF-16 units and past 1000 bytes).
TEST(ResolveShortcutTarget, ReadsShortcutsOnPathsLongerThanWindowsAllows) {
  TempDir dir;
  // Each chunk is 80 three-byte UTF-8 characters; five nested chunks give 400 UTF-16 units and
  // 1200 bytes before the file name.
  const std::u8string chunk = [] {
    std::u8string s;
    for (int i = 0; i < 80; ++i)
      s += u8"汉";  // 240 bytes, 80 UTF-16 units
    return s;
  }();
  std::filesystem::path folder = dir.path();
  for (int i = 0; i < 5; ++i)
    folder /= chunk;
  std::filesystem::create_directories(folder);
  const auto deep = folder / (std::string(200, 'a') + ".lnk");
  ASSERT_GT(text::Gb18030ToUtf16(CorePath(deep)).size(), 600u);
  ASSERT_GT(text::Gb18030ToUtf8Path(CorePath(deep)).size(), 1000u);
  WriteFileBytes(deep, AppLink(u"-x"));
  EXPECT_EQ(intake::ResolveShortcutTarget(CorePath(deep)), "C:\\Tools\\app.exe -x");
}

// Target path and arguments each come through a 1024-byte buffer: at most 1023 bytes, and a
// double-byte character that does not fit whole is left out whole.
TEST(ResolveShortcutTarget, CutsOverlongArgumentsToTheShellsBuffer) {
  TempDir dir;
  const struct {
    const char* what;
    std::u16string arguments;
    std::string expected;
  } cases[] = {
      {"1023 bytes are kept", std::u16string(1023, u'x'), std::string(1023, 'x')},
      {"1024 bytes lose the last", std::u16string(1024, u'x'), std::string(1023, 'x')},
      {"a character across the limit is dropped",
       std::u16string(1022, u'x') + u"\u6d4b\u8bd5",  // 1022 + 2 + 2 bytes
       std::string(1022, 'x')},
      {"a character ending at the limit is kept", std::u16string(1021, u'x') + u"\u6d4b",
       std::string(1021, 'x') + "\xB2\xE2"},
  };
  // The limit counts GB18030 bytes: 1022 single bytes plus a two-byte character would reach 1024,
  // so that character is dropped, while 1021 plus two ends exactly at 1023.
  for (const auto& c : cases) {
    WriteFileBytes(dir / "long.lnk", AppLink(c.arguments));
    EXPECT_EQ(intake::ResolveShortcutTarget(CorePath(dir / "long.lnk")),
              "C:\\Tools\\app.exe " + c.expected)
        << c.what;
  }
}

}  // namespace
