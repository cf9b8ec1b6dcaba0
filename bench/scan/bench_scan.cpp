// Times what stands between the scanner and the page callback: turning
// frames into a 24-bit page, decoding the image files of a folder source,
// from memory and from the disk, and a whole page from SANE's test backend
// (its own drawing included).
// Usage: bench_scan [pages]   (default 20; an A4 page at 200 dpi)
//        bench_scan large       (the largest page, 10,000 x 14,000, whole and
//                                cut at half: time and peak memory of each;
//                                progressive JPEG files of many scans)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <jpeglib.h>
#include <png.h>

#include "platform/scan/decode.h"
#include "platform/scan/frames.h"
#include "platform/scan/kit.h"
#include "platform/safefile/filesizesignal.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1700, kHeight = 2338;  // A4 at 200 dpi

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Report(const char* what, int pages, Clock::duration d) {
  std::printf("%-40s %8.2f ms/page  %7.1f Mpixel/s\n", what, Ms(d) / pages,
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

// A page drawn row by row, as R,G,B.
struct Drawn {
  int width, height;
  std::function<void(int y, std::vector<uint8_t>& row)> draw;
};

// A4 at 200 dpi, a fifth of it inked.
Drawn A4Page() {
  return {kWidth, kHeight, [](int y, std::vector<uint8_t>& row) {
            row.resize(size_t(kWidth) * 3);
            for (int x = 0; x < kWidth; ++x) {
              const bool ink = (x / 20 + y / 17) % 5 == 0;
              row[size_t(x) * 3] = row[size_t(x) * 3 + 1] = row[size_t(x) * 3 + 2] = ink ? 30 : 235;
            }
          }};
}

// Baseline; progressive in libjpeg's standard progression; or, with scans,
// grey in the first scans of the longest progression libjpeg's encoder takes
// (each coefficient alone, its bits one by one from bit 10: 704 scans in all),
// scans that a real encoder never writes and that hold next to nothing.
std::vector<uint8_t> Jpeg(const Drawn& page, bool progressive = false, int scans = 0) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(page.width);
  c.image_height = JDIMENSION(page.height);
  const bool grey = scans > 0;
  c.input_components = grey ? 1 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 75, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  std::vector<jpeg_scan_info> script;
  for (int k = 0; k < 64 && int(script.size()) < scans; ++k)
    for (int bit = 10; bit >= 0; --bit) script.push_back({1, {0}, k, k, bit == 10 ? 0 : bit + 1, bit});
  if (grey) {
    script.resize(size_t(scans));
    c.scan_info = script.data();
    c.num_scans = scans;
  }
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row;
  while (c.next_scanline < c.image_height) {
    page.draw(int(c.next_scanline), row);
    if (grey)
      for (int x = 0; x < page.width; ++x) row[size_t(x)] = row[size_t(x) * 3 + 1];
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

std::vector<uint8_t> Png(const Drawn& page, bool interlaced = false) {
  std::vector<uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::exit(1);
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        out->insert(out->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(page.width), png_uint_32(page.height), 8, PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row;
  const int passes = png_set_interlace_handling(png);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < page.height; ++y) {
      page.draw(y, row);
      png_write_row(png, row.data());
    }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

std::vector<uint8_t> Ppm(const Drawn& page) {
  const std::string header = "P6\n" + std::to_string(page.width) + " " + std::to_string(page.height) + "\n255\n";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  std::vector<uint8_t> row;
  for (int y = 0; y < page.height; ++y) {
    page.draw(y, row);
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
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

// --- the largest page ----------------------------------------------------

constexpr int kLargeWidth = 10000, kLargeHeight = 14000;

// A mostly white page with a sparse grid of marks.
Drawn LargePage(int height = kLargeHeight) {
  return {kLargeWidth, height, [](int y, std::vector<uint8_t>& row) {
            row.assign(size_t(kLargeWidth) * 3, 245);
            if ((y / 34) % 25 != 0) return;
            for (int x = 0; x < kLargeWidth; ++x)
              if ((x / 40) % 25 == 0) row[size_t(x) * 3] = row[size_t(x) * 3 + 1] = row[size_t(x) * 3 + 2] = 20;
          }};
}

long MemoryKb(const char* key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  return -1;
}

// Decodes the first size bytes of the file from the disk once and tells
// whether it read, the time and how far the process's peak resident size rose
// above where it stood (the peak is reset first: Linux 4.0 and later).
void Once(const char* what, const char* how, const std::vector<uint8_t>& file, size_t size) {
  char folder[] = "/tmp/bench_scan_XXXXXX";
  if (!mkdtemp(folder)) std::exit(1);
  const std::string path = std::string(folder) + "/page";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f || std::fwrite(file.data(), 1, size, f) != size || std::fclose(f) != 0) std::exit(1);
  std::ofstream("/proc/self/clear_refs") << "5" << std::flush;
  const long before = MemoryKb("VmRSS:");
  const auto t0 = Clock::now();
  bool read = false;
  {
    scan::Image page;
    read = scan::DecodeImageFile(path, page).ok();
  }
  const auto d = Clock::now() - t0;
  std::printf("%-36s %-5s %9zu bytes %-7s %9.1f ms  peak +%7.1f MB\n", what, how, size, read ? "read" : "refused",
              Ms(d), double(MemoryKb("VmHWM:") - before) / 1024);
  std::remove(path.c_str());
  rmdir(folder);
}

// The file whole, then cut at half.
void Large(const char* what, const std::vector<uint8_t>& file) {
  Once(what, "whole", file, file.size());
  Once(what, "cut", file, file.size() / 2);
}

}  // namespace

int main(int argc, char** argv) {
  safefile::IgnoreFileSizeSignal();  // as the program: a write past the limit fails, told
  if (argc > 1 && std::strcmp(argv[1], "large") == 0) {
    const Drawn page = LargePage();
    Large("large page: JPEG q75", Jpeg(page));
    Large("large page: progressive JPEG", Jpeg(page, true));
    Large("large page: PNG", Png(page));
    Large("large page: interlaced PNG", Png(page, true));
    Large("large page: PPM", Ppm(page));
    // What scans cost: the most the decoder takes on the largest page, and
    // far more on a page of a fourth of it.
    const std::vector<uint8_t> most = Jpeg(page, true, 100), many = Jpeg(LargePage(3200), true, 704);
    Once("large page grey: 100 scans", "whole", most, most.size());
    Once("10,000 x 3,200 grey: 704 scans", "whole", many, many.size());
    return 0;
  }
  const int pages = argc > 1 ? std::atoi(argv[1]) : 20;
  Frames("frames: RGB 8 bit", scan::FrameKind::Rgb, 8, 1, pages);
  Frames("frames: RGB 16 bit", scan::FrameKind::Rgb, 16, 1, pages);
  Frames("frames: grey 8 bit", scan::FrameKind::Gray, 8, 1, pages);
  Frames("frames: grey 1 bit", scan::FrameKind::Gray, 1, 1, pages);
  Frames("frames: three-pass 8 bit", scan::FrameKind::Red, 8, 3, pages);

  const Drawn a4 = A4Page();
  const std::vector<uint8_t> ppm = Ppm(a4), jpg = Jpeg(a4), png = Png(a4);
  Decode("folder file: PPM", ppm, pages);
  Decode("folder file: JPEG q75", jpg, pages);
  Decode("folder file: PNG", png, pages);
  const std::vector<uint8_t> interlaced = Png(a4, true), progressive = Jpeg(a4, true);
  Decode("folder file: interlaced PNG", interlaced, pages);
  Decode("folder file: progressive JPEG q75", progressive, pages);
  DecodeFile("folder file from disk: PPM", ppm, pages);
  DecodeFile("folder file from disk: JPEG q75", jpg, pages);
  DecodeFile("folder file from disk: PNG", png, pages);
  DecodeFile("folder file from disk: interlaced PNG", interlaced, pages);
  DecodeFile("folder file from disk: progressive JPEG", progressive, pages);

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
