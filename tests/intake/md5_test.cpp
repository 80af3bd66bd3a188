/*
 * Checks Md5Hex on bytes in memory and Md5OfFile on files against the RFC 1321 vectors. It then
 * checks that Md5OfFile, which reads in chunks, agrees with the digest of the whole file for sizes
 * on and beside the chunk boundaries. A path that cannot be read gives nullopt, while an empty
 * file gives the digest of empty input, so the two stay distinct.
 */
#include "intake/md5.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "intake/file_ops.h"
#include "support/core_path.h"
#include "support/fixtures.h"
#include "text/encoding.h"

namespace {

using testsupport::CorePath;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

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
    // Each vector rewrites the same file, replacing the previous contents, so one path serves
    // every input.
    WriteFileBytes(dir / "v", BytesOf(v.input));
    EXPECT_EQ(intake::Md5OfFile(CorePath(dir / "v")), std::optional<Text>(v.digest))
        << '"' << v.input << '"';
  }
}

TEST(Md5OfFile, AgreesWithTheWholeFileDigest) {
  TempDir dir;
  // A fixed seed gives the same contents on every run, so a failing size reproduces.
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
    // The first comparison shows that ReadWholeFile returned the contents intact, so a mismatch in
    // the second can only come from the chunked digest.
    const Text whole = intake::Md5Hex(intake::ReadWholeFile(CorePath(path)));
    EXPECT_EQ(whole, intake::Md5Hex(contents)) << size;
    EXPECT_EQ(intake::Md5OfFile(CorePath(path)), std::optional<Text>(whole)) << size;
  }
}

TEST(Md5OfFile, DigestsAnEmptyFileAsEmptyInput) {
  TempDir dir;
  WriteFileBytes(dir / "empty", {});
  // The expected value is the digest of the empty vector in kRfc1321: a file with no bytes digests
  // as empty input, not as nothing.
  EXPECT_EQ(intake::Md5OfFile(CorePath(dir / "empty")),
            std::optional<Text>("d41d8cd98f00b204e9800998ecf8427e"));
}

TEST(Md5OfFile, OpensAPathWithChineseNames) {
  TempDir dir;
  WriteFileBytes(dir.path() / u8"说明.txt", BytesOf("abc"));
  EXPECT_EQ(intake::Md5OfFile(CorePath(dir.path() / u8"说明.txt")),
            std::optional<Text>("900150983cd24fb0d6963f7d28e17f72"));
}

TEST(Md5OfFile, GivesNothingForWhatCannotBeRead) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  const struct {
    const char* what;
    Text path;
  } cases[] = {
      {"empty path", ""},
      {"missing file", CorePath(dir / "missing")},
      {"folder", CorePath(dir / "folder")},
  };
  for (const auto& c : cases) {
    // nullopt rather than the empty-input digest, so a folder or a missing file cannot pass for an
    // empty one.
    EXPECT_EQ(intake::Md5OfFile(c.path), std::nullopt) << c.what;
  }
}

}  // namespace
