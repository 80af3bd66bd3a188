#include "intake/file_ops.h"
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "support/fixtures.h"
#include "text/encoding.h"
#include "text/path_encoding.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFileBytes;

// The GB18030 text of a native (UTF-8) path, as the core receives it.
Text CorePath(const std::filesystem::path& p) {
  return text::Utf8ToGb18030(p.string());
}

TEST(ReadWholeFile, ReadsEveryByteIncludingNuls) {
  TempDir dir;
  const Bytes contents = {'M', 'Z', 0x00, 0x90, 0x00, 0xFF, 0x00};
  WriteFileBytes(dir / "a.bin", contents);
  EXPECT_EQ(intake::ReadWholeFile(CorePath(dir / "a.bin")), contents);
}

TEST(ReadWholeFile, OpensAPathWithChineseNames) {
  TempDir dir;
  std::filesystem::create_directory(dir / "工具");
  const Bytes contents = {1, 2, 3};
  WriteFileBytes(dir / "工具" / "应用程序.exe", contents);
  const Text path = CorePath(dir / "工具" / "应用程序.exe");
  ASSERT_NE(path, (dir / "工具" / "应用程序.exe").string()) << "the core path must be GB18030";
  EXPECT_EQ(intake::ReadWholeFile(path), contents);
  EXPECT_EQ(intake::FileSizeOf(path), 3);
}

TEST(ReadWholeFile, GivesEmptyBytesForWhatCannotBeRead) {
  TempDir dir;
  WriteFileBytes(dir / "empty", {});
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const struct {
    const char* what;
    Text path;
  } cases[] = {
      {"empty path", ""},
      {"missing file", CorePath(dir / "missing")},
      {"empty file", CorePath(dir / "empty")},
      {"folder", CorePath(dir / "folder")},
      {"named pipe (must not block)", CorePath(dir / "pipe")},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(intake::ReadWholeFile(c.path).empty()) << c.what;
  }
}

TEST(ReadFileUpTo, RefusesFilesAboveTheLimit) {
  TempDir dir;
  WriteFileBytes(dir / "f", Bytes(100, 7));
  EXPECT_EQ(intake::ReadFileUpTo(CorePath(dir / "f"), 100), Bytes(100, 7));
  EXPECT_FALSE(intake::ReadFileUpTo(CorePath(dir / "f"), 99).has_value());
  WriteFileBytes(dir / "empty", {});
  EXPECT_EQ(intake::ReadFileUpTo(CorePath(dir / "empty"), 10), Bytes{});
  EXPECT_FALSE(intake::ReadFileUpTo(CorePath(dir / "missing"), 10).has_value());
}

TEST(FileSizeOf, ReportsMissingFolderAndFileSizes) {
  TempDir dir;
  WriteFileBytes(dir / "empty", {});
  WriteFileBytes(dir / "five", Bytes(5, 0));
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "five", dir / "link");
  const struct {
    const char* what;
    Text path;
    std::int64_t size;
  } cases[] = {
      {"empty path", "", -1},
      {"missing file", CorePath(dir / "missing"), -1},
      {"folder", CorePath(dir / "folder"), 0},
      {"empty file", CorePath(dir / "empty"), 0},
      {"five bytes", CorePath(dir / "five"), 5},
      {"symbolic link to five bytes", CorePath(dir / "link"), 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(intake::FileSizeOf(c.path), c.size) << c.what;
  }
}

TEST(FileSizeOf, ReportsSizesBeyondThirtyTwoBitsInFull) {
  TempDir dir;
  const auto path = dir / "big.bin";
  // A sparse file: the size is recorded without the disk space being used.
  const std::int64_t size = (std::int64_t{5} << 30) + 3;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
  EXPECT_EQ(intake::FileSizeOf(CorePath(path)), size);
}

}  // namespace

namespace {

TEST(FolderEntries, ListsNamesInTheCorePageWithoutDotEntries) {
  TempDir dir;
  std::filesystem::create_directory(dir / "工具");
  WriteFileBytes(dir / "a.exe", {});
  std::vector<Text> names = platform::FolderEntries(CorePath(dir.path()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<Text>{"a.exe", text::Utf8ToGb18030("工具")}));
  EXPECT_TRUE(platform::FolderEntries(CorePath(dir / "missing")).empty());
  EXPECT_TRUE(platform::FolderEntries(CorePath(dir / "a.exe")).empty());
  EXPECT_TRUE(platform::FolderEntries("").empty());
}

// A name that is not UTF-8 is listed so that it opens again under its own bytes.
TEST(FolderEntries, ListsNamesThatAreNotUtf8SoTheyOpen) {
  TempDir dir;
  WriteFileBytes(dir / "\xD6\xD0\xCE\xC4.exe", {1, 2, 3});
  const std::vector<Text> names = platform::FolderEntries(CorePath(dir.path()));
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(text::Gb18030ToUtf8Path(names[0]), "\xD6\xD0\xCE\xC4.exe");
  EXPECT_EQ(intake::ReadWholeFile(CorePath(dir.path()) + "/" + names[0]), (Bytes{1, 2, 3}));
}

}  // namespace
