/*
 * Reads an icon file through a ByteSource piece by piece: the 6-byte header, then the directory of
 * 16-byte entries, then each image at the offset and size its entry gives, turned into an image by
 * MakeIconImage. Only each entry's byte size (bytes 8..11) and offset (12..15) are used. A running
 * total of image sizes is capped, so no directory can make the reader fetch more than the file
 * holds or kMaxIconSetBytes.
 */
#include "intake/ico_reader.h"

#include <algorithm>
#include <utility>

#include "common/byte_reader.h"

namespace intake {
namespace {

constexpr std::uint64_t kHeaderSize = 6;
constexpr std::uint64_t kEntrySize = 16;

}  // namespace

std::optional<IconSet> ReadIconFile(const ByteSource& file) {
  auto header = file.Read(0, kHeaderSize);
  if (!header)
    return std::nullopt;
  ByteReader h(*header);
  auto reserved = h.u16();
  auto type = h.u16();
  auto count = h.u16();
  if (!reserved || !type || !count || *reserved != 0 || *type != 1 || *count == 0) {
    return std::nullopt;
  }
  auto entries = file.Read(kHeaderSize, kEntrySize * *count);
  if (!entries)
    return std::nullopt;

  const std::uint64_t budget = std::min(file.size(), kMaxIconSetBytes);
  std::uint64_t total = 0;
  IconSet icons;
  icons.reserve(*count);
  ByteReader e(*entries);
  for (std::uint16_t i = 0; i < *count; ++i) {
    auto byteSize = e.u32_at(kEntrySize * i + 8);
    auto offset = e.u32_at(kEntrySize * i + 12);
    if (!byteSize || !offset)
      return std::nullopt;
    // total is 64-bit and adds at most 65535 sizes of 32 bits, so it cannot wrap; the cap is
    // tested before the image is read.
    total += *byteSize;
    if (total > budget)
      return std::nullopt;
    auto bytes = file.Read(*offset, *byteSize);
    if (!bytes)
      return std::nullopt;
    auto image = MakeIconImage(std::move(*bytes));
    if (!image)
      return std::nullopt;
    icons.push_back(std::move(*image));
  }
  return icons;
}

}  // namespace intake
