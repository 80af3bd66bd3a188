// PNG pictures through libpng.
#include "platform/png_decoder.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <vector>

#include "common/byte_reader.h"
#include "imaging/decode_limits.h"
#include "imaging/picture_format.h"

namespace platform {

namespace {

using imaging::HasPngSignature;
using imaging::Image;
using imaging::ImageSizeAllowed;
using imaging::kMaxImageSide;
using imaging::kPngSignature;
using imaging::MakePixel;

constexpr std::uint8_t kOpaqueAlphaThreshold = 128;
// Largest single chunk libpng may buffer (compressed text, ICC profiles and the like).
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{8} * 1024 * 1024;

// Ancillary chunks that nothing here uses. libpng is told to skip them unread: it would
// otherwise allocate a text or profile chunk's whole declared length before reading it.
constexpr char kSkippedChunks[] =
    "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0"
    "tEXt\0tIME\0zTXt";
constexpr int kSkippedChunkCount = 17;
constexpr std::uint32_t kEndChunk = 0x49454E44;  // "IEND"

// True when every chunk before the end chunk lies whole within the data: a chunk that claims
// more bytes than are left marks the data as cut off or damaged.
bool ChunksFit(std::span<const std::uint8_t> data) {
  ByteReader in(data);
  if (!in.skip(kPngSignature.size()))
    return false;
  while (in.remaining() > 0) {
    const auto length = in.u32be();
    const auto type = in.u32be();
    if (!length || !type || !in.skip(std::uint64_t{*length} + 4))
      return false;  // data and CRC
    if (*type == kEndChunk)
      return true;
  }
  return true;
}

// libpng's state for one decode. Errors inside libpng jump back to the setjmp of the phase that
// is running (ReadHeader or ReadPixels); neither keeps C++ objects with destructors on the stack
// between its setjmp and the libpng calls, so the jump skips nothing that needs cleaning up.
struct PngSession {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ByteReader input;

  explicit PngSession(std::span<const std::uint8_t> data) : input(data) {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning);
    if (png != nullptr)
      info = png_create_info_struct(png);
  }
  ~PngSession() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
  PngSession(const PngSession&) = delete;
  PngSession& operator=(const PngSession&) = delete;

  [[noreturn]] static void OnError(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
  }
  static void OnWarning(png_structp /*png*/, png_const_charp /*message*/) {}

  static void OnRead(png_structp png, png_bytep out, png_size_t length) {
    auto* self = static_cast<PngSession*>(png_get_io_ptr(png));
    const auto bytes = self->input.bytes(length);
    if (!bytes)
      png_error(png, "truncated");
    std::copy(bytes->begin(), bytes->end(), out);
  }
};

// Reads the header and sets up 8-bit RGBA output. False on any libpng error.
bool ReadHeader(PngSession& s, png_uint_32* width, png_uint_32* height) {
  if (setjmp(png_jmpbuf(s.png)))
    return false;
  png_set_read_fn(s.png, &s, &PngSession::OnRead);
  png_set_user_limits(s.png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(s.png, kMaxChunkBytes);
  png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(s.png, PNG_HANDLE_CHUNK_NEVER,
                              reinterpret_cast<png_const_bytep>(kSkippedChunks),
                              kSkippedChunkCount);
  png_read_info(s.png, s.info);
  *width = png_get_image_width(s.png, s.info);
  *height = png_get_image_height(s.png, s.info);
  png_set_expand(s.png);
  png_set_scale_16(s.png);
  png_set_gray_to_rgb(s.png);
  png_set_add_alpha(s.png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  return png_get_rowbytes(s.png, s.info) == static_cast<png_size_t>(*width) * 4;
}

// Reads all rows through `rows`, which point into a buffer of height * width * 4 bytes.
bool ReadPixels(PngSession& s, png_bytepp rows) {
  if (setjmp(png_jmpbuf(s.png)))
    return false;
  png_read_image(s.png, rows);
  return true;
}

}  // namespace

std::optional<Image> DecodePng(std::span<const std::uint8_t> data) {
  if (!HasPngSignature(data) || !ChunksFit(data))
    return std::nullopt;
  PngSession session(data);
  if (session.png == nullptr || session.info == nullptr)
    return std::nullopt;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  if (!ReadHeader(session, &width, &height) || !ImageSizeAllowed(width, height)) {
    return std::nullopt;
  }

  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  std::vector<png_byte> rgba(rowBytes * height);
  std::vector<png_bytep> rows(height);
  for (std::size_t y = 0; y < rows.size(); ++y)
    rows[y] = rgba.data() + y * rowBytes;
  if (!ReadPixels(session, rows.data()))
    return std::nullopt;

  Image image(static_cast<int>(width), static_cast<int>(height));
  const ByteReader pixels(rgba);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint64_t at =
          (static_cast<std::uint64_t>(y) * width + static_cast<std::uint64_t>(x)) * 4;
      const std::uint8_t alpha = *pixels.u8_at(at + 3) >= kOpaqueAlphaThreshold ? 255 : 0;
      image.at(x, y) =
          MakePixel(*pixels.u8_at(at), *pixels.u8_at(at + 1), *pixels.u8_at(at + 2), alpha);
    }
  }
  return image;
}

}  // namespace platform
