// The GB18030 mapping data: the two-byte area code by code and the four-byte codes of the Basic
// Multilingual Plane as runs. Generated into gb18030_tables.cpp by tools/gb18030-table from
// glibc's converter; gb18030.cpp adds the parts that are arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace text::gb18030 {

// Two-byte codes: lead 0x81..0xFE, trail 0x40..0x7E or 0x80..0xFE.
inline constexpr std::size_t kTwoByteCount = 126 * 190;

// A two-byte code whose character lies outside the BMP.
struct TwoByteSupplementary {
  std::uint16_t index;
  std::uint32_t codePoint;
};

// Four-byte codes linear .. linear + count - 1 are code points codePoint .. codePoint + count - 1.
struct FourByteRun {
  std::uint16_t linear;
  std::uint16_t codePoint;
  std::uint16_t count;
};

// Index (lead - 0x81) * 190 + trail - (trail < 0x7F ? 0x40 : 0x41) -> BMP code point, or 0
// when the character is in kTwoByteSupplementary.
extern const std::uint16_t kTwoByte[kTwoByteCount];
extern const std::span<const TwoByteSupplementary> kTwoByteSupplementary;
// Ascending in both linear index and code point; codes between runs have no character.
extern const std::span<const FourByteRun> kFourByteRuns;

}  // namespace text::gb18030
