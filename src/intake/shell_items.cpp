#include "intake/shell_items.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "common/byte_reader.h"
#include "text/encoding.h"

namespace intake {
namespace {

using Clsid = std::array<std::uint8_t, 16>;

// Class ids as stored (first three fields little-endian).
// {20D04FE0-3AEA-1069-A2D8-08002B30309D} My Computer
constexpr Clsid kMyComputerClsid = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                    0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
// {208D2C60-3AEA-1069-A2D7-08002B30309D} My Network Places
constexpr Clsid kNetworkPlacesClsid = {0x60, 0x2C, 0x8D, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                       0xA2, 0xD7, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
// {F02C1A0D-BE21-4350-88B0-7367FC96EF3C} Network
constexpr Clsid kNetworkClsid = {0x0D, 0x1A, 0x2C, 0xF0, 0x21, 0xBE, 0x50, 0x43,
                                 0x88, 0xB0, 0x73, 0x67, 0xFC, 0x96, 0xEF, 0x3C};

constexpr std::uint8_t kRootItem = 0x1F;
constexpr std::size_t kRootClsidAt = 4;
// Volume items: class types 0x20..0x2F, the drive name in a 20-byte field.
constexpr std::size_t kVolumeNameAt = 3;
constexpr std::size_t kVolumeNameSize = 20;
// Network locations: class types with 0x40 under the mask 0x70; the location at byte 5.
constexpr std::size_t kLocationAt = 5;
// File entries: class types 0x30..0x3F; flag 0x04 marks a UTF-16 primary name.
constexpr std::uint8_t kFileEntryUnicode = 0x04;
constexpr std::size_t kPrimaryNameAt = 14;
// The file entry extension block that holds the long name.
constexpr std::uint32_t kFileEntryExtension = 0xBEEF0004;
constexpr std::size_t kExtensionHeaderSize = 8;

enum class Root { kNone, kComputer, kNetwork };

// A NUL-terminated ANSI string from `offset` up to `end` (exclusive); nullopt without a NUL.
std::optional<Text> AnsiZ(const ByteReader& item, std::size_t offset, std::size_t end) {
  auto area = item.slice(offset, end > offset ? end - offset : 0);
  if (!area)
    return std::nullopt;
  Text out;
  while (auto byte = area->u8()) {
    if (*byte == 0)
      return out;
    out.push_back(static_cast<char>(*byte));
  }
  return std::nullopt;
}

// A NUL-terminated UTF-16LE string read from `reader`'s position, converted to GB18030;
// nullopt without a NUL. The reader is left after the terminator.
std::optional<Text> UnicodeZ(ByteReader& reader) {
  std::u16string units;
  while (auto unit = reader.u16()) {
    if (*unit == 0)
      return text::Utf16ToGb18030(units);
    units.push_back(static_cast<char16_t>(*unit));
  }
  return std::nullopt;
}

std::optional<Root> RootOf(const ByteReader& item) {
  auto clsid = item.slice(kRootClsidAt, 16);
  if (!clsid)
    return std::nullopt;
  const auto is = [&](const Clsid& id) {
    return std::equal(id.begin(), id.end(), clsid->data().begin());
  };
  if (is(kMyComputerClsid))
    return Root::kComputer;
  if (is(kNetworkPlacesClsid) || is(kNetworkClsid))
    return Root::kNetwork;
  return std::nullopt;
}

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "C:\" from a volume item whose name is a drive ("C:\" or "C:"); nullopt for any other
// volume (one named by a class id instead).
std::optional<Text> DriveOf(const ByteReader& item) {
  auto name = AnsiZ(item, kVolumeNameAt, std::min(item.size(), kVolumeNameAt + kVolumeNameSize));
  if (!name || name->size() < 2 || name->size() > 3 || !IsAsciiLetter((*name)[0]) ||
      (*name)[1] != ':' || (name->size() == 3 && (*name)[2] != '\\')) {
    return std::nullopt;
  }
  return name->substr(0, 2) + "\\";
}

// The long name of a file entry extension block, when the block's version carries one.
std::optional<Text> LongName(const ByteReader& block) {
  auto version = block.u16_at(2);
  if (!version || *version < 3)
    return std::nullopt;
  // The fields before the name grew with the versions of the block.
  std::size_t at = 20;
  if (*version >= 9)
    at = 46;
  else if (*version == 8)
    at = 42;
  else if (*version == 7)
    at = 38;
  auto rest = block.slice_from(at);
  if (!rest)
    return std::nullopt;
  return UnicodeZ(*rest);
}

// The file entry extension block, found through the offset in the item's last two bytes (the
// blocks end with the offset of the first one); nullopt when that offset leads to no such block.
std::optional<std::pair<std::size_t, ByteReader>> FileEntryExtension(const ByteReader& item) {
  if (item.size() < 2)
    return std::nullopt;
  auto at = item.u16_at(item.size() - 2);
  if (!at || *at < kPrimaryNameAt)
    return std::nullopt;
  auto size = item.u16_at(*at);
  auto signature = item.u32_at(*at + 4u);
  if (!size || !signature || *size < kExtensionHeaderSize || *signature != kFileEntryExtension)
    return std::nullopt;
  auto block = item.slice(*at, *size);
  if (!block)
    return std::nullopt;
  return std::make_pair(static_cast<std::size_t>(*at), *block);
}

// A file entry's name: the long name of its extension block when it has one, else its
// primary name. The primary name ends at its NUL or, when it is not terminated, where the
// extension block starts; nullopt when it runs to the end of the item.
std::optional<Text> FileEntryName(const ByteReader& item, std::uint8_t type) {
  auto extension = FileEntryExtension(item);
  if (extension) {
    auto long_name = LongName(extension->second);
    if (long_name && !long_name->empty())
      return long_name;
  }
  const std::size_t end = extension ? extension->first : item.size();
  auto area = item.slice(kPrimaryNameAt, end > kPrimaryNameAt ? end - kPrimaryNameAt : 0);
  if (!area)
    return std::nullopt;
  const bool unicode = (type & kFileEntryUnicode) != 0;
  Text ansi;
  std::u16string units;
  for (;;) {
    const std::optional<std::uint16_t> unit =
        unicode ? area->u16() : std::optional<std::uint16_t>(area->u8());
    if (!unit)
      break;
    if (*unit == 0)
      return unicode ? text::Utf16ToGb18030(units) : ansi;
    if (unicode) {
      units.push_back(static_cast<char16_t>(*unit));
    } else {
      ansi.push_back(static_cast<char>(*unit));
    }
  }
  if (!extension)
    return std::nullopt;
  return unicode ? text::Utf16ToGb18030(units) : ansi;
}

Text JoinName(const Text& path, const Text& name) {
  if (!path.empty() && path.back() == '\\')
    return path + name;
  return path + "\\" + name;
}

}  // namespace

Text ShellItemListPath(std::span<const std::uint8_t> id_list) {
  ByteReader list(id_list);
  Root root = Root::kNone;
  Text path;
  bool has_entries = false;
  for (;;) {
    const std::size_t start = list.position();
    auto size = list.u16();
    if (!size)
      return {};  // no terminal item
    if (*size == 0)
      return path;
    auto item = ByteReader(id_list).slice(start, *size);
    if (*size < 3 || !item || !list.seek(start + *size))
      return {};
    const std::uint8_t type = *item->u8_at(2);

    if (root == Root::kNone) {
      auto kind = type == kRootItem ? RootOf(*item) : std::nullopt;
      if (!kind)
        return {};
      root = *kind;
    } else if ((type & 0xF0) == 0x20 && root == Root::kComputer && path.empty()) {
      auto drive = DriveOf(*item);
      if (!drive)
        return {};
      path = *drive;
    } else if ((type & 0x70) == 0x40 && root == Root::kNetwork && !has_entries) {
      // Domains and whole networks come before the server and the share; only a UNC
      // location ("\\server" or "\\server\share") names a place in the file system.
      auto location = AnsiZ(*item, kLocationAt, item->size());
      if (!location)
        return {};
      if (location->rfind("\\\\", 0) == 0) {
        path = *location;
      } else if (!path.empty()) {
        return {};
      }
    } else if ((type & 0xF0) == 0x30 && !path.empty()) {
      auto name = FileEntryName(*item, type);
      if (!name || name->empty())
        return {};
      path = JoinName(path, *name);
      has_entries = true;
    } else {
      return {};
    }
  }
}

}  // namespace intake
