// Feeds arbitrary bytes to the JPEG decoder: libjpeg's errors must come back as no picture
// (never an exit or a jump into freed state), and a decoded picture must be whole and opaque.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

#include <jpeglib.h>

#include "fuzz_limits.h"
#include "picture_checks.h"

#include "platform/jpeg_decoder.h"

namespace {

// libjpeg's header reader with errors that jump back instead of exiting.
struct HeaderProbe {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr errors{};
  std::jmp_buf jump{};

  [[noreturn]] static void OnError(j_common_ptr cinfo) {
    std::longjmp(static_cast<HeaderProbe*>(cinfo->client_data)->jump, 1);
  }
  static void OnMessage(j_common_ptr /*cinfo*/, int /*level*/) {}
  static void OnOutputMessage(j_common_ptr /*cinfo*/) {}
};

// The picture size that the frame header declares, as libjpeg reads it; nothing when libjpeg
// reads no header.
std::optional<fuzzing::DeclaredSize> JpegDeclaredSize(std::span<const std::uint8_t> data) {
  if (data.empty())
    return std::nullopt;
  HeaderProbe probe;
  probe.cinfo.err = jpeg_std_error(&probe.errors);
  probe.errors.error_exit = &HeaderProbe::OnError;
  probe.errors.emit_message = &HeaderProbe::OnMessage;
  probe.errors.output_message = &HeaderProbe::OnOutputMessage;
  probe.cinfo.client_data = &probe;
  volatile bool created = false;
  volatile bool read = false;
  if (setjmp(probe.jump) == 0) {
    jpeg_create_decompress(&probe.cinfo);
    created = true;
    jpeg_mem_src(&probe.cinfo, data.data(), static_cast<unsigned long>(data.size()));
    read = jpeg_read_header(&probe.cinfo, TRUE) == JPEG_HEADER_OK;
  }
  std::optional<fuzzing::DeclaredSize> size;
  if (read)
    size = fuzzing::DeclaredSize{probe.cinfo.image_width, probe.cinfo.image_height};
  if (created)
    jpeg_destroy_decompress(&probe.cinfo);
  return size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (!fuzzing::SmallEnoughToFuzz(JpegDeclaredSize(bytes)))
    return 0;
  fuzzing::CheckDecodedPicture(platform::DecodeJpeg(bytes), fuzzing::Alpha::kOpaque);
  return 0;
}
