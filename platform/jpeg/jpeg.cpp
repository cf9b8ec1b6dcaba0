#include "platform/jpeg/jpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
// after jpeglib.h, which it needs
#include <jerror.h>

#include "platform/safefile/safefile.h"

namespace jpeg {
namespace {

const char kBroken[] = "이미지 파일이 손상되었습니다.";
const char kEncodeFailed[] = "JPEG 이미지를 만들 수 없습니다.";

// libjpeg calls error_exit on any fatal error and expects it not to return:
// it jumps back to the call that set the jump buffer.
struct ErrorManager {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void JumpBack(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void Quiet(j_common_ptr, int) {}

// A warning while decoding is libjpeg going on over missing or corrupt data
// (a file cut short comes out grey below the cut, and grey bubbles read as
// marked): such a file is damaged. Only warnings about metadata the page does
// not need are let pass. Trace messages (level 0 and up) are ignored.
void FailOnDamage(j_common_ptr info, int level) {
  if (level >= 0) return;
  switch (info->err->msg_code) {
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_BOGUS_ICC:
      return;
    default:
      JumpBack(info);
  }
}

void InstallErrorManager(ErrorManager& err, jpeg_common_struct& info, bool decoding) {
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JumpBack;
  err.mgr.emit_message = decoding ? FailOnDamage : Quiet;
}

// Everything here lives outside the jump's reach: no object with a destructor
// is created between setjmp and the last libjpeg call.
bool EncodeRaw(const PageRef& page, int quality, unsigned char*& buffer, unsigned long& size) {
  jpeg_compress_struct info;
  ErrorManager err;
  InstallErrorManager(err, *reinterpret_cast<jpeg_common_struct*>(&info), false);
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(page.width);
  info.image_height = static_cast<JDIMENSION>(page.height);
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(page.bits + static_cast<ptrdiff_t>(info.next_scanline) * page.stride);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

// Reads from file when given, else from the bytes data to data + size.
bool DecodeRaw(std::FILE* file, const uint8_t* data, size_t size, Image& image, bool& unsupported, bool& tooLarge) {
  jpeg_decompress_struct info;
  ErrorManager err;
  InstallErrorManager(err, *reinterpret_cast<jpeg_common_struct*>(&info), true);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  if (file)
    jpeg_stdio_src(&info, file);
  else
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  if (img::TooLarge(info.image_width, info.image_height)) {
    tooLarge = true;
    jpeg_destroy_decompress(&info);
    return false;
  }
  if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr &&
      info.jpeg_color_space != JCS_RGB) {
    unsupported = true;
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_EXT_BGR;
  jpeg_calc_output_dimensions(&info);
  image.width = int(info.output_width);
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = img::AppendRow(image, int(info.output_height));
    if (jpeg_read_scanlines(&info, &row, 1) != 1) {
      jpeg_destroy_decompress(&info);
      return false;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

Status DecodeFrom(std::FILE* file, const uint8_t* data, size_t size, Image& out) {
  Image image;
  bool unsupported = false, tooLarge = false;
  if (!DecodeRaw(file, data, size, image, unsupported, tooLarge))
    return Status::Fail(tooLarge ? img::kTooLarge : unsupported ? "지원하지 않는 JPEG 색 형식입니다." : kBroken);
  out = std::move(image);
  return {};
}

}  // namespace

Status Encode(const PageRef& page, int quality, std::vector<uint8_t>& out) {
  if (!page.bits || page.width <= 0 || page.height <= 0 || img::TooLarge(page.width, page.height) ||
      page.stride < ptrdiff_t{page.width} * 3 || quality < 1 || quality > 100)
    return Status::Fail(kEncodeFailed);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const bool ok = EncodeRaw(page, quality, buffer, size);
  if (ok) out.assign(buffer, buffer + size);
  std::free(buffer);
  return ok ? Status{} : Status::Fail(kEncodeFailed);
}

Status WriteFile(const std::string& path, const PageRef& page, int quality) {
  std::vector<uint8_t> bytes;
  if (Status s = Encode(page, quality, bytes); !s.ok()) return s;
  return Status{safefile::WriteWholeFile(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()})};
}

Status Decode(const uint8_t* data, size_t size, Image& out) {
  if (size == 0) return Status::Fail(img::kEmpty);
  if (!data || size < 3 || data[0] != 0xFF || data[1] != 0xD8) return Status::Fail(kBroken);
  return DecodeFrom(nullptr, data, size, out);
}

Status Decode(std::FILE* file, Image& out) { return DecodeFrom(file, nullptr, 0, out); }

Status ReadFile(const std::string& path, Image& out) {
  img::File file;
  if (Status s = img::OpenImageFile(path, file); !s.ok()) return s;
  Status s = Decode(file.get(), out);
  if (!s.ok()) s.error = path + ": " + s.error;
  return s;
}

}  // namespace jpeg
