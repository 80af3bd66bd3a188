#include "platform/windows/native_path.h"

#include "text/path_encoding.h"

namespace platform::windows {

std::optional<std::wstring> WidePath(const Text& path) {
  if (path.empty() || path.find('\0') != Text::npos)
    return std::nullopt;
  const std::u16string units = text::Gb18030ToUtf16Path(path);
  return std::wstring(units.begin(), units.end());
}

Text CorePath(std::wstring_view wide) {
  return text::Utf16PathToGb18030(std::u16string(wide.begin(), wide.end()));
}

}  // namespace platform::windows
