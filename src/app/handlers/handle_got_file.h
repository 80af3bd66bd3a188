// The handlers of the drop target: registering the window, and taking in a dropped file.
#pragma once

#include <filesystem>

#include "common/types.h"
#include "platform/ports.h"

namespace intake {

// What lives from one drop to the next: the trimmed target of the last dropped shortcut.
struct DropState {
  Text resolvedTargetPath;
};

// The created event: registers the main window as a drop target for file lists.
void HandleCreated(platform::Ports& ports);

// The got-file event: shows the dropped file's name, size and icon and keeps its path and MD5
// in the hidden edit boxes. `eventText` is one path, or several each followed by CR LF.
// `iconTempPath` is the icon file, in the native encoding; its folder is made (mode 0700) when
// missing.
void HandleGotFile(const Text& eventText, const std::filesystem::path& iconTempPath,
                   DropState& state);

// Shows and digests the resolved shortcut target held in `state`.
void ApplyTargetPath(const DropState& state);

}  // namespace intake
