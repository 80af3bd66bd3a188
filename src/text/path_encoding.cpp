/*
 * Converts file names between the OS forms and GB18030 texts through one byte form: UTF-8 where it
 * is well formed, with any other byte carried as an escape code point in U+F780..U+F7FF.
 * Utf8PathToGb18030 encodes each character that has a GB18030 code and escapes every other byte,
 * and UTF-16 input is first turned into that byte form by Utf16ToBytes. GbToBytes undoes the
 * escapes, and the UTF-16 and display conversions then read those bytes again.
 */
#include "text/path_encoding.h"

#include <cstdint>

#include "text/gb18030.h"
#include "text/unicode.h"

namespace text {
namespace {

// The byte is added to the base, so 0xD6 travels as U+F7D6.
constexpr char32_t kEscapeBase = 0xF700;  // byte b (0x80..0xFF) <-> U+F700 + b
constexpr char32_t kEscapeFirst = kEscapeBase + 0x80;
constexpr char32_t kEscapeLast = kEscapeBase + 0xFF;

bool IsEscape(char32_t c) {
  return c >= kEscapeFirst && c <= kEscapeLast;
}

// The byte form of GB18030 text: escaped bytes as themselves, other characters in UTF-8.
std::string GbToBytes(std::string_view gb) {
  std::string out;
  out.reserve(gb.size() + gb.size() / 2);
  std::size_t at = 0;
  while (at < gb.size()) {
    const gb18030::Character ch = gb18030::DecodeAt(gb, at);
    // A GB18030 byte that starts no character becomes U+FFFD, and decoding resumes at the next
    // byte.
    if (ch.length == 0) {
      unicode::AppendUtf8(0xFFFD, out);
      ++at;
      continue;
    }
    // Subtracting the base gives back the original byte, so U+F7D6 becomes 0xD6.
    if (IsEscape(ch.codePoint))
      out += static_cast<char>(ch.codePoint - kEscapeBase);
    else
      unicode::AppendUtf8(ch.codePoint, out);
    at += ch.length;
  }
  return out;
}

// Lone surrogates as three bytes each; everything else as UTF-8.
std::string Utf16ToBytes(std::u16string_view units) {
  std::string out;
  out.reserve(units.size() * 3);
  std::size_t at = 0;
  while (at < units.size()) {
    const unicode::CodePoint c = unicode::DecodeUtf16At(units, at);
    if (c.length == 0) {
      // A lone surrogate is written in its three-byte form, so 0xD800 becomes ED A0 80.
      // Utf8PathToGb18030 then escapes these bytes one at a time.
      unicode::AppendUtf8(units[at], out);
      ++at;
    } else {
      unicode::AppendUtf8(c.value, out);
      at += c.length;
    }
  }
  return out;
}

}  // namespace

Text Utf8PathToGb18030(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size() + bytes.size() / 2);
  std::size_t at = 0;
  while (at < bytes.size()) {
    const unicode::CodePoint c = unicode::DecodeUtf8At(bytes, at);
    // A real character in the escape range is refused here and escaped byte by byte, so on the way
    // back it cannot be read as an escaped byte.
    if (c.length != 0 && !IsEscape(c.value) && gb18030::Append(c.value, out)) {
      at += c.length;
      continue;
    }
    // Never ASCII here: every ASCII byte is a character with a code.
    gb18030::Append(kEscapeBase + static_cast<std::uint8_t>(bytes[at]), out);
    ++at;
  }
  return out;
}

std::string Gb18030ToUtf8Path(std::string_view gb) {
  return GbToBytes(gb);
}

Text Utf16PathToGb18030(std::u16string_view units) {
  return Utf8PathToGb18030(Utf16ToBytes(units));
}

std::u16string Gb18030ToUtf16Path(std::string_view gb) {
  const std::string bytes = GbToBytes(gb);
  std::u16string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Surrogates are allowed so that the three-byte forms from Utf16ToBytes turn back into the
    // lone units they came from.
    const unicode::CodePoint c = unicode::DecodeUtf8At(bytes, at, /*allowSurrogates=*/true);
    if (c.length == 0) {
      out += u'\uFFFD';
      ++at;
    } else {
      unicode::AppendUtf16(c.value, out);
      at += c.length;
    }
  }
  return out;
}

Text PathForDisplay(std::string_view gb) {
  const std::string bytes = GbToBytes(gb);
  Text out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const unicode::CodePoint c = unicode::DecodeUtf8At(bytes, at);
    // A byte run that is well-formed UTF-8 is re-encoded into GB18030.
    if (c.length != 0 && gb18030::Append(c.value, out)) {
      at += c.length;
      continue;
    }
    // A multi-byte GB18030 character is already in the form the result takes.
    const gb18030::Character g = gb18030::DecodeAt(bytes, at);
    if (g.length > 1) {
      out.append(bytes, at, g.length);
      at += g.length;
      continue;
    }
    // The byte is neither UTF-8 nor the start of a multi-byte GB18030 character, so it becomes
    // U+FFFD.
    gb18030::Append(0xFFFD, out);
    ++at;
  }
  return out;
}

}  // namespace text
