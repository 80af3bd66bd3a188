// Takes one icon group from an icon file or from a program or library file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "common/types.h"
#include "intake/icon_byte_source.h"
#include "intake/icon_image.h"

namespace intake {

enum class IconSourceKind {
  kIconFile,  // an .ico file: one group, its images
  kModule,    // a program or library (PE32 or PE32+): its RT_GROUP_ICON resources
};

struct IconGroupResult {
  // The number of icon groups the source holds (an icon file always counts as one, even when
  // it cannot be read), or 0 when the source holds fewer groups than the number asked for.
  int groupCount = 0;
  // The asked-for group's images; nullopt when it could not be read.
  std::optional<IconSet> icons;
};

// Group `number` (counting from 1; below 1 counts as 1) of `source`. `source` may be null: an
// icon file that could not be opened still counts as one group, a module as none.
IconGroupResult ReadIconGroupFrom(const ByteSource* source, IconSourceKind kind, int number);

// The icon file (ICO format, see EncodeIconFile) holding group `number` of the source whose
// bytes are `file`; nullopt when there is no such group or it cannot be read.
std::optional<Bytes> ExtractIconGroup(std::span<const std::uint8_t> file, IconSourceKind kind,
                                      int number);

}  // namespace intake
