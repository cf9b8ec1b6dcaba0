// BIFF8 workbook stream on arbitrary bytes (or a whole .xls, whose Workbook
// stream is taken): parsed, every cell of every sheet read as text, and
// written back.
#include <cstddef>
#include <cstdint>

#include "platform/xl/xls_book.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xl::Bytes stream(data, data + size);
  xl::cfb::File f;
  if (size >= 8 && data[0] == 0xD0 && data[1] == 0xCF && xl::cfb::Read(data, size, f).empty()) {
    xl::cfb::Entry* wb = f.find(u"Workbook");
    if (!wb) return 0;
    stream = std::move(wb->data);
  }
  xl::XlsBook book;
  if (!book.parse(stream).empty()) return 0;
  for (int i = 0; i < book.sheetCount(); ++i) {
    auto* s = static_cast<xl::XlsSheet*>(book.getSheet(i));
    int r1, r2, c1, c2;
    if (s->usedRange(r1, r2, c1, c2))
      for (int r = r1; r <= r2 && r < r1 + 200; ++r)
        for (int c = c1; c <= c2; ++c) s->readStr(r, c);
    s->copyCell(0, 0, 3, 3);
    s->writeStr(2, 2, "가");
    s->removeRow(1, 1);
  }
  book.addSheet("복사", 0, nullptr);
  book.delSheet(0);
  book.serialize();
  return 0;
}
