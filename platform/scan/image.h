#pragma once
// One acquired page: 24 bits per pixel, rows top to bottom, each pixel as the
// bytes blue, green, red, rows packed without padding.
#include <cstdint>
#include <string>
#include <vector>

namespace scan {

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

}  // namespace scan
