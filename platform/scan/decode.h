#pragma once
// Decodes the image files a folder source delivers: PNM (P1 to P6), JPEG and
// PNG, recognised by their first bytes, into a 24-bit page.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/scan/image.h"

namespace scan {

Status DecodeImage(const uint8_t* data, size_t size, Image& out);
// Decodes the file as it reads it, never whole first: only a regular file of at
// most img::kMaxFileBytes is read (img::OpenImageFile), and pixel memory is
// taken row by row as rows come (img::AppendRow); an interlaced PNG, whose
// every pass spans the page, is read through once before its page is taken.
// Errors name the path.
Status DecodeImageFile(const std::string& path, Image& out);
// True for the file name endings the folder source delivers.
bool IsImageFileName(const std::string& name);

}  // namespace scan
