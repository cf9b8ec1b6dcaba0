#pragma once
// A number as a spreadsheet shows it under a cell's number format: General,
// fixed decimals, thousands separators, percent and dates; anything else
// falls back to General.
#include <string>
#include <string_view>

namespace xl {

std::string FormatGeneral(double v);
// The built-in format code of an index below 164 ("" for General or unknown).
std::string_view BuiltinFormat(int id);
std::string FormatNumber(double v, std::string_view code);

}  // namespace xl
