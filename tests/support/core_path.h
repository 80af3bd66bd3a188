// Native paths as the core's GB18030 texts, the way a front end hands a dropped file's path to
// the core, and back.
#pragma once

#include <filesystem>
#include <string>

#include "common/types.h"
#include "text/path_encoding.h"

namespace testsupport {

// The GB18030 text of a native path: its UTF-8 bytes on POSIX, its UTF-16 units on Windows.
inline Text CorePath(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::wstring& wide = path.native();
  return text::Utf16PathToGb18030(std::u16string(wide.begin(), wide.end()));
#else
  return text::Utf8PathToGb18030(path.native());
#endif
}

// The native path of a GB18030 text.
inline std::filesystem::path NativePath(const Text& core) {
#ifdef _WIN32
  const std::u16string units = text::Gb18030ToUtf16Path(core);
  return std::filesystem::path(std::wstring(units.begin(), units.end()));
#else
  return std::filesystem::path(text::Gb18030ToUtf8Path(core));
#endif
}

}  // namespace testsupport
