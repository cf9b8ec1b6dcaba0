#include "platform/xl/xlsx_book.h"

namespace xl {
namespace {
Status NotYet() { return Status{"아직 지원하지 않습니다"}; }
}
Status XlsxSheet::writeStr(int, int, std::string_view) { return NotYet(); }
Status XlsxSheet::writeNum(int, int, double) { return NotYet(); }
Status XlsxSheet::copyCell(int, int, int, int) { return NotYet(); }
Status XlsxSheet::setMerge(int, int, int, int) { return NotYet(); }
Status XlsxSheet::removeRow(int, int) { return NotYet(); }
std::string XlsxSheet::readStr(int, int) const { return {}; }
std::optional<double> XlsxSheet::readNum(int, int) const { return {}; }
int XlsxSheet::cellFormat(int, int) const { return -1; }
std::vector<std::vector<int>> XlsxSheet::merges() const { return {}; }
bool XlsxSheet::usedRange(int&, int&, int&, int&) const { return false; }
Status XlsxSheet::ensureLoaded() const { return NotYet(); }
Status XlsxBook::load(const std::string&) { return NotYet(); }
Status XlsxBook::save(const std::string&) { return NotYet(); }
Sheet* XlsxBook::getSheet(int) { return nullptr; }
Sheet* XlsxBook::addSheet(std::string_view, int, Status*) { return nullptr; }
Status XlsxBook::delSheet(int) { return NotYet(); }
Status XlsxBook::setActiveSheet(int) { return NotYet(); }
}  // namespace xl
