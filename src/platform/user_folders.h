// The per-user folders the program writes to.
#pragma once

#include <optional>

#include "common/types.h"

namespace platform {

// Where the icon of the last dropped file is kept: a folder of the user's own, which the core
// makes private (files.h EnsurePrivateFolder) before writing, and the icon file in it. Both are
// GB18030 texts. nullopt when the user has no such folder: the icon is then not written.
struct IconPlace {
  Text folder;
  Text file;
};
std::optional<IconPlace> IconFilePlace();

// The folder of the user's Wine prefix, whose dosdevices/ map drive letters to folders here
// (GB18030); empty where there is none, or where drive letters are the system's own.
Text WinePrefixFolder();

}  // namespace platform
