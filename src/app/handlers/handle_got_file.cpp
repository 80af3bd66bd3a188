#include "app/handlers/handle_got_file.h"

#include <algorithm>
#include <optional>

#include "intake/file_ops.h"
#include "intake/md5.h"
#include "intake/save_file_icon.h"
#include "intake/shortcut.h"
#include "platform/files.h"
#include "text/encoding.h"
#include "text/text_ops.h"
#include "window/ids.h"
#include "window/properties.h"

namespace app {
namespace {

using window::PropertyKind;
namespace ids = window::ids;
using intake::FileSizeOf;
using intake::Md5OfFile;
using intake::ReadWholeFile;
using intake::ResolveShortcutTarget;
using intake::SaveFileIconReport;

void WriteText(std::int32_t control, const Text& value) {
  window::WriteProperty(ids::MainWindow, control, PropertyKind::kText, value);
}

// The digest of the file named in 编辑框1, or nothing when the file cannot be read: a scan must
// never show the verdict of some other content (the empty input's) for a file not read.
void DigestInspectedFile() {
  const Text inspected = window::ReadText(ids::MainWindow, ids::编辑框1);
  const std::optional<Text> digest = Md5OfFile(inspected);
  WriteText(ids::编辑框2, digest.value_or(Text{}));
}

// The text after the last path separator: "\" (shortcut targets are Windows paths) or "/".
Text NameOf(const Text& path) {
  const std::int32_t length = text::TextLength(path);
  const std::int32_t backslash = text::FindTextBackward(path, "\\", true);
  const std::int32_t slash = text::FindTextBackward(path, "/", true);
  return text::RightText(path, length - std::max(backslash, slash));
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

bool IsShortcutExtension(const Text& path) {
  const Text extension =
      text::RightText(path, text::TextLength(path) - text::FindTextBackward(path, ".", true));
  return text::CompareText(extension, "lnk") == 0 || text::CompareText(extension, "LNK") == 0;
}

}  // namespace

void HandleCreated(platform::Ports& ports) {
  ports.RegisterDropTarget();
}

void ApplyTargetPath(const DropState& state) {
  WriteText(ids::编辑框1, state.resolvedTargetPath);
  DigestInspectedFile();
}

void HandleGotFile(const Text& eventText, const std::optional<platform::IconPlace>& iconPlace,
                   DropState& state) {
  if (IsShortcutExtension(eventText)) {
    state.resolvedTargetPath = text::TrimText(ResolveShortcutTarget(eventText));
    ApplyTargetPath(state);
  } else {
    WriteText(ids::编辑框1, eventText);
    DigestInspectedFile();
  }

  const Text inspected = window::ReadText(ids::MainWindow, ids::编辑框1);
  ShowIcon(inspected, iconPlace);

  // The size is the delivered file's own: for a shortcut, the shortcut file's size.
  static const Text kNameCaption = text::Utf8ToGb18030("文件名：");
  static const Text kSizeCaption = text::Utf8ToGb18030("\r\n\r\n文件大小：");
  const Text size = text::NumberToText(FileSizeOf(eventText));
  WriteText(ids::透明标签3, text::JoinText({kNameCaption, NameOf(inspected), kSizeCaption, size}));
}

}  // namespace app
