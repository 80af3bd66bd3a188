#include "intake/shell_link.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/byte_reader.h"
#include "intake/shell_items.h"
#include "text/encoding.h"

namespace intake {
namespace {

constexpr std::uint32_t kHeaderSize = 0x4C;
// CLSID 00021401-0000-0000-C000-000000000046 as stored (first three fields little-endian).
constexpr std::array<std::uint8_t, 16> kLinkClsid = {
    0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Link flags.
constexpr std::uint32_t kHasLinkTargetIdList = 0x0001;
constexpr std::uint32_t kHasLinkInfo = 0x0002;
constexpr std::uint32_t kHasName = 0x0004;
constexpr std::uint32_t kHasRelativePath = 0x0008;
constexpr std::uint32_t kHasWorkingDir = 0x0010;
constexpr std::uint32_t kHasArguments = 0x0020;
constexpr std::uint32_t kHasIconLocation = 0x0040;
constexpr std::uint32_t kIsUnicode = 0x0080;
constexpr std::uint32_t kForceNoLinkInfo = 0x0100;

// LinkInfo flags.
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 0x1;
constexpr std::uint32_t kCommonNetworkRelativeLinkAndPathSuffix = 0x2;
constexpr std::uint32_t kLinkInfoMinHeaderSize = 0x1C;
constexpr std::uint32_t kLinkInfoUnicodeHeaderSize = 0x24;
constexpr std::uint32_t kNetworkLinkMinSize = 0x14;

// Extra data: the environment-variable form of the target path.
constexpr std::uint32_t kEnvironmentVariableBlock = 0xA0000001;
constexpr std::uint32_t kEnvironmentVariableBlockSize = 0x314;
constexpr std::size_t kEnvironmentAnsiSize = 260;
constexpr std::size_t kEnvironmentUnicodeSize = 520;

// A NUL-terminated ANSI string that starts at `offset` inside `area`; nullopt when the offset
// lies outside or no terminator follows inside the area.
std::optional<Text> AnsiStringAt(const ByteReader& area, std::uint64_t offset) {
  auto rest = area.slice_from(offset);
  if (!rest)
    return std::nullopt;
  Text out;
  for (;;) {
    auto byte = rest->u8();
    if (!byte)
      return std::nullopt;
    if (*byte == 0)
      return out;
    out.push_back(static_cast<char>(*byte));
  }
}

// A NUL-terminated UTF-16LE string at `offset` inside `area`, converted to GB18030.
std::optional<Text> UnicodeStringAt(const ByteReader& area, std::uint64_t offset) {
  auto rest = area.slice_from(offset);
  if (!rest)
    return std::nullopt;
  std::u16string units;
  for (;;) {
    auto unit = rest->u16();
    if (!unit)
      return std::nullopt;
    if (*unit == 0)
      return text::Utf16ToGb18030(units);
    units.push_back(static_cast<char16_t>(*unit));
  }
}

// The text of a fixed-size field: up to its first NUL, or all of it.
Text AnsiField(std::span<const std::uint8_t> field) {
  Text out;
  for (auto byte : field) {
    if (byte == 0)
      break;
    out.push_back(static_cast<char>(byte));
  }
  return out;
}

Text UnicodeField(std::span<const std::uint8_t> field) {
  ByteReader reader(field);
  std::u16string units;
  while (auto unit = reader.u16()) {
    if (*unit == 0)
      break;
    units.push_back(static_cast<char16_t>(*unit));
  }
  return text::Utf16ToGb18030(units);
}

// The UNC name of the share that holds the target, from a CommonNetworkRelativeLink.
std::optional<Text> NetworkName(const ByteReader& link_info, std::uint32_t offset) {
  auto size = link_info.u32_at(offset);
  if (!size || *size < kNetworkLinkMinSize)
    return std::nullopt;
  auto network = link_info.slice(offset, *size);
  if (!network)
    return std::nullopt;
  auto net_name_offset = network->u32_at(8);
  if (!net_name_offset)
    return std::nullopt;
  // A NetNameOffset beyond the fixed fields announces the Unicode offsets.
  if (*net_name_offset > kNetworkLinkMinSize) {
    auto unicode_offset = network->u32_at(kNetworkLinkMinSize);
    if (!unicode_offset)
      return std::nullopt;
    if (*unicode_offset != 0)
      return UnicodeStringAt(*network, *unicode_offset);
  }
  return AnsiStringAt(*network, *net_name_offset);
}

// A path string of the LinkInfo: the Unicode one when the header announces it and it is set,
// else the ANSI one.
std::optional<Text> LinkInfoString(const ByteReader& link_info, std::uint32_t header_size,
                                   std::uint64_t ansi_field, std::uint64_t unicode_field) {
  if (header_size >= kLinkInfoUnicodeHeaderSize) {
    auto unicode_offset = link_info.u32_at(unicode_field);
    if (!unicode_offset)
      return std::nullopt;
    if (*unicode_offset != 0)
      return UnicodeStringAt(link_info, *unicode_offset);
  }
  auto offset = link_info.u32_at(ansi_field);
  if (!offset)
    return std::nullopt;
  return AnsiStringAt(link_info, *offset);
}

Text JoinPath(const Text& base, const Text& suffix) {
  if (suffix.empty())
    return base;
  if (!base.empty() && base.back() == '\\')
    return base + suffix;
  return base + "\\" + suffix;
}

// The target path that LinkInfo gives: the share's UNC name and the common suffix when the
// target is on a network share, else the local base path and the suffix. nullopt when the
// structure is damaged; an empty text when it names no target.
std::optional<Text> LinkInfoPath(const ByteReader& link_info) {
  auto header_size = link_info.u32_at(4);
  auto flags = link_info.u32_at(8);
  if (!header_size || !flags || *header_size < kLinkInfoMinHeaderSize ||
      *header_size > link_info.size()) {
    return std::nullopt;
  }
  const bool local = (*flags & kVolumeIdAndLocalBasePath) != 0;
  const bool network = (*flags & kCommonNetworkRelativeLinkAndPathSuffix) != 0;
  if (!local && !network)
    return Text{};
  auto suffix = LinkInfoString(link_info, *header_size, 0x18, 0x20);
  if (!suffix)
    return std::nullopt;
  if (network) {
    auto network_offset = link_info.u32_at(0x14);
    if (!network_offset)
      return std::nullopt;
    auto share = NetworkName(link_info, *network_offset);
    if (!share)
      return std::nullopt;
    return JoinPath(*share, *suffix);
  }
  auto base = LinkInfoString(link_info, *header_size, 0x10, 0x1C);
  if (!base)
    return std::nullopt;
  return *base + *suffix;
}

// One StringData entry: a 16-bit count of characters, then the characters. The text ends at
// its first NUL, as the shell's string buffers do.
std::optional<Text> ReadStringData(ByteReader& reader, bool unicode) {
  auto count = reader.u16();
  if (!count)
    return std::nullopt;
  auto chars = reader.bytes(static_cast<std::uint64_t>(*count) * (unicode ? 2 : 1));
  if (!chars)
    return std::nullopt;
  return unicode ? UnicodeField(*chars) : AnsiField(*chars);
}

// The target from an EnvironmentVariableDataBlock, as stored (variables left unexpanded).
Text EnvironmentTarget(std::span<const std::uint8_t> block) {
  ByteReader reader(block);
  if (!reader.skip(8))
    return {};
  auto ansi = reader.bytes(kEnvironmentAnsiSize);
  auto unicode = reader.bytes(kEnvironmentUnicodeSize);
  if (!ansi || !unicode)
    return {};
  Text wide = UnicodeField(*unicode);
  return wide.empty() ? AnsiField(*ansi) : wide;
}

// Walks the extra-data blocks up to the terminal block; stops quietly at a block that does not
// fit. Returns the environment-variable target, if any.
Text ReadExtraData(ByteReader& reader) {
  Text environment_target;
  while (reader.remaining() >= 4) {
    const std::size_t start = reader.position();
    auto size = reader.u32();
    if (!size || *size < 8)
      break;  // the terminal block (or a size no block can have)
    auto block = ByteReader(reader.data()).slice(start, *size);
    if (!block)
      break;
    auto signature = block->u32_at(4);
    if (signature && *signature == kEnvironmentVariableBlock &&
        *size >= kEnvironmentVariableBlockSize) {
      environment_target = EnvironmentTarget(block->data());
    }
    if (!reader.seek(start + *size))
      break;
  }
  return environment_target;
}

}  // namespace

std::optional<ShellLink> ReadShellLink(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  auto header_size = reader.u32();
  if (!header_size || *header_size != kHeaderSize)
    return std::nullopt;
  auto clsid = reader.bytes(kLinkClsid.size());
  if (!clsid || !std::equal(clsid->begin(), clsid->end(), kLinkClsid.begin())) {
    return std::nullopt;
  }
  auto flags = reader.u32();
  if (!flags || !reader.seek(kHeaderSize))
    return std::nullopt;

  std::span<const std::uint8_t> id_list;
  if (*flags & kHasLinkTargetIdList) {
    auto id_list_size = reader.u16();
    if (!id_list_size)
      return std::nullopt;
    auto items = reader.bytes(*id_list_size);
    if (!items)
      return std::nullopt;
    id_list = *items;
  }

  std::optional<Text> path;
  if (*flags & kHasLinkInfo) {
    const std::size_t start = reader.position();
    auto size = reader.u32();
    if (!size || *size < kLinkInfoMinHeaderSize)
      return std::nullopt;
    auto link_info = ByteReader(bytes).slice(start, *size);
    if (!link_info || !reader.seek(start + *size))
      return std::nullopt;
    if (!(*flags & kForceNoLinkInfo)) {
      path = LinkInfoPath(*link_info);
      if (!path)
        return std::nullopt;
    }
  }

  const bool unicode = (*flags & kIsUnicode) != 0;
  ShellLink link;
  for (std::uint32_t flag :
       {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments, kHasIconLocation}) {
    if (!(*flags & flag))
      continue;
    auto value = ReadStringData(reader, unicode);
    if (!value)
      return std::nullopt;
    if (flag == kHasArguments)
      link.arguments = std::move(*value);
  }

  // The target: LinkInfo's path, else the environment-variable form, else the path that the
  // item ID list names.
  Text environment_target = ReadExtraData(reader);
  if (path && !path->empty()) {
    link.target_path = std::move(*path);
  } else if (!environment_target.empty()) {
    link.target_path = std::move(environment_target);
  } else {
    link.target_path = ShellItemListPath(id_list);
  }
  return link;
}

}  // namespace intake
