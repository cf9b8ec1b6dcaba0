#pragma once
// Little-endian byte access and UTF-8/UTF-16 conversion shared by the readers
// and writers of the workbook formats.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/safefile/safefile.h"

namespace xl {

using Bytes = std::vector<uint8_t>;

inline uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t Get32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline double GetDouble(const uint8_t* p) {
  double d;
  std::memcpy(&d, p, 8);
  return d;
}
inline void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}
inline void Append16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void Append32(Bytes& b, uint32_t v) {
  Append16(b, v & 0xFFFF);
  Append16(b, v >> 16);
}
inline void AppendDouble(Bytes& b, double d) {
  uint8_t t[8];
  std::memcpy(t, &d, 8);
  b.insert(b.end(), t, t + 8);
}

// UTF-8 -> UTF-16 code units; an invalid sequence becomes U+FFFD.
std::u16string Utf8To16(std::string_view s);
// UTF-16 code units -> UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16To8(std::u16string_view s);

// Reads a whole file; an error text (Korean, for the user) when it cannot, or
// when it is larger than maxBytes.
std::string ReadWholeFile(const std::string& path, size_t maxBytes, Bytes& out);
// Workbooks are saved through the program's one writer of replaced files.
using safefile::ReplacingFile;

}  // namespace xl
