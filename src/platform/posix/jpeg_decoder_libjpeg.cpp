// JPEG pictures through libjpeg-turbo.
#include "platform/jpeg_decoder.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "imaging/decode_limits.h"

namespace platform {

namespace {

using imaging::Image;
using imaging::ImageSizeAllowed;
using imaging::MakePixel;
using imaging::Pixel;

// More scans than any encoder writes; a file with more is hostile (each scan of a progressive
// picture makes the library walk all of its coefficients again).
constexpr int kMaxScans = 100;
// Working memory the library may take for one picture (coefficient buffers of progressive
// pictures); past it the decode fails instead of growing further.
constexpr long kMaxLibraryMemory = 512L * 1024 * 1024;

// libjpeg's state for one decode. Errors inside libjpeg jump back to the setjmp of the phase
// that is running (ReadHeader or ReadPixels); neither keeps C++ objects with destructors on
// the stack between its setjmp and the libjpeg calls.
struct JpegSession {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  bool created = false;

  JpegSession() = default;
  ~JpegSession() {
    if (created)
      jpeg_destroy_decompress(&cinfo);
  }
  JpegSession(const JpegSession&) = delete;
  JpegSession& operator=(const JpegSession&) = delete;

  static JpegSession& Of(j_common_ptr cinfo) {
    return *static_cast<JpegSession*>(cinfo->client_data);
  }

  [[noreturn]] static void OnError(j_common_ptr cinfo) { std::longjmp(Of(cinfo).jump, 1); }
  // Warnings are ignored, except that the data ended early: the rest of the picture would be
  // made up by the library.
  static void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
      std::longjmp(Of(cinfo).jump, 1);
  }
  static void OnOutputMessage(j_common_ptr /*cinfo*/) {}
  static void OnProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
      std::longjmp(Of(cinfo).jump, 1);
    }
  }
};

bool IsCmyk(J_COLOR_SPACE space) {
  return space == JCS_CMYK || space == JCS_YCCK;
}

// Creates the decompressor, reads the header and chooses the output colour space.
bool ReadHeader(JpegSession& s, std::span<const std::uint8_t> data) {
  s.cinfo.err = jpeg_std_error(&s.errors);
  s.errors.error_exit = &JpegSession::OnError;
  s.errors.emit_message = &JpegSession::OnMessage;
  s.errors.output_message = &JpegSession::OnOutputMessage;
  s.cinfo.client_data = &s;
  if (setjmp(s.jump))
    return false;
  jpeg_create_decompress(&s.cinfo);
  s.created = true;
  s.cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
  s.progress.progress_monitor = &JpegSession::OnProgress;
  s.cinfo.progress = &s.progress;
  jpeg_mem_src(&s.cinfo, data.data(), static_cast<unsigned long>(data.size()));
  if (jpeg_read_header(&s.cinfo, TRUE) != JPEG_HEADER_OK)
    return false;
  s.cinfo.out_color_space = IsCmyk(s.cinfo.jpeg_color_space) ? JCS_CMYK : JCS_RGB;
  return true;
}

// One CMYK sample as red, green or blue. Adobe files store the inks inverted.
std::uint8_t InkToColour(JSAMPLE ink, JSAMPLE black, bool inverted) {
  const unsigned c = inverted ? ink : 255u - ink;
  const unsigned k = inverted ? black : 255u - black;
  return static_cast<std::uint8_t>((c * k + 127) / 255);
}

// Decodes every row into `out`, the pixels of `expected`, through `row`, a buffer of one
// output row of up to four samples per pixel.
bool ReadPixels(JpegSession& s, JSAMPLE* row, Pixel* out, const Image& expected) {
  if (setjmp(s.jump))
    return false;
  jpeg_start_decompress(&s.cinfo);
  if (s.cinfo.output_width != static_cast<JDIMENSION>(expected.width) ||
      s.cinfo.output_height != static_cast<JDIMENSION>(expected.height)) {
    return false;
  }
  const bool cmyk = s.cinfo.out_color_space == JCS_CMYK;
  const bool inverted = s.cinfo.saw_Adobe_marker != 0;
  const JDIMENSION width = s.cinfo.output_width;
  while (s.cinfo.output_scanline < s.cinfo.output_height) {
    Pixel* line = out + static_cast<std::size_t>(s.cinfo.output_scanline) * width;
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&s.cinfo, rows, 1) != 1)
      return false;
    for (JDIMENSION x = 0; x < width; ++x) {
      if (cmyk) {
        const JSAMPLE* p = row + 4 * static_cast<std::size_t>(x);
        line[x] = MakePixel(InkToColour(p[0], p[3], inverted), InkToColour(p[1], p[3], inverted),
                            InkToColour(p[2], p[3], inverted));
      } else {
        const JSAMPLE* p = row + 3 * static_cast<std::size_t>(x);
        line[x] = MakePixel(p[0], p[1], p[2]);
      }
    }
  }
  return true;
}

}  // namespace

std::optional<Image> DecodeJpeg(std::span<const std::uint8_t> data) {
  if (data.empty())
    return std::nullopt;
  JpegSession session;
  if (!ReadHeader(session, data))
    return std::nullopt;
  // The output size equals the picture size at scale 1; checked before anything is allocated.
  if (!ImageSizeAllowed(session.cinfo.image_width, session.cinfo.image_height))
    return std::nullopt;

  Image image(static_cast<int>(session.cinfo.image_width),
              static_cast<int>(session.cinfo.image_height));
  std::vector<JSAMPLE> row(static_cast<std::size_t>(image.width) * 4);
  if (!ReadPixels(session, row.data(), image.pixels.data(), image))
    return std::nullopt;
  return image;
}

}  // namespace platform
