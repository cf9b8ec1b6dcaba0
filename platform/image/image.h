#pragma once
// The decoded or acquired page that the scanner kit and the JPEG codec hand
// over, and their error-as-value result.
#include <cstdint>
#include <cstdio>
#include <memory>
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

// Adds a row of zeros below the rows of image (its width set) and gives it to
// be filled. A decoder takes its rows one by one this way, so that pixel
// memory follows the rows its file's bytes really held: a file cut short, or
// one whose header declares more than it holds, is refused having taken little,
// never the page declaredHeight announces. A whole page peaks at its own size.
uint8_t* AppendRow(Image& image, int declaredHeight);

// Result of an operation that can fail: an empty text is success.
struct Status {
  std::string error;
  bool ok() const { return error.empty(); }
  static Status Fail(std::string text) { return Status{std::move(text)}; }
};

constexpr char kEmpty[] = "빈 파일입니다.";

// The largest file an image within the page limits needs: the largest page
// in 16-bit colour samples (PNM), with room for headers and metadata. A larger
// file is refused before any of it is read.
constexpr int64_t kMaxFileBytes = int64_t{kMaxWidth} * kMaxHeight * 6 + (int64_t{1} << 20);

// An open image file; closed with its owner.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens an image file for decoding as a stream, from its first byte: only a
// regular file of 1 to kMaxFileBytes bytes. A pipe, device or folder is refused
// without waiting on it or reading from it. Errors name the path.
Status OpenImageFile(const std::string& path, File& out);

}  // namespace img
