#include "platform/scan/decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

#include "platform/jpeg/jpeg.h"
#include "platform/scan/frames.h"

namespace scan {
namespace {

const char kBroken[] = "이미지 파일이 손상되었습니다.";

// --- PNM ----------------------------------------------------------------

// Reads the header and the samples from the file as they come: nothing
// beyond the header is read before its size has been checked.
struct PnmCursor {
  std::FILE* f;

  int Get() { return getc_unlocked(f); }
  void Unget(int c) {
    if (c != EOF) ungetc(c, f);
  }
  static bool Space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
  void SkipSpaceAndComments() {
    for (int c = Get(); c != EOF; c = Get()) {
      if (c == '#') {
        while (c != EOF && c != '\n' && c != '\r') c = Get();
        if (c == EOF) return;
      } else if (!Space(c)) {
        Unget(c);
        return;
      }
    }
  }
  bool Number(int& out) {
    SkipSpaceAndComments();
    int c = Get();
    if (c < '0' || c > '9') return false;
    int64_t v = 0;
    for (; c >= '0' && c <= '9'; c = Get()) {
      v = v * 10 + (c - '0');
      if (v > 1'000'000) return false;
    }
    Unget(c);
    out = int(v);
    return true;
  }
  // P1 allows its bits without separators.
  bool Bit(int& out) {
    SkipSpaceAndComments();
    const int c = Get();
    if (c != '0' && c != '1') return false;
    out = c - '0';
    return true;
  }
};

// file stands after the two magic bytes.
Status DecodePnm(std::FILE* file, char type, Image& out) {
  PnmCursor c{file};
  const bool bitmap = type == '1' || type == '4';
  const bool color = type == '3' || type == '6';
  const bool ascii = type <= '3';
  int width = 0, height = 0, maxval = 1;
  if (!c.Number(width) || !c.Number(height) || (!bitmap && !c.Number(maxval)))
    return Status::Fail(kBroken);
  if (maxval < 1 || maxval > 65535 || width < 1 || height < 1) return Status::Fail(kBroken);
  if (img::TooLarge(width, height)) return Status::Fail(img::kTooLarge);
  // Exactly one whitespace byte separates the header from raw samples.
  if (!ascii && c.Get() == EOF) return Status::Fail(kBroken);

  const int channels = color ? 3 : 1;
  FrameFormat f;
  f.kind = color ? FrameKind::Rgb : FrameKind::Gray;
  f.pixelsPerLine = width;
  f.lines = height;
  f.bigEndian = true;
  // Raw rows in a depth the assembler knows are fed as they are; the other
  // kinds are scaled to 8 bits row by row.
  const bool raw = !ascii && (bitmap || maxval == 255 || maxval == 65535);
  if (raw) {
    f.depth = bitmap ? 1 : maxval == 255 ? 8 : 16;
  } else {
    f.depth = 8;
  }
  f.bytesPerLine = int((int64_t(width) * channels * f.depth + 7) / 8);
  FrameAssembler assembler;
  if (Status s = assembler.Begin(f); !s.ok()) return s;

  if (raw) {
    std::vector<uint8_t> chunk(65536);
    for (size_t left = size_t(f.bytesPerLine) * height; left > 0;) {
      const size_t n = std::fread(chunk.data(), 1, std::min(left, chunk.size()), file);
      if (n == 0) return Status::Fail(kBroken);
      assembler.Feed(chunk.data(), n);
      left -= n;
    }
  } else {
    std::vector<uint8_t> row(size_t(width) * channels);
    const int bytesPerSample = maxval > 255 ? 2 : 1;
    for (int y = 0; y < height; ++y) {
      for (auto& v : row) {
        int s = 0;
        if (type == '1') {
          if (!c.Bit(s)) return Status::Fail(kBroken);
          v = s ? 0 : 255;  // a 1 of a bitmap is black
          continue;
        }
        if (ascii) {
          if (!c.Number(s)) return Status::Fail(kBroken);
        } else {
          for (int i = 0; i < bytesPerSample; ++i) {
            const int byte = c.Get();
            if (byte == EOF) return Status::Fail(kBroken);
            s = s << 8 | byte;
          }
        }
        if (s > maxval) s = maxval;
        v = uint8_t((s * 255 + maxval / 2) / maxval);
      }
      assembler.Feed(row.data(), row.size());
    }
  }
  if (Status s = assembler.End(); !s.ok()) return s;
  out = assembler.Take();
  return {};
}

// --- PNG ----------------------------------------------------------------

// The grey levels of a page are taken as stored: no gamma or colour
// conversion (a scanner front end's 16-bit PNG has no gAMA chunk, and libpng's
// simplified reader would take it as linear light and brighten it), 16-bit
// samples keep their high byte.

void PngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarned(png_structp, png_const_charp) {}

// Transparent parts of a page are paper: B,G,R,A pixels composed onto white
// as B,G,R. Each pixel is read before it is written, front to back, so bgr may
// be bgra itself.
void ComposeOnWhite(const uint8_t* bgra, uint8_t* bgr, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i) {
    const unsigned b = bgra[i * 4], g = bgra[i * 4 + 1], r = bgra[i * 4 + 2], a = bgra[i * 4 + 3];
    bgr[i * 3] = uint8_t((b * a + 255 * (255 - a) + 127) / 255);
    bgr[i * 3 + 1] = uint8_t((g * a + 255 * (255 - a) + 127) / 255);
    bgr[i * 3 + 2] = uint8_t((r * a + 255 * (255 - a) + 127) / 255);
  }
}

// libpng jumps back here on an error: nothing with a destructor is created
// between setjmp and the last libpng call; the buffers belong to the caller.
// Rows of a plain page are kept as they come, B,G,R (through row as B,G,R,A
// when the page has transparency). Every pass of an interlaced page spans all
// of its rows, so those are kept, all at once, only when keepInterlaced; else
// the file is only read through and interlaced is set. Gives the error text,
// nullptr when the file was read.
const char* DecodePngRaw(std::FILE* file, bool keepInterlaced, Image& image, std::vector<uint8_t>& row,
                         bool& interlaced) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarned);
  if (!png) return kBroken;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return kBroken;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return kBroken;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (img::TooLarge(width, height)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return img::kTooLarge;
  }
  interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  if (interlaced && !keepInterlaced) {
    // Each pass's own rows as stored: all of the data inflated and checked,
    // nothing more done with it.
    png_read_update_info(png, info);
    row.resize(png_get_rowbytes(png, info));
    for (int pass = 0; pass < 7; ++pass)
      if (PNG_PASS_COLS(width, pass) != 0)
        for (png_uint_32 y = 0; y < PNG_PASS_ROWS(height, pass); ++y) png_read_row(png, row.data(), nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return nullptr;
  }
  const bool alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  png_set_strip_16(png);  // the high byte, not a rounded value
  png_set_expand(png);    // palette to its colours, 1-4 bit grey to 8 bits, tRNS to alpha
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const size_t channels = alpha ? 4 : 3;
  if (png_get_rowbytes(png, info) != width * channels) {
    png_destroy_read_struct(&png, &info, nullptr);
    return kBroken;
  }
  image.width = int(width);
  if (!interlaced) {
    row.resize(size_t(width) * channels);
    for (png_uint_32 y = 0; y < height; ++y) {
      uint8_t* out = img::AppendRow(image, int(height));
      png_read_row(png, alpha ? row.data() : out, nullptr);
      if (alpha) ComposeOnWhite(row.data(), out, width);
    }
  } else {
    image.height = int(height);
    image.bgr.resize(size_t(width) * height * channels);
    for (int pass = 0; pass < passes; ++pass)
      for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, image.bgr.data() + size_t(y) * width * channels, nullptr);
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  if (interlaced && alpha) {
    ComposeOnWhite(image.bgr.data(), image.bgr.data(), size_t(width) * height);
    image.bgr.resize(size_t(width) * height * 3);
  }
  return nullptr;
}

