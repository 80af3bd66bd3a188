// Translates Qt's drag and drop for the core, which decides: whether the dragged data is a list
// of local files, the keys held and the effects the source allows, the dropped paths as core
// texts, and the core's answer back into Qt's.
#pragma once

#include <vector>

#include <QDropEvent>
#include <QMimeData>

#include "common/types.h"
#include "window/main_window.h"

namespace platform::qt {

// True when the data is a list of files (text/uri-list holding file: addresses only). Text,
// HTML and lists of web addresses are not file lists.
bool OffersFileList(const QMimeData& data);

// What a drag event (enter, move or drop) offers: whether its data is a list of files (decided
// at the enter), the keys held and the actions the source allows, as the core's window asks for
// them.
struct DragState {
  bool fileList = false;
  window::KeyState keys;
  window::AllowedEffects allowed;
};
DragState DragStateOf(const QDropEvent& event, bool offersFileList);

Qt::DropAction ToQtAction(window::DropEffect effect);

// Answers the drag source with the core's `effect`: accepted with that action, or ignored.
void AnswerWith(QDropEvent& event, window::DropEffect effect);

// The dropped files' paths as GB18030 texts, in list order: any name's bytes, UTF-8 or not,
// convert without loss (text/path_encoding.h).
std::vector<Text> DroppedPaths(const QMimeData& data);

}  // namespace platform::qt
