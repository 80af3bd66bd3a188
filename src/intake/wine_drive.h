// Where a Windows drive path lies on Linux: in the user's Wine prefix, as Wine itself finds it.
//
// A prefix holds one entry per drive letter in its dosdevices folder: "dosdevices/c:" is a link
// to the drive's folder (usually ../drive_c), "dosdevices/z:" a link to "/". The mapping here
// only builds the path; whether a file is there is for the caller to ask.
#pragma once

#include <optional>

#include "common/types.h"

namespace intake {

// The path that the Windows path `windowsPath` ("C:\dir\app.exe") names inside the Wine prefix
// folder `prefix`: prefix + "/dosdevices/c:/dir/app.exe", the letter lowercased as Wine names
// the entries. Empty components and "." are dropped and ".." goes up one folder, never above
// the drive's root, as Windows reads a path. nullopt when the prefix is empty, the text is no
// absolute drive path ("X:\..."), or a component holds "/" (no Windows name does; a shortcut's
// text with arguments such as "/c" names no file). Texts are GB18030.
std::optional<Text> WineDrivePath(const Text& prefix, const Text& windowsPath);

}  // namespace intake
