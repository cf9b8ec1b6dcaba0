// The expected-grade-cut file is typed by teachers or downloaded: any bytes
// must parse without fault, and every row is a cut line or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scoring/score.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto table = scoring::ParseGradeCuts(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& row : table)
    if (row[0] != 0 && row[0] != 10100) std::abort();
  return 0;
}
