// Stand-in per-user folders for a system without its own yet: there is no place for the icon.
#include "platform/user_folders.h"

namespace platform {

std::optional<IconPlace> IconFilePlace() {
  return std::nullopt;
}

Text WinePrefixFolder() {
  return {};
}

}  // namespace platform
