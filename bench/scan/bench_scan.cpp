// Times what stands between the scanner and the page callback: turning
// frames into a 24-bit page, decoding the image files of a folder source,
// from memory and from the disk, and a whole page from SANE's test backend
// (its own drawing included).
// Usage: bench_scan [pages]   (default 20; an A4 page at 200 dpi)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <jpeglib.h>
#include <png.h>

#include "platform/scan/decode.h"
#include "platform/scan/frames.h"
#include "platform/scan/kit.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1700, kHeight = 2338;  // A4 at 200 dpi

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Report(const char* what, int pages, Clock::duration d) {
  std::printf("%-34s %8.2f ms/page  %7.1f Mpixel/s\n", what, Ms(d) / pages,
              double(kWidth) * kHeight * pages / (Ms(d) * 1000.0));
}

void Frames(const char* what, scan::FrameKind kind, int depth, int passes, int pages) {
  scan::FrameFormat f;
  f.kind = kind;
  f.depth = depth;
  f.pixelsPerLine = kWidth;
  f.lines = kHeight;
  const int channels = kind == scan::FrameKind::Rgb ? 3 : 1;
  f.bytesPerLine = (kWidth * channels * depth + 7) / 8;
  std::vector<uint8_t> data(size_t(f.bytesPerLine) * kHeight);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  const auto t0 = Clock::now();
  for (int p = 0; p < pages; ++p) {
    scan::FrameAssembler a;
    for (int pass = 0; pass < passes; ++pass) {
      if (passes == 3) f.kind = pass == 0 ? scan::FrameKind::Red : pass == 1 ? scan::FrameKind::Green : scan::FrameKind::Blue;
      f.lastFrame = pass == passes - 1;
      a.Begin(f);
      for (size_t at = 0; at < data.size(); at += 65536) a.Feed(data.data() + at, std::min<size_t>(65536, data.size() - at));
      a.End();
    }
    if (a.Take().height != kHeight) std::exit(1);
  }
  Report(what, pages, Clock::now() - t0);
}

std::vector<uint8_t> Rgb() {
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = &rgb[(size_t(y) * kWidth + x) * 3];
      const bool ink = (x / 20 + y / 17) % 5 == 0;
      p[0] = p[1] = p[2] = ink ? 30 : 235;
    }
  return rgb;
}

std::vector<uint8_t> Jpeg(const std::vector<uint8_t>& rgb) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = kWidth;
  c.image_height = kHeight;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 75, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(&rgb[size_t(c.next_scanline) * kWidth * 3]);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

std::vector<uint8_t> Png(const std::vector<uint8_t>& rgb) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = kWidth;
  img.height = kHeight;
  img.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&img, nullptr, &size, 0, rgb.data(), 0, nullptr);
  std::vector<uint8_t> bytes(size);
  png_image_write_to_memory(&img, bytes.data(), &size, 0, rgb.data(), 0, nullptr);
  bytes.resize(size);
  return bytes;
}

void Decode(const char* what, const std::vector<uint8_t>& file, int pages) {
  const auto t0 = Clock::now();
  for (int p = 0; p < pages; ++p) {
    scan::Image page;
    if (!scan::DecodeImage(file.data(), file.size(), page).ok() || page.height != kHeight) std::exit(1);
  }
  Report(what, pages, Clock::now() - t0);
}

// The same files read from the disk, as the folder source reads them.
void DecodeFile(const char* what, const std::vector<uint8_t>& file, int pages) {
  char folder[] = "/tmp/bench_scan_XXXXXX";
  if (!mkdtemp(folder)) std::exit(1);
  const std::string path = std::string(folder) + "/page";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) std::exit(1);
  const auto t0 = Clock::now();
  for (int p = 0; p < pages; ++p) {
    scan::Image page;
    if (!scan::DecodeImageFile(path, page).ok() || page.height != kHeight) std::exit(1);
  }
  Report(what, pages, Clock::now() - t0);
  std::remove(path.c_str());
  rmdir(folder);
}

}  // namespace

int main(int argc, char** argv) {
  const int pages = argc > 1 ? std::atoi(argv[1]) : 20;
  Frames("frames: RGB 8 bit", scan::FrameKind::Rgb, 8, 1, pages);
  Frames("frames: RGB 16 bit", scan::FrameKind::Rgb, 16, 1, pages);
  Frames("frames: grey 8 bit", scan::FrameKind::Gray, 8, 1, pages);
  Frames("frames: grey 1 bit", scan::FrameKind::Gray, 1, 1, pages);
  Frames("frames: three-pass 8 bit", scan::FrameKind::Red, 8, 3, pages);

  const std::vector<uint8_t> rgb = Rgb();
  std::vector<uint8_t> ppm;
  const std::string header = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
  ppm.assign(header.begin(), header.end());
  ppm.insert(ppm.end(), rgb.begin(), rgb.end());
  Decode("folder file: PPM", ppm, pages);
  Decode("folder file: JPEG q75", Jpeg(rgb), pages);
  Decode("folder file: PNG", Png(rgb), pages);
  DecodeFile("folder file from disk: PPM", ppm, pages);
  DecodeFile("folder file from disk: JPEG q75", Jpeg(rgb), pages);
  DecodeFile("folder file from disk: PNG", Png(rgb), pages);

  // SANE's test backend draws its page as it goes: a bound, not our cost alone.
  setenv("SANE_CONFIG_DIR", OMR_SANE_TEST_CONFIG, 1);
  scan::Kit kit;
  kit.SetHideSourceDialog(true);
  if (!kit.OpenSource("test:0")) return 1;
  for (const auto& d : kit.OpenedSource()->Options()) {
    if (d.name == "mode") kit.OpenedSource()->SetValue(d.index, {{}, "Color"});
    if (d.name == "resolution") kit.OpenedSource()->SetValue(d.index, {{200}, {}});
    if (d.name == "br-x" || d.name == "br-y") kit.OpenedSource()->SetValue(d.index, {{200}, {}});
    if (d.name == "source") kit.OpenedSource()->SetValue(d.index, {{}, "Automatic Document Feeder"});
  }
  const auto t0 = Clock::now();
  int got = 0;
  scan::Image page;
  while (got < 10 && kit.AcquireImage(nullptr, page)) ++got;
  const auto d = Clock::now() - t0;
  std::printf("SANE test backend, colour %dx%d: %8.2f ms/page (%d pages)\n", page.width, page.height, Ms(d) / got, got);
  return 0;
}
