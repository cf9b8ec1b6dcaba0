/*
 * Cuts a BIFF8 stream into records and writes records back, splitting long data into CONTINUE
 * records. Shared string table strings may cross CONTINUE boundaries, so they are read through the
 * Joined cursor. Also converts numbers to and from the RK form. Functions that can fail return an
 * error text, empty on success.
 */
#include "platform/xl/biff.h"

#include <cmath>
#include <cstddef>

namespace xl::biff {

// Each record is a 16-bit type and a 16-bit length followed by that many bytes; e.g. a 10-byte
// stream holding a type, length 6 and six bytes gives one record. Up to three trailing bytes, too
// short for a header, are ignored.
std::string SplitRecords(const Bytes& stream, std::vector<Record>& out, std::vector<size_t>* offsets) {
  out.clear();
  if (offsets) offsets->clear();
  size_t i = 0;
  while (i + 4 <= stream.size()) {
    uint16_t type = Get16(&stream[i]), len = Get16(&stream[i + 2]);
    if (i + 4 + len > stream.size()) return "손상된 엑셀 파일입니다 (레코드 길이)";
    if (offsets) offsets->push_back(i);
    out.push_back(Record{type, Bytes(stream.begin() + i + 4, stream.begin() + i + 4 + len)});
    i += 4 + len;
  }
  return {};
}

namespace {

// A record's data joined with its CONTINUE records, remembering where each
// continuation began.
struct Joined {
  Bytes data;
  // Ascending offsets in data where each CONTINUE record's bytes begin.
  std::vector<size_t> bounds;
  size_t pos = 0, bi = 0;  // pos only grows, so the boundary index follows it

