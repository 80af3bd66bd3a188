// The handlers of the drop target: registering the window, and taking in a dropped file.
#pragma once

#include <optional>

#include "common/types.h"
#include "platform/ports.h"
#include "platform/user_folders.h"

namespace app {

// What lives from one drop to the next: the trimmed target of the last dropped shortcut.
struct DropState {
  Text resolvedTargetPath;
};

// The created event: registers the main window as a drop target for file lists.
void HandleCreated(platform::Ports& ports);

// The got-file event: shows the dropped file's name, size and icon and keeps its path and MD5
// in the hidden edit boxes. When the inspected path or its digest changes, the previous file's
// verdict sentence and icon are cleared; the hint label keeps its text. `eventText` is one path,
// or several each followed by CR LF. `iconPlace` is the icon file and its folder, which is made
// private to the user before the icon is written; without it (or when the folder cannot be made
// private) no icon is written and the icon box is cleared. `winePrefix` is the Wine prefix whose
// drives a shortcut's target on a drive letter is looked for in (empty: none). The digest runs
// through ports.RunBusy, so the window keeps painting while a large file is read.
void HandleGotFile(const Text& eventText, const std::optional<platform::IconPlace>& iconPlace,
                   const Text& winePrefix, DropState& state, platform::Ports& ports);

// The name-and-size text of 透明标签3: "文件名：" name "\r\n\r\n文件大小：" size.
Text NameAndSizeText(const Text& name, const Text& size);

// Shows the resolved shortcut target held in `state` and digests the file it names: the
// target's file in the Wine prefix when the target is on a drive letter and that file exists
// there, else the target text itself. Returns the file it digested.
Text ApplyTargetPath(const DropState& state, const Text& winePrefix, platform::Ports& ports);

}  // namespace app
