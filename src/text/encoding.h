// Code-page conversion at the OS boundary: GB18030 (the core's texts) <-> UTF-8 / UTF-16, by
// the core's own codec (gb18030.h), the same on every OS. File names take path_encoding.h.
//
// GB18030 maps every Unicode scalar value, so valid input converts both ways without loss, with
// one exception that comes from the standard itself: the 24 private-use code points whose
// GB18030 codes the 2022 edition gave to standard characters (U+E78D..U+E796, U+E816..U+E818,
// U+E81E, U+E826, U+E82B, U+E82C, U+E831, U+E832, U+E83B, U+E843, U+E854, U+E855, U+E864)
// have no code of their own and convert like invalid input.
// Invalid input never fails the call: each byte that does not start a valid GB18030 sequence
// becomes U+FFFD when converting to Unicode; an invalid UTF-8 byte, an unpaired surrogate or a
// character without a GB18030 code becomes GB18030's encoding of U+FFFD (0x84 0x31 0xA4 0x37)
// when converting to GB18030. Conversion then resumes after that unit.
#pragma once

#include <string>
#include <string_view>

#include "common/types.h"

namespace text {

std::string Gb18030ToUtf8(std::string_view gb);
Text Utf8ToGb18030(std::string_view utf8);
std::u16string Gb18030ToUtf16(std::string_view gb);
Text Utf16ToGb18030(std::u16string_view utf16);

}  // namespace text
