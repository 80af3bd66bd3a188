/*
 * Maps a Windows drive path onto a Wine prefix's dosdevices folder. SplitWineDrivePath does the
 * parsing for both public calls: WineDrivePath only joins its parts, while FindOnWineDrive walks
 * them name by name through the caller's FolderAccess. Splitting and comparing step over whole
 * GB18030 characters, so trail bytes are never read as letters or separators.
 */
#include "intake/wine_drive.h"

#include <algorithm>

#include "text/text_ops.h"

namespace intake {
namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Length in bytes of the GB18030 character that starts at `i`.
std::size_t CharLength(const Text& t, std::size_t i) {
  if (static_cast<unsigned char>(t[i]) < 0x80)
    return 1;
  // The length is clamped to the bytes left. A lead byte alone at the end counts as 1, so callers
  // never step past the text.
  if (i + 1 < t.size()) {
    const auto second = static_cast<unsigned char>(t[i + 1]);
    if (second >= 0x30 && second <= 0x39)
      return std::min<std::size_t>(4, t.size() - i);
  }
  return std::min<std::size_t>(2, t.size() - i);
}

// Equal but for the case of ASCII letters. The bytes of a double-byte character compare
// exactly: a GBK trail byte may have a letter's value.
bool EqualIgnoringAsciiCase(const Text& a, const Text& b) {
  if (a.size() != b.size())
    return false;
  // Character lengths come from a, and since the sizes match, the same span of b is compared. A
  // letter-valued trail byte is compared exactly, not case-folded.
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t n = CharLength(a, i);
    if (n == 1 ? AsciiLower(a[i]) != AsciiLower(b[i]) : a.compare(i, n, b, i, n) != 0)
      return false;
    i += n;
  }
  return true;
}

}  // namespace

std::optional<WineDriveParts> SplitWineDrivePath(const Text& prefix, const Text& windowsPath) {
  if (prefix.empty() || windowsPath.size() < 3 || !IsAsciiLetter(windowsPath[0]) ||
      windowsPath[1] != ':' || windowsPath[2] != '\\') {
    return std::nullopt;
  }
  WineDriveParts parts;
  // Split at backslashes, walking double-byte characters as units: the second byte of a GBK
  // character may be 0x5C.
  Text rest = windowsPath.substr(3);
  for (;;) {
    // A negative result means no backslash is left, so the whole rest is the last name.
    const std::int32_t at = text::FindText(rest, "\\", false);
    const Text name = at < 0 ? rest : text::LeftText(rest, at - 1);
    if (name.find('/') != Text::npos)
      return std::nullopt;
    // ".." at the drive's root is dropped, so "C:\..\x" gives only the name "x".
    if (name == "..") {
      if (!parts.names.empty())
        parts.names.pop_back();
    } else if (!name.empty() && name != ".") {
      parts.names.push_back(name);
    }
    if (at < 0)
      break;
    rest = text::RightText(rest, text::TextLength(rest) - at);
  }

  parts.drive = prefix;
  // Trailing slashes are cut but a lone "/" is kept. "/home/u/.wine/" gives
  // "/home/u/.wine/dosdevices/c:" and "/" gives "/dosdevices/c:".
  while (parts.drive.size() > 1 && parts.drive.back() == '/')
    parts.drive.pop_back();
  if (parts.drive != "/")
    parts.drive += '/';
  parts.drive += "dosdevices/";
  parts.drive += AsciiLower(windowsPath[0]);
  parts.drive += ':';
  return parts;
}

std::optional<Text> WineDrivePath(const Text& prefix, const Text& windowsPath) {
  auto parts = SplitWineDrivePath(prefix, windowsPath);
  if (!parts)
    return std::nullopt;
  Text out = parts->drive;
  for (const Text& name : parts->names)
    out += "/" + name;
  return out;
}

std::optional<Text> FindOnWineDrive(const Text& prefix, const Text& windowsPath,
                                    const FolderAccess& access) {
  auto parts = SplitWineDrivePath(prefix, windowsPath);
  // The dosdevices entry must exist before any name is looked up.
  if (!parts || !access.exists(parts->drive))
    return std::nullopt;
  Text path = parts->drive;
  for (const Text& name : parts->names) {
    // An exact entry wins, so the folder is only listed when it is missing.
    if (access.exists(path + "/" + name)) {
      path += "/" + name;
      continue;
    }
    std::vector<Text> entries = access.list(path);
    // Sorting makes the pick among several case-insensitive matches independent of the order the
    // listing came in.
    std::sort(entries.begin(), entries.end());
    auto match = std::find_if(entries.begin(), entries.end(), [&](const Text& entry) {
      return EqualIgnoringAsciiCase(entry, name);
    });
    // An empty listing, for a folder that cannot be listed, also ends here.
    if (match == entries.end())
      return std::nullopt;
    path += "/" + *match;
  }
  return path;
}

}  // namespace intake
