/*
 * Reads and writes numbers as text without regard to the process locale. Parsing uses strtod_l
 * with a C locale made once, on first use, and kept for the whole process. Formatting uses
 * std::to_chars, which never reads any locale.
 */
#include "platform/numtext/numtext.h"

#include <charconv>
#include <clocale>
#include <cstdlib>

namespace numtext {
namespace {

const locale_t& CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

std::string ToChars(double value, std::chars_format format, int precision) {
  // to_chars never looks at the locale; 400 holds any double in fixed form.
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, format, precision);
  return std::string(buf, r.ptr);
}

}  // namespace

double Parse(const char* text, char** end) { return strtod_l(text, end, CLocale()); }

std::string General(double value, int precision) { return ToChars(value, std::chars_format::general, precision); }
std::string Fixed(double value, int precision) { return ToChars(value, std::chars_format::fixed, precision); }
std::string Scientific(double value, int precision) {
  return ToChars(value, std::chars_format::scientific, precision);
}

}  // namespace numtext
