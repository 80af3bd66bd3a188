// Files on Windows: GB18030 paths reach CreateFileW as their UTF-16 names, whatever the ANSI
// code page; reading, sizing, listing, replacing and the icon's folder.
#include "platform/files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/user_folders.h"
#include "support/core_path.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using platform::LookUpPath;
using platform::ReadableFile;
using testsupport::CorePath;

// Names that a code page cannot hold: outside GBK, with a character beyond the BMP.
const std::wstring kNames[] = {L"plain.exe", L"\u67E5\u6740.exe",
                               L"\u00C4\u00D6\u65E5\u672C\u8A9E\U0001F600.exe"};

// The run that sets CHASHA_EXPECT_ANSI_CODE_PAGE (under LANG=zh_CN.UTF-8, see CMakeLists.txt)
// checks that Wine took the code page from the locale, so the tests of that run did meet it.
TEST(WindowsCodePage, IsTheOneTheRunAsksFor) {
  // The test is skipped unless the run sets this variable. GetACP's number is compared as text.
  const char* expected = std::getenv("CHASHA_EXPECT_ANSI_CODE_PAGE");
  if (expected == nullptr)
    GTEST_SKIP() << "this run asks for no code page";
  EXPECT_EQ(std::to_string(::GetACP()), expected);
}

const Bytes kContent = {'M', 'Z', 0, 1, 2, 0xFF, '\r', '\n'};

