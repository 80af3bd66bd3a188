// Feeds arbitrary bytes to the bitmap file decoder: nothing may read out of bounds, overflow or
// crash, and a decoded picture must be whole and opaque.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_limits.h"
#include "picture_checks.h"

#include "imaging/bmp_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  // The bitmap header follows the 14-byte file header.
  constexpr std::size_t kFileHeaderSize = 14;
  if (size >= kFileHeaderSize && !fuzzing::SmallEnoughToFuzz(fuzzing::DibDeclaredSize(
                                     bytes.subspan(kFileHeaderSize), fuzzing::DibRows::kSigned))) {
    return 0;
  }
  fuzzing::CheckDecodedPicture(imaging::DecodeBitmapFile(bytes), fuzzing::Alpha::kOpaque);
  return 0;
}
