// Digests in the query: exactly 32 (or 40) hexadecimal digits in either case, nothing else.
#include <gtest/gtest.h>

#include <string>

#include "hex.h"

namespace {

using reputation::ParseHex;

TEST(ParseHex, ReadsDigitsOfEitherCase) {
  const auto lower = ParseHex<16>("00112233445566778899aabbccddeeff");
  const auto upper = ParseHex<16>("00112233445566778899AABBCCDDEEFF");
  ASSERT_TRUE(lower && upper);
  EXPECT_EQ(*lower, *upper);
  EXPECT_EQ(reputation::ToHex(*lower), "00112233445566778899aabbccddeeff");
  EXPECT_EQ((*ParseHex<20>("F0e1D2c3B4a5968778695a4b3c2d1e0fA0b1C2d3"))[19], 0xD3);
}

// Every byte that is not a digit, at the first and at the last place: the neighbours of the
// digit ranges ('/', ':', '@', 'G', '`', 'g'), controls, and bytes with the high bit set.
TEST(ParseHex, RefusesEveryOtherByteAnywhere) {
  const std::string digits = "0123456789abcdefABCDEF";
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    if (digits.find(c) != std::string::npos)
      continue;
    std::string first(32, 'a');
    first.front() = c;
    std::string last(32, '7');
    last.back() = c;
    EXPECT_FALSE(ParseHex<16>(first)) << "byte " << byte;
    EXPECT_FALSE(ParseHex<16>(last)) << "byte " << byte;
  }
}

TEST(ParseHex, RefusesOtherLengths) {
  for (const char* text :
       {"", "0", "0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef0",
        " 0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdef "}) {
    EXPECT_FALSE(ParseHex<16>(text)) << '"' << text << '"';
  }
}

}  // namespace
