// Feeds arbitrary bytes to the PCX decoder: nothing may read out of bounds, overflow or crash,
// and a decoded picture must be whole and opaque.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_limits.h"
#include "picture_checks.h"

#include "common/byte_reader.h"
#include "imaging/pcx_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  // The picture's window: the first and last column and row, from offset 4.
  const ByteReader header(bytes);
  const auto xMin = header.u16_at(4);
  const auto yMin = header.u16_at(6);
  const auto xMax = header.u16_at(8);
  const auto yMax = header.u16_at(10);
  if (xMin && yMin && xMax && yMax &&
      !fuzzing::SmallEnoughToFuzz(std::int64_t{*xMax} - *xMin + 1,
                                  std::int64_t{*yMax} - *yMin + 1)) {
    return 0;
  }
  fuzzing::CheckDecodedPicture(imaging::DecodePcx(bytes), fuzzing::Alpha::kOpaque);
  return 0;
}
