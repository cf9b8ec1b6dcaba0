#pragma once
// Numbers written to or read from files as text follow the C rules: '.' is the
// decimal point and no digits are grouped, whatever LANG or LC_NUMERIC say (the
// program runs under the desktop's locale, which may use a decimal comma).
#include <string>

namespace numtext {

// strtod in the C locale: leading blanks, a sign, digits with '.', an exponent.
double Parse(const char* text, char** end = nullptr);

// printf's %.{precision}g, %.{precision}f and %.{precision}e in the C locale.
std::string General(double value, int precision);
std::string Fixed(double value, int precision);
std::string Scientific(double value, int precision);

}  // namespace numtext
