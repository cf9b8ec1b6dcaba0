/*
 * Implements the shared text helpers: parsing decimal text and checking its range, finding and
 * flattening control characters in UTF-8, formatting hundredths, splitting fields, and trimming
 * and filling bytes. The atol-style readers both rest on ReadLeading, which stops at the first
 * non-digit and flags a magnitude above the caller's limit instead of overflowing.
 * ControlCharKind, HoldsControlChar and OneLineText all classify characters through ControlAt, so
 * they agree on what counts as a control character and as a line break.
 */
#include "core/textutil.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/cp949.h"
#include "platform/numtext/numtext.h"

namespace {

// These are the blanks of isspace in the C locale, so leading blanks are skipped as atol skips
// them, whatever the locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// atol's reading of a text: blanks, an optional sign, digits. The magnitude is
// refused (nullopt-like false) once it exceeds limit.
struct Leading {
  bool negative = false;
  int64_t magnitude = 0;
  bool tooLarge = false;
};

// Stops at the first non-digit, so "  -42x" gives negative 42. A magnitude of at most the limit
// times 10 plus 9 stays far inside 64 bits for any 32-bit limit.
Leading ReadLeading(std::string_view s, int64_t limit) {
  Leading r;
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) r.negative = s[i++] == '-';
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    r.magnitude = r.magnitude * 10 + (s[i] - '0');
    if (r.magnitude > limit) {
      r.tooLarge = true;
      // Zeroed so that a caller which ignores tooLarge still reads 0.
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
  // Each fraction digit is read on its own and a non-digit counts as 0, so "2.x5" gives 200 + 0 +
  // 5 = 205; a third digit is ignored.
  if (frac.size() > 0) f += ParseLeadingInt(frac.substr(0, 1), 1) * 10;
  if (frac.size() > 1) f += ParseLeadingInt(frac.substr(1, 1), 1);
  int64_t v = w.magnitude * 100 + f;
  // The sign applies to the whole and the fraction together, so "-0.5" gives -50.
  return static_cast<int32_t>(w.negative ? -v : v);
}

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsNumberText(std::string_view text, NumberForm form) {
  text = TrimBlanks(text);
  // Only one minus is taken, so "--5" has no leading digit and is refused.
  if (text.starts_with('-')) text.remove_prefix(1);
  auto digits = [&text](size_t from) {
    size_t i = from;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i;
  };
  const size_t whole = digits(0);
  if (whole == 0) return false;
  if (whole == text.size()) return true;
  // A decimal needs a digit after the point, so "85." is refused.
  return form == NumberForm::kDecimal && text[whole] == '.' && whole + 1 < text.size() &&
         digits(whole + 1) == text.size();
}

bool NumberWithin(std::string_view text, int64_t low, int64_t high) {
  text = TrimBlanks(text);
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const size_t point = std::min(text.find('.'), text.size());
  std::string_view whole = text.substr(0, point);
  // Leading zeros are dropped, so "007" counts as one digit; 18 digits stay below 10^18, which w
  // holds without overflow.
  whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
  // Bounds are 64-bit values: more digits lie beyond any of them.
  if (whole.size() > 18) return false;
  int64_t w = 0;
  for (char c : whole) w = w * 10 + (c - '0');
  // Only a nonzero digit after the point counts, so "10000.00" equals 10000.
  const bool fraction = text.substr(point).find_first_of("123456789") != std::string_view::npos;
  // The value is w plus a fraction below 1, or its negative.
  if (negative) return (w < -low || (w == -low && !fraction)) && w >= -high;
  return w >= low && (w < high || (w == high && !fraction));
}

namespace {

// The length of the UTF-8 character at text[i] when it is a control
// character, with whether it breaks the line; 0 for any other character.
size_t ControlAt(std::string_view text, size_t i, bool* lineBreak) {
  // Bytes past the end read as 0, so a sequence cut short at the end of the text matches nothing.
  const auto b = [&text](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
  const unsigned c = b(i);
  if (c < 0x20 || c == 0x7F) {
    *lineBreak = c == '\n' || c == '\r' || c == '\v' || c == '\f';
    return 1;
  }
  if (c == 0xC2 && b(i + 1) >= 0x80 && b(i + 1) <= 0x9F) {  // C1 controls; U+0085 is a line break
    *lineBreak = b(i + 1) == 0x85;
    return 2;
  }
  if (c == 0xE2 && b(i + 1) == 0x80 && (b(i + 2) == 0xA8 || b(i + 2) == 0xA9)) {  // U+2028, U+2029
    *lineBreak = true;
    return 3;
  }
  return 0;
}

}  // namespace

ControlKind ControlCharKind(std::string_view utf8) {
  ControlKind kind = ControlKind::kNone;
  // Scans byte by byte; continuation bytes never equal a lead byte that ControlAt tests. A line
  // break returns at once and a tab overrides kOther, so "a", U+0001, tab gives kTab.
  for (size_t i = 0; i < utf8.size(); ++i) {
    bool lineBreak = false;
    if (ControlAt(utf8, i, &lineBreak) == 0) continue;
    if (lineBreak) return ControlKind::kLineBreak;
    if (utf8[i] == '\t') kind = ControlKind::kTab;
    else if (kind == ControlKind::kNone) kind = ControlKind::kOther;
  }
  return kind;
}

bool HoldsControlChar(std::string_view utf8) { return ControlCharKind(utf8) != ControlKind::kNone; }

std::string OneLineText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    bool lineBreak = false;
    const size_t n = ControlAt(utf8, i, &lineBreak);
    if (n == 0) {
      out.push_back(utf8[i++]);
      continue;
    }
    if (lineBreak || utf8[i] == '\t') out.push_back(' ');
    // For CR LF the CR is skipped here and the LF by i += n, which gives one blank.
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    i += n;
  }
  return out;
}

std::string HundredthsToText(int64_t value) {
  if (value == 0) return "    ";
  // "%4g" by the C rules: a desktop locale with a decimal comma must not
  // write 2.5 as 2,5, which reads back as 2.
  std::string text = numtext::General(value * 0.01, 6);
  // Padded on the left to four characters like %4g, so 250 hundredths gives " 2.5".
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
    // Dropped even inside a field, so "a\r,b" gives "a" as field 1.
    if (c == '\r' || c == '\n') continue;
    if (c == sep) {
      // The separator after field n ends the scan with field still equal to n.
      if (field == n) break;
      ++field;
      cur.clear();
      continue;
    }
    if (field == n) cur.push_back(c);
  }
  // With fewer fields, "a,b" and n = 3 stops at field 2 and gives an empty text; an n below 1
  // never matches.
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
  // npos means every byte equals c, so the whole text is erased.
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}
