// Builds small shortcut files piece by piece, for tests of the shortcut reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "common/types.h"

namespace shell_link_test {

constexpr std::uint32_t kHasIdList = 0x01;
constexpr std::uint32_t kHasLinkInfo = 0x02;
constexpr std::uint32_t kHasName = 0x04;
constexpr std::uint32_t kHasArguments = 0x20;
constexpr std::uint32_t kIsUnicode = 0x80;
constexpr std::uint32_t kForceNoLinkInfo = 0x100;
constexpr std::uint32_t kHasExpString = 0x200;

inline void PutU16(Bytes& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void PutU32(Bytes& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}
inline void PutU32At(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutU16At(Bytes& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutAnsiZ(Bytes& out, const std::string& s) {
  out.insert(out.end(), s.begin(), s.end());
  out.push_back(0);
}
inline void PutUnicodeZ(Bytes& out, const std::u16string& s) {
  for (char16_t c : s)
    PutU16(out, c);
  PutU16(out, 0);
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The 76-byte header with the given link flags.
inline Bytes Header(std::uint32_t flags) {
  Bytes out;
  PutU32(out, 0x4C);
  for (int b : {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x46}) {
    out.push_back(static_cast<std::uint8_t>(b));
  }
  PutU32(out, flags);
  out.resize(0x4C, 0);
  return out;
}

// An ID list holding one opaque item, for links that carry one.
inline Bytes IdList() {
  Bytes out;
  PutU16(out, 8);
  PutU16(out, 6);
  for (int b : {0x1F, 0x50, 0x00, 0x00})
    out.push_back(static_cast<std::uint8_t>(b));
  PutU16(out, 0);
  return out;
}

// LinkInfo of a local target: LocalBasePath + CommonPathSuffix, with the Unicode copies when
// `unicode` is set (header size 0x24).
inline Bytes LocalLinkInfo(const std::string& base, const std::string& suffix,
                           const std::u16string* unicode_base = nullptr,
                           const std::u16string* unicode_suffix = nullptr) {
  const bool unicode = unicode_base != nullptr;
  const std::uint32_t header = unicode ? 0x24 : 0x1C;
  Bytes out(header, 0);
  PutU32At(out, 4, header);
  PutU32At(out, 8, 1);
  PutU32At(out, 12, static_cast<std::uint32_t>(out.size()));  // VolumeID
  PutU32(out, 0x10);
  PutU32(out, 3);  // fixed drive
  PutU32(out, 0);
  PutU32(out, 0x10);
  PutU32(out, 0);  // empty label
  PutU32At(out, 16, static_cast<std::uint32_t>(out.size()));
  PutAnsiZ(out, base);
  PutU32At(out, 24, static_cast<std::uint32_t>(out.size()));
  PutAnsiZ(out, suffix);
  if (unicode) {
    PutU32At(out, 28, static_cast<std::uint32_t>(out.size()));
    PutUnicodeZ(out, *unicode_base);
    PutU32At(out, 32, static_cast<std::uint32_t>(out.size()));
    PutUnicodeZ(out, unicode_suffix ? *unicode_suffix : u"");
  }
  PutU32At(out, 0, static_cast<std::uint32_t>(out.size()));
  return out;
}

// LinkInfo of a target on a network share, optionally also reached through a mapped drive
// (`local_base`, e.g. "Z:\").
// `unicode_net_name` adds the Unicode copy of the share name (a 0x1C-byte network header).
inline Bytes NetworkLinkInfo(const std::string& net_name, const std::string& suffix,
                             const std::string& local_base = "",
                             const std::u16string* unicode_net_name = nullptr) {
  const bool local = !local_base.empty();
  Bytes out(0x1C, 0);
  PutU32At(out, 4, 0x1C);
  PutU32At(out, 8, local ? 3u : 2u);
  if (local) {
    PutU32At(out, 12, static_cast<std::uint32_t>(out.size()));
    PutU32(out, 0x10);
    PutU32(out, 4);  // remote drive
    PutU32(out, 0);
    PutU32(out, 0x10);
    PutU32(out, 0);
    PutU32At(out, 16, static_cast<std::uint32_t>(out.size()));
    PutAnsiZ(out, local_base);
  }
  PutU32At(out, 20, static_cast<std::uint32_t>(out.size()));
  const std::uint32_t network_header = unicode_net_name ? 0x1C : 0x14;
  Bytes network(network_header, 0);  // no device name, no provider type
  PutU32At(network, 8, network_header);
  PutAnsiZ(network, net_name);
  if (unicode_net_name) {
    PutU32At(network, 0x14, static_cast<std::uint32_t>(network.size()));
    PutUnicodeZ(network, *unicode_net_name);
  }
  PutU32At(network, 0, static_cast<std::uint32_t>(network.size()));
  out.insert(out.end(), network.begin(), network.end());
  PutU32At(out, 24, static_cast<std::uint32_t>(out.size()));
  PutAnsiZ(out, suffix);
  PutU32At(out, 0, static_cast<std::uint32_t>(out.size()));
  return out;
}

// One StringData entry, counted in characters.
inline Bytes UnicodeString(const std::u16string& s) {
  Bytes out;
  PutU16(out, static_cast<std::uint32_t>(s.size()));
  for (char16_t c : s)
    PutU16(out, c);
  return out;
}
inline Bytes AnsiString(const std::string& s) {
  Bytes out;
  PutU16(out, static_cast<std::uint32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

// An EnvironmentVariableDataBlock holding the target in both forms.
inline Bytes EnvironmentBlock(const std::string& ansi, const std::u16string& unicode) {
  Bytes out;
  PutU32(out, 0x314);
  PutU32(out, 0xA0000001);
  Bytes a(260, 0);
  std::copy(ansi.begin(), ansi.end(), a.begin());
  out.insert(out.end(), a.begin(), a.end());
  Bytes u;
  for (char16_t c : unicode)
    PutU16(u, c);
  u.resize(520, 0);
  out.insert(out.end(), u.begin(), u.end());
  return out;
}

inline Bytes Terminal() {
  return Bytes(4, 0);
}

// Item ID lists.

// One shell item: its size, its class type and the rest.
inline Bytes Item(std::uint8_t type, const Bytes& rest) {
  Bytes out;
  PutU16(out, static_cast<std::uint32_t>(3 + rest.size()));
  out.push_back(type);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// A root item with a class id given as stored.
inline Bytes RootItem(std::initializer_list<int> clsid) {
  Bytes rest{0x50};  // sort index
  for (int b : clsid)
    rest.push_back(static_cast<std::uint8_t>(b));
  return Item(0x1F, rest);
}
inline Bytes MyComputer() {
  return RootItem({0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10, 0xA2, 0xD8, 0x08, 0x00, 0x2B,
                   0x30, 0x30, 0x9D});
}
inline Bytes NetworkRoot() {
  return RootItem({0x0D, 0x1A, 0x2C, 0xF0, 0x21, 0xBE, 0x50, 0x43, 0x88, 0xB0, 0x73, 0x67, 0xFC,
                   0x96, 0xEF, 0x3C});
}

// A volume item named like "C:" (a 20-byte name field and two more bytes).
inline Bytes Volume(const std::string& drive, std::uint8_t type = 0x2F) {
  Bytes rest(drive.begin(), drive.end());
  rest.resize(22, 0);
  return Item(type, rest);
}

inline Bytes NetworkLocation(std::uint8_t type, const std::string& location) {
  Bytes rest{0x00, 0x01};  // unknown, flags
  PutAnsiZ(rest, location);
  rest.push_back(0);
  return Item(type, rest);
}

// A file entry item: the primary name in ANSI (as stored, GBK) or UTF-16 (class type flag
// 0x04), then, when `version` is not 0, a 0xBEEF0004 extension block of that version holding
// `long_name`. `signature` lets a test store another block in its place.
struct FileEntryFields {
  std::string primary;
  std::u16string unicode_primary;  // used when not empty
  std::u16string long_name;
  int version = 9;
  std::uint32_t signature = 0xBEEF0004;
  std::uint8_t type = 0x32;
};
inline Bytes FileEntry(const FileEntryFields& fields) {
  const bool unicode = !fields.unicode_primary.empty();
  Bytes rest(11, 0);  // unknown, file size, modification time, attributes
  if (unicode) {
    PutUnicodeZ(rest, fields.unicode_primary);
  } else {
    PutAnsiZ(rest, fields.primary);
    if ((3 + rest.size()) % 2 != 0)
      rest.push_back(0);
  }
  if (fields.version != 0) {
    const std::size_t block_at = 3 + rest.size();
    Bytes block;
    PutU16(block, 0);  // size, set below
    PutU16(block, static_cast<std::uint32_t>(fields.version));
    PutU32(block, fields.signature);
    block.resize(block.size() + 8 + 2, 0);  // creation, access, unknown
    if (fields.version >= 7)
      block.resize(block.size() + 18, 0);  // unknown, file reference, unknown
    PutU16(block, 0);                      // long string size
    if (fields.version >= 9)
      block.resize(block.size() + 4, 0);
    if (fields.version >= 8)
      block.resize(block.size() + 4, 0);
    PutUnicodeZ(block, fields.long_name);
    PutU16(block, static_cast<std::uint32_t>(block_at));  // version offset
    block[0] = static_cast<std::uint8_t>(block.size());
    block[1] = static_cast<std::uint8_t>(block.size() >> 8);
    rest.insert(rest.end(), block.begin(), block.end());
  }
  return Item(static_cast<std::uint8_t>(fields.type | (unicode ? 0x04 : 0x00)), rest);
}
inline Bytes FileEntry(const std::string& short_name, const std::u16string& long_name) {
  return FileEntry(FileEntryFields{short_name, u"", long_name});
}

// The items followed by the terminal item.
inline Bytes ItemList(std::initializer_list<Bytes> items) {
  Bytes out = Concat(items);
  PutU16(out, 0);
  return out;
}
// A LinkTargetIDList: its size, then the items and the terminal item.
inline Bytes IdListOf(std::initializer_list<Bytes> items) {
  const Bytes list = ItemList(items);
  Bytes out;
  PutU16(out, static_cast<std::uint32_t>(list.size()));
  out.insert(out.end(), list.begin(), list.end());
  return out;
}

}  // namespace shell_link_test
