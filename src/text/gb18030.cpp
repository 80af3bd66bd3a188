/*
 * Converts between single GB18030 characters and Unicode code points with the tables of
 * gb18030_tables.h. DecodeAt turns a two-byte code into an index into kTwoByte, falling back to
 * kTwoByteSupplementary where kTwoByte holds 0. It turns a four-byte code into a linear index that
 * kFourByteRuns maps for the BMP and plain offsetting maps for the supplementary planes. Append
 * reverses this for BMP characters through a 65536-entry table built on first use. For
 * supplementary characters it searches kTwoByteSupplementary and otherwise uses the four-byte
 * arithmetic.
 */
#include "text/gb18030.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "text/gb18030_tables.h"

namespace text::gb18030 {
namespace {

// The linear index is (((b1-0x81)*10 + (b2-0x30))*126 + (b3-0x81))*10 + (b4-0x30); 0x90308130
// gives 15*10*126*10 = 189000.
constexpr std::uint32_t kFourByteBmpCodes = 39420;      // 0x81308130..0x8431A439
constexpr std::uint32_t kSupplementaryLinear = 189000;  // 0x90308130
// Not a code point; marks a code with no character.
constexpr char32_t kNone = 0xFFFFFFFF;

char32_t FourByteCodePoint(std::uint32_t linear) {
  // upper_bound needs kFourByteRuns sorted by linear.
  if (linear < kFourByteBmpCodes) {
    // The last run that starts at or before `linear`.
    const auto next = std::upper_bound(
        kFourByteRuns.begin(), kFourByteRuns.end(), linear,
        [](std::uint32_t value, const FourByteRun& run) { return value < run.linear; });
    if (next == kFourByteRuns.begin())
      return kNone;
    const FourByteRun& run = *(next - 1);
    // A linear index in the gap after a run has no character.
    if (linear - run.linear >= run.count)
      return kNone;
    return run.codePoint + (linear - run.linear);
  }
  // The supplementary planes are one straight range: 189000 is U+10000, and 0x100000 codes reach
  // U+10FFFF.
  if (linear >= kSupplementaryLinear && linear - kSupplementaryLinear < 0x100000)
    return 0x10000 + (linear - kSupplementaryLinear);
  return kNone;
}

char32_t TwoByteCodePoint(std::size_t index) {
  if (kTwoByte[index] != 0)
    return kTwoByte[index];
  for (const TwoByteSupplementary& entry : kTwoByteSupplementary) {
    if (entry.index == index)
      return entry.codePoint;
  }
  return kNone;
}

// BMP code point -> its code: 0 none, 1..kTwoByteCount a two-byte index + 1, above that a
// four-byte linear index + kTwoByteCount + 1. Built once, on first use.
class BmpCodes {
 public:
  // Entries fit 16 bits only while kTwoByteCount + 39420 stays at most 65535.
  BmpCodes() : codes_(std::make_unique<std::uint16_t[]>(0x10000)) {
    for (const FourByteRun& run : kFourByteRuns) {
      for (std::uint32_t i = 0; i < run.count; ++i) {
        codes_[run.codePoint + i] = static_cast<std::uint16_t>(run.linear + i + kTwoByteCount + 1);
      }
    }
    // Where a character has both, the two-byte code is the one written.
    for (std::size_t i = 0; i < kTwoByteCount; ++i) {
      if (kTwoByte[i] != 0)
        codes_[kTwoByte[i]] = static_cast<std::uint16_t>(i + 1);
    }
  }
  std::uint16_t operator[](char32_t c) const { return codes_[c]; }

 private:
  std::unique_ptr<std::uint16_t[]> codes_;
};

const BmpCodes& Bmp() {
  // A function-local static, initialised once even when first calls race, as the language
  // guarantees.
  static const BmpCodes codes;
  return codes;
}

void AppendTwoByte(std::size_t index, std::string& out) {
  // Each lead has 190 trails, 0x40..0x7E then 0x80..0xFE; index 63 gives trail 0x80, and index 190
  // gives 0x82 0x40.
  const std::size_t trail = index % 190;
  out += static_cast<char>(0x81 + index / 190);
  out += static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x41));
}

void AppendFourByte(std::uint32_t linear, std::string& out) {
  // Inverse of DecodeAt's linear index: 189000 gives 0x90 0x30 0x81 0x30.
  out += static_cast<char>(0x81 + linear / 12600);
  out += static_cast<char>(0x30 + linear / 1260 % 10);
  out += static_cast<char>(0x81 + linear / 10 % 126);
  out += static_cast<char>(0x30 + linear % 10);
}

bool InRange(std::uint8_t b, std::uint8_t low, std::uint8_t high) {
  return b >= low && b <= high;
}

}  // namespace

Character DecodeAt(std::string_view gb, std::size_t at) {
  // The caller must pass at < gb.size(), since byte(0) is read unchecked.
  const std::size_t left = gb.size() - at;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(gb[at + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80)
    return {lead, 1};
  // A lead of 0x80 or 0xFF, or a lead with nothing after it, starts no character; the empty
  // Character (length 0) tells the caller.
  if (!InRange(lead, 0x81, 0xFE) || left < 2)
    return {};
  const std::uint8_t second = byte(1);
  // A second byte of 0x30..0x39 marks a four-byte code; other second bytes mark a two-byte one.
  if (InRange(second, 0x30, 0x39)) {
    if (left < 4 || !InRange(byte(2), 0x81, 0xFE) || !InRange(byte(3), 0x30, 0x39))
      return {};
    const std::uint32_t linear =
        (((lead - 0x81u) * 10 + (second - 0x30u)) * 126 + (byte(2) - 0x81u)) * 10 +
        (byte(3) - 0x30u);
    const char32_t c = FourByteCodePoint(linear);
    return c == kNone ? Character{} : Character{c, 4};
  }
  if (!InRange(second, 0x40, 0xFE) || second == 0x7F)
    return {};
  // For example 0x81 0x80 gives index 0*190 + (0x80 - 0x41) = 63.
  const std::size_t index = (lead - 0x81u) * 190u + (second - (second < 0x7F ? 0x40u : 0x41u));
  const char32_t c = TwoByteCodePoint(index);
  return c == kNone ? Character{} : Character{c, 2};
}

bool Append(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return true;
  }
  if (c <= 0xFFFF) {
    const std::uint16_t code = Bmp()[c];
    // Zero means neither table holds the character, so the caller writes a replacement.
    if (code == 0)
      return false;
    if (code <= kTwoByteCount)
      AppendTwoByte(code - 1u, out);
    else
      AppendFourByte(static_cast<std::uint32_t>(code - kTwoByteCount - 1), out);
    return true;
  }
  if (c > 0x10FFFF)
    return false;
  // A supplementary character with a two-byte code takes it instead of the four-byte form.
  for (const TwoByteSupplementary& entry : kTwoByteSupplementary) {
    if (entry.codePoint == c) {
      AppendTwoByte(entry.index, out);
      return true;
    }
  }
  // U+10000 gives linear 189000, written as 0x90 0x30 0x81 0x30.
  AppendFourByte(kSupplementaryLinear + (c - 0x10000), out);
  return true;
}

}  // namespace text::gb18030
