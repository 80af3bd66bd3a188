// Digests of what only POSIX systems have here: a file growing while it is read (inotify),
// /proc, named pipes, permissions; and the agreement with coreutils' md5sum.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "intake/file_ops.h"
#include "intake/md5.h"
#include "support/core_path.h"
#include "support/fixtures.h"
#include "support/growing_file.h"

namespace {

using testsupport::CorePath;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

Bytes BytesOf(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// The digest that coreutils' md5sum gives for a file.
std::string Md5sumOf(const std::filesystem::path& path) {
  const std::string command = "md5sum '" + path.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return {};
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  return got ? std::string(line).substr(0, 32) : std::string();
}

TEST(Md5OfFile, AgreesWithMd5sum) {
  TempDir dir;
  std::mt19937 random(1321);
  // Sizes around the sizes of the read chunks, which are powers of two.
  for (std::size_t size :
       {std::size_t{1}, std::size_t{262143}, std::size_t{262145}, std::size_t{1048576 * 3 + 17}}) {
    Bytes contents(size);
    for (auto& b : contents)
      b = static_cast<std::uint8_t>(random());
    const auto path = dir / ("f" + std::to_string(size));
    WriteFileBytes(path, contents);
    EXPECT_EQ(intake::Md5OfFile(CorePath(path)), std::optional<Text>(Md5sumOf(path))) << size;
  }
}

// A download in progress: the bytes that arrive once the digest has begun are not digested, so
// the digest is that of the file as it was when opened.
TEST(Md5OfFile, DigestsTheFileAsItWasWhenOpened) {
  TempDir dir;
  const auto path = dir / "setup.exe.part";
  const Bytes contents = testsupport::LargeContents();
  WriteFileBytes(path, contents);
  const Bytes arriving(64 * 1024, 'x');
  testsupport::AppendOnFirstRead download(path, arriving);
  const std::optional<intake::FileDigest> digest = intake::DigestFile(CorePath(path));
  ASSERT_TRUE(download.Appended());
  EXPECT_EQ(std::filesystem::file_size(path), contents.size() + arriving.size());
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(digest->md5, intake::Md5Hex(contents));
  EXPECT_EQ(digest->length, contents.size());
}

// Files of /proc report a length of 0 though reading them gives text: their digest is that of
// empty input, matching the size 0 shown beside it.
TEST(Md5OfFile, DigestsAFileThatReportsNoLengthAsEmptyInput) {
  const Text status = CorePath("/proc/self/status");
  ASSERT_FALSE(testsupport::ReadFileBytes("/proc/self/status").empty());
  EXPECT_EQ(intake::FileSizeOf(status), 0);
  EXPECT_EQ(intake::Md5OfFile(status), std::optional<Text>("d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_TRUE(intake::ReadWholeFile(status).empty());
}

TEST(Md5OfFile, GivesNothingForANamedPipeWithoutBlocking) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(intake::Md5OfFile(CorePath(dir / "pipe")), std::nullopt);
}

TEST(Md5OfFile, GivesNothingForAFileWithoutReadAccess) {
  TempDir dir;
  const auto path = dir / "secret";
  WriteFileBytes(path, BytesOf("abc"));
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  auto unreadable = [&] {
    return intake::Md5OfFile(CorePath(path)) == std::nullopt &&
           intake::ReadWholeFile(CorePath(path)).empty();
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(unreadable());
    return;
  }
  // Root reads files without read permission: look at the file as an ordinary user instead.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    const bool dropped =
        ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0;
    ::_exit(!dropped ? 2 : unreadable() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become an ordinary user; 1: the file was read";
}

}  // namespace
