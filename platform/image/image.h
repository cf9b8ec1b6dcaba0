#pragma once
// The decoded or acquired page that the scanner kit and the JPEG codec hand
// over, and their error-as-value result.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace img {

// 24 bits per pixel, rows top to bottom, each pixel the bytes blue, green,
// red, rows packed without padding.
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

}  // namespace img
