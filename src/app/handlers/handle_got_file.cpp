#include "app/handlers/handle_got_file.h"

#include <optional>

#include "intake/file_ops.h"
#include "intake/md5.h"
#include "intake/save_file_icon.h"
#include "intake/shortcut.h"
#include "intake/shown_name.h"
#include "intake/wine_drive.h"
#include "platform/files.h"
#include "text/encoding.h"
#include "text/path_encoding.h"
#include "text/text_ops.h"
#include "window/ids.h"
#include "window/properties.h"

namespace app {
namespace {

using window::PropertyKind;
namespace ids = window::ids;
using intake::DigestFile;
using intake::FileDigest;
using intake::FileSizeOf;
using intake::FindOnWineDrive;
using intake::FolderAccess;
using intake::PathStyle;
using intake::ReadWholeFile;
using intake::ResolveShortcutTarget;
using intake::SaveFileIconReport;
using intake::ShownName;

void WriteText(std::int32_t control, const Text& value) {
  window::WriteProperty(ids::MainWindow, control, PropertyKind::kText, value);
}

// The digest of `file`, or nothing when the file cannot be read: a scan must never show the
// verdict of some other content (the empty input's) for a file not read. The reading runs as
// busy work, so the window keeps painting while a large file is digested. Returns the length
// of what was digested, the file's length when it was opened.
std::optional<std::uint64_t> ShowDigestOf(const Text& file, platform::Ports& ports) {
  std::optional<FileDigest> digest;
  ports.RunBusy([&] { digest = DigestFile(file); });
  WriteText(ids::编辑框2, digest ? digest->md5 : Text{});
  if (!digest)
    return std::nullopt;
  return digest->length;
}

// The file that a shortcut's target names here: on a drive letter, the file in the Wine
// prefix when it is there (its names matched as Wine matches them); otherwise the target text
// itself, as stored.
Text FileForTarget(const Text& target, const Text& winePrefix) {
  static const FolderAccess kFiles{[](const Text& path) { return FileSizeOf(path) >= 0; },
                                   platform::FolderEntries};
  return FindOnWineDrive(winePrefix, target, kFiles).value_or(target);
}

void ShowIcon(const Text& inspected, const std::optional<platform::IconPlace>& iconPlace) {
  // The icon is written only into a folder of the user's own that no one else can enter (not
  // through a link, not into a folder left open to others). A file that yields no icon clears
  // the box instead of showing an earlier file's icon.
  const bool written = iconPlace && platform::EnsurePrivateFolder(iconPlace->folder) &&
                       SaveFileIconReport(inspected, 0, iconPlace->file, 1).written;
  const Bytes icon = written ? ReadWholeFile(iconPlace->file) : Bytes{};
  window::WriteProperty(ids::MainWindow, ids::图片框1, PropertyKind::kPicture, icon);
}

// The verdict beside the window belongs to the file it was asked for: once another file (or
// other contents under the same path) is inspected, the sentence and its icon go.
void ClearVerdictIfAnotherFile(const Text& pathBefore, const Text& digestBefore) {
  if (window::ReadText(ids::MainWindow, ids::编辑框1) == pathBefore &&
      window::ReadText(ids::MainWindow, ids::编辑框2) == digestBefore)
    return;
  WriteText(ids::透明标签1, Text{});
  window::WriteProperty(ids::MainWindow, ids::图片框2, PropertyKind::kPicture, Bytes{});
}

bool IsShortcutExtension(const Text& path) {
  const Text extension =
      text::RightText(path, text::TextLength(path) - text::FindTextBackward(path, ".", true));
  return text::CompareText(extension, "lnk") == 0 || text::CompareText(extension, "LNK") == 0;
}

}  // namespace

Text NameAndSizeText(const Text& name, const Text& size) {
  static const Text kNameCaption = text::Utf8ToGb18030("文件名：");
  static const Text kSizeCaption = text::Utf8ToGb18030("\r\n\r\n文件大小：");
  return text::JoinText({kNameCaption, name, kSizeCaption, size});
}

void HandleCreated(platform::Ports& ports) {
  ports.RegisterDropTarget();
}

Text ApplyTargetPath(const DropState& state, const Text& winePrefix, platform::Ports& ports) {
  WriteText(ids::编辑框1, state.resolvedTargetPath);
  const Text file = FileForTarget(window::ReadText(ids::MainWindow, ids::编辑框1), winePrefix);
  ShowDigestOf(file, ports);
  return file;
}

void HandleGotFile(const Text& eventText, const std::optional<platform::IconPlace>& iconPlace,
                   const Text& winePrefix, DropState& state, platform::Ports& ports) {
  const Text pathBefore = window::ReadText(ids::MainWindow, ids::编辑框1);
  const Text digestBefore = window::ReadText(ids::MainWindow, ids::编辑框2);
  const bool shortcut = IsShortcutExtension(eventText);
  Text opened;
  // The length of the dropped file that was digested, when it was.
  std::optional<std::uint64_t> digestedLength;
  if (shortcut) {
    state.resolvedTargetPath = text::TrimText(ResolveShortcutTarget(eventText));
    opened = ApplyTargetPath(state, winePrefix, ports);
  } else {
    WriteText(ids::编辑框1, eventText);
    opened = window::ReadText(ids::MainWindow, ids::编辑框1);
    digestedLength = ShowDigestOf(opened, ports);
  }
  ClearVerdictIfAnotherFile(pathBefore, digestBefore);

  // The edit box keeps the path as delivered or stored; the icon comes from the file opened.
  const Text inspected = window::ReadText(ids::MainWindow, ids::编辑框1);
  ShowIcon(opened, iconPlace);

  // The size is the delivered file's own: for a shortcut, the shortcut file's size. For a file
  // that was digested it is the length digested, so that a file still growing (a download in
  // progress) shows the size that belongs with its digest.
  const Text size = text::NumberToText(digestedLength ? static_cast<std::int64_t>(*digestedLength)
                                                      : FileSizeOf(eventText));
  const Text name = ShownName(inspected, shortcut ? PathStyle::kWindows : PathStyle::kNative);
  WriteText(ids::透明标签3, NameAndSizeText(name, size));
}

}  // namespace app
