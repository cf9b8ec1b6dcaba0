/*
 * Owns and draws on 24-bit pages: PageImage allocates rows padded to a multiple of 4 bytes, CopyOf
 * and HalvePage fill new images from a view, and FrameRect draws borders on any view, clipped to
 * it.
 */
#include "reading/engine/pageimage.h"

#include <algorithm>
#include <cstring>

#include "reading/engine/halve.h"

PageImage::PageImage(int32_t width, int32_t height, Unfilled) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  // Rounds 3 bytes per pixel up to a multiple of 4: width 5 gives 15 + 3 = 18, masked down to 16.
  stride_ = (static_cast<ptrdiff_t>(width) * 3 + 3) & ~ptrdiff_t(3);
  pixels_.assign(static_cast<size_t>(stride_) * height, 0);
}

PageImage::PageImage(int32_t width, int32_t height, Rgb fill) : PageImage(width, height, Unfilled{}) {
  for (int32_t y = 0; y < height_; ++y) {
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
  image = PageImage(view.width, view.height, Unfilled{});
  for (int32_t y = 0; y < view.height; ++y)
    std::memcpy(image.pixels_.data() + y * image.stride_, view.row(y), static_cast<size_t>(view.width) * 3);
  return image;
}

void FrameRect(const PageView& image, int64_t left, int64_t top, int64_t right, int64_t bottom, Rgb colour) {
  // A rectangle with no width or height draws nothing; otherwise each side is skipped when its row
  // or column lies off the image, and the others are cut to it.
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

PageImage HalvePage(const PageView& page) {
  // A page 1 pixel wide or high halves to nothing, so an empty image comes back.
  if (page.empty() || HalvedSize(page.width) == 0 || HalvedSize(page.height) == 0) return {};
  PageImage out(HalvedSize(page.width), HalvedSize(page.height), PageImage::Unfilled{});
  HalvePage24(page.bits, page.width, page.height, page.stride, out.view().bits, out.stride());
  return out;
}
