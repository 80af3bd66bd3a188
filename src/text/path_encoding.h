// File names between the OS and the core's GB18030 texts, without loss.
//
// A Linux file name is any byte string, and a Windows one any sequence of UTF-16 units; neither
// need be valid Unicode (GBK names unpacked from Windows archives, lone surrogates). The text
// conversions of encoding.h would replace such parts with U+FFFD and the file could no longer be
// opened, so paths take these functions instead:
//
// - A byte that is not part of a well-formed UTF-8 character becomes the private-use code point
//   U+F700 + byte (U+F780..U+F7FF), which converts back to that byte. So do the bytes of a
//   character that is itself in U+F780..U+F7FF or has no GB18030 code: they stand for
//   themselves byte by byte, so no real character is ever mistaken for an escaped byte.
// - UTF-16 goes through the same byte form: a lone surrogate is written as its three-byte
//   UTF-8-like form, whose bytes are then escaped as above.
//
// For every byte string x, Gb18030ToUtf8Path(Utf8PathToGb18030(x)) == x, and for every unit
// string u, Gb18030ToUtf16Path(Utf16PathToGb18030(u)) == u. Valid UTF-8 or UTF-16 outside
// U+F780..U+F7FF converts exactly as Utf8ToGb18030 / Utf16ToGb18030 would. A GB18030 byte that
// starts no character (the path did not come from these functions) becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

#include "common/types.h"

namespace text {

Text Utf8PathToGb18030(std::string_view bytes);
std::string Gb18030ToUtf8Path(std::string_view gb);
Text Utf16PathToGb18030(std::u16string_view units);
std::u16string Gb18030ToUtf16Path(std::string_view gb);

// A path of the functions above as a person should read it: the name's bytes are read as UTF-8
// where they are, and otherwise as GB18030 (names from Windows archives are mostly GBK, which
// GB18030 contains), so "\xD6\xD0\xCE\xC4.exe" shows as "中文.exe"; a byte that is neither
// shows as U+FFFD. For display only: the result does not convert back to the same path.
Text PathForDisplay(std::string_view gb);

}  // namespace text
