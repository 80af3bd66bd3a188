// Feeds arbitrary bytes to the GB18030 conversions and checks their round trips:
// - read as a Linux file name, the bytes come back unchanged through GB18030;
// - read as UTF-16 units, a Windows file name does the same;
// - read as GB18030, the Unicode text they give (U+FFFD for what is invalid) converts to GB18030
//   and back unchanged, by UTF-8 and by UTF-16;
// - read as UTF-8 text, the GB18030 they give is canonical: it converts to UTF-8 and back
//   unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/encoding.h"
#include "text/path_encoding.h"

namespace {

void Check(bool holds) {
  if (!holds)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  Check(text::Gb18030ToUtf8Path(text::Utf8PathToGb18030(bytes)) == bytes);

  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  Check(text::Gb18030ToUtf16Path(text::Utf16PathToGb18030(units)) == units);

  const std::string utf8 = text::Gb18030ToUtf8(bytes);
  Check(text::Gb18030ToUtf8(text::Utf8ToGb18030(utf8)) == utf8);
  const std::u16string utf16 = text::Gb18030ToUtf16(bytes);
  Check(text::Gb18030ToUtf16(text::Utf16ToGb18030(utf16)) == utf16);

  const Text gb = text::Utf8ToGb18030(bytes);
  Check(text::Utf8ToGb18030(text::Gb18030ToUtf8(gb)) == gb);
  return 0;
}
