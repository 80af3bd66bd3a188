// UTF-8 and UTF-16 one code point at a time, for the GB18030 conversions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text::unicode {

struct CodePoint {
  char32_t value = 0;
  std::size_t length = 0;  // in input units; 0 when the input there is not well formed
};

// The well-formed UTF-8 sequence that starts at byte `at` (< utf8.size()): no overlong form,
// no surrogate, nothing above U+10FFFF, nothing cut off. With `allowSurrogates`, the
// three-byte forms of U+D800..U+DFFF are read too (how lone UTF-16 surrogates travel as bytes).
CodePoint DecodeUtf8At(std::string_view utf8, std::size_t at, bool allowSurrogates = false);

// The code point at unit `at` (< utf16.size()): a surrogate pair or one other unit; a surrogate
// without its partner gives length 0.
CodePoint DecodeUtf16At(std::u16string_view utf16, std::size_t at);

// Appends `c` (at most U+10FFFF; a surrogate becomes its three-byte form).
void AppendUtf8(char32_t c, std::string& out);
// Appends `c` (a scalar value, or a surrogate as one unit).
void AppendUtf16(char32_t c, std::u16string& out);

}  // namespace text::unicode
