/*
 * Decisions for drags over the window that make no windowing calls: the effect a drag gets and the
 * text a drop hands to the got-file event.
 */
#include "window/drop_target.h"

namespace window {

DropEffect ChooseDropEffect(bool offersFileList, bool ctrlHeld, bool shiftHeld,
                            AllowedEffects allowed) {
  // Data without a file list is refused whatever the keys; Ctrl with Shift also refuses, even from
  // a source allowing both.
  if (!offersFileList || (ctrlHeld && shiftHeld)) {
    return DropEffect::kNone;
  }
  if (ctrlHeld) {
    return allowed.copy ? DropEffect::kCopy : DropEffect::kNone;
  }
  if (shiftHeld) {
    return allowed.move ? DropEffect::kMove : DropEffect::kNone;
  }
  if (allowed.copy) {
    return DropEffect::kCopy;
  }
  if (allowed.move) {
    return DropEffect::kMove;
  }
  if (allowed.link) {
    return DropEffect::kLink;
  }
  return DropEffect::kNone;
}

// No path skips the loop and gives the empty text; two paths a and b give "a\r\nb\r\n".
Text DropEventText(const std::vector<Text>& paths) {
  if (paths.size() == 1) {
    return paths.front();
  }
  Text text;
  for (const Text& path : paths) {
    text += path;
    text += "\r\n";
  }
  return text;
}

}  // namespace window
