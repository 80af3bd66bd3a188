/*
 * Runs on every platform. Files are written into a TempDir and their paths passed through
 * CorePath, which encodes names as GB18030, so the whole-file read, the capped read, the size
 * query and the folder listing all receive core-page paths. Each function has its own failure
 * result: empty bytes from ReadWholeFile, nullopt from ReadFileUpTo, -1 from FileSizeOf and an
 * empty list from FolderEntries. The tests also pin down how empty files and folders come out
 * beside those failures.
 */
#include "intake/file_ops.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "support/core_path.h"
#include "support/fixtures.h"
#include "text/encoding.h"
#include "text/path_encoding.h"

namespace {

using testsupport::CorePath;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

TEST(ReadWholeFile, ReadsEveryByteIncludingNuls) {
  TempDir dir;
  // NULs and 0xFF sit between ordinary bytes, so a read that stopped at a NUL or took 0xFF as end
  // of file would come back short.
  const Bytes contents = {'M', 'Z', 0x00, 0x90, 0x00, 0xFF, 0x00};
  WriteFileBytes(dir / "a.bin", contents);
  EXPECT_EQ(intake::ReadWholeFile(CorePath(dir / "a.bin")), contents);
}

TEST(ReadWholeFile, OpensAPathWithChineseNames) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / u8"工具");
  const Bytes contents = {1, 2, 3};
  const auto native = dir.path() / u8"工具" / u8"应用程序.exe";
  WriteFileBytes(native, contents);
  const Text path = CorePath(native);
  // Confirms the path really is in the core page before reading, so the read and the size below
  // exercise the conversion back to a native name.
  ASSERT_NE(path.find(text::Utf8ToGb18030("应用程序.exe")), Text::npos)
      << "the core path is GB18030";
  EXPECT_EQ(intake::ReadWholeFile(path), contents);
  EXPECT_EQ(intake::FileSizeOf(path), 3);
}

TEST(ReadWholeFile, GivesEmptyBytesForWhatCannotBeRead) {
  TempDir dir;
  WriteFileBytes(dir / "empty", {});
  std::filesystem::create_directory(dir / "folder");
  // All four give the same empty result, so ReadWholeFile's answer cannot tell an empty file from
  // a read that failed.
  const struct {
    const char* what;
    Text path;
  } cases[] = {
      {"empty path", ""},
      {"missing file", CorePath(dir / "missing")},
      {"empty file", CorePath(dir / "empty")},
      {"folder", CorePath(dir / "folder")},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(intake::ReadWholeFile(c.path).empty()) << c.what;
  }
}

TEST(ReadFileUpTo, RefusesFilesAboveTheLimit) {
  TempDir dir;
  WriteFileBytes(dir / "f", Bytes(100, 7));
  // The limit is inclusive: 100 bytes pass a limit of 100 and fail one of 99. Unlike
  // ReadWholeFile, an empty file gives empty bytes while a missing one gives nullopt.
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
  const struct {
    const char* what;
    Text path;
    // -1 marks no file at all; a folder reports 0, the same as an empty file.
    std::int64_t size;
  } cases[] = {
      {"empty path", "", -1},
      {"missing file", CorePath(dir / "missing"), -1},
      {"folder", CorePath(dir / "folder"), 0},
      {"empty file", CorePath(dir / "empty"), 0},
      {"five bytes", CorePath(dir / "five"), 5},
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
  WriteFileBytes(path, {});
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
  // (5 << 30) + 3 = 5368709123, past 2^32 = 4294967296; a size carried in 32 bits would come back
  // as 1073741827.
  EXPECT_EQ(intake::FileSizeOf(CorePath(path)), size);
}

}  // namespace

namespace {

TEST(FolderEntries, ListsNamesInTheCorePageWithoutDotEntries) {
  TempDir dir;
  std::filesystem::create_directory(dir.path() / u8"工具");
  WriteFileBytes(dir / "a.exe", {});
  std::vector<Text> names = platform::FolderEntries(CorePath(dir.path()));
  // Sorted so the check does not depend on the order in which FolderEntries lists the names.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<Text>{"a.exe", text::Utf8ToGb18030("工具")}));
  // A missing folder, a plain file and an empty path all list nothing.
  EXPECT_TRUE(platform::FolderEntries(CorePath(dir / "missing")).empty());
  EXPECT_TRUE(platform::FolderEntries(CorePath(dir / "a.exe")).empty());
  EXPECT_TRUE(platform::FolderEntries("").empty());
}

}  // namespace
