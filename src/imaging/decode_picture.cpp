/*
 * Hands the bytes to the decoder for whatever format DetectPictureFormat recognises, returning
 * that decoder's result unchanged, so a damaged picture yields nullopt just like GIF or
 * unrecognised data.
 */
#include "imaging/decode_picture.h"

#include "imaging/bmp_decoder.h"
#include "imaging/icon_decoder.h"
#include "imaging/pcx_decoder.h"
#include "imaging/picture_format.h"
#include "platform/jpeg_decoder.h"

namespace imaging {

std::optional<Image> DecodePicture(std::span<const std::uint8_t> data) {
  switch (DetectPictureFormat(data)) {
    case PictureFormat::kJpeg:
      return platform::DecodeJpeg(data);
    case PictureFormat::kBitmap:
      return DecodeBitmapFile(data);
    case PictureFormat::kIcon:
    case PictureFormat::kCursor:
      return DecodeIconFile(data);
    case PictureFormat::kPcx:
      return DecodePcx(data);
    case PictureFormat::kGif:
    case PictureFormat::kNone:
      return std::nullopt;
  }
  // Reached only when the format matches no case above, since the switch has no default.
  return std::nullopt;
}

}  // namespace imaging
