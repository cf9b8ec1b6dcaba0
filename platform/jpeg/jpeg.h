#pragma once
// JPEG encoding and decoding of 24-bit pages (rows of B,G,R bytes) over
// libjpeg. libjpeg's own error handling would print and exit: here every
// error of the library comes back as a value and nothing is printed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/image/image.h"

namespace jpeg {

using Image = img::Image;
using Status = img::Status;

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
// Encodes and writes the file whole; a failed write leaves the file that was
// there as it was.
Status WriteFile(const std::string& path, const PageRef& page, int quality);

// Grey, YCbCr and RGB JPEG files; anything else, a damaged stream or an image
// above the page limits (img::kMaxWidth, img::kMaxHeight) fails and leaves out
// unchanged. A stream is damaged also where libjpeg would go on with a warning
// (data cut short, corrupt or extraneous bytes): such a page is not whole,
// and neither is a file of far more scans than an encoder writes.
// Pixel memory is taken row by row as rows are decoded (img::AppendRow). A
// file of several scans (progressive) needs its whole page's coefficients
// first: it is read through before, and one that ends before its end marker
// is refused having taken none of them.
Status Decode(const uint8_t* data, size_t size, Image& out);
// The same, reading file from where it stands, a buffer at a time; a file of
// several scans is read through first, so file must be seekable (a regular
// file or a memory stream), else such a file is refused.
Status Decode(std::FILE* file, Image& out);
// Opens the file as img::OpenImageFile does and decodes it from there; errors
// name the path.
Status ReadFile(const std::string& path, Image& out);

}  // namespace jpeg
