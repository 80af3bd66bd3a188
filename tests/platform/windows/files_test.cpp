// Files through CreateFileW: reading, sizing and replacing under any name.
#include "platform/windows/files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/fixtures.h"

namespace {

namespace win = platform::windows;
namespace fs = std::filesystem;

// Names that a code page cannot hold: outside GBK, with a character beyond the BMP.
const std::wstring kNames[] = {L"plain.exe", L"\u67E5\u6740.exe",
                               L"\u00C4\u00D6\u65E5\u672C\u8A9E\U0001F600.exe"};

// The run that sets CHASHA_EXPECT_ANSI_CODE_PAGE (under LANG=zh_CN.UTF-8, see CMakeLists.txt)
// checks that Wine took the code page from the locale, so the tests of that run did meet it.
TEST(WindowsCodePage, IsTheOneTheRunAsksFor) {
  const char* expected = std::getenv("CHASHA_EXPECT_ANSI_CODE_PAGE");
  if (expected == nullptr)
    GTEST_SKIP() << "this run asks for no code page";
  EXPECT_EQ(std::to_string(::GetACP()), expected);
}

const Bytes kContent = {'M', 'Z', 0, 1, 2, 0xFF, '\r', '\n'};

TEST(WindowsFiles, ReadsAndSizesAFileUnderItsOwnName) {
  testsupport::TempDir dir;
  for (const std::wstring& name : kNames) {
    const fs::path path = dir.path() / name;
    testsupport::WriteFileBytes(path, kContent);
    const auto bytes = win::ReadFileUpTo(path.wstring(), UINT64_MAX);
    ASSERT_TRUE(bytes.has_value()) << path;
    EXPECT_EQ(*bytes, kContent);
    EXPECT_EQ(win::FileSizeOf(path.wstring()), static_cast<std::int64_t>(kContent.size()));
  }
}

TEST(WindowsFiles, ReadingRefusesWhatIsNotAFileOfAllowedSize) {
  testsupport::TempDir dir;
  const fs::path file = dir / "f.bin";
  testsupport::WriteFileBytes(file, kContent);
  EXPECT_FALSE(win::ReadFileUpTo((dir / "missing").wstring(), UINT64_MAX).has_value());
  EXPECT_FALSE(win::ReadFileUpTo(dir.path().wstring(), UINT64_MAX).has_value());
  EXPECT_FALSE(win::ReadFileUpTo(L"", UINT64_MAX).has_value());
  EXPECT_FALSE(win::ReadFileUpTo(file.wstring(), kContent.size() - 1).has_value());
  EXPECT_TRUE(win::ReadFileUpTo(file.wstring(), kContent.size()).has_value());

  testsupport::WriteFileBytes(dir / "empty", {});
  const auto empty = win::ReadFileUpTo((dir / "empty").wstring(), UINT64_MAX);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

// Another program holding the file open for writing does not keep it from being read.
TEST(WindowsFiles, ReadsAFileThatIsOpenForWriting) {
  testsupport::TempDir dir;
  const fs::path path = dir / "busy.bin";
  testsupport::WriteFileBytes(path, kContent);
  HANDLE writer = ::CreateFileW(path.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const auto bytes = win::ReadFileUpTo(path.wstring(), UINT64_MAX);
  ::CloseHandle(writer);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, kContent);
}

TEST(WindowsFiles, SizeIsInFullZeroForAFolderAndMinusOneForNothing) {
  testsupport::TempDir dir;
  const fs::path path = dir / "sparse.bin";
  testsupport::WriteFileBytes(path, {});
  constexpr std::int64_t kFiveGiB = std::int64_t{5} << 30;
  fs::resize_file(path, static_cast<std::uintmax_t>(kFiveGiB));
  EXPECT_EQ(win::FileSizeOf(path.wstring()), kFiveGiB);
  EXPECT_EQ(win::FileSizeOf(dir.path().wstring()), 0);
  EXPECT_EQ(win::FileSizeOf((dir / "missing").wstring()), -1);
  EXPECT_EQ(win::FileSizeOf(L""), -1);
}

std::size_t EntriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(WindowsFiles, ReplacesAFileWhole) {
  testsupport::TempDir dir;
  const fs::path path = dir.path() / kNames[2];
  ASSERT_TRUE(win::ReplaceFileAtomically(path.wstring(), kContent));
  EXPECT_EQ(testsupport::ReadFileBytes(path), kContent);

  const Bytes shorter = {'x'};
  ASSERT_TRUE(win::ReplaceFileAtomically(path.wstring(), shorter));
  EXPECT_EQ(testsupport::ReadFileBytes(path), shorter);
  EXPECT_EQ(EntriesIn(dir.path()), 1u);  // nothing left beside it
}

TEST(WindowsFiles, FailedReplaceLeavesEverythingAsItWas) {
  testsupport::TempDir dir;
  EXPECT_FALSE(win::ReplaceFileAtomically((dir / "no-folder" / "1.ico").wstring(), kContent));
  EXPECT_FALSE(fs::exists(dir / "no-folder"));

  const fs::path folder = dir / "1.ico";
  fs::create_directory(folder);
  testsupport::WriteFileBytes(folder / "inside", kContent);
  EXPECT_FALSE(win::ReplaceFileAtomically(folder.wstring(), kContent));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(testsupport::ReadFileBytes(folder / "inside"), kContent);
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(WindowsFiles, IconFileLivesInTheTemporaryFolder) {
  const std::wstring path = win::IconFilePath();
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_GT(::GetTempPathW(MAX_PATH + 1, temp), 0u);
  std::wstring folder = temp;
  if (folder.back() != L'\\')
    folder += L'\\';
  EXPECT_EQ(path, folder + L"1.ico");
  EXPECT_TRUE(fs::is_directory(fs::path(path).parent_path()));
}

}  // namespace
