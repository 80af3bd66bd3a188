// Per-user folders on POSIX, after the XDG base directory rules.
#include "platform/user_folders.h"

#include <cstdlib>
#include <string>

#include "text/path_encoding.h"

namespace platform {
namespace {

// The value of an environment variable when it names an absolute path; a relative one is
// invalid under the XDG rules (and would land in whatever folder the program runs in).
const char* AbsolutePathFrom(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] == '/' ? value : nullptr;
}

}  // namespace

std::optional<IconPlace> IconFilePlace() {
  // The user's cache folder; else the user's runtime folder (private, though emptied at logout).
  // Without any of them there is no folder of the user's own: a shared one such as /tmp would
  // let another user plant a link or read the icon, so none is used.
  std::string base;
  if (const char* cache = AbsolutePathFrom("XDG_CACHE_HOME")) {
    base = cache;
  } else if (const char* home = AbsolutePathFrom("HOME")) {
    base = std::string(home) + "/.cache";
  } else if (const char* runtime = AbsolutePathFrom("XDG_RUNTIME_DIR")) {
    base = runtime;
  } else {
    return std::nullopt;
  }
  const std::string folder = base + "/chasha";
  return IconPlace{text::Utf8PathToGb18030(folder), text::Utf8PathToGb18030(folder + "/1.ico")};
}

Text WinePrefixFolder() {
  // As Wine itself picks it: $WINEPREFIX, else ~/.wine. Wine refuses a prefix that is not an
  // absolute path, and so does this.
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0')
    return *prefix == '/' ? text::Utf8PathToGb18030(prefix) : Text{};
  if (const char* home = AbsolutePathFrom("HOME"))
    return text::Utf8PathToGb18030(std::string(home) + "/.wine");
  return {};
}

}  // namespace platform
