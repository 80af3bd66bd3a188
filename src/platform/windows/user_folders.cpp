// Per-user folders on Windows.
#include "platform/user_folders.h"

#include <windows.h>

#include <string>

#include "platform/windows/native_path.h"

namespace platform {

std::optional<IconPlace> IconFilePlace() {
  // The user's temporary folder, as the program has always kept its icon file there: it lies
  // in the user's profile, which other users cannot enter.
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH)
    return std::nullopt;
  std::wstring folder(buffer, length);
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
    folder.pop_back();
  const std::wstring file =
      folder + (folder.back() == L'\\' || folder.back() == L'/' ? L"" : L"\\") + L"1.ico";
  return IconPlace{windows::CorePath(folder), windows::CorePath(file)};
}

Text WinePrefixFolder() {
  // Drive letters are the system's own here: a shortcut's target is opened as it is.
  return {};
}

}  // namespace platform
