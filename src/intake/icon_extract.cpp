/*
 * Picks one icon group from a ByteSource. An icon file is read whole as its single group; a module
 * is parsed as a PE image, its groups are listed and the group at index number - 1 is read.
 * ExtractIconGroup wraps the caller's bytes in a SpanByteSource and re-encodes the chosen group as
 * an icon file.
 */
#include "intake/icon_extract.h"

#include "intake/ico_reader.h"
#include "intake/ico_writer.h"
#include "intake/pe_image.h"
#include "intake/pe_resources.h"

namespace intake {

IconGroupResult ReadIconGroupFrom(const ByteSource* source, IconSourceKind kind, int number) {
  if (number < 1)
    number = 1;
  if (kind == IconSourceKind::kIconFile) {
    if (number > 1)
      return {};
    return IconGroupResult{1, source ? ReadIconFile(*source) : std::nullopt};
  }
  if (!source)
    return {};
  auto image = ReadPeImage(*source);
  if (!image)
    return {};
  auto groups = ListIconGroups(*source, *image);
  // Too few groups gives a groupCount of 0, not the real count.
  if (!groups || groups->size() < static_cast<std::size_t>(number))
    return {};
  return IconGroupResult{
      static_cast<int>(groups->size()),
      ReadIconGroup(*source, *image, (*groups)[static_cast<std::size_t>(number - 1)])};
}

std::optional<Bytes> ExtractIconGroup(std::span<const std::uint8_t> file, IconSourceKind kind,
                                      int number) {
  SpanByteSource source(file);
  auto group = ReadIconGroupFrom(&source, kind, number);
  if (!group.icons)
    return std::nullopt;
  return EncodeIconFile(*group.icons);
}

}  // namespace intake
