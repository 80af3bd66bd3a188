// Feeds arbitrary bytes to the bitmap file decoder: nothing may read out of bounds, overflow or
// crash, and a decoded picture must be whole and opaque.
#include <cstddef>
#include <cstdint>
#include <span>

#include "picture_checks.h"

#include "imaging/bmp_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::CheckDecodedPicture(imaging::DecodeBitmapFile(std::span<const std::uint8_t>(data, size)),
                               fuzzing::Alpha::kOpaque);
  return 0;
}
