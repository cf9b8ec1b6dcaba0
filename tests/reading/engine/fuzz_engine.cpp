// Any page and any settings: the search and the reads stay inside the page
// and the tables (run under the address and undefined-behaviour sanitizers).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "reading/engine/engine.h"

namespace {

// Reads the fuzz input as 32-bit values in host byte order; when fewer than four bytes remain,
// only those are copied and the rest of the value stays zero, and once the input is used up every
// take returns 0.
struct Input {
  const uint8_t* data;
  size_t size;
  int32_t take() {
    int32_t v = 0;
    const size_t n = size < 4 ? size : 4;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
  }
  // Casting to unsigned before the modulo keeps the result in 0..mod-1 even when the taken value
  // is negative; mod must be positive.
  int32_t small(int32_t mod) { return static_cast<int32_t>(static_cast<uint32_t>(take()) % mod); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  // Plain modulo keeps the sign, so band rows, line count and layout values can also come out
  // negative.
  ReaderSettings.time_start = in.take() % 400;
  ReaderSettings.time_last = in.take() % 400;
  ReaderSettings.start_line = in.take() / 7.0;
  ReaderSettings.line_height = in.take() / 13.0;
  LineCount = in.take() % 300;
  SetSensitivityLevel(0, in.small(300), in.take() % 50, in.take(), in.take());
  const int32_t threshold = in.small(300), left = in.take() % 100, right = in.take() % 100;
  const int32_t width = 1 + in.small(300), height = 1 + in.small(300);
  PageImage page(width, height);
  PageView v = page.view();
  // Fills the page three bytes per pixel, one input value per byte, until the input runs out; any
  // rest of the page stays as built.
  for (int32_t y = 0; y < height && in.size; ++y)
    for (int32_t x = 0; x < width * 3 && in.size; ++x) v.row(y)[x] = static_cast<uint8_t>(in.take());
  PageImage display = PageImage::CopyOf(v);
  ScopedPage scope(v, display.view());
  LocateTimingMarks(threshold, left, right, 1);
  // Marks from -1 up to one past markCount probe both sides of the found grid as well as every
  // mark in it.
  for (int32_t m = -1; m <= MarkGrid.markCount + 1; ++m) {
    ReadSingleMarkInternal(m, -1, 12, 1);
    ReadMarkMaskInternal(m, 3, 6, -1);
  }
  // Line, count and step near the top of the int range push the line arithmetic toward overflow.
  ReadSingleMarkInternal(1, 1, 1 << 30, 1 << 29);
  ReadMarkMaskInternal(1, 1, 40, 1 << 30);
  return 0;
}
