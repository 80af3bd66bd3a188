/*
 * Gives the tests reference conversions between GB18030 and UTF-8, UTF-16 and UTF-32 by driving
 * iconv through a small wrapper that owns one descriptor. Each public function keeps its converter
 * in a function-local static, so a descriptor is opened once and reused, and every conversion
 * first resets its shift state. Whole converts a single code in one call and fails on any stop.
 * Replacing walks a whole string; when iconv rejects input, it asks a unit-size function how many
 * bytes to skip, appends a fixed replacement and goes on.
 */
#include "text/iconv_reference.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace text::reference {
namespace {

class Converter {
 public:
  // iconv_open returns (iconv_t)-1 on failure; that value is kept as is, and the destructor then
  // skips iconv_close.
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1))
      iconv_close(cd_);
  }
  // Copying is deleted so each descriptor is closed by exactly one owner.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of `input` in one call; nullopt when iconv stops before its end.
  std::optional<std::string> Whole(std::string_view input) {
    // Resets the shift state, so a conversion that failed earlier on this shared descriptor cannot
    // affect this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    // Output is bounded at 64 bytes; a result that does not fit makes iconv fail with E2BIG, and
    // Whole returns nullopt.
    char buffer[64];
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    // A return of -1 covers invalid input, input cut off at the end and a full buffer; inLeft != 0
    // rejects any input left unconsumed.
    if (iconv(cd_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
      return std::nullopt;
    return std::string(buffer, sizeof buffer - outLeft);
  }

  // Converts `input`, replacing each unit that iconv rejects (invalid, or cut off at the end) by
  // `replacement` and going on after it. `unitAt` gives the size of the rejected unit.
  template <typename UnitAt>
  std::string Replacing(std::string_view input, UnitAt unitAt, std::string_view replacement) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string result;
    char buffer[4096];
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    while (inLeft > 0) {
      char* out = buffer;
      std::size_t outLeft = sizeof buffer;
      // Each pass converts as much as fits in the buffer. Output is appended even after an error,
      // because iconv has already written everything before the stop; E2BIG only means the buffer
      // filled, so the loop runs again with it emptied.
      const std::size_t rc = iconv(cd_, &in, &inLeft, &out, &outLeft);
      result.append(buffer, sizeof buffer - outLeft);
      if (rc != static_cast<std::size_t>(-1) || errno == E2BIG)
        continue;
      // The rejected unit starts at the count of bytes consumed so far.
      const std::size_t unit = unitAt(input, input.size() - inLeft);
      // Clamped so a unit that runs past the end skips only what is left: unitAt gives 2, but 1
      // byte remains, so 1 is skipped.
      const std::size_t skip = inLeft < unit ? inLeft : unit;
      in += skip;
      inLeft -= skip;
      result.append(replacement);
      // Clears any state left by the failed call before resuming after the skipped unit.
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return result;
  }

 private:
  iconv_t cd_;
};

// For GB18030 input, each rejected position costs one byte.
std::size_t OneByte(std::string_view, std::size_t) {
  return 1;
}
std::size_t OneUnit(std::string_view, std::size_t) {
  // A UTF-16LE unit is two bytes.
  return 2;
}
// The size comes from the lead byte: 0xF0 and up gives 4, 0xE0 gives 3, 0xC0 gives 2, anything
// else 1. A sequence that would run past the end, or whose later byte is not 10xxxxxx, counts as
// 1. For "\xE6\x9F" "a", the lead says 3, but 'a' & 0xC0 is 0x40, so only 0xE6 is replaced and
// 0x9F is tried again.
std::size_t Utf8Sequence(std::string_view input, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(input[at]);
  const std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (at + size > input.size())
    return 1;
  for (std::size_t i = 1; i < size; ++i) {
    if ((static_cast<std::uint8_t>(input[at + i]) & 0xC0) != 0x80)
      return 1;
  }
  return size;
}

// Writes the least significant byte first.
std::string Utf32Le(char32_t c) {
  std::string s(4, '\0');
  for (std::size_t i = 0; i < 4; ++i)
    s[i] = static_cast<char>((c >> (8 * i)) & 0xFF);
  return s;
}

std::u16string FromUtf16Le(const std::string& bytes) {
  // Pairs are read low byte first; an odd trailing byte is dropped by the halving.
  std::u16string out(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                   (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
  }
  return out;
}

std::string ToUtf16Le(std::u16string_view units) {
  std::string out(units.size() * 2, '\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    out[2 * i] = static_cast<char>(units[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return out;
}

Converter& GbToUtf32() {
  static Converter c("UTF-32LE", "GB18030");
  return c;
}
Converter& Utf32ToGb() {
  static Converter c("GB18030", "UTF-32LE");
  return c;
}

constexpr std::string_view kGbReplacement = "\x84\x31\xA4\x37";

}  // namespace

// Succeeds only when the whole input becomes exactly one 4-byte unit, which is assembled from
// index 3 down to 0; for example, bytes 37 68 00 00 give 0x6837.
std::optional<char32_t> DecodeOne(std::string_view gb) {
  const std::optional<std::string> out = GbToUtf32().Whole(gb);
  if (!out || out->size() != 4)
    return std::nullopt;
  char32_t c = 0;
  for (std::size_t i = 4; i-- > 0;)
    c = (c << 8) | static_cast<std::uint8_t>((*out)[i]);
  return c;
}

std::optional<std::string> EncodeOne(char32_t c) {
  return Utf32ToGb().Whole(Utf32Le(c));
}

std::string Gb18030ToUtf8(std::string_view gb) {
  static Converter c("UTF-8", "GB18030");
  // Rejected GB18030 input is replaced one byte at a time by the UTF-8 replacement bytes.
  return c.Replacing(gb, OneByte, "\xEF\xBF\xBD");
}

std::string Utf8ToGb18030(std::string_view utf8) {
  static Converter c("GB18030", "UTF-8");
  return c.Replacing(utf8, Utf8Sequence, kGbReplacement);
}

std::u16string Gb18030ToUtf16(std::string_view gb) {
  static Converter c("UTF-16LE", "GB18030");
  // The replacement is given as UTF-16LE bytes, so FromUtf16Le reads it as a single unit.
  return FromUtf16Le(c.Replacing(gb, OneByte, "\xFD\xFF"));
}

std::string Utf16ToGb18030(std::u16string_view utf16) {
  static Converter c("GB18030", "UTF-16LE");
  // The units are flattened to little-endian bytes first, and OneUnit then skips a whole rejected
  // unit.
  return c.Replacing(ToUtf16Le(utf16), OneUnit, kGbReplacement);
}

}  // namespace text::reference
