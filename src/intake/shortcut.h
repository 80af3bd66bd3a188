// Resolving a dropped shortcut to the text of what it starts.
#pragma once

#include "common/types.h"

namespace intake {

// The shortcut file read for a path: the path itself when it holds ".lnk" anywhere (in any mix
// of cases), otherwise the path with ".lnk" appended.
Text ShortcutFileFor(const Text& path);

// The stored target path of the shortcut, one space, and its arguments ("C:\Tools\app.exe -x";
// a shortcut without arguments gives the path and one trailing space). Empty when the file is
// missing, damaged or not a shortcut. The stored path is returned as it is, whether or not the
// target exists.
Text ResolveShortcutTarget(const Text& path);

}  // namespace intake
