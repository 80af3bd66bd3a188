#include "text/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace text {
namespace {

// Converts `input` from one iconv encoding to another. Input that is invalid or cut short is
// replaced, one input unit at a time, by `replacement` (already in the output encoding), and
// conversion goes on after it.
//
// `unitAt` gives the size of the input unit that starts at an offset: a whole UTF-8 sequence
// when it is well formed (so a character the target cannot hold is replaced once), otherwise
// one byte.
using UnitSize = std::size_t (*)(std::string_view input, std::size_t at);

std::size_t OneByte(std::string_view, std::size_t) {
  return 1;
}
std::size_t TwoBytes(std::string_view, std::size_t) {
  return 2;
}

std::size_t Utf8Sequence(std::string_view input, std::size_t at) {
  const auto lead = static_cast<unsigned char>(input[at]);
  const std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (at + size > input.size())
    return 1;
  for (std::size_t i = 1; i < size; ++i) {
    if ((static_cast<unsigned char>(input[at + i]) & 0xC0) != 0x80)
      return 1;
  }
  return size;
}

std::string Convert(const char* from, const char* to, std::string_view input, UnitSize unitAt,
                    std::string_view replacement) {
  std::string out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return out;

  out.reserve(input.size() * 2 + 16);
  char buffer[4096];
  // iconv takes a non-const input pointer but does not write through it.
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, sizeof buffer - outLeft);
    if (rc != static_cast<std::size_t>(-1))
      continue;
    if (errno == E2BIG)
      continue;
    // EILSEQ (invalid) or EINVAL (incomplete at the end): replace one unit and go on.
    const std::size_t unit = unitAt(input, input.size() - inLeft);
    const std::size_t skip = inLeft < unit ? inLeft : unit;
    in += skip;
    inLeft -= skip;
    out.append(replacement);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
  }
  char* outPtr = buffer;
  std::size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, sizeof buffer - outLeft);
  iconv_close(cd);
  return out;
}

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";
constexpr std::string_view kReplacementGb18030 = "\x84\x31\xA4\x37";
constexpr std::string_view kReplacementUtf16Le = "\xFD\xFF";

std::u16string FromUtf16LeBytes(const std::string& bytes) {
  std::u16string out(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return out;
}

std::string ToUtf16LeBytes(std::u16string_view units) {
  std::string out(units.size() * 2, '\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    out[2 * i] = static_cast<char>(units[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return out;
}

}  // namespace

std::string Gb18030ToUtf8(std::string_view gb) {
  return Convert("GB18030", "UTF-8", gb, OneByte, kReplacementUtf8);
}

Text Utf8ToGb18030(std::string_view utf8) {
  return Convert("UTF-8", "GB18030", utf8, Utf8Sequence, kReplacementGb18030);
}

std::u16string Gb18030ToUtf16(std::string_view gb) {
  return FromUtf16LeBytes(Convert("GB18030", "UTF-16LE", gb, OneByte, kReplacementUtf16Le));
}

Text Utf16ToGb18030(std::u16string_view utf16) {
  return Convert("UTF-16LE", "GB18030", ToUtf16LeBytes(utf16), TwoBytes, kReplacementGb18030);
}

}  // namespace text
