#include "platform/dbf/format.h"

#include <cstring>
#include <ctime>

namespace dbf::format {
namespace {

uint32_t Le16(std::string_view b, size_t at) {
  return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8;
}
uint32_t Le32(std::string_view b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }

void PutLe(std::string& b, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = char(v >> (8 * i));
}

// dBASE III/IV, FoxBase+ and FoxPro/Visual FoxPro tables share this layout;
// dBASE II (0x02) and dBASE 7 (0x04 with 48-byte descriptors) do not.
bool KnownVersion(uint8_t v) {
  switch (v) {
    case 0x03: case 0x05: case 0x30: case 0x31: case 0x32: case 0x43: case 0x63:
    case 0x83: case 0x8B: case 0xCB: case 0xE5: case 0xF5: case 0xFB:
      return true;
    default:
      return false;
  }
}

bool NameCharOk(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

Error ParseTable(std::string_view file, Layout* out) {
  Layout l;
  if (file.size() < kHeaderSize || !KnownVersion(uint8_t(file[0]))) return Error::kNotATable;
  l.version = uint8_t(file[0]);
  l.headerCount = Le32(file, 4);
  l.headerLength = Le16(file, 8);
  l.recordLength = Le16(file, 10);
  l.codePage = uint8_t(file[29]);
  if (l.headerLength < kHeaderSize + kDescriptorSize || l.recordLength < 2) return Error::kNotATable;
  if (l.headerLength > file.size()) return Error::kDamaged;

  // Descriptors run to the 0x0D terminator, which must lie inside the header
  // (FoxPro keeps more header bytes after it).
  size_t at = kHeaderSize;
  for (; at + kDescriptorSize <= l.headerLength && file[at] != kTerminator; at += kDescriptorSize) {
    std::string_view d = file.substr(at, kDescriptorSize);
    FieldDesc f;
    size_t n = 0;
    while (n < 11 && d[n] != '\0') ++n;
    f.name.assign(d.substr(0, n));
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    if (f.name.empty()) return Error::kDamaged;
    f.type = d[11];
    f.width = uint8_t(d[16]);
    f.decimals = uint8_t(d[17]);
    l.fields.push_back(f);
  }
  if (l.fields.empty()) return Error::kNotATable;
  if (at >= l.headerLength || file[at] != kTerminator) return Error::kDamaged;

  // A character field wider than 255 keeps the high byte of its width in the
  // decimal count. The record is the flag byte and the fields, exactly: a
  // width read wrong would shift every field after it.
  uint32_t plain = 1, wide = 1;
  for (const FieldDesc& f : l.fields) {
    plain += f.width;
    wide += f.width + (f.type == 'C' ? f.decimals << 8 : 0);
  }
  if (plain != l.recordLength && wide != l.recordLength) return Error::kDamaged;
  bool useWide = plain != l.recordLength;
  int offset = 0;
  for (FieldDesc& f : l.fields) {
    if (useWide && f.type == 'C') {
      f.width += f.decimals << 8;
      f.decimals = 0;
    }
    if (f.width == 0) return Error::kDamaged;
    f.offset = offset;
    offset += f.width;
  }

  // The records the header counts must all be there. After them an append
  // killed part-way may have left less than a record, or one whole record
  // whose count was never written (with or without its end-of-file byte);
  // that tail is no record. Anything longer contradicts the count.
  uint64_t data = file.size() - l.headerLength;
  uint64_t counted = uint64_t(l.headerCount) * l.recordLength;
  if (counted > data) return Error::kDamaged;
  uint64_t tail = data - counted;
  bool oneRecordMore = tail == l.recordLength || (tail == l.recordLength + 1 && file.back() == kEndOfFile);
  if (tail >= l.recordLength && !oneRecordMore) return Error::kDamaged;
  *out = std::move(l);
  return Error::kNone;
}

Error LayOut(const FieldInfo* fields, Layout* out) {
  Layout l;
  uint32_t length = 1;
  for (const FieldInfo* f = fields; f && f->name; ++f) {
    size_t n = strlen(f->name);
    if (n == 0 || n > 10) return Error::kBadField;
    for (size_t i = 0; i < n; ++i)
      if (!NameCharOk(f->name[i])) return Error::kBadField;
    if (f->type != 'C' || f->decimals != 0 || f->width < 1 || f->width > 0xFFFF) return Error::kBadField;
    FieldDesc d;
    d.name = f->name;
    d.type = 'C';
    d.width = f->width;
    d.offset = int(length - 1);
    length += f->width;
    l.fields.push_back(d);
  }
  size_t header = kHeaderSize + kDescriptorSize * l.fields.size() + 1;
  if (l.fields.empty() || length > 0xFFFF || header > 0xFFFF) return Error::kBadField;
  l.headerLength = uint32_t(header);
  l.recordLength = length;
  *out = std::move(l);
  return Error::kNone;
}

std::string DateAndCount(uint32_t count) {
  time_t now = time(nullptr);
  struct tm t {};
  localtime_r(&now, &t);
  std::string b(7, '\0');
  b[0] = char(t.tm_year % 256);  // years since 1900
  b[1] = char(t.tm_mon + 1);
  b[2] = char(t.tm_mday);
  PutLe(b, 3, count, 4);
  return b;
}

std::string HeaderBytes(const Layout& l, uint32_t count) {
  std::string b(kHeaderSize, '\0');
  b[0] = char(l.version);
  b.replace(1, 7, DateAndCount(count));
  PutLe(b, 8, l.headerLength, 2);
  PutLe(b, 10, l.recordLength, 2);
  b[29] = char(l.codePage);
  for (const FieldDesc& f : l.fields) {
    std::string d(kDescriptorSize, '\0');
    d.replace(0, f.name.size(), f.name);
    d[11] = f.type;
    // Width above 255: the high byte goes where the decimal count would be.
    d[16] = char(f.width & 0xFF);
    d[17] = char(f.type == 'C' ? f.width >> 8 : f.decimals);
    b += d;
  }
  b += kTerminator;
  b.resize(l.headerLength, '\0');
  return b;
}

size_t CutLength(std::string_view text, size_t width) {
  if (text.size() <= width) return text.size();
  size_t i = 0;
  while (i < width) {
    size_t step = uint8_t(text[i]) >= 0x81 ? 2 : 1;
    if (i + step > width) break;
    i += step;
  }
  return i;
}

}  // namespace dbf::format
