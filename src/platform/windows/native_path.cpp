#include "platform/windows/native_path.h"

#include <windows.h>

#include "text/path_encoding.h"

namespace platform::windows {
namespace {

// The longest path that every W function takes as it is; CreateDirectoryW allows MAX_PATH less
// room for an 8.3 name.
constexpr std::size_t kShortPathLimit = MAX_PATH - 12;

// A long path reaches the W functions only in its extended-length form ("\\?\C:\..." or
// "\\?\UNC\server\share\..."), which is taken as it is: so the path is made full first
// (GetFullPathNameW resolves "." and ".." and turns "/" into "\"). Shorter paths, and those that
// cannot be made full, stay as they are.
std::wstring ExtendedLengthForm(std::wstring wide) {
  if (wide.size() < kShortPathLimit || wide.starts_with(L"\\\\?\\"))
    return wide;
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0)
    return wide;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed)
    return wide;
  full.resize(length);
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
    return L"\\\\?\\" + full;
  if (full.starts_with(L"\\\\") && !full.starts_with(L"\\\\.\\"))
    return L"\\\\?\\UNC\\" + full.substr(2);
  return wide;
}

}  // namespace

std::optional<std::wstring> WidePath(const Text& path) {
  if (path.empty() || path.find('\0') != Text::npos)
    return std::nullopt;
  const std::u16string units = text::Gb18030ToUtf16Path(path);
  return ExtendedLengthForm(std::wstring(units.begin(), units.end()));
}

Text CorePath(std::wstring_view wide) {
  return text::Utf16PathToGb18030(std::u16string(wide.begin(), wide.end()));
}

}  // namespace platform::windows
