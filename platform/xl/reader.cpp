/*
 * Reads the active sheet of a workbook file into a SheetText grid for the imports. ReadActiveSheet
 * picks the book kind from the file's first four bytes, loads the book and finds its active sheet.
 * For an .xlsx sheet, ensureLoaded must succeed before anything is read. Collect then sizes a
 * dense grid from the sheet's used range and fills it cell by cell; CellName turns indexes into
 * names such as C5.
 */
#include <algorithm>

#include "platform/xl/xls_book.h"
#include "platform/xl/xlsx_book.h"

namespace xl {
namespace {

// Imports hold a few thousand rows; a range far beyond that is refused
// rather than spread out in memory.
constexpr size_t kMaxRangeCells = size_t(4) << 20;

template <class S>
SheetText Collect(const S& sheet, const std::string& path) {
  SheetText t;
  int r1, r2, c1, c2;
  if (!sheet.usedRange(r1, r2, c1, c2)) return t;
  // The whole 65536-row by 256-column grid would be 16,777,216 cells, four times this limit, and
  // is refused.
  if (size_t(r2 - r1 + 1) * size_t(c2 - c1 + 1) > kMaxRangeCells) {
    t.error = "시트의 사용 범위가 너무 큽니다: " + path;
    return t;
  }
  t.rows.assign(size_t(r2 - r1 + 1), std::vector<std::string>(size_t(c2 - c1 + 1)));
  t.firstRow = r1;
  t.firstColumn = c1;
  sheet.eachCell([&](int r, int c, std::string text) {
    // Only a cell that reads as empty can be a formula without its value.
    if (text.empty() && !sheet.storesValue(r, c)) t.formulasWithoutValue.push_back({r - r1, c - c1});
    t.rows[size_t(r - r1)][size_t(c - c1)] = std::move(text);
  });
  return t;
}

}  // namespace

std::string CellName(int row, int col) {
  std::string letters;
  // Letters in bijective base 26: column 27 gives c = 28, which yields B; then c = 1 yields A, so
  // the name is "AB".
  for (int c = col + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
  return letters + std::to_string(row + 1);
}

SheetText ReadActiveSheet(const std::string& path) {
  SheetText t;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    t.error = "파일을 열 수 없습니다: " + path;
    return t;
  }
  uint8_t magic[4] = {};
  size_t n = std::fread(magic, 1, 4, f);
  std::fclose(f);
  std::unique_ptr<Book> book;
  // The compound-file signature selects .xls, and a zip local-file header selects .xlsx.
  if (n == 4 && magic[0] == 0xD0 && magic[1] == 0xCF && magic[2] == 0x11 && magic[3] == 0xE0) {
    book = Book::create(Kind::Xls);
  } else if (n == 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4) {
    book = Book::create(Kind::Xlsx);
  } else {
    t.error = "엑셀 파일(.xls, .xlsx)이 아닙니다: " + path;
    return t;
  }
  if (Status st = book->load(path); !st) {
    t.error = st.error;
    return t;
  }
  Sheet* sheet = book->getSheet(book->activeSheet());
  if (!sheet) {
    t.error = "읽을 시트가 없습니다: " + path;
    return t;
  }
  // A sheet that is not an XlsSheet comes from the .xlsx book, the only other kind created above.
  if (auto* xs = dynamic_cast<XlsSheet*>(sheet)) return Collect(*xs, path);
  auto* xx = static_cast<XlsxSheet*>(sheet);
  if (Status st = xx->ensureLoaded(); !st) {
    t.error = st.error + ": " + path;
    return t;
  }
  return Collect(*xx, path);
}

}  // namespace xl
