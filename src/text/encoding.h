// Code-page conversion at the OS boundary: GB18030 (the core's texts) <-> UTF-8 / UTF-16.
//
// GB18030 maps every Unicode scalar value, so valid input converts both ways without loss.
// Invalid input never fails the call: each byte (or code unit) that does not start a valid
// sequence becomes U+FFFD when converting to Unicode, and an unpaired surrogate or invalid
// UTF-8 byte becomes GB18030's encoding of U+FFFD (0x84 0x31 0xA4 0x37) when converting to
// GB18030; conversion then resumes at the next unit.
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
