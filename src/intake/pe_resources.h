// The icon groups in the resource directory of a program or library file.
//
// The resource directory is a tree of exactly three levels: resource type, resource name,
// language. Each directory holds its named entries, then its numbered ones; entries point to
// the next level's directory or, at the language level, to a data entry (the data's address
// and size). The tree is walked level by level with no recursion, so a directory that points
// back at itself is only ever read as the level it is met at and cannot loop.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "intake/icon_byte_source.h"
#include "intake/icon_image.h"
#include "intake/pe_image.h"

namespace intake {

inline constexpr std::uint32_t kResourceTypeIcon = 3;        // RT_ICON: one image
inline constexpr std::uint32_t kResourceTypeGroupIcon = 14;  // RT_GROUP_ICON: a group

// One entry of a resource directory, as stored.
struct ResourceEntry {
  bool named = false;      // a string name (id then holds the string's offset) or a number
  std::uint32_t id = 0;    // the number, or the offset of the name
  bool directory = false;  // points to a directory of the next level, or to a data entry
  std::uint32_t offset = 0;
};

// The icon groups of a module in the order the resource directory stores them: named groups
// first, then numbered ones. nullopt when the module has no resource directory or no group
// directory that can be read.
std::optional<std::vector<ResourceEntry>> ListIconGroups(const ByteSource& file,
                                                         const PeImage& image);

// The images of one group: the group resource holds a 16-bit image count at byte 4 and one
// 14-byte entry per image from byte 6, whose 16-bit value at entry byte 12 is the number of
// the RT_ICON resource holding the image, copied whole. A name or icon with several languages
// gives its first. nullopt when the group or any of its images is missing or damaged, when
// the group lists no image, or when its images together exceed the file or kMaxIconSetBytes.
std::optional<IconSet> ReadIconGroup(const ByteSource& file, const PeImage& image,
                                     const ResourceEntry& group);

}  // namespace intake
