#include "intake/md5.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "intake/file_ops.h"
#include "support/fixtures.h"
#include "support/growing_file.h"
#include "text/encoding.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFileBytes;

Text CorePath(const std::filesystem::path& p) {
  return text::Utf8ToGb18030(p.string());
}

Bytes BytesOf(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// The test suite of RFC 1321, appendix A.5.
const struct {
  const char* input;
  const char* digest;
} kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Hex, MatchesTheReferenceVectors) {
  for (const auto& v : kRfc1321) {
    EXPECT_EQ(intake::Md5Hex(BytesOf(v.input)), v.digest) << '"' << v.input << '"';
  }
}

TEST(Md5OfFile, MatchesTheReferenceVectors) {
  TempDir dir;
  for (const auto& v : kRfc1321) {
    WriteFileBytes(dir / "v", BytesOf(v.input));
    EXPECT_EQ(intake::Md5OfFile(CorePath(dir / "v")), std::optional<Text>(v.digest))
        << '"' << v.input << '"';
  }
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

TEST(Md5OfFile, AgreesWithTheWholeFileDigestAndMd5sum) {
  TempDir dir;
  std::mt19937 random(1321);
  // Sizes around the sizes of the read chunks, which are powers of two.
  for (std::size_t size :
       {std::size_t{1}, std::size_t{65535}, std::size_t{262143}, std::size_t{262144},
        std::size_t{262145}, std::size_t{1048576 * 3 + 17}}) {
    Bytes contents(size);
    for (auto& b : contents)
      b = static_cast<std::uint8_t>(random());
    const auto path = dir / ("f" + std::to_string(size));
    WriteFileBytes(path, contents);
    const Text whole = intake::Md5Hex(intake::ReadWholeFile(CorePath(path)));
    EXPECT_EQ(whole, intake::Md5Hex(contents)) << size;
    EXPECT_EQ(intake::Md5OfFile(CorePath(path)), std::optional<Text>(whole)) << size;
    EXPECT_EQ(Md5sumOf(path), whole) << size;
  }
}

TEST(Md5OfFile, DigestsAnEmptyFileAsEmptyInput) {
  TempDir dir;
  WriteFileBytes(dir / "empty", {});
  EXPECT_EQ(intake::Md5OfFile(CorePath(dir / "empty")),
            std::optional<Text>("d41d8cd98f00b204e9800998ecf8427e"));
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

TEST(Md5OfFile, OpensAPathWithChineseNames) {
  TempDir dir;
  WriteFileBytes(dir / "说明.txt", BytesOf("abc"));
  EXPECT_EQ(intake::Md5OfFile(CorePath(dir / "说明.txt")),
            std::optional<Text>("900150983cd24fb0d6963f7d28e17f72"));
}

TEST(Md5OfFile, GivesNothingForWhatCannotBeRead) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const struct {
    const char* what;
    Text path;
  } cases[] = {
      {"empty path", ""},
      {"missing file", CorePath(dir / "missing")},
      {"folder", CorePath(dir / "folder")},
      {"named pipe (must not block)", CorePath(dir / "pipe")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(intake::Md5OfFile(c.path), std::nullopt) << c.what;
  }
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
