// Paths between the core's GB18030 texts and the UTF-16 names of the Windows API's W functions.
//
// The conversion is the core's own lossless one (text/path_encoding.h), not a code page of the
// system's: every name Windows can hold, unpaired surrogates included, comes back unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/types.h"

namespace platform::windows {

// The UTF-16 form of a GB18030 path, in the extended-length form ("\\?\") when it is too long
// for the W functions otherwise; nullopt when it is empty or holds a NUL (a W function would
// read it cut short and reach another file).
std::optional<std::wstring> WidePath(const Text& path);

// A UTF-16 name as a GB18030 path.
Text CorePath(std::wstring_view wide);

}  // namespace platform::windows
