// MD5 through CNG gives the digests of RFC 1321 and of md5sum.
#include "platform/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "common/types.h"

namespace {

std::string HexOf(const platform::Md5Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t byte : digest) {
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
  }
  return out;
}

// The digest of `bytes` fed in pieces of `piece` bytes; empty when CNG fails.
std::string DigestInPieces(const Bytes& bytes, std::size_t piece) {
  platform::Md5 md5;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::size_t size = std::min(piece, bytes.size() - at);
    if (!md5.Update(std::span<const std::uint8_t>(bytes).subspan(at, size)))
      return {};
  }
  const auto digest = md5.Finish();
  return digest ? HexOf(*digest) : std::string();
}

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

TEST(CngMd5, GivesTheDigestsOfRfc1321WholeAndInPieces) {
  for (const Vector& v : kRfc1321) {
    const Bytes input = BytesOf(v.input);
    EXPECT_EQ(DigestInPieces(input, input.size() + 1), v.digest) << v.input;
    EXPECT_EQ(DigestInPieces(input, 7), v.digest) << v.input;
  }
}

// Bytes whose digest md5sum gave: 3 MiB and 7 bytes, fed in pieces that do not end on MD5's
// 64-byte blocks.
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

TEST(CngMd5, LargeInputGivesTheDigestOfMd5sum) {
  const Bytes large = LargeContent();
  EXPECT_EQ(DigestInPieces(large, 256 * 1024 + 3), kLargeContentMd5sum);
}

TEST(CngMd5, AFinishedDigestTakesNoMoreBytes) {
  platform::Md5 md5;
  ASSERT_TRUE(md5.Update(BytesOf("abc")));
  ASSERT_TRUE(md5.Finish().has_value());
  EXPECT_FALSE(md5.Update(BytesOf("abc")));
  EXPECT_FALSE(md5.Finish().has_value());
}

}  // namespace
