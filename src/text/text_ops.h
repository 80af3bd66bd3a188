// Byte-string operations: measure, cut, search, trim, compare, join, convert.
//
// Texts are bytes in the system's code page (GB18030); lengths, counts and positions count
// bytes, positions are 1-based and -1 means "not found". The cutting operations work on raw
// bytes; the searches and TrimText walk the text by characters (a byte of 0x80 or above starts
// a two-byte character together with the byte after it), so a match never begins on the second
// byte of a double-byte character. A text ends at its first NUL byte.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "common/types.h"

namespace text {

std::int32_t TextLength(std::string_view t);
Text LeftText(std::string_view t, std::int32_t n);
Text RightText(std::string_view t, std::int32_t n);
Text MidText(std::string_view t, std::int32_t start, std::int32_t n);
std::int32_t FindText(std::string_view t, std::string_view needle, bool ignoreCase);
std::int32_t FindTextBackward(std::string_view t, std::string_view needle, bool ignoreCase);
Text TrimText(std::string_view t);
int CompareText(std::string_view a, std::string_view b);
Text JoinText(std::initializer_list<std::string_view> parts);
Text NumberToText(std::int32_t v);
// The 64-bit form shows file sizes in full.
Text NumberToText(std::int64_t v);
Text BytesToText(const Bytes& b);

// The piece of `source` between the first `startMarker` and the first `endMarker` after it
// (either marker may be empty); empty when nothing is found.
Text TextBetween(std::string_view source, std::string_view startMarker, std::string_view endMarker);

}  // namespace text
