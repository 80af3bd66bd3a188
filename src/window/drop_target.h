// Drop-target decisions that do not depend on the windowing system: which effect a drag over
// the window gets, and the text of the got-file event a drop raises.
#pragma once

#include <vector>

#include "common/types.h"

namespace window {

// What a drag may do with the dragged data.
enum class DropEffect { kNone, kCopy, kMove, kLink };

// The effects that the drag source allows.
struct AllowedEffects {
  bool copy = false;
  bool move = false;
  bool link = false;
};

// The effect shown to the drag source, from whether the data offers a list of files, the keys
// held and the effects the source allows: Ctrl asks for a copy, Shift for a move, both together
// for nothing; with neither, the first allowed of copy, move and link.
DropEffect ChooseDropEffect(bool offersFileList, bool ctrlHeld, bool shiftHeld,
                            AllowedEffects allowed);

// The got-file event text for the dropped paths (already in the core's code page): one path
// alone as it is; several paths each followed by "\r\n"; no path gives the empty text.
Text DropEventText(const std::vector<Text>& paths);

}  // namespace window