// Reads with the sequential Read until it returns 0 or fails. The 16 spare bytes keep the span
// non-empty after the last byte, so a 0 means end of file and not an empty request. They also let
// a file longer than size() show as a mismatch. A negative return fails the test and stops the
// loop.
Bytes ReadAll(ReadableFile& file) {
  Bytes out(file.size() + 16);
  std::size_t got = 0;
  for (;;) {
    const std::int64_t n = file.Read(std::span<std::uint8_t>(out).subspan(got));
    EXPECT_GE(n, 0);
    if (n <= 0)
      break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

TEST(WindowsFiles, ReadsSizesAndListsFilesUnderTheirOwnNames) {
  testsupport::TempDir dir;
  // The files are written through std::filesystem's wide paths, without going through the code
  // under test.
  for (const std::wstring& name : kNames)
    testsupport::WriteFileBytes(dir.path() / name, kContent);
  for (const std::wstring& name : kNames) {
    // CorePath gives the GB18030 text that the core uses for this path.
    const Text path = CorePath(dir.path() / name);
    const auto file = ReadableFile::Open(path);
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(file->size(), kContent.size());
    EXPECT_EQ(ReadAll(*file), kContent);
    const auto entry = LookUpPath(path);
    ASSERT_TRUE(entry.has_value()) << path;
    EXPECT_FALSE(entry->folder);
    EXPECT_EQ(entry->size, static_cast<std::int64_t>(kContent.size()));
  }
  // Listed names open again: they come back as the same GB18030 texts.
  std::vector<Text> listed = platform::FolderEntries(CorePath(dir.path()));
  std::vector<Text> expected;
  for (const std::wstring& name : kNames)
    expected.push_back(CorePath(name));
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  // A trailing backslash on the folder lists the same entries.
  EXPECT_EQ(platform::FolderEntries(CorePath(dir.path()) + "\\").size(), expected.size());
}

TEST(WindowsFiles, OpeningRefusesWhatIsNotAFile) {
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "f.bin", kContent);
  const Text file = CorePath(dir / "f.bin");
  // A missing file, a folder and an empty path all open to null.
  EXPECT_EQ(ReadableFile::Open(CorePath(dir / "missing")), nullptr);
  EXPECT_EQ(ReadableFile::Open(CorePath(dir.path())), nullptr);
  EXPECT_EQ(ReadableFile::Open(""), nullptr);
  // A NUL would cut the name short and open another file: "f.bin" for "f.bin\0.txt".
  EXPECT_EQ(ReadableFile::Open(file + std::string(1, '\0') + ".txt"), nullptr);
  EXPECT_FALSE(LookUpPath(file + std::string(1, '\0') + ".txt").has_value());
  EXPECT_EQ(ReadableFile::Open("NUL"), nullptr) << "a device";

  // An empty file opens and reports size 0, and its first Read returns 0 at once.
  testsupport::WriteFileBytes(dir / "empty", {});
  const auto empty = ReadableFile::Open(CorePath(dir / "empty"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_TRUE(ReadAll(*empty).empty());
}

// Reading at an offset leaves the position of Read where it was; reading past the end fails.
TEST(WindowsFiles, ReadAtDoesNotMoveTheReadPosition) {
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "f.bin", kContent);
  const auto file = ReadableFile::Open(CorePath(dir / "f.bin"), platform::ReadPattern::kSequential);
  ASSERT_NE(file, nullptr);
  std::uint8_t two[2] = {};
  // Read moves the position to 2. The ReadAt calls in between leave it there, so the next Read
  // returns bytes 2 and 3.
  ASSERT_EQ(file->Read(two), 2);
  EXPECT_EQ(two[0], 'M');
  std::uint8_t tail[3] = {};
  // kContent has 8 bytes, so 3 bytes from offset 5 end exactly at the end. From offset 6 the read
  // would need byte 8.
  ASSERT_TRUE(file->ReadAt(5, tail));
  EXPECT_EQ(Bytes(tail, tail + 3), Bytes(kContent.begin() + 5, kContent.end()));
  EXPECT_FALSE(file->ReadAt(6, tail)) << "the file ends first";
  ASSERT_EQ(file->Read(two), 2);
  EXPECT_EQ(Bytes(two, two + 2), Bytes(kContent.begin() + 2, kContent.begin() + 4));
}

// Another program holding the file open for writing does not keep it from being read.
TEST(WindowsFiles, ReadsAFileThatIsOpenForWriting) {
  testsupport::TempDir dir;
  const fs::path path = dir / "busy.bin";
  testsupport::WriteFileBytes(path, kContent);
  // The writer shares read, write and delete, so the open under test succeeds only if its own
  // share mode tolerates an existing writer.
  HANDLE writer = ::CreateFileW(path.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  const auto file = ReadableFile::Open(CorePath(path));
  // The file is read while the writer still holds it, and the handle is closed before any ASSERT
  // can return early.
  const Bytes bytes = file ? ReadAll(*file) : Bytes{};
  ::CloseHandle(writer);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(bytes, kContent);
}

TEST(WindowsFiles, SizeIsInFullAndAFolderIsAFolder) {
  testsupport::TempDir dir;
  const fs::path path = dir / "sparse.bin";
  testsupport::WriteFileBytes(path, {});
  // 5 shifted left by 30 is 5 GiB, which is past 32 bits, so a size held in 32 bits would come
  // back wrong.
  constexpr std::int64_t kFiveGiB = std::int64_t{5} << 30;
  fs::resize_file(path, static_cast<std::uintmax_t>(kFiveGiB));
  const auto large = LookUpPath(CorePath(path));
  ASSERT_TRUE(large.has_value());
  EXPECT_EQ(large->size, kFiveGiB);
  const auto folder = LookUpPath(CorePath(dir.path()));
  ASSERT_TRUE(folder.has_value());
  EXPECT_TRUE(folder->folder);
  EXPECT_FALSE(LookUpPath(CorePath(dir / "missing")).has_value());
  EXPECT_FALSE(LookUpPath("").has_value());
}

// Counts the folder's entries, to prove that no temporary file is left beside the target.
std::size_t EntriesIn(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(WindowsFiles, ReplacesAFileWhole) {
  testsupport::TempDir dir;
  // The name with a character beyond the BMP.
  const fs::path path = dir.path() / kNames[2];
  ASSERT_TRUE(platform::ReplaceFileAtomically(CorePath(path), kContent));
  EXPECT_EQ(testsupport::ReadFileBytes(path), kContent);

  const Bytes shorter = {'x'};
  ASSERT_TRUE(platform::ReplaceFileAtomically(CorePath(path), shorter));
  EXPECT_EQ(testsupport::ReadFileBytes(path), shorter);
  EXPECT_EQ(EntriesIn(dir.path()), 1u);  // nothing left beside it

  // Forward slashes separate as well as backslashes.
  ASSERT_TRUE(platform::ReplaceFileAtomically(CorePath(dir.path()) + "/1.ico", kContent));
  EXPECT_EQ(testsupport::ReadFileBytes(dir / "1.ico"), kContent);
}

TEST(WindowsFiles, FailedReplaceLeavesEverythingAsItWas) {
  testsupport::TempDir dir;
  // Replacing into a missing folder fails and creates no folder.
  EXPECT_FALSE(platform::ReplaceFileAtomically(CorePath(dir / "no-folder" / "1.ico"), kContent));
  EXPECT_FALSE(fs::exists(dir / "no-folder"));

  const fs::path folder = dir / "1.ico";
  fs::create_directory(folder);
  testsupport::WriteFileBytes(folder / "inside", kContent);
  // A folder in the file's place is not replaced, with or without a trailing backslash, and its
  // content stays as it was.
  EXPECT_FALSE(platform::ReplaceFileAtomically(CorePath(folder), kContent));
  EXPECT_FALSE(platform::ReplaceFileAtomically(CorePath(folder) + "\\", kContent));
  EXPECT_FALSE(platform::ReplaceFileAtomically("", kContent));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(testsupport::ReadFileBytes(folder / "inside"), kContent);
  EXPECT_EQ(EntriesIn(folder), 1u);
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(WindowsFiles, EnsurePrivateFolderMakesMissingFolders) {
  testsupport::TempDir dir;
  const fs::path folder = dir.path() / L"\u7F13\u5B58" / L"chasha";
  // Both the missing parent and the folder itself are made.
  ASSERT_TRUE(platform::EnsurePrivateFolder(CorePath(folder)));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(platform::EnsurePrivateFolder(CorePath(folder) + "\\")) << "an existing one is fine";
  // Doubled separators and forward slashes are accepted, and the missing "a" is made along with
  // "b".
  EXPECT_TRUE(platform::EnsurePrivateFolder(CorePath(dir.path()) + "/a//b"));
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));

  testsupport::WriteFileBytes(dir / "file", kContent);
  // A file in the way makes it fail, both as the folder itself and as a parent of the folder.
  EXPECT_FALSE(platform::EnsurePrivateFolder(CorePath(dir / "file")));
  EXPECT_FALSE(platform::EnsurePrivateFolder(CorePath(dir / "file" / "below")));
  EXPECT_FALSE(platform::EnsurePrivateFolder(""));
}

// Paths past MAX_PATH go to the system in their extended-length form.
TEST(WindowsFiles, PathsLongerThanMaxPathWork) {
  testsupport::TempDir dir;
  // Four segments of 80 characters each put the native path past MAX_PATH whatever the length of
  // the temporary folder.
  const std::wstring name(80, L'\u6C49');  // 240 bytes in UTF-8, within a Linux name
  const fs::path folder = dir.path() / name / name / name / name;
  ASSERT_GT(folder.native().size(), std::size_t{MAX_PATH});
  ASSERT_TRUE(platform::EnsurePrivateFolder(CorePath(folder)));
  const Text file = CorePath(folder / L"1.ico");
  ASSERT_TRUE(platform::ReplaceFileAtomically(file, kContent));
  const auto opened = ReadableFile::Open(file);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(ReadAll(*opened), kContent);
  EXPECT_EQ(LookUpPath(file)->size, static_cast<std::int64_t>(kContent.size()));
  EXPECT_EQ(platform::FolderEntries(CorePath(folder)), std::vector<Text>{"1.ico"});
  // Dot segments and forward slashes are resolved before the extended-length prefix goes on.
  EXPECT_TRUE(ReadableFile::Open(CorePath(folder) + "/./../" + CorePath(name) + "/1.ico"));
}

TEST(WindowsFolders, IconFileLivesInTheTemporaryFolder) {
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_GT(::GetTempPathW(MAX_PATH + 1, temp), 0u);
  std::wstring folder = temp;
  // GetTempPathW ends in a backslash. It is stripped, but never below a 3-character drive root
  // such as "C:\", to give the form expected from IconFilePlace.
  while (folder.size() > 3 && folder.back() == L'\\')
    folder.pop_back();
  const auto place = platform::IconFilePlace();
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(place->folder, CorePath(folder));
  EXPECT_EQ(place->file, CorePath(folder + L"\\1.ico"));
  EXPECT_TRUE(platform::EnsurePrivateFolder(place->folder));
}

TEST(WindowsFolders, DriveLettersAreTheSystemsOwn) {
  // On Windows the answer is the empty string, the same as for no prefix.
  EXPECT_EQ(platform::WinePrefixFolder(), "");
}

}  // namespace
