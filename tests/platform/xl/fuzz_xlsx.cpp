// .xlsx package on arbitrary bytes: loaded, every sheet parsed and every cell
// read as text, one cell written.
#include <cstddef>
#include <cstdint>

#include "platform/xl/xlsx_book.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xl::XlsxBook book;
  if (!book.loadBytes(xl::Bytes(data, data + size))) return 0;
  for (int i = 0; i < book.sheetCount(); ++i) {
    auto* s = static_cast<xl::XlsxSheet*>(book.getSheet(i));
    if (!s) continue;
    int r1, r2, c1, c2;
    s->usedRange(r1, r2, c1, c2);
    s->eachCell([](int, int, const std::string&) {});
    s->writeStr(1, 1, "가");
    s->copyCell(1, 1, 2, 2);
  }
  return 0;
}
