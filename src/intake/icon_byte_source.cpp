/*
 * Read bounds each request against size() before allocating anything, then leaves the copying to
 * the subclass's ReadChecked.
 */
#include "intake/icon_byte_source.h"

#include <algorithm>

namespace intake {

std::optional<Bytes> ByteSource::Read(std::uint64_t offset, std::uint64_t count) const {
  const std::uint64_t total = size();
  // offset is tested first so that total - offset cannot wrap: with size 100, offset 90 and count
  // 20 fails because 20 > 10.
  if (offset > total || count > total - offset)
    return std::nullopt;
  Bytes out(static_cast<std::size_t>(count));
  // A zero count inside the source gives empty bytes without calling ReadChecked.
  if (count != 0 && !ReadChecked(offset, out))
    return std::nullopt;
  return out;
}

bool SpanByteSource::ReadChecked(std::uint64_t offset, std::span<std::uint8_t> out) const {
  auto piece = data_.subspan(static_cast<std::size_t>(offset), out.size());
  std::copy(piece.begin(), piece.end(), out.begin());
  return true;
}

}  // namespace intake
