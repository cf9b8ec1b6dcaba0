/*
 * Turns a double into the text a spreadsheet shows for it under a number format. FormatGeneral
 * keeps 15 significant digits through numtext and writes fixed notation where the magnitude allows
 * it. FormatNumber reads only the first section of a code and strips literals and brackets from
 * it. It then either prints a date and time from the serial through SerialToDate, or prints fixed
 * decimals through FixedDecimals, adding zero padding, separators from WithThousands and a percent
 * sign. Codes it does not handle, exponent formats among them, fall back to FormatGeneral.
 */
#include "platform/xl/numfmt.h"

#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/numtext/numtext.h"

namespace xl {

std::string FormatGeneral(double v) {
  if (std::isnan(v) || std::isinf(v)) return "#NUM!";
  // Negative zero compares equal to 0 as well, so it also shows as "0".
  if (v == 0) return "0";
  std::string s = numtext::General(v, 15);
  double a = std::fabs(v);
  // When the 15-digit General text came out in exponent form for a magnitude in [1e-9, 1e15), it
  // is redone in fixed notation with enough decimals for 15 significant digits. For 0.00012, log10
  // is about -3.9 and its floor is -4, so 15 + 4 = 19 decimals are asked for; the trailing zeros
  // and any bare point are then cut.
  if (s.find('e') != std::string::npos && a >= 1e-9 && a < 1e15) {
    s = numtext::Fixed(v, a < 1 ? 15 + int(-std::floor(std::log10(a))) : 15);
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
  }
  return s;
}

// Ids not listed give "", which FormatNumber shows as General.
std::string_view BuiltinFormat(int id) {
  switch (id) {
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 14: return "yyyy-mm-dd";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "yyyy-mm-dd h:mm";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mm:ss.0";
    default: return "";
  }
}

namespace {

// Days since 1899-12-30 (the spreadsheet epoch, counting its phantom 1900-02-29) to a date.
void SerialToDate(long days, int& y, int& m, int& d) {
  // Civil-from-days on the count since 1970-01-01.
  long z = days - 25569 + 719468;
  // Floor division, so that a negative count still lands in the right 400-year era of 146097 days.
  // Serial 25569 traces to z = 719468, era 4, day of era 135080, year of era 369, day of year 306
  // and mp 10, which gives 1970-01-01.
  long era = (z >= 0 ? z : z - 146096) / 146097;
  long doe = z - era * 146097;
  long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long yy = yoe + era * 400;
  long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March (mp 0) so that the leap day ends the year; the next lines map mp back
  // to 1–12 and move January and February into the following year.
  long mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yy + (m <= 2));
}

// |v| with the given number of decimals, rounded half away from zero on its
// 15 significant digits, as spreadsheets round what they show.
std::string FixedDecimals(double v, int decimals) {
  // The 15 significant digits come from the scientific text: digits takes its first character and
  // the 14 after the point, and exp takes the number after 'e'. Rounding works on these decimal
  // digits, not on the binary value, so 9.995 reads as 9.99500000000000.
  const std::string sci = numtext::Scientific(std::fabs(v), 14);
  std::string digits;
  digits.push_back(sci[0]);
  digits.append(sci, 2, 14);
  int exp = std::atoi(sci.c_str() + sci.find('e') + 1);
  // digits[i] has the weight 10^(exp - i); keep those down to 10^-decimals.
  int keep = exp + 1 + decimals;
  // When keep is negative, even the rounding digit lies past 10^-decimals, so the value rounds to
  // zero.
  if (keep < 0) return decimals ? "0." + std::string(size_t(decimals), '0') : "0";
  while (int(digits.size()) < keep + 1) digits.push_back('0');
  bool up = digits[size_t(keep)] >= '5';
  digits.resize(size_t(keep));
  // The carry moves left through nines, and when every digit was 9 a leading 1 is added. For
  // example, 9.995 with 2 decimals keeps "999", rounds it to "1000" and prints "10.00".
  if (up) {
    int i = keep - 1;
    for (; i >= 0 && digits[size_t(i)] == '9'; --i) digits[size_t(i)] = '0';
    if (i >= 0) ++digits[size_t(i)];
    else { digits.insert(digits.begin(), '1'); ++exp; }
  }
  int intLen = int(digits.size()) - decimals;
  std::string ip = intLen > 0 ? digits.substr(0, size_t(intLen)) : "0";
  // A negative intLen means the first digit lies below the first decimal shown. For 0.006 with 2
  // decimals, keep is 0 and the digit rounds up to "1"; intLen is -1, so the fraction is "01" and
  // the text is "0.01".
  std::string fp = intLen >= 0 ? digits.substr(size_t(intLen)) : std::string(size_t(-intLen), '0') + digits;
  size_t nz = ip.find_first_not_of('0');
  ip = nz == std::string::npos ? "0" : ip.substr(nz);
  // The result has no sign: FormatNumber puts the minus in front itself.
  return decimals ? ip + "." + fp : ip;
}

// Puts a comma after each digit that has a nonzero multiple of three digits after it, so "1234567"
// gives "1,234,567".
std::string WithThousands(std::string digits) {
  std::string out;
  int n = int(digits.size());
  for (int i = 0; i < n; ++i) {
    out.push_back(digits[i]);
    if ((n - i - 1) % 3 == 0 && i + 1 < n) out.push_back(',');
  }
  return out;
}

}  // namespace

