// Feeds arbitrary bytes to the icon and cursor decoder (directory, bitmap with mask, PNG through
// libpng) and, as a bare bitmap, to the icon bitmap decoder: nothing may read out of bounds,
// overflow or crash, and every pixel of a decoded picture is either opaque or transparent.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "fuzz_limits.h"
#include "picture_checks.h"

#include "common/byte_reader.h"
#include "imaging/bmp_decoder.h"
#include "imaging/icon_decoder.h"
#include "imaging/picture_format.h"

namespace {

// The size of the image that the icon decoder would choose, when there is one.
std::optional<fuzzing::DeclaredSize> ChosenImageSize(std::span<const std::uint8_t> bytes) {
  const auto entries = imaging::ReadIconDirectory(bytes);
  if (!entries || entries->empty())
    return std::nullopt;
  const imaging::IconDirectoryEntry& chosen = (*entries)[imaging::ChooseIconImage(*entries)];
  const auto image = ByteReader(bytes).slice(chosen.imageOffset, chosen.bytesInResource);
  if (!image)
    return std::nullopt;
  if (imaging::HasPngSignature(image->data()))
    return fuzzing::PngDeclaredSize(image->data());
  return fuzzing::DibDeclaredSize(image->data(), fuzzing::DibRows::kWithIconMask);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (fuzzing::SmallEnoughToFuzz(ChosenImageSize(bytes))) {
    fuzzing::CheckDecodedPicture(imaging::DecodeIconFile(bytes),
                                 fuzzing::Alpha::kOpaqueOrTransparent);
  }
  if (fuzzing::SmallEnoughToFuzz(
          fuzzing::DibDeclaredSize(bytes, fuzzing::DibRows::kWithIconMask))) {
    fuzzing::CheckDecodedPicture(imaging::DecodeIconBitmap(bytes),
                                 fuzzing::Alpha::kOpaqueOrTransparent);
  }
  return 0;
}
