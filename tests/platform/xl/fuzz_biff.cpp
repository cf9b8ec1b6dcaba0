// BIFF8 workbook stream on arbitrary bytes: parsed, every cell of every sheet
// read as text, and written back.
#include <cstddef>
#include <cstdint>

#include "platform/xl/xls_book.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xl::XlsBook book;
  if (!book.parse(xl::Bytes(data, data + size)).empty()) return 0;
  for (int i = 0; i < book.sheetCount(); ++i) {
    auto* s = static_cast<xl::XlsSheet*>(book.getSheet(i));
    int r1, r2, c1, c2;
    if (s->usedRange(r1, r2, c1, c2))
      for (int r = r1; r <= r2 && r < r1 + 200; ++r)
        for (int c = c1; c <= c2; ++c) s->readStr(r, c);
  }
  book.serialize();
  return 0;
}
