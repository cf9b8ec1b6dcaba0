#pragma once
// JPEG encoding and decoding of 24-bit pages (rows of B,G,R bytes) over
// libjpeg. libjpeg's own error handling would print and exit: here every
// error of the library comes back as a value and nothing is printed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jpeg {

// A decoded image: rows top to bottom, each pixel the bytes blue, green, red,
// rows packed without padding.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgr;  // width * height * 3 bytes

  uint8_t* Row(int y) { return bgr.data() + static_cast<size_t>(y) * width * 3; }
  const uint8_t* Row(int y) const { return bgr.data() + static_cast<size_t>(y) * width * 3; }
};

// Result of an operation that can fail: an empty text is success.
struct Status {
  std::string error;
  bool ok() const { return error.empty(); }
  static Status Fail(std::string text) { return Status{std::move(text)}; }
};

// The largest image decoded: a side and a pixel count well above any scanned
// card, so that a damaged header cannot ask for gigabytes.
constexpr int kMaxSide = 30000;
constexpr int64_t kMaxPixels = 120'000'000;

// A page to encode: width x height pixels of B,G,R, stride bytes from one row
// to the next (at least 3 * width). The caller keeps the pixels alive.
struct PageRef {
  const uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  ptrdiff_t stride = 0;
};

// Baseline JPEG in colour (YCbCr) at the quality (1 to 100).
Status Encode(const PageRef& page, int quality, std::vector<uint8_t>& out);
// Encodes and writes the file: a temporary file beside it is written whole
// and renamed over it, so a failed write leaves no half file.
Status WriteFile(const std::string& path, const PageRef& page, int quality);

// Grey, YCbCr and RGB JPEG files; anything else, a damaged stream or an image
// above the limits fails and leaves out unchanged.
Status Decode(const uint8_t* data, size_t size, Image& out);
Status ReadFile(const std::string& path, Image& out);

}  // namespace jpeg
