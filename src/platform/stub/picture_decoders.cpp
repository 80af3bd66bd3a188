// Stand-in JPEG and PNG decoding for a system without its own yet: nothing decodes.
#include "platform/jpeg_decoder.h"
#include "platform/png_decoder.h"

namespace platform {

std::optional<imaging::Image> DecodeJpeg(std::span<const std::uint8_t>) {
  return std::nullopt;
}

std::optional<imaging::Image> DecodePng(std::span<const std::uint8_t>) {
  return std::nullopt;
}

}  // namespace platform
