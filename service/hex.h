// Hexadecimal digests: parsed in either case, written in lower case.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace reputation {

// Parses exactly 2*N hexadecimal digits (upper or lower case) into N bytes; anything else,
// including surrounding spaces, gives nothing.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> ParseHex(std::string_view text);

std::string ToHex(const std::uint8_t* bytes, std::size_t size);

template <std::size_t N>
std::string ToHex(const std::array<std::uint8_t, N>& bytes) {
  return ToHex(bytes.data(), N);
}

}  // namespace reputation
