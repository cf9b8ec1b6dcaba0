#pragma once
// Writers of a page as the image files a folder of scans may hold: PNG in 8 or
// 16 bits, colour or grey, with or without a gAMA chunk, and JPEG in YCbCr,
// grey or RGB. Written with libpng and libjpeg themselves, so that every chunk
// and colour space is the one asked for.
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "reading/engine/pageimage.h"

namespace imagewriters {

// The grey a grey file stores for a colour pixel.
inline uint8_t GreyOf(Rgb c) { return uint8_t((c.red * 299 + c.green * 587 + c.blue * 114 + 500) / 1000); }

struct PngOptions {
  bool grey = false;
  int bits = 8;        // 8 or 16
  double gamma = 0;    // file gamma of the gAMA chunk; 0: no chunk
  uint8_t low = 0xC0;  // low byte of every 16-bit sample, the high byte being the 8-bit value
};

// Samples in file order (R,G,B or grey; 16-bit ones big-endian).
inline std::vector<uint8_t> PngRows(const PageImage& page, const PngOptions& o) {
  std::vector<uint8_t> out;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const Rgb c = page.view().pixel(x, y);
      const std::vector<uint8_t> samples =
          o.grey ? std::vector<uint8_t>{GreyOf(c)} : std::vector<uint8_t>{c.red, c.green, c.blue};
      for (uint8_t v : samples) {
        out.push_back(v);
        if (o.bits == 16) out.push_back(o.low);
      }
    }
  return out;
}

inline bool WritePng(const std::string& path, const PageImage& page, const PngOptions& o) {
  const std::vector<uint8_t> samples = PngRows(page, o);
  const size_t rowBytes = samples.size() / size_t(page.height());
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(f);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(page.width()), png_uint_32(page.height()), o.bits,
               o.grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (o.gamma > 0) png_set_gAMA(png, info, o.gamma);
  png_write_info(png, info);
  for (int y = 0; y < page.height(); ++y)
    png_write_row(png, const_cast<png_bytep>(samples.data() + size_t(y) * rowBytes));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

enum class JpegColours { YCbCr, Grey, Rgb };

struct JpegErrors {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

inline bool WriteJpeg(const std::string& path, const PageImage& page, JpegColours colours, int quality) {
  const bool grey = colours == JpegColours::Grey;
  std::vector<uint8_t> samples;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const Rgb c = page.view().pixel(x, y);
      if (grey) {
        samples.push_back(GreyOf(c));
      } else {
        samples.insert(samples.end(), {c.red, c.green, c.blue});
      }
    }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct info;
  JpegErrors err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = [](j_common_ptr i) { longjmp(reinterpret_cast<JpegErrors*>(i->err)->jump, 1); };
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    std::fclose(f);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = JDIMENSION(page.width());
  info.image_height = JDIMENSION(page.height());
  info.input_components = grey ? 1 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  if (colours == JpegColours::Rgb) jpeg_set_colorspace(&info, JCS_RGB);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const size_t rowBytes = size_t(page.width()) * (grey ? 1 : 3);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = samples.data() + size_t(info.next_scanline) * rowBytes;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(f) == 0;
}

}  // namespace imagewriters
