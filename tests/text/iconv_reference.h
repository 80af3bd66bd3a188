// glibc's iconv as the reference the GB18030 codec is checked against: one code at a time, and
// whole strings with the codec's documented replacement rules built on iconv's error reports.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace text::reference {

// The one code point that `gb` decodes to whole, or nullopt.
std::optional<char32_t> DecodeOne(std::string_view gb);
// The GB18030 code of `c`, or nullopt when iconv refuses it.
std::optional<std::string> EncodeOne(char32_t c);

std::string Gb18030ToUtf8(std::string_view gb);
std::string Utf8ToGb18030(std::string_view utf8);
std::u16string Gb18030ToUtf16(std::string_view gb);
std::string Utf16ToGb18030(std::u16string_view utf16);

}  // namespace text::reference
