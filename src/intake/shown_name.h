// The file name shown for an inspected path.
#pragma once

#include "common/types.h"

namespace intake {

// A shortcut's target is a Windows path; a dropped path is a path of this system.
enum class PathStyle { kWindows, kNative };

// The text after the path's last separator: "\" for a Windows path, the system's own for a
// native one ("/" on POSIX, "\" on Windows). The whole text when it holds none; empty when it
// ends with one. The search walks double-byte characters as units, so a 0x5C byte inside a GBK
// character never splits it.
Text ShownName(const Text& path, PathStyle style);

}  // namespace intake
