// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "encoders.h"

namespace artwork {

// Encodes an RGB image as a baseline JPEG in memory with libjpeg, at the given quality, using the
// accurate integer DCT, optimized Huffman tables and no chroma subsampling.
Bytes EncodeJpeg(const RgbImage& image, int quality) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest has libjpeg allocate and grow the output buffer itself; buffer and size hold the
  // result only after jpeg_finish_compress, and the buffer is released with free.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // jpeg_set_defaults picks its settings from in_color_space, so that must be set first; the
  // quality and the fields below override those defaults, so they come after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.optimize_coding = TRUE;
  // A sampling factor of 1 on all three components turns off chroma subsampling, so colour edges
  // keep full resolution.
  for (int c = 0; c < 3; ++c) {
    cinfo.comp_info[c].h_samp_factor = 1;
    cinfo.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(static_cast<std::size_t>(image.width) * 3);
  // Each pass packs one image row into interleaved RGB bytes; writing it advances next_scanline by
  // one.
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::size_t y = cinfo.next_scanline;
    for (std::size_t x = 0; x < static_cast<std::size_t>(image.width); ++x) {
      const Rgb8& p = image.pixels[y * static_cast<std::size_t>(image.width) + x];
      row[x * 3] = p.r;
      row[x * 3 + 1] = p.g;
      row[x * 3 + 2] = p.b;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

}  // namespace artwork
