#include "core/cp949.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace cp949 {
namespace {

// iconv descriptors are not thread-safe; one per thread and direction.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error("한글 완성형 코드(CP949) 변환을 쓸 수 없습니다 (iconv has no CP949 conversion)");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts one step; returns false on an unconvertible or invalid sequence
  // (in is left at the offending input).
  bool Run(const char*& in, size_t& inLeft, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buf[1024];
    while (inLeft > 0) {
      char* o = buf;
      size_t oLeft = sizeof buf;
      size_t r = iconv(cd_, const_cast<char**>(&in), &inLeft, &o, &oLeft);
      out.append(buf, o - buf);
      if (r == static_cast<size_t>(-1)) {
        if (errno == E2BIG) continue;
        return false;
      }
    }
    char* o = buf;
    size_t oLeft = sizeof buf;
    iconv(cd_, nullptr, nullptr, &o, &oLeft);
    out.append(buf, o - buf);
    return true;
  }

  // Converts exactly the two bytes at in (a CP949 lead and trail byte);
  // false, with nothing appended, when they are no character. The converter
  // may consume a rejected pair, so it is never given more than these two.
  bool Pair(const char* in, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char pair[2] = {in[0], in[1]};
    char* p = pair;
    size_t pLeft = sizeof pair;
    char buf[8];
    char* o = buf;
    size_t oLeft = sizeof buf;
    if (iconv(cd_, &p, &pLeft, &o, &oLeft) == static_cast<size_t>(-1) || pLeft != 0 || o == buf) return false;
    out.append(buf, o - buf);
    return true;
  }

 private:
  iconv_t cd_;
};

Converter& ToCp() {
  thread_local Converter c("CP949", "UTF-8");
  return c;
}
Converter& FromCp() {
  thread_local Converter c("UTF-8", "CP949");
  return c;
}

// Length of the UTF-8 sequence that starts with byte b (1 for a stray byte).
size_t Utf8SeqLen(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 1;
}

// Length of the well-formed UTF-8 sequence at in (at most left bytes), or 1
// for a byte that starts none, so a broken sequence never swallows what follows.
size_t WellFormedLen(const char* in, size_t left) {
  const size_t n = Utf8SeqLen(static_cast<unsigned char>(*in));
  if (n > left) return 1;
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(in[i]) & 0xC0) != 0x80) return 1;
  return n;
}

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Eight bytes at a time: most texts the files hold (answers, numbers, codes)
// are plain ASCII and need no conversion at all.
bool IsAscii(std::string_view s) {
  const char* p = s.data();
  size_t n = s.size();
  uint64_t high = 0;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    high |= word;
  }
  for (; n > 0; ++p, --n) high |= static_cast<unsigned char>(*p);
  return (high & 0x8080808080808080ull) == 0;
}

// Converts UTF-8, replacing each unconvertible character by '?' when lossy;
// returns false at the first unconvertible one when not.
bool Convert(std::string_view utf8, std::string& out, bool lossy) {
  const char* in = utf8.data();
  size_t left = utf8.size();
  while (left > 0) {
    if (ToCp().Run(in, left, out)) break;
    if (!lossy) return false;
    out.push_back('?');
    if (left == 0) break;
    size_t n = WellFormedLen(in, left);
    in += n;
    left -= n;
  }
  return true;
}

}  // namespace

std::optional<std::string> FromUtf8(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  if (!Convert(utf8, out, false)) return std::nullopt;
  return out;
}

std::string FromUtf8Lossy(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  Convert(utf8, out, true);
  return out;
}

std::string ToUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 3 / 2);
  // A valid text converts in one go; otherwise start again pair by pair, since
  // where the converter stops on a rejected pair cannot be trusted.
  const char* in = bytes.data();
  size_t left = bytes.size();
  if (FromCp().Run(in, left, out)) return out;
  out.clear();
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
    } else if (i + 1 < bytes.size() && FromCp().Pair(bytes.data() + i, out)) {
      i += 2;
    } else {
      // A byte that starts no valid pair: mark it and go on with the next one.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string FieldToUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);  // no lead byte, so no half character either
  size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == ' ') --end;
  size_t pos = 0, last = 0;  // last: start of the final character before the padding
  while (pos < end) {
    last = pos;
    pos += IsLeadByte(static_cast<unsigned char>(bytes[pos])) && pos + 1 < end ? 2 : 1;
  }
  if (end == 0 || last != end - 1 || !IsLeadByte(static_cast<unsigned char>(bytes[last]))) return ToUtf8(bytes);
  std::string whole(bytes);
  whole[last] = ' ';
  return ToUtf8(whole);
}

bool Representable(std::string_view utf8) { return FromUtf8(utf8).has_value(); }

size_t ByteLength(std::string_view utf8) {
  if (IsAscii(utf8)) return utf8.size();
  return FromUtf8Lossy(utf8).size();
}

std::string CutUtf8(std::string_view utf8, size_t maxBytes) {
  if (IsAscii(utf8)) return std::string(utf8.substr(0, std::min(maxBytes, utf8.size())));
  size_t used = 0, pos = 0;
  while (pos < utf8.size()) {
    size_t n = std::min(Utf8SeqLen(static_cast<unsigned char>(utf8[pos])), utf8.size() - pos);
    size_t w = n == 1 ? 1 : ByteLength(utf8.substr(pos, n));
    if (used + w > maxBytes) break;
    used += w;
    pos += n;
  }
  return std::string(utf8.substr(0, pos));
}

std::string_view CutBytes(std::string_view bytes, size_t maxBytes) {
  size_t pos = 0;
  while (pos < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[pos]);
    size_t n = (IsLeadByte(c) && pos + 1 < bytes.size()) ? 2 : 1;
    if (pos + n > maxBytes) break;
    pos += n;
  }
  return bytes.substr(0, pos);
}

}  // namespace cp949
