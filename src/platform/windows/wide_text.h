// UTF-8 <-> UTF-16, the text of the Windows API's W functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::windows {

// nullopt when `utf8` is not valid UTF-8 (a name must reach the OS exactly as it is, or not at
// all).
std::optional<std::wstring> WideFromUtf8(std::string_view utf8);

// nullopt when `wide` holds an unpaired surrogate.
std::optional<std::string> Utf8FromWide(std::wstring_view wide);

}  // namespace platform::windows
