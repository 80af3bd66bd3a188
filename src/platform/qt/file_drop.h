// Translates Qt's drag and drop into the core's drop decisions: whether the dragged data is a
// list of local files, which effects the source allows, and the dropped paths as core texts.
#pragma once

#include <vector>

#include <QDropEvent>
#include <QMimeData>

#include "common/types.h"
#include "intake/drop_effect.h"

namespace platform::qt {

// True when the data is a list of files (text/uri-list holding file: addresses only). Text,
// HTML and lists of web addresses are not file lists.
bool OffersFileList(const QMimeData& data);

// Effect for a drag event (enter, move or drop) from whether its data offers a list of files
// (decided at the enter), the keys held and the actions the source allows.
intake::DropEffect EffectFor(const QDropEvent& event, bool offersFileList);

Qt::DropAction ToQtAction(intake::DropEffect effect);

// The dropped files' paths as GB18030 texts, in list order: any name's bytes, UTF-8 or not,
// convert without loss (text/path_encoding.h).
std::vector<Text> DroppedPaths(const QMimeData& data);

}  // namespace platform::qt