std::string FormatNumber(double v, std::string_view code) {
  if (std::isnan(v) || std::isinf(v)) return "#NUM!";
  // First section only; drop quoted text, escapes and colour/locale brackets.
  std::string c;
  bool quote = false;
  for (size_t i = 0; i < code.size(); ++i) {
    char ch = code[i];
    // Quoted literal text is skipped whole, semicolons inside it included.
    if (ch == '"') { quote = !quote; continue; }
    if (quote) continue;
    if (ch == ';') break;
    // The character after a backslash, underscore or asterisk is dropped along with it.
    if (ch == '\\' || ch == '_' || ch == '*') { ++i; continue; }
    // Only [h] and [hh] survive, as h, so that an elapsed-hour code still reads as a time. Any
    // other bracket is dropped, and an unclosed one ends the section.
    if (ch == '[') {
      size_t e = code.find(']', i);
      if (e == std::string_view::npos) break;
      std::string_view in = code.substr(i + 1, e - i - 1);
      if (in == "h" || in == "hh") c += 'h';
      i = e;
      continue;
    }
    c.push_back(ch);
  }
  std::string lower;
  for (char ch : c) lower.push_back(char(std::tolower(uint8_t(ch))));
  if (lower.empty() || lower == "general" || lower == "@") return FormatGeneral(v);

  // A code counts as a date or time when it holds y, m, d, h or s and no 0 or # placeholder.
  bool hasDate = lower.find_first_of("ymdhs") != std::string::npos && lower.find_first_of("0#") == std::string::npos;
  if (hasDate) {
    if (v < 0 || v > 2958465) return FormatGeneral(v);
    long days = long(std::floor(v));
    // The fraction of the day rounds to whole seconds. A result of 86400 carries into the next
    // day, so 1.999999999 shows the following date at 00:00:00.
    long secs = std::lround((v - double(days)) * 86400.0);
    if (secs >= 86400) { ++days; secs -= 86400; }
    int y, m, d;
    SerialToDate(days, y, m, d);
    // An m counts as a month only when the code has no h and no s; otherwise it reads as minutes,
    // so h:mm shows only a time.
    bool date = lower.find_first_of("yd") != std::string::npos || (lower.find('m') != std::string::npos && lower.find('h') == std::string::npos && lower.find('s') == std::string::npos);
    bool time = lower.find_first_of("hs") != std::string::npos;
    char buf[64];
    std::string out;
    if (date) {
      // The output is always year-month-day and 24-hour hh:mm:ss, whatever order, separators or
      // AM/PM the code asks for.
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
      out = buf;
    }
    if (time) {
      std::snprintf(buf, sizeof buf, "%s%02ld:%02ld:%02ld", out.empty() ? "" : " ", secs / 3600, secs / 60 % 60, secs % 60);
      out += buf;
    }
    return out;
  }
  size_t firstDigit = lower.find_first_of("0#");
  if (firstDigit == std::string::npos || lower.find('e') != std::string::npos) return FormatGeneral(v);
  bool percent = lower.find('%') != std::string::npos;
  // The point is looked for only after the first digit placeholder.
  size_t dot = lower.find('.', firstDigit);
  int decimals = 0;
  if (dot != std::string::npos)
    for (size_t i = dot + 1; i < lower.size() && (lower[i] == '0' || lower[i] == '#'); ++i) ++decimals;
  // A comma counts as the separator only when it lies before the point, or anywhere in a code that
  // has no point.
  bool thousands = lower.find(',') != std::string::npos && lower.find(',') < (dot == std::string::npos ? lower.size() : dot);
  double x = percent ? v * 100 : v;
  // Such magnitudes would make FixedDecimals build hundreds of digits, so they show as General.
  if (std::fabs(x) >= 1e300) return FormatGeneral(v);
  std::string s = FixedDecimals(x, decimals);
  // A value that rounds to zero loses its sign: -0.001 under 0.00 shows 0.00 rather than -0.00.
  if (numtext::Parse(s.c_str()) == 0) x = 0;
  std::string intPart = s.substr(0, s.find('.')), frac = s.find('.') == std::string::npos ? "" : s.substr(s.find('.'));
  // Each 0 before the point is a digit always shown ("00" shows 3 as 03).
  size_t zeros = 0;
  for (size_t i = firstDigit; i < (dot == std::string::npos ? lower.size() : dot); ++i) zeros += lower[i] == '0';
  if (intPart.size() < zeros) intPart.insert(0, zeros - intPart.size(), '0');
  if (thousands) intPart = WithThousands(intPart);
  return std::string(x < 0 ? "-" : "") + intPart + frac + (percent ? "%" : "");
}

}  // namespace xl