// An interlaced page is read twice: through, to know that the file holds it
// whole, and only then into memory.
Status DecodePng(std::FILE* file, Image& out) {
  Image image;
  std::vector<uint8_t> row;
  bool interlaced = false;
  const char* error = DecodePngRaw(file, false, image, row, interlaced);
  if (!error && interlaced) {
    if (std::fseek(file, 0, SEEK_SET) != 0) return Status::Fail(kBroken);
    error = DecodePngRaw(file, true, image, row, interlaced);
  }
  if (error) return Status::Fail(error);
  out = std::move(image);
  return {};
}

// The format is told by the first bytes; each decoder reads the file from its
// start, as it needs it.
Status DecodeStream(std::FILE* file, Image& out) {
  uint8_t magic[8] = {};
  const size_t size = std::fread(magic, 1, sizeof magic, file);
  if (std::fseek(file, 0, SEEK_SET) != 0) return Status::Fail(kBroken);
  if (size >= 3 && magic[0] == 'P' && magic[1] >= '1' && magic[1] <= '6') {
    if (std::fseek(file, 2, SEEK_SET) != 0) return Status::Fail(kBroken);
    return DecodePnm(file, char(magic[1]), out);
  }
  if (size >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) return jpeg::Decode(file, out);
  if (size >= 8 && std::memcmp(magic, "\x89PNG\r\n\x1a\n", 8) == 0) return DecodePng(file, out);
  return Status::Fail("지원하지 않는 이미지 형식입니다.");
}

}  // namespace

Status DecodeImage(const uint8_t* data, size_t size, Image& out) {
  if (size == 0) return Status::Fail(img::kEmpty);
  // The bytes as a read-only stream: one decoder for files and memory.
  img::File file(fmemopen(const_cast<uint8_t*>(data), size, "rb"));
  if (!file) return Status::Fail(kBroken);
  return DecodeStream(file.get(), out);
}

Status DecodeImageFile(const std::string& path, Image& out) {
  img::File file;
  if (Status s = img::OpenImageFile(path, file); !s.ok()) return s;
  Status s = DecodeStream(file.get(), out);
  if (!s.ok()) s.error = path + ": " + s.error;
  return s;
}

bool IsImageFileName(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  for (auto& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  for (const char* known : {"png", "jpg", "jpeg", "pnm", "pbm", "pgm", "ppm"})
    if (ext == known) return true;
  return false;
}

}  // namespace scan
