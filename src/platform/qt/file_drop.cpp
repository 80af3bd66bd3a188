/*
 * Converts between Qt's drag-and-drop objects and the core window's types, in both directions.
 * Dropped paths are rebuilt from the percent-encoded bytes of each URL, so that file names that
 * are not UTF-8 survive the conversion.
 */
#include "platform/qt/file_drop.h"

#include <QUrl>

#include "text/path_encoding.h"

namespace platform::qt {

namespace {
const QString kUriList = QStringLiteral("text/uri-list");
}

bool OffersFileList(const QMimeData& data) {
  if (!data.hasFormat(kUriList)) {
    return false;
  }
  // An empty list passes this check: the loop never runs, so data with the format but no URLs
  // counts as a file list.
  const QList<QUrl> urls = data.urls();
  for (const QUrl& url : urls) {
    if (!url.isLocalFile()) {
      return false;
    }
  }
  return true;
}

DragState DragStateOf(const QDropEvent& event, bool offersFileList) {
  const Qt::KeyboardModifiers keys = event.modifiers();
  const Qt::DropActions possible = event.possibleActions();
  return DragState{
      offersFileList,
      window::KeyState{keys.testFlag(Qt::ControlModifier), keys.testFlag(Qt::ShiftModifier),
                       keys.testFlag(Qt::AltModifier)},
      window::AllowedEffects{possible.testFlag(Qt::CopyAction), possible.testFlag(Qt::MoveAction),
                             possible.testFlag(Qt::LinkAction)}};
}

void AnswerWith(QDropEvent& event, window::DropEffect effect) {
  event.setDropAction(ToQtAction(effect));
  // kNone both sets IgnoreAction and ignores the event, so the source sees the drop refused.
  if (effect == window::DropEffect::kNone)
    event.ignore();
  else
    event.accept();
}

Qt::DropAction ToQtAction(window::DropEffect effect) {
  switch (effect) {
    case window::DropEffect::kCopy:
      return Qt::CopyAction;
    case window::DropEffect::kMove:
      return Qt::MoveAction;
    case window::DropEffect::kLink:
      return Qt::LinkAction;
    case window::DropEffect::kNone:
      break;
  }
  return Qt::IgnoreAction;
}

namespace {

QByteArray NativeNameOf(const QUrl& url) {
  // The name's bytes come from the URL's percent-encoding, not from QUrl::toLocalFile(): a
  // QString can't hold bytes that are not UTF-8, and they would arrive as U+FFFD.
  QByteArray native;
  // The host is kept as toLocalFile() names it. For example, host srv with path /a%20b gives
  // //srv/a b.
  if (!url.host().isEmpty())
    native = "//" + url.host(QUrl::FullyEncoded).toUtf8();  // as toLocalFile() names it
  // FullyEncoded yields only ASCII, so toLatin1 loses nothing, and the decoding step restores the
  // raw bytes.
  native += QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
  return native;
}

}  // namespace

std::vector<Text> DroppedPaths(const QMimeData& data) {
  std::vector<Text> paths;
  const QList<QUrl> urls = data.urls();
  // No local-file check is made here: every URL in the list yields a path.
  for (const QUrl& url : urls) {
    const QByteArray native = NativeNameOf(url);
    paths.push_back(text::Utf8PathToGb18030(
        std::string_view(native.constData(), static_cast<std::size_t>(native.size()))));
  }
  return paths;
}

}  // namespace platform::qt
