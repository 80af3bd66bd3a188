// GB18030 one character at a time: the codec under the conversions of encoding.h and
// path_encoding.h. Single bytes 0x00..0x7F are ASCII; two-byte codes come from a table, the
// four-byte codes of the BMP from runs of consecutive code points, and the supplementary planes
// (0x90308130..0xE3329A35) by arithmetic. The mapping is glibc's (the 2022 edition): 24
// private-use code points have no code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text::gb18030 {

struct Character {
  char32_t codePoint = 0;
  std::size_t length = 0;  // 0: no valid character starts there
};

// The character that starts at byte `at` (< gb.size()) of `gb`. A byte that starts nothing
// (0x80, 0xFF), a code without a character and a sequence cut off by the end give length 0.
Character DecodeAt(std::string_view gb, std::size_t at);

// Appends the GB18030 code of the scalar value `c`; false, appending nothing, when it has none
// (a surrogate, a value above U+10FFFF, one of the 24 private-use code points).
bool Append(char32_t c, std::string& out);

}  // namespace text::gb18030
