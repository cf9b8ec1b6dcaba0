#include "reading/engine/halve.h"

#include <algorithm>
#include <vector>

namespace {

// Cosine kernel k(t) = (1 + cos(pi t)) / 2 for |t| < 1, stretched by 2 for the
// reduction: output pixel x covers source pixels 2x and 2x + 1, centred at
// 2x + 0.5, so the taps 2x - 1, 2x, 2x + 1, 2x + 2 lie at t = 0.75, 0.25,
// 0.25, 0.75 and weigh k(0.75) = 0.1464 and k(0.25) = 0.8536, normalised to
// 0.0732 and 0.4268. In fixed point of 1/256 per pass: 19 and 109 (sum 256).
constexpr uint32_t kOuter = 19;
constexpr uint32_t kInner = 109;
static_assert(2 * (kOuter + kInner) == 256);

}  // namespace

void HalvePage24(const uint8_t* src, int width, int height, std::ptrdiff_t srcStride, uint8_t* dst,
                 std::ptrdiff_t dstStride) {
  const int outW = HalvedSize(width);
  const int outH = HalvedSize(height);
  if (outW == 0 || outH == 0) return;

  const int rowBytes = width * 3;
  // One source row after the vertical pass, with one pixel of border repeated on
  // either side so that the horizontal pass needs no clamping. Values < 2^16.
  std::vector<uint16_t> row(static_cast<size_t>(rowBytes) + 12);
  uint16_t* const mid = row.data() + 3;

  for (int y = 0; y < outH; ++y) {
    const int sy = 2 * y;
    const uint8_t* r0 = src + std::max(sy - 1, 0) * srcStride;
    const uint8_t* r1 = src + sy * srcStride;
    const uint8_t* r2 = src + (sy + 1) * srcStride;  // sy + 1 <= height - 1 since y < height / 2
    const uint8_t* r3 = src + std::min(sy + 2, height - 1) * srcStride;
    for (int i = 0; i < rowBytes; ++i) {
      mid[i] = static_cast<uint16_t>(kOuter * (r0[i] + r3[i]) + kInner * (r1[i] + r2[i]));
    }
    for (int c = 0; c < 3; ++c) {
      mid[c - 3] = mid[c];
      mid[rowBytes + c] = mid[rowBytes - 3 + c];
    }

    uint8_t* out = dst + y * dstStride;
    for (int x = 0; x < outW; ++x) {
      const uint16_t* p = mid + 6 * x;  // source pixel 2x
      for (int c = 0; c < 3; ++c) {
        const uint32_t acc = kOuter * (uint32_t{p[c - 3]} + p[c + 6]) + kInner * (uint32_t{p[c]} + p[c + 3]);
        out[3 * x + c] = static_cast<uint8_t>((acc + 32768) >> 16);
      }
    }
  }
}
