#pragma once
// The decoded or acquired page that the scanner kit and the JPEG codec hand
// over, and their error-as-value result.
#include <cstdint>
#include <cstdio>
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

// The largest page: 10,000 pixels wide (as many columns as the reading engine
// examines) and 14,000 high. A header that declares more is refused before any
// pixel is allocated, so that a damaged file cannot ask for gigabytes.
constexpr int kMaxWidth = 10000;
constexpr int kMaxHeight = 14000;
constexpr char kTooLarge[] = "이미지가 너무 큽니다 (가로 10,000, 세로 14,000 화소까지 읽습니다).";
inline bool TooLarge(int64_t width, int64_t height) { return width > kMaxWidth || height > kMaxHeight; }

// Result of an operation that can fail: an empty text is success.
struct Status {
  std::string error;
  bool ok() const { return error.empty(); }
  static Status Fail(std::string text) { return Status{std::move(text)}; }
};

// The whole content of the file at path, for the decoders that work in memory.
inline Status ReadFileBytes(const std::string& path, std::vector<uint8_t>& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return Status::Fail(path + " 파일을 열 수 없습니다.");
  out.clear();
  uint8_t chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) out.insert(out.end(), chunk, chunk + n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return Status::Fail(path + " 파일을 읽을 수 없습니다.");
  return {};
}

}  // namespace img
