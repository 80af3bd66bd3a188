#include "text/encoding.h"

#include <cstdint>

#include "text/gb18030.h"
#include "text/unicode.h"

namespace text {
namespace {

constexpr std::string_view kReplacementGb18030 = "\x84\x31\xA4\x37";
constexpr char32_t kReplacement = 0xFFFD;

// How much of invalid UTF-8 one replacement stands for: the whole sequence its lead byte
// announces when the continuation bytes are there (an overlong form, an encoded surrogate, a
// character without a GB18030 code), otherwise the one byte.
std::size_t Utf8Unit(std::string_view input, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(input[at]);
  const std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (input.size() - at < size)
    return 1;
  for (std::size_t i = 1; i < size; ++i) {
    if ((static_cast<std::uint8_t>(input[at + i]) & 0xC0) != 0x80)
      return 1;
  }
  return size;
}

// Decodes GB18030, handing each code point to `append`; a byte that starts no valid character
// becomes U+FFFD and decoding resumes at the next byte.
template <typename Append>
void DecodeGb18030(std::string_view gb, Append append) {
  std::size_t at = 0;
  while (at < gb.size()) {
    const gb18030::Character ch = gb18030::DecodeAt(gb, at);
    if (ch.length == 0) {
      append(kReplacement);
      ++at;
    } else {
      append(ch.codePoint);
      at += ch.length;
    }
  }
}

}  // namespace

std::string Gb18030ToUtf8(std::string_view gb) {
  std::string out;
  out.reserve(gb.size() + gb.size() / 2);
  DecodeGb18030(gb, [&](char32_t c) { unicode::AppendUtf8(c, out); });
  return out;
}

std::u16string Gb18030ToUtf16(std::string_view gb) {
  std::u16string out;
  out.reserve(gb.size());
  DecodeGb18030(gb, [&](char32_t c) { unicode::AppendUtf16(c, out); });
  return out;
}

Text Utf8ToGb18030(std::string_view utf8) {
  Text out;
  out.reserve(utf8.size());
  std::size_t at = 0;
  while (at < utf8.size()) {
    const unicode::CodePoint c = unicode::DecodeUtf8At(utf8, at);
    if (c.length != 0 && gb18030::Append(c.value, out)) {
      at += c.length;
    } else {
      out += kReplacementGb18030;
      at += Utf8Unit(utf8, at);
    }
  }
  return out;
}

Text Utf16ToGb18030(std::u16string_view utf16) {
  Text out;
  out.reserve(utf16.size() * 2);
  std::size_t at = 0;
  while (at < utf16.size()) {
    const unicode::CodePoint c = unicode::DecodeUtf16At(utf16, at);
    if (c.length != 0 && gb18030::Append(c.value, out)) {
      at += c.length;
    } else {
      out += kReplacementGb18030;
      at += 1;  // an unpaired surrogate, or a BMP character without a code
    }
  }
  return out;
}

}  // namespace text
