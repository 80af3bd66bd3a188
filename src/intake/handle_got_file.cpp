#include "intake/handle_got_file.h"

#include <sys/stat.h>

#include <optional>
#include <system_error>

#include "intake/file_ops.h"
#include "intake/md5.h"
#include "intake/save_file_icon.h"
#include "intake/shortcut.h"
#include "intake/shown_name.h"
#include "intake/wine_drive.h"
#include "text/encoding.h"
#include "text/path_encoding.h"
#include "text/text_ops.h"
#include "window/ids.h"
#include "window/properties.h"

namespace intake {
namespace {

using window::PropertyKind;
namespace ids = window::ids;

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
                                   FolderEntries};
  return FindOnWineDrive(winePrefix, target, kFiles).value_or(target);
}

// Makes the icon file's folder, private to the user, when it is missing.
void EnsureIconFolder(const std::filesystem::path& iconTempPath) {
  const std::filesystem::path folder = iconTempPath.parent_path();
  if (folder.empty())
    return;
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec))
    return;
  std::filesystem::create_directories(folder.parent_path(), ec);
  ::mkdir(folder.c_str(), 0700);
}

void ShowIcon(const Text& inspected, const std::filesystem::path& iconTempPath) {
  EnsureIconFolder(iconTempPath);
  const Text iconPath = text::Utf8PathToGb18030(iconTempPath.string());
  // A file that yields no icon clears the box instead of showing an earlier file's icon.
  const bool written = SaveFileIconReport(inspected, 0, iconPath, 1).written;
  const Bytes icon = written ? ReadWholeFile(iconPath) : Bytes{};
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

void HandleGotFile(const Text& eventText, const std::filesystem::path& iconTempPath,
                   const std::filesystem::path& winePrefix, DropState& state,
                   platform::Ports& ports) {
  const Text pathBefore = window::ReadText(ids::MainWindow, ids::编辑框1);
  const Text digestBefore = window::ReadText(ids::MainWindow, ids::编辑框2);
  const bool shortcut = IsShortcutExtension(eventText);
  Text opened;
  // The length of the dropped file that was digested, when it was.
  std::optional<std::uint64_t> digestedLength;
  if (shortcut) {
    state.resolvedTargetPath = text::TrimText(ResolveShortcutTarget(eventText));
    opened = ApplyTargetPath(state, text::Utf8PathToGb18030(winePrefix.string()), ports);
  } else {
    WriteText(ids::编辑框1, eventText);
    opened = window::ReadText(ids::MainWindow, ids::编辑框1);
    digestedLength = ShowDigestOf(opened, ports);
  }
  ClearVerdictIfAnotherFile(pathBefore, digestBefore);

  // The edit box keeps the path as delivered or stored; the icon comes from the file opened.
  const Text inspected = window::ReadText(ids::MainWindow, ids::编辑框1);
  ShowIcon(opened, iconTempPath);

  // The size is the delivered file's own: for a shortcut, the shortcut file's size. For a file
  // that was digested it is the length digested, so that a file still growing (a download in
  // progress) shows the size that belongs with its digest.
  const Text size = text::NumberToText(digestedLength ? static_cast<std::int64_t>(*digestedLength)
                                                      : FileSizeOf(eventText));
  const Text name = ShownName(inspected, shortcut ? PathStyle::kWindows : PathStyle::kNative);
  WriteText(ids::透明标签3, NameAndSizeText(name, size));
}

}  // namespace intake
