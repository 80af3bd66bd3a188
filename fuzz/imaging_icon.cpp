// Feeds arbitrary bytes to the icon and cursor decoder (directory, bitmap with mask, PNG through
// libpng) and, as a bare bitmap, to the icon bitmap decoder: nothing may read out of bounds,
// overflow or crash, and every pixel of a decoded picture is either opaque or transparent.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "picture_checks.h"

#include "imaging/bmp_decoder.h"
#include "imaging/icon_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  fuzzing::CheckDecodedPicture(imaging::DecodeIconFile(bytes),
                               fuzzing::Alpha::kOpaqueOrTransparent);
  fuzzing::CheckDecodedPicture(imaging::DecodeIconBitmap(bytes),
                               fuzzing::Alpha::kOpaqueOrTransparent);
  return 0;
}
