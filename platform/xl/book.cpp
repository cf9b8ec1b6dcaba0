/*
 * Picks the workbook implementation: Xlsx gets XlsxBook, every other kind XlsBook.
 */
#include "platform/xl/xlsx_book.h"
#include "platform/xl/xls_book.h"

namespace xl {

std::unique_ptr<Book> Book::create(Kind kind) {
  if (kind == Kind::Xlsx) return std::make_unique<XlsxBook>();
  return std::make_unique<XlsBook>();
}

}  // namespace xl
