/*
 * Converts digests between hexadecimal text and bytes. ParseHex looks each character up in a
 * table, collects an invalid flag across every digit and rejects the text once at the end. ToHex
 * writes two lower-case digits per byte.
 */
#include "hex.h"

namespace reputation {
namespace {

// Digit values by byte, 16 for a byte that is no hexadecimal digit: a digest is parsed
// without a branch per digit (random digits would mispredict half of them).
constexpr std::array<std::uint8_t, 256> kDigitValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(16);
  for (int i = 0; i < 10; ++i)
    values[static_cast<std::size_t>('0' + i)] = static_cast<std::uint8_t>(i);
  for (int i = 0; i < 6; ++i) {
    values[static_cast<std::size_t>('a' + i)] = static_cast<std::uint8_t>(10 + i);
    values[static_cast<std::size_t>('A' + i)] = static_cast<std::uint8_t>(10 + i);
  }
  return values;
}();

std::uint8_t DigitValue(char c) {
  return kDigitValues[static_cast<unsigned char>(c)];
}

}  // namespace

template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> ParseHex(std::string_view text) {
  if (text.size() != 2 * N)
    return std::nullopt;
  std::array<std::uint8_t, N> out{};
  unsigned invalid = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const std::uint8_t high = DigitValue(text[2 * i]);
    const std::uint8_t low = DigitValue(text[2 * i + 1]);
    // A non-digit maps to 16, so bit 4 of either value flags the whole text; for example, 'g'
    // gives 16.
    invalid |= (high | low) & 16u;
    out[i] = static_cast<std::uint8_t>((high << 4) | (low & 15));
  }
  if (invalid != 0)
    return std::nullopt;
  return out;
}

// The template is defined only here, so N other than 16 or 20 will not link.
template std::optional<std::array<std::uint8_t, 16>> ParseHex<16>(std::string_view);
template std::optional<std::array<std::uint8_t, 20>> ParseHex<20>(std::string_view);

std::string ToHex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(2 * size, '0');
  for (std::size_t i = 0; i < size; ++i) {
    // The high nibble comes first: the byte 0xA7 becomes "a7".
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return out;
}

}  // namespace reputation
