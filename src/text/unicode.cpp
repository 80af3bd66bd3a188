/*
 * Decodes and encodes single code points in UTF-8 and UTF-16. DecodeUtf8At picks the sequence
 * length and the allowed range of the second byte from the lead byte. It then checks each
 * continuation byte and builds the value six bits at a time. DecodeUtf16At joins a high and a low
 * surrogate. Malformed input gives length 0, and the caller chooses how far to skip.
 */
#include "text/unicode.h"

#include <cstdint>

namespace text::unicode {

CodePoint DecodeUtf8At(std::string_view utf8, std::size_t at, bool allowSurrogates) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(utf8[at + i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80)
    return {lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  // The second byte's range depends on the lead (no overlong form, nothing past U+10FFFF).
  std::uint8_t low = 0x80, high = 0xBF;
  // Leads C0 and C1 would only give overlong two-byte forms, so they are rejected.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    // E0 needs a second byte of at least A0, which rules out overlong forms. ED is capped at 9F to
    // rule out U+D800..U+DFFF unless surrogates are allowed.
    if (lead == 0xE0)
      low = 0xA0;
    else if (lead == 0xED && !allowSurrogates)
      high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    // F0 needs at least 90, which rules out overlong forms, and F4 is capped at 8F to keep the
    // value at or below U+10FFFF.
    if (lead == 0xF0)
      low = 0x90;
    else if (lead == 0xF4)
      high = 0x8F;
  } else {
    // Continuation bytes 80..BF and leads F5..FF start nothing.
    return {};
  }
  // This catches a sequence that is cut off by the end of the input.
  if (utf8.size() - at < length)
    return {};
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t b = byte(i);
    if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF))
      return {};
    // For E4 B8 AD, the value goes 0x4 -> 0x138 -> 0x4E2D.
    value = (value << 6) | (b & 0x3Fu);
  }
  return {value, length};
}

CodePoint DecodeUtf16At(std::u16string_view utf16, std::size_t at) {
  const char16_t unit = utf16[at];
  if (unit < 0xD800 || unit > 0xDFFF)
    return {unit, 1};
  // A low surrogate first, or a high surrogate in the last unit, has no partner.
  if (unit >= 0xDC00 || at + 1 >= utf16.size())
    return {};
  const char16_t low = utf16[at + 1];
  if (low < 0xDC00 || low > 0xDFFF)
    return {};
  // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  return {0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00u), 2};
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // For U+00E9, the bytes are C3 A9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(char32_t c, std::u16string& out) {
  if (c < 0x10000) {
    out += static_cast<char16_t>(c);
  } else {
    // For U+1F600, 0xF600 splits into 0x3D (giving D83D) and 0x200 (giving DE00).
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  }
}

}  // namespace text::unicode
