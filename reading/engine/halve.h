// Halving of pages scanned at 200 dpi: every pixel setting of the reader counts
// pixels of a 100-dpi page, so such pages are brought to that scale first.
#pragma once
#include <cstddef>
#include <cstdint>

// Size of the halved page: trunc(width / 2) x trunc(height / 2).
constexpr int HalvedSize(int size) { return size > 0 ? size / 2 : 0; }

// Halves a 24-bit page (rows of B, G, R bytes, rows srcStride bytes apart) into
// dst (HalvedSize(width) x HalvedSize(height), rows dstStride bytes apart).
// Each output pixel is the cosine-kernel average of the 4 x 4 source pixels
// around the point it covers; the kernel is separable, so this is a vertical
// 4-tap pass into one row buffer followed by a horizontal 4-tap pass. Source
// pixels beyond the border repeat the border pixel. src and dst must not overlap.
void HalvePage24(const uint8_t* src, int width, int height, std::ptrdiff_t srcStride, uint8_t* dst,
                 std::ptrdiff_t dstStride);
