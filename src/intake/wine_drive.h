// Where a Windows drive path lies on Linux: in the user's Wine prefix, as Wine itself finds it.
//
// A prefix holds one entry per drive letter in its dosdevices folder: "dosdevices/c:" is a link
// to the drive's folder (usually ../drive_c), "dosdevices/z:" a link to "/". The mapping here
// builds paths; the file system is reached only through what the caller hands in.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "common/types.h"

namespace intake {

// A Windows drive path taken apart for a Wine prefix: the dosdevices entry of its drive and
// the names below it.
struct WineDriveParts {
  Text drive;  // prefix + "/dosdevices/c:", the letter lowercased as Wine names the entries
  std::vector<Text> names;
};

// `windowsPath` ("C:\dir\app.exe") taken apart for the Wine prefix folder `prefix`. Empty
// components and "." are dropped and ".." goes up one folder, never above the drive's root, as
// Windows reads a path. nullopt when the prefix is empty, the text is no absolute drive path
// ("X:\..."), or a name holds "/" (no Windows name does; a shortcut's text with arguments such
// as "/c" names no file). Texts are GB18030.
std::optional<WineDriveParts> SplitWineDrivePath(const Text& prefix, const Text& windowsPath);

// The same, joined: prefix + "/dosdevices/c:/dir/app.exe".
std::optional<Text> WineDrivePath(const Text& prefix, const Text& windowsPath);

// How a lookup sees the file system: whether a path names something, and the names in a
// folder (empty when it cannot be listed).
struct FolderAccess {
  std::function<bool(const Text&)> exists;
  std::function<std::vector<Text>(const Text&)> list;
};

// The path of what `windowsPath` names in the prefix, each name matched as Wine matches it:
// as it is when such an entry exists, else the entry of its folder that equals it ignoring
// the case of ASCII letters (the first in byte order when several do). nullopt when the drive
// or a name is not there.
std::optional<Text> FindOnWineDrive(const Text& prefix, const Text& windowsPath,
                                    const FolderAccess& access);

}  // namespace intake
