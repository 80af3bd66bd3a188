// Translates Qt's drag and drop into the core's drop decisions: whether the dragged data is a
// list of local files, which effects the source allows, and the dropped paths as core texts.
#pragma once

#include <vector>

#include <QDropEvent>
#include <QMimeData>

#include "common/types.h"
#include "window/drop_target.h"

namespace platform::qt {

// True when the data is a list of files (text/uri-list holding file: addresses only). Text,
// HTML and lists of web addresses are not file lists.
bool OffersFileList(const QMimeData& data);

// Effect for a drag event (enter, move or drop) from its data, the keys held and the actions
// the source allows.
intake::DropEffect EffectFor(const QDropEvent& event);

Qt::DropAction ToQtAction(intake::DropEffect effect);

// The dropped files' paths, converted from the file system's UTF-8 to GB18030, in list order.
std::vector<Text> DroppedPaths(const QMimeData& data);

}  // namespace platform::qt
