/*
 * Reads an icon or cursor directory, picks one of its images and decodes that image's bytes: as
 * PNG when they begin with the PNG signature, otherwise as an icon bitmap. ReadIconDirectory
 * refuses a zero count, so ChooseIconImage always receives the non-empty list it needs.
 */
#include "imaging/icon_decoder.h"

#include "common/byte_reader.h"
#include "imaging/bmp_decoder.h"
#include "imaging/picture_format.h"
#include "platform/png_decoder.h"

namespace imaging {

namespace {

constexpr std::uint16_t kIconType = 1;
constexpr std::uint16_t kCursorType = 2;
constexpr std::uint64_t kEntrySize = 16;

// The preferred image: 32 pixels wide with a colour count of at least 16.
constexpr std::uint8_t kPreferredWidth = 32;
constexpr std::uint8_t kPreferredMinColours = 16;

}  // namespace

std::optional<std::vector<IconDirectoryEntry>> ReadIconDirectory(
    std::span<const std::uint8_t> data) {
  ByteReader in(data);
  const auto reserved = in.u16();
  const auto type = in.u16();
  const auto count = in.u16();
  if (!reserved || !type || !count || *reserved != 0 ||
      (*type != kIconType && *type != kCursorType) || *count == 0 ||
      in.remaining() / kEntrySize < *count) {
    return std::nullopt;
  }
  std::vector<IconDirectoryEntry> entries(*count);
  for (auto& entry : entries) {
    const auto width = in.u8();
    const auto height = in.u8();
    const auto colours = in.u8();
    const bool skipped = in.skip(5);  // reserved; planes and bit count (hot spot of a cursor)
    const auto bytes = in.u32();
    const auto offset = in.u32();
    if (!width || !height || !colours || !skipped || !bytes || !offset)
      return std::nullopt;
    entry = {*width, *height, *colours, *bytes, *offset};
  }
  return entries;
}

std::size_t ChooseIconImage(std::span<const IconDirectoryEntry> entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].width == kPreferredWidth && entries[i].colourCount >= kPreferredMinColours) {
      return i;
    }
  }
  // With no preferred match the last entry is used; an empty list would wrap this index around.
  return entries.size() - 1;
}

std::optional<Image> DecodeIconFile(std::span<const std::uint8_t> data) {
  const auto entries = ReadIconDirectory(data);
  if (!entries)
    return std::nullopt;
  const IconDirectoryEntry& chosen = (*entries)[ChooseIconImage(*entries)];
  // The entry's offset and size come straight from the file; a failed slice rejects the whole file
  // rather than trying another entry.
  const auto image = ByteReader(data).slice(chosen.imageOffset, chosen.bytesInResource);
  if (!image)
    return std::nullopt;
  if (HasPngSignature(image->data()))
    return platform::DecodePng(image->data());
  return DecodeIconBitmap(image->data());
}

}  // namespace imaging