  // The first boundary strictly after pos, or the data's end: how far one run of characters can
  // go.
  size_t nextBound() {
    while (bi < bounds.size() && bounds[bi] <= pos) ++bi;
    return bi < bounds.size() ? bounds[bi] : data.size();
  }
  // True when pos sits exactly on a boundary, where a continued string restarts with an encoding
  // byte.
  bool atBound() {
    while (bi < bounds.size() && bounds[bi] < pos) ++bi;
    return bi < bounds.size() && bounds[bi] == pos;
  }
  bool bytes(size_t n, Bytes* out) {
    // Compared against what remains, so pos + n cannot overflow; a null out just skips the bytes.
    if (n > data.size() - pos) return false;
    if (out) out->assign(data.begin() + pos, data.begin() + pos + n);
    pos += n;
    return true;
  }
  bool u8(uint8_t& v) {
    if (pos >= data.size()) return false;
    v = data[pos++];
    return true;
  }
  bool u16(uint16_t& v) {
    if (data.size() - pos < 2) return false;
    v = Get16(&data[pos]);
    pos += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    if (data.size() - pos < 4) return false;
    v = Get32(&data[pos]);
    pos += 4;
    return true;
  }
  // Characters may be split across a continuation; each new segment begins
  // with its own encoding byte.
  bool chars(size_t count, bool high, std::u16string& out) {
    out.clear();
    // Capped by the remaining data, so a huge count from the file cannot force a huge allocation.
    out.reserve(std::min<size_t>(count, data.size() - pos));
    while (count > 0) {
      if (atBound()) {
        uint8_t f;
        if (!u8(f)) return false;
        high = f & 1;
      }
      size_t avail = nextBound() - pos;
      // E.g. 5 two-byte characters with a boundary 4 bytes ahead: 2 are taken here, then the next
      // pass reads the new segment's encoding byte.
      size_t n = std::min(count, avail / (high ? 2 : 1));
      if (n == 0) return false;  // the data end, or half a character before a boundary
      for (size_t k = 0; k < n; ++k) out.push_back(high ? char16_t(Get16(&data[pos + 2 * k])) : char16_t(data[pos + k]));
      pos += n * (high ? 2 : 1);
      count -= n;
    }
    return true;
  }
};

}  // namespace

std::string ReadSst(const std::vector<Record>& recs, size_t i, std::vector<RichString>& out) {
  const std::string bad = "손상된 엑셀 파일입니다 (문자열 표)";
  Joined j;
  j.data = recs[i].data;
  size_t total = j.data.size();
  // Only CONTINUE records directly after the SST are joined; the first other record ends the
  // table.
  for (size_t k = i + 1; k < recs.size() && recs[k].type == kContinue; ++k) {
    j.bounds.push_back(total);
    j.data.insert(j.data.end(), recs[k].data.begin(), recs[k].data.end());
    total = j.data.size();
  }
  uint32_t cstTotal, cstUnique;
  if (!j.u32(cstTotal) || !j.u32(cstUnique)) return bad;
  out.clear();
  // Each string takes at least 3 bytes: the count cannot exceed the data.
  if (cstUnique > j.data.size() / 3) return bad;
  out.reserve(cstUnique);
  for (uint32_t n = 0; n < cstUnique; ++n) {
    RichString s;
    uint16_t cch;
    uint8_t flags;
    if (!j.u16(cch) || !j.u8(flags)) return bad;
    uint16_t cRun = 0;
    uint32_t cbExt = 0;
    // Flag 0x08 announces a run count and 0x04 an extension size, read in that order before the
    // characters.
    if ((flags & 0x08) && !j.u16(cRun)) return bad;
    if ((flags & 0x04) && !j.u32(cbExt)) return bad;
    if (!j.chars(cch, flags & 1, s.text)) return bad;
    if (!j.bytes(size_t(cRun) * 4, &s.runs) || !j.bytes(cbExt, &s.ext)) return bad;
    out.push_back(std::move(s));
  }
  return {};
}

// Bit 1 set: the upper 30 bits are a signed integer, e.g. (5 << 2) | 2 gives 5. Clear: they are
// the top of a double whose other bits are zero. Bit 0 then divides by 100, so (5 << 2) | 3 gives
// 0.05.
double DecodeRk(uint32_t rk) {
  double v;
  if (rk & 2) {
    v = double(int32_t(rk) >> 2);
  } else {
    uint64_t bits = uint64_t(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&v, &bits, 8);
  }
  return (rk & 1) ? v / 100 : v;
}

// Tries three forms in order: a 30-bit integer, a double whose low 34 bits are zero (0.5, bits
// 0x3FE0000000000000, gives 0x3FE00000), and a hundredth, accepted only when decoding it gives
// back exactly v.
bool EncodeRk(double v, uint32_t& rk) {
  if (std::isfinite(v) && v == std::floor(v) && v >= -536870912.0 && v < 536870912.0) {
    rk = (uint32_t(int32_t(v)) << 2) | 2;
    return true;
  }
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  if ((bits & 0xFFFFFFFFull) == 0 && (bits >> 32 & 3) == 0) {
    rk = uint32_t(bits >> 32);
    return true;
  }
  double h = v * 100;
  if (std::isfinite(h) && h == std::floor(h) && h >= -536870912.0 && h < 536870912.0 && DecodeRk((uint32_t(int32_t(h)) << 2) | 3) == v) {
    rk = (uint32_t(int32_t(h)) << 2) | 3;
    return true;
  }
  return false;
}

// used covers the header, the optional run count and extension size, the characters, and the runs
// and extension, which are skipped. E.g. a short count of 3 with flags 0 uses 2 + 3 = 5 bytes.
bool ReadUnicodeString(const uint8_t* p, const uint8_t* end, bool shortCount, std::u16string& out, size_t* used) {
  size_t hdr = shortCount ? 2 : 3;
  if (end - p < std::ptrdiff_t(hdr)) return false;
  size_t cch = shortCount ? p[0] : Get16(p);
  uint8_t flags = p[hdr - 1];
  const uint8_t* q = p + hdr;
  size_t cRun = 0, cbExt = 0;
  if (flags & 0x08) {
    if (end - q < 2) return false;
    cRun = Get16(q);
    q += 2;
  }
  if (flags & 0x04) {
    if (end - q < 4) return false;
    cbExt = Get32(q);
    q += 4;
  }
  size_t bytes = cch * ((flags & 1) ? 2 : 1);
  if (size_t(end - q) < bytes) return false;
  out.clear();
  for (size_t k = 0; k < cch; ++k) out.push_back((flags & 1) ? char16_t(Get16(q + 2 * k)) : char16_t(q[k]));
  q += bytes;
  size_t tail = cRun * 4 + cbExt;
  if (size_t(end - q) < tail) return false;
  if (used) *used = size_t(q - p) + tail;
  return true;
}

// E.g. n = 10000 writes a record of 8224 bytes, then one CONTINUE record of 1776; n = 0 writes a
// header with no data.
void AppendRecord(Bytes& out, uint16_t type, const uint8_t* data, size_t n) {
  size_t first = std::min(n, kMaxRecordData);
  Append16(out, type);
  Append16(out, uint32_t(first));
  out.insert(out.end(), data, data + first);
  for (size_t at = first; at < n;) {
    size_t k = std::min(n - at, kMaxRecordData);
    Append16(out, kContinue);
    Append16(out, uint32_t(k));
    out.insert(out.end(), data + at, data + at + k);
    at += k;
  }
}

}  // namespace xl::biff
