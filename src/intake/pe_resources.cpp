#include "intake/pe_resources.h"

#include <algorithm>
#include <utility>

#include "common/byte_reader.h"

namespace intake {
namespace {

constexpr std::uint64_t kDirectoryHeaderSize = 16;
constexpr std::uint64_t kDirectoryEntrySize = 8;
constexpr std::uint64_t kDataEntrySize = 16;
constexpr std::uint32_t kHighBit = 0x80000000u;
// A group resource lists at most 65535 images of 14 bytes after its 6-byte header.
constexpr std::uint64_t kMaxGroupBytes = 6 + 14 * 0xFFFFull;

// Reads the resource directory tree inside one stretch of the file.
class ResourceTree {
 public:
  ResourceTree(const ByteSource& file, const PeImage& image, FileRange area)
      : file_(file), image_(image), area_(area) {}

  std::optional<Bytes> ReadArea(std::uint64_t offset, std::uint64_t count) const {
    if (offset > area_.size || count > area_.size - offset)
      return std::nullopt;
    return file_.Read(area_.offset + offset, count);
  }

  // The entries of the directory at `offset`, in stored order; at most `limit` of them.
  std::optional<std::vector<ResourceEntry>> Directory(std::uint32_t offset,
                                                      std::uint64_t limit = 0x20000) const {
    auto header = ReadArea(offset, kDirectoryHeaderSize);
    if (!header)
      return std::nullopt;
    ByteReader h(*header);
    auto namedCount = h.u16_at(12);
    auto idCount = h.u16_at(14);
    if (!namedCount || !idCount)
      return std::nullopt;
    const std::uint64_t count = std::min(std::uint64_t{*namedCount} + *idCount, limit);
    auto raw = ReadArea(std::uint64_t{offset} + kDirectoryHeaderSize, kDirectoryEntrySize * count);
    if (!raw)
      return std::nullopt;
    ByteReader r(*raw);
    std::vector<ResourceEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
      auto name = r.u32();
      auto target = r.u32();
      if (!name || !target)
        return std::nullopt;
      entries.push_back(ResourceEntry{(*name & kHighBit) != 0, *name & ~kHighBit,
                                      (*target & kHighBit) != 0, *target & ~kHighBit});
    }
    return entries;
  }

  // The first numbered entry of the root directory with the given type number.
  std::optional<ResourceEntry> TypeDirectory(std::uint32_t type) const {
    auto root = Directory(0);
    if (!root)
      return std::nullopt;
    for (const ResourceEntry& e : *root) {
      if (!e.named && e.id == type) {
        if (!e.directory)
          return std::nullopt;
        return e;
      }
    }
    return std::nullopt;
  }

  // The data of a name-level entry: the first language's data entry, read when its size is at
  // most `maxSize`; with `cut` larger data is cut to `maxSize` instead.
  std::optional<Bytes> Data(const ResourceEntry& name, std::uint64_t maxSize, bool cut) const {
    if (!name.directory)
      return std::nullopt;
    // Only the first language is used: reading one entry keeps a group that lists the same
    // image many times from rereading a large language directory each time.
    auto languages = Directory(name.offset, 1);
    if (!languages || languages->empty() || languages->front().directory)
      return std::nullopt;
    auto entry = ReadArea(languages->front().offset, kDataEntrySize);
    if (!entry)
      return std::nullopt;
    ByteReader d(*entry);
    auto rva = d.u32();
    auto size = d.u32();
    if (!rva || !size)
      return std::nullopt;
    std::uint64_t wanted = *size;
    if (wanted > maxSize) {
      if (!cut)
        return std::nullopt;
      wanted = maxSize;
    }
    auto at = image_.MapRange(*rva, wanted);
    if (!at)
      return std::nullopt;
    return file_.Read(*at, wanted);
  }

 private:
  const ByteSource& file_;
  const PeImage& image_;
  FileRange area_;
};

std::optional<ResourceTree> TreeOf(const ByteSource& file, const PeImage& image) {
  auto area = image.ResourceArea();
  if (!area)
    return std::nullopt;
  return ResourceTree(file, image, *area);
}

// The numbered RT_ICON entries sorted by number; equal numbers keep their stored order, so a
// search finds the first one stored.
std::vector<std::pair<std::uint32_t, ResourceEntry>> IconIndex(
    const std::vector<ResourceEntry>& names) {
  std::vector<std::pair<std::uint32_t, ResourceEntry>> index;
  for (const ResourceEntry& e : names) {
    if (!e.named)
      index.emplace_back(e.id, e);
  }
  std::stable_sort(index.begin(), index.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return index;
}

}  // namespace

std::optional<std::vector<ResourceEntry>> ListIconGroups(const ByteSource& file,
                                                         const PeImage& image) {
  auto tree = TreeOf(file, image);
  if (!tree)
    return std::nullopt;
  auto type = tree->TypeDirectory(kResourceTypeGroupIcon);
  if (!type)
    return std::nullopt;
  return tree->Directory(type->offset);
}

std::optional<IconSet> ReadIconGroup(const ByteSource& file, const PeImage& image,
                                     const ResourceEntry& group) {
  auto tree = TreeOf(file, image);
  if (!tree)
    return std::nullopt;
  auto groupData = tree->Data(group, kMaxGroupBytes, /*cut=*/true);
  if (!groupData)
    return std::nullopt;
  ByteReader g(*groupData);
  auto count = g.u16_at(4);
  if (!count || *count == 0 || 6 + 14 * std::uint64_t{*count} > groupData->size())
    return std::nullopt;

  auto iconType = tree->TypeDirectory(kResourceTypeIcon);
  if (!iconType)
    return std::nullopt;
  auto iconNames = tree->Directory(iconType->offset);
  if (!iconNames)
    return std::nullopt;
  const auto index = IconIndex(*iconNames);

  std::uint64_t budget = std::min(file.size(), kMaxIconSetBytes);
  IconSet icons;
  icons.reserve(*count);
  for (std::uint16_t i = 0; i < *count; ++i) {
    auto id = g.u16_at(6 + 14 * std::uint64_t{i} + 12);
    if (!id)
      return std::nullopt;
    auto found = std::lower_bound(index.begin(), index.end(), std::uint32_t{*id},
                                  [](const auto& e, std::uint32_t v) { return e.first < v; });
    if (found == index.end() || found->first != *id)
      return std::nullopt;
    auto bytes = tree->Data(found->second, budget, /*cut=*/false);
    if (!bytes)
      return std::nullopt;
    budget -= bytes->size();
    auto icon = MakeIconImage(std::move(*bytes));
    if (!icon)
      return std::nullopt;
    icons.push_back(std::move(*icon));
  }
  return icons;
}

}  // namespace intake
