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
  jpeg_progress_mgr progress;
  jmp_buf jump;
};

void JumpBack(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void Quiet(j_common_ptr, int) {}

// Every scan of a progressive file passes over all blocks of its colours, and
// a scan that refines nothing takes a few bytes: a file of thousands of them
// holds the run for a minute. Encoders write few (libjpeg's standard
// progression 10 for a colour page, 6 for a grey one; common encoders about as
// many), so a file of more than kMaxScans is damaged. At the bound a page of
// the largest size decodes in some 4 s, a card page in a tenth of a second.
constexpr int kMaxScans = 100;

// libjpeg calls the monitor as it consumes input, at least once a row of
// blocks, and input_scan_number counts the scans begun.
void RefuseEndlessScans(j_common_ptr info) {
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) JumpBack(info);
}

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
  err.progress = {};
  err.progress.progress_monitor = RefuseEndlessScans;
}

// The bytes of a stream, from memory or read from a file a buffer at a time.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : at_(data), end_(data + size) {}
  explicit ByteReader(std::FILE* file) : file_(file) {}

  int Get() { return at_ < end_ || Fill() ? *at_++ : -1; }
  bool Skip(size_t n) {
    while (size_t(end_ - at_) < n) {
      n -= size_t(end_ - at_);
      at_ = end_;
      if (!Fill()) return false;
    }
    at_ += n;
    return true;
  }
  // Stands on the next 0xFF byte; false at the end.
  bool SkipToFF() {
    for (;;) {
      if (const void* ff = std::memchr(at_, 0xFF, size_t(end_ - at_))) {
        at_ = static_cast<const uint8_t*>(ff);
        return true;
      }
      at_ = end_;
      if (!Fill()) return false;
    }
  }

 private:
  bool Fill() {
    if (!file_) return false;
    const size_t n = std::fread(buffer_, 1, sizeof buffer_, file_);
    at_ = buffer_;
    end_ = buffer_ + n;
    return n > 0;
  }

  std::FILE* file_ = nullptr;
  const uint8_t* at_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint8_t buffer_[65536];
};

// True when the stream, from its start marker on, reaches an end marker
// (0xFF 0xD9). Marker segments are passed over by their lengths, so an end
// marker inside metadata (the thumbnail of an Exif block) does not count;
// coded data is passed over to the next marker, as libjpeg reads it (0xFF 0x00
// is a data byte, 0xFF 0xD0 to 0xD7 restart markers, 0xFF 0xFF fill). Bytes
// after the end marker are never read. libjpeg reaches no end marker that
// this walk misses, so it refuses only files libjpeg would refuse too.
bool ReachesEndMarker(ByteReader& in) {
  if (in.Get() != 0xFF || in.Get() != 0xD8) return false;
  for (;;) {
    if (!in.SkipToFF()) return false;
    int marker = in.Get();
    while (marker == 0xFF) marker = in.Get();
    if (marker < 0) return false;
    if (marker == 0xD9) return true;
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    const int high = in.Get(), low = in.Get();
    if (low < 0) return false;
    const int length = high << 8 | low;
    if (length > 2 && !in.Skip(size_t(length - 2))) return false;
  }
}

// A file of several scans (progressive, or one scan per colour) is held
// whole, the whole page's coefficients, before its first row comes out, so a
// file cut short would take that memory before its end is found missing. Such
// a file is first read through, from where it began (start in file, or the
// bytes data to data + size), and refused when it ends before its end marker.
// The file is left where libjpeg had read it to.
bool HoldsItsEnd(std::FILE* file, long start, const uint8_t* data, size_t size) {
  if (!file) {
    ByteReader in(data, size);
    return ReachesEndMarker(in);
  }
  const long here = std::ftell(file);
  if (start < 0 || here < 0 || std::fseek(file, start, SEEK_SET) != 0) return false;
  ByteReader in(file);
  const bool whole = ReachesEndMarker(in);
  return std::fseek(file, here, SEEK_SET) == 0 && whole;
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

// Reads from file when given, from start on, else from the bytes data to
// data + size.
bool DecodeRaw(std::FILE* file, long start, const uint8_t* data, size_t size, Image& image, bool& unsupported,
               bool& tooLarge) {
  jpeg_decompress_struct info;
  ErrorManager err;
  InstallErrorManager(err, *reinterpret_cast<jpeg_common_struct*>(&info), true);
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  info.progress = &err.progress;  // after the create, which clears it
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
  if (jpeg_has_multiple_scans(&info) && !HoldsItsEnd(file, start, data, size)) {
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
  const long start = file ? std::ftell(file) : 0;
  if (!DecodeRaw(file, start, data, size, image, unsupported, tooLarge))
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
