#include "core/textutil.h"

#include <cstdio>
#include <limits>

#include "core/cp949.h"
#include "platform/numtext/numtext.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// atol's reading of a text: blanks, an optional sign, digits. The magnitude is
// refused (nullopt-like false) once it exceeds limit.
struct Leading {
  bool negative = false;
  int64_t magnitude = 0;
  bool tooLarge = false;
};

Leading ReadLeading(std::string_view s, int64_t limit) {
  Leading r;
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) r.negative = s[i++] == '-';
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    r.magnitude = r.magnitude * 10 + (s[i] - '0');
    if (r.magnitude > limit) {
      r.tooLarge = true;
      r.magnitude = 0;
      break;
    }
  }
  return r;
}

}  // namespace

int32_t TextToHundredths(std::string_view text) {
  size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view frac = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // The largest integer part whose hundredths (plus .99) still fit in 32 bits.
  constexpr int64_t kLimit = (std::numeric_limits<int32_t>::max() - 99) / 100;
  Leading w = ReadLeading(whole, kLimit);
  if (w.tooLarge) return 0;
  int64_t f = 0;
  if (frac.size() > 0) f += ParseLeadingInt(frac.substr(0, 1), 1) * 10;
  if (frac.size() > 1) f += ParseLeadingInt(frac.substr(1, 1), 1);
  int64_t v = w.magnitude * 100 + f;
  return static_cast<int32_t>(w.negative ? -v : v);
}

bool IsNumberText(std::string_view text, NumberForm form) {
  auto digits = [&text](size_t from) {
    size_t i = from;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i;
  };
  if (form == NumberForm::kWhole) {
    const size_t sign = text.starts_with('-') ? 1 : 0;
    const size_t end = digits(sign);
    return end > sign && end == text.size() && !ReadLeading(text, std::numeric_limits<int32_t>::max()).tooLarge;
  }
  const size_t whole = digits(0);
  if (whole == 0) return false;
  if (whole == text.size()) return true;
  return text[whole] == '.' && digits(whole + 1) == text.size() && whole + 1 < text.size();
}

std::string HundredthsToText(int64_t value) {
  if (value == 0) return "    ";
  // "%4g" by the C rules: a desktop locale with a decimal comma must not
  // write 2.5 as 2,5, which reads back as 2.
  std::string text = numtext::General(value * 0.01, 6);
  return text.size() < 4 ? std::string(4 - text.size(), ' ') + text : text;
}

std::string MaskToDigits(int mask) {
  std::string out;
  for (int bit = 0; bit < 5; ++bit)
    if (mask & (1 << bit)) out.push_back(static_cast<char>('1' + bit));
  return out;
}

int ParseLeadingInt(std::string_view text, int n) {
  if (n < 0 || n >= 100) return 0;
  Leading r = ReadLeading(text.substr(0, std::min<size_t>(n, text.size())),
                          std::numeric_limits<int32_t>::max());
  if (r.tooLarge) return 0;
  return static_cast<int>(r.negative ? -r.magnitude : r.magnitude);
}

std::string ExtractField(std::string_view line, char sep, int n) {
  int field = 1;
  std::string cur;
  for (char c : line) {
    if (c == '\r' || c == '\n') continue;
    if (c == sep) {
      if (field == n) break;
      ++field;
      cur.clear();
      continue;
    }
    if (field == n) cur.push_back(c);
  }
  if (field != n) return {};
  return cp949::CutUtf8(cur, 491);
}

std::string CopyTrimmed(std::string_view source, size_t n) {
  source = source.substr(0, source.find('\0'));
  std::string out = cp949::CutUtf8(source, n);
  return TrimTrailingChar(out, ' ');
}

int FindChar(std::string_view text, char c) {
  size_t p = text.find(c);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string& FillChars(std::string& buf, int n, char c) {
  buf.assign(n > 0 ? static_cast<size_t>(n) : 0, c);
  return buf;
}

std::string RepeatedChar(int n, char c) {
  std::string out;
  return FillChars(out, n > 254 ? 1 : n, c);
}

std::string& RemoveChar(std::string& text, char c) {
  std::erase(text, c);
  return text;
}

std::string& TrimTrailingChar(std::string& text, char c) {
  size_t end = text.find_last_not_of(c);
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}
