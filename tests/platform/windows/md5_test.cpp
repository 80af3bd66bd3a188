// MD5 through CNG gives the digests of RFC 1321 and of md5sum.
#include "platform/windows/md5.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/fixtures.h"

namespace {

using platform::windows::HexOf;

Bytes BytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

struct Vector {
  const char* input;
  const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
constexpr Vector kRfc1321[] = {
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

TEST(CngMd5, GivesTheDigestsOfRfc1321) {
  for (const Vector& v : kRfc1321) {
    const auto digest = platform::windows::Md5Of(BytesOf(v.input));
    ASSERT_TRUE(digest.has_value()) << v.input;
    EXPECT_EQ(HexOf(*digest), v.digest) << v.input;
    EXPECT_EQ(platform::windows::Md5Hex(BytesOf(v.input)), v.digest) << v.input;
  }
}

TEST(CngMd5, PiecesGiveTheDigestOfTheWhole) {
  const std::string_view input = kRfc1321[5].input;
  auto stream = platform::windows::Md5Stream::Create();
  ASSERT_NE(stream, nullptr);
  for (std::size_t at = 0; at < input.size(); at += 7) {
    const Bytes piece = BytesOf(input.substr(at, 7));
    ASSERT_TRUE(stream->Update(piece));
  }
  const auto digest = stream->Finish();
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(HexOf(*digest), kRfc1321[5].digest);
}

// Bytes whose digest md5sum gave: 3 MiB and 7 bytes, more than a dozen reads that do not end
// on a read boundary.
Bytes LargeContent() {
  constexpr std::size_t kSize = 3 * 1024 * 1024 + 7;
  Bytes out(kSize);
  for (std::size_t at = 0; at < out.size(); ++at) {
    const std::uint64_t i = at;
    out[at] = static_cast<std::uint8_t>(((i * i * 31 + i * 7 + 3) >> 3) & 0xFF);
  }
  return out;
}
constexpr const char* kLargeContentMd5sum = "7fe23271d0d42780598c12c61173ee52";

TEST(CngMd5, FileDigestIsThatOfMd5sum) {
  testsupport::TempDir dir;
  const auto path = dir / "large.bin";
  testsupport::WriteFileBytes(path, LargeContent());
  const auto digest = platform::windows::Md5OfFile(path.wstring());
  ASSERT_TRUE(digest.has_value());
  EXPECT_EQ(HexOf(*digest), kLargeContentMd5sum);

  testsupport::WriteFileBytes(dir / "empty", {});
  const auto empty = platform::windows::Md5OfFile((dir / "empty").wstring());
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(HexOf(*empty), kRfc1321[0].digest);
}

TEST(CngMd5, FileThatCannotBeReadHasNoDigest) {
  testsupport::TempDir dir;
  EXPECT_FALSE(platform::windows::Md5OfFile((dir / "missing").wstring()).has_value());
  EXPECT_FALSE(platform::windows::Md5OfFile(dir.path().wstring()).has_value());
  EXPECT_FALSE(platform::windows::Md5OfFile(L"").has_value());
}

}  // namespace
