#include "intake/shortcut.h"

#include <cstddef>
#include <string_view>

#include "intake/file_ops.h"
#include "intake/shell_link.h"

namespace intake {
namespace {

// The target path and the arguments are each taken into a 1024-byte buffer.
constexpr std::size_t kMaxResultPartBytes = 1023;
// Shortcut files are a few kilobytes; anything far larger is not one.
constexpr std::uint64_t kMaxShortcutFileSize = 16 * 1024 * 1024;

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ContainsLnk(std::string_view path) {
  static constexpr std::string_view kLnk = ".lnk";
  for (std::size_t i = 0; i + kLnk.size() <= path.size(); ++i) {
    std::size_t k = 0;
    while (k < kLnk.size() && AsciiLower(path[i + k]) == kLnk[k])
      ++k;
    if (k == kLnk.size())
      return true;
  }
  return false;
}

// Length in bytes of the GB18030 character that starts at `i`.
std::size_t CharLength(std::string_view t, std::size_t i) {
  const auto lead = static_cast<unsigned char>(t[i]);
  if (lead < 0x80)
    return 1;
  if (i + 1 < t.size()) {
    const auto second = static_cast<unsigned char>(t[i + 1]);
    if (second >= 0x30 && second <= 0x39 && i + 3 < t.size())
      return 4;
  }
  return 2;
}

// The text cut to what a buffer of kMaxResultPartBytes + 1 bytes holds, never in the middle of
// a character.
Text FitBuffer(const Text& t) {
  if (t.size() <= kMaxResultPartBytes)
    return t;
  std::size_t end = 0;
  while (end < t.size()) {
    const std::size_t next = end + CharLength(t, end);
    if (next > kMaxResultPartBytes)
      break;
    end = next;
  }
  return t.substr(0, end);
}

}  // namespace

Text ShortcutFileFor(const Text& path) {
  return ContainsLnk(path) ? path : path + ".lnk";
}

Text ResolveShortcutTarget(const Text& path) {
  // Any path the file system accepts is read: the 259-unit limit of the shell's buffer is
  // Windows' own.
  auto bytes = ReadFileUpTo(ShortcutFileFor(path), kMaxShortcutFileSize);
  if (!bytes)
    return {};
  auto link = ReadShellLink(*bytes);
  if (!link)
    return {};
  return FitBuffer(link->target_path) + " " + FitBuffer(link->arguments);
}

}  // namespace intake
