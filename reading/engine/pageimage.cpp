#include "reading/engine/pageimage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

PageImage::PageImage(int32_t width, int32_t height, Rgb fill) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  stride_ = (static_cast<ptrdiff_t>(width) * 3 + 3) & ~ptrdiff_t(3);
  pixels_.assign(static_cast<size_t>(stride_) * height, 0);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = pixels_.data() + y * stride_;
    for (int32_t x = 0; x < width; ++x, p += 3) {
      p[0] = fill.blue;
      p[1] = fill.green;
      p[2] = fill.red;
    }
  }
}

PageImage PageImage::CopyOf(const PageView& view) {
  PageImage image;
  if (view.empty()) return image;
  image = PageImage(view.width, view.height);
  for (int32_t y = 0; y < view.height; ++y)
    std::memcpy(image.pixels_.data() + y * image.stride_, view.row(y), static_cast<size_t>(view.width) * 3);
  return image;
}

void FrameRect(const PageView& image, int64_t left, int64_t top, int64_t right, int64_t bottom, Rgb colour) {
  if (image.empty() || right <= left || bottom <= top) return;
  const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(right - 1, image.width - 1);
  const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(bottom - 1, image.height - 1);
  auto hline = [&](int64_t y) {
    if (y < 0 || y >= image.height) return;
    for (int64_t x = x0; x <= x1; ++x) image.setPixel(int32_t(x), int32_t(y), colour);
  };
  auto vline = [&](int64_t x) {
    if (x < 0 || x >= image.width) return;
    for (int64_t y = y0; y <= y1; ++y) image.setPixel(int32_t(x), int32_t(y), colour);
  };
  hline(top);
  hline(bottom - 1);
  vline(left);
  vline(right - 1);
}

namespace {

// Weights of the four source samples that feed one halved sample: the cosine
// kernel (1 + cos(pi t)) / 2 stretched over two source pixels, sampled at the
// source centres 1.5 and 0.5 pixels either side of the target centre.
struct HalvingKernel {
  double outer, inner;
  HalvingKernel() {
    const double a = (1 + std::cos(0.75 * std::numbers::pi)) / 2, b = (1 + std::cos(0.25 * std::numbers::pi)) / 2;
    outer = a / (2 * (a + b));
    inner = b / (2 * (a + b));
  }
};

// One halving pass along a line of n samples spaced `step` bytes apart;
// edges repeat the border sample.
template <typename Src, typename Dst>
void HalveLine(const Src* src, ptrdiff_t srcStep, int32_t n, Dst* dst, ptrdiff_t dstStep, int32_t outN,
               const HalvingKernel& k) {
  for (int32_t i = 0; i < outN; ++i) {
    const int32_t c = 2 * i;
    const int32_t s0 = std::max(c - 1, 0), s1 = c, s2 = std::min(c + 1, n - 1), s3 = std::min(c + 2, n - 1);
    const double v = k.outer * src[s0 * srcStep] + k.inner * src[s1 * srcStep] + k.inner * src[s2 * srcStep] +
                     k.outer * src[s3 * srcStep];
    if constexpr (std::is_same_v<Dst, uint8_t>)
      dst[i * dstStep] = static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
    else
      dst[i * dstStep] = static_cast<Dst>(v);
  }
}

}  // namespace

PageImage HalvePage(const PageView& page) {
  const int32_t w = page.width / 2, h = page.height / 2;
  if (page.empty() || w <= 0 || h <= 0) return {};
  static const HalvingKernel kernel;
  // Horizontal pass into floats (w x page.height x 3), then vertical pass.
  std::vector<float> mid(static_cast<size_t>(w) * page.height * 3);
  for (int32_t y = 0; y < page.height; ++y)
    for (int ch = 0; ch < 3; ++ch)
      HalveLine(page.row(y) + ch, 3, page.width, mid.data() + (static_cast<size_t>(y) * w) * 3 + ch, 3, w, kernel);
  PageImage out(w, h);
  PageView o = out.view();
  for (int32_t x = 0; x < w; ++x)
    for (int ch = 0; ch < 3; ++ch)
      HalveLine(mid.data() + static_cast<size_t>(x) * 3 + ch, ptrdiff_t(w) * 3, page.height, o.bits + 3 * x + ch,
                o.stride, h, kernel);
  return out;
}
