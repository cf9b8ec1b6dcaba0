#pragma once
// The 24-bit page the engine reads and the display copy it frames: rows of
// B,G,R bytes, row 0 on top, pixel x at bytes 3x, 3x+1, 3x+2 of its row.
#include <cstddef>
#include <cstdint>
#include <vector>

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Non-owning view of a page; empty when bits is null. The owner keeps the
// pixels alive while the view is in use.
struct PageView {
  uint8_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  ptrdiff_t stride = 0;  // bytes from one row to the next

  bool empty() const { return bits == nullptr || width <= 0 || height <= 0; }
  uint8_t* row(int32_t y) const { return bits + y * stride; }
  bool contains(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  Rgb pixel(int32_t x, int32_t y) const {
    const uint8_t* p = row(y) + 3 * x;
    return {p[2], p[1], p[0]};
  }
  void setPixel(int32_t x, int32_t y, Rgb c) const {
    uint8_t* p = row(y) + 3 * x;
    p[0] = c.blue;
    p[1] = c.green;
    p[2] = c.red;
  }
};

// Owning page buffer; rows are padded to 4 bytes like a device-independent
// bitmap, so the same memory can back a QImage of format BGR888.
class PageImage {
 public:
  PageImage() = default;
  PageImage(int32_t width, int32_t height, Rgb fill = {255, 255, 255});
  // Deep copy of a view (an empty view gives an empty image).
  static PageImage CopyOf(const PageView& view);

  PageView view() { return {pixels_.empty() ? nullptr : pixels_.data(), width_, height_, stride_}; }
  PageView view() const {
    return {pixels_.empty() ? nullptr : const_cast<uint8_t*>(pixels_.data()), width_, height_, stride_};
  }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  ptrdiff_t stride() const { return stride_; }
  bool empty() const { return pixels_.empty(); }

 private:
  friend PageImage HalvePage(const PageView& page);
  struct Unfilled {};
  // Pixels left zero, for a copy or a halving that writes every pixel anyway.
  PageImage(int32_t width, int32_t height, Unfilled);

  std::vector<uint8_t> pixels_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  ptrdiff_t stride_ = 0;
};

// Frames the rectangle left, top, right, bottom with a one-pixel border along
// columns left to right - 1 and rows top to bottom - 1; what lies outside the
// image is not drawn.
void FrameRect(const PageView& image, int64_t left, int64_t top, int64_t right, int64_t bottom, Rgb colour);

// HalvePage24 (halve.h) into a new image: the 100-dpi copy of a 200-dpi page.
PageImage HalvePage(const PageView& page);
