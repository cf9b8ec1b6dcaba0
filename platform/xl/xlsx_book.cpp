/*
 * Reads and edits .xlsx workbooks held in memory. Loading opens the zip package and follows the
 * root and workbook relationships to find the sheets, shared strings and styles, keeping the
 * original bytes in file_. A sheet's XML is parsed with pugixml only when it is first read or
 * written, and its rows are then indexed in rows_. Writes go through placeCell and clearValue,
 * which mark the sheet dirty and record on the book when a formula is dropped. Saving serializes
 * the dirty sheets, plus the workbook, relationships and content types when needed, into a copy of
 * the original package.
 */
#include "platform/xl/xlsx_book.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/numtext/numtext.h"
#include "platform/xl/numfmt.h"
#include "platform/zip/memarchive.h"

namespace xl {
namespace {

// Ceiling of 256 MiB on the file read from disk and on any one inflated part.
constexpr size_t kMaxFileSize = size_t(256) << 20;
// More entries than this is treated as a damaged package before any part is read.
constexpr size_t kMaxEntries = 10000;
const std::string kNotXlsx = "엑셀(.xlsx) 파일이 아닙니다";
const std::string kDamaged = "손상된 엑셀(.xlsx) 파일입니다";
// parse_declaration keeps the XML declaration so it is written back on save;
// parse_ws_pcdata_single keeps a text node made only of spaces, so a <t> holding " " survives.
constexpr unsigned kParse = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

Status Fail(std::string e) { return Status{std::move(e)}; }

// Splits an A1-style reference into 0-based row and column. Example: "AA10" gives col 1*26+1 = 27
// and row 10, returned as row 9, col 26. Up to four letters are read so a fourth one is caught and
// rejected. Lowercase letters, a missing row, trailing text, or a value past row 1048576 or column
// 16384 all fail.
bool ParseRef(const char* s, int& row, int& col) {
  col = 0;
  int n = 0;
  while (*s >= 'A' && *s <= 'Z' && n < 4) {
    col = col * 26 + (*s - 'A' + 1);
    ++s;
    ++n;
  }
  if (n == 0 || n > 3) return false;
  row = 0;
  int d = 0;
  while (*s >= '0' && *s <= '9' && d < 8) {
    row = row * 10 + (*s - '0');
    ++s;
    ++d;
  }
  if (d == 0 || *s || row < 1 || row > 1048576 || col > 16384) return false;
  --row;
  --col;
  return true;
}

std::string MakeRef(int row, int col) { return CellName(row, col); }

// Bounds are 0-based: rows 0..1048575 and columns 0..16383.
Status CheckCell(int row, int col) {
  if (row < 0 || row >= 1048576 || col < 0 || col >= 16384) return Fail("셀 위치가 범위를 벗어났습니다");
  return {};
}

// Keeps the trailing slash: "xl/workbook.xml" gives "xl/", and a part at the package root gives
// "".
std::string DirOf(const std::string& part) {
  size_t s = part.rfind('/');
  return s == std::string::npos ? std::string() : part.substr(0, s + 1);
}

// A relationship's target, relative to the folder of the part that names it.
std::string Resolve(const std::string& dir, const std::string& target) {
  // A leading slash makes the target absolute from the package root. Examples with dir "xl/":
  // "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml", "../docProps/app.xml" gives
  // "docProps/app.xml", and "/xl/styles.xml" gives "xl/styles.xml". A ".." past the root is
  // dropped instead of failing.
  std::string joined = !target.empty() && target[0] == '/' ? target.substr(1) : dir + target;
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= joined.size()) {
    size_t j = joined.find('/', i);
    if (j == std::string::npos) j = joined.size();
    std::string seg = joined.substr(i, j - i);
    if (seg == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    i = j + 1;
  }
  std::string out;
  for (size_t k = 0; k < parts.size(); ++k) out += (k ? "/" : "") + parts[k];
  return out;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; a root part "a.xml" gives
// "_rels/a.xml.rels".
std::string RelsOf(const std::string& part) {
  size_t s = part.rfind('/');
  return s == std::string::npos ? "_rels/" + part + ".rels" : part.substr(0, s + 1) + "_rels/" + part.substr(s + 1) + ".rels";
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Cell texts are XML: a character XML cannot hold travels as _xHHHH_, and an
// underscore that would read as such an escape is written as _x005F_.
bool IsEscape(std::string_view s, size_t i) {
  // Needs exactly the seven characters '_', 'x', four hex digits and '_' starting at i.
  if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return false;
  for (size_t k = i + 2; k < i + 6; ++k)
    if (!std::isxdigit(uint8_t(s[k]))) return false;
  return true;
}

std::string EscapeText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint8_t c = uint8_t(s[i]);
    // Control bytes other than tab and newline are escaped, carriage return included. An
    // underscore that begins an escape-shaped run is escaped as well, so "_x0041_" is written as
    // "_x005F_x0041_" and reads back unchanged.
    if ((c < 0x20 && c != '\t' && c != '\n') || IsEscape(s, i)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "_x%04X_", unsigned(c));
      out += buf;
    } else {
      out.push_back(char(c));
    }
  }
  return out;
}

std::string UnescapeText(std::string_view s) {
  // Fast path: text without "_x" cannot hold an escape.
  if (s.find("_x") == std::string_view::npos) return std::string(s);
  std::string out;
  std::u16string units;  // consecutive escapes may form a surrogate pair
  for (size_t i = 0; i < s.size();) {
    if (IsEscape(s, i)) {
      units.push_back(char16_t(std::strtoul(std::string(s.substr(i + 2, 4)).c_str(), nullptr, 16)));
      i += 7;
      continue;
    }
    // Pending escaped units are converted together before each plain character, so
    // "_xD83D__xDE00_" reaches Utf16To8 as one surrogate pair.
    out += Utf16To8(units);
    units.clear();
    out.push_back(s[i++]);
  }
  return out + Utf16To8(units);
}

// Text of a string item: its <t> and the <t> of its runs, without phonetic runs.
std::string ItemText(pugi::xml_node si) {
  std::string out;
  for (pugi::xml_node n : si.children()) {
    if (std::strcmp(n.name(), "t") == 0) out += n.text().get();
    else if (std::strcmp(n.name(), "r") == 0) out += n.child("t").text().get();
  }
  return UnescapeText(out);
}

// Collects pugixml's serialized output into a string for writing into the zip.
struct StringWriter : pugi::xml_writer {
  std::string s;
  void write(const void* data, size_t size) override { s.append(static_cast<const char*>(data), size); }
};

// An open package in memory, read part by part within limits.
class Package {
 public:
  ~Package() {
    if (za_) zip_discard(za_);
  }
  // The zip source does not own the buffer, so file must outlive this Package. Returns an empty
  // string on success, else an error text.
  std::string open(const Bytes& file) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(file.data(), file.size(), 0, &err);
    if (src) za_ = zip_open_from_source(src, ZIP_RDONLY, &err);
    // On success the archive owns the source; only on failure is it freed here.
    if (src && !za_) zip_source_free(src);
    zip_error_fini(&err);
    if (!za_) return kNotXlsx;
    zip_int64_t n = zip_get_num_entries(za_, 0);
    if (n < 0 || size_t(n) > kMaxEntries) return kDamaged;
    // A part may inflate far beyond its packed size, but not beyond what a
    // sound workbook of this size could hold.
    limit_ = std::min<size_t>(kMaxFileSize, file.size() * 100 + (size_t(1) << 20));
    return {};
  }
  std::string read(const std::string& name, std::string& out) {
    out.clear();
    zip_int64_t idx = zip_name_locate(za_, name.c_str(), 0);
    if (idx < 0) return kDamaged + " (" + name + " 없음)";
    zip_stat_t st;
    if (zip_stat_index(za_, zip_uint64_t(idx), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return kDamaged;
    // Each part may inflate to limit_, and all parts read through this Package together to twice
    // that.
    if (st.size > limit_ || total_ + st.size > limit_ * 2) return kDamaged + " (압축을 풀면 너무 큽니다)";
    zip_file_t* f = zip_fopen_index(za_, zip_uint64_t(idx), 0);
    if (!f) return kDamaged + " (" + name + ")";
    out.resize(size_t(st.size));
    zip_int64_t got = out.empty() ? 0 : zip_fread(f, out.data(), out.size());
    char extra;
    // Reading one byte more must return nothing, so a part longer than its stated size is
    // rejected.
    zip_int64_t more = zip_fread(f, &extra, 1);
    zip_fclose(f);
    if (got != zip_int64_t(st.size) || more != 0) return kDamaged + " (" + name + ")";
    // Only parts read in full count toward the running total.
    total_ += st.size;
    return {};
  }
  bool has(const std::string& name) { return zip_name_locate(za_, name.c_str(), 0) >= 0; }

 private:
  zip_t* za_ = nullptr;
  size_t limit_ = 0, total_ = 0;
};

// Reads a part and parses it; an error text names the part that could not be parsed.
std::string ParsePart(Package& pkg, const std::string& name, pugi::xml_document& doc) {
  std::string text;
  if (auto e = pkg.read(name, text); !e.empty()) return e;
  if (!doc.load_buffer(text.data(), text.size(), kParse)) return kDamaged + " (" + name + ")";
  return {};
}

}  // namespace

// ---------------------------------------------------------------- sheet

Status XlsxSheet::ensureLoaded() const {
  // The document is parsed once. doc_ is set only after every row and cell has been checked, so a
  // failed load leaves doc_ empty and the next call parses again.
  if (doc_) return {};
  std::string text;
  if (auto e = book_->part(part_, text); !e.empty()) return Fail(e);
  auto doc = std::make_unique<pugi::xml_document>();
  if (!doc->load_buffer(text.data(), text.size(), kParse)) return Fail(kDamaged + " (" + part_ + ")");
  pugi::xml_node ws = doc->document_element();
  pugi::xml_node data = ws.child("sheetData");
  if (std::strcmp(ws.name(), "worksheet") != 0 || !data) return Fail(kDamaged + " (" + part_ + ")");
  rows_.clear();
  int next = 0;
  for (pugi::xml_node row : data.children("row")) {
    // A row without r takes the index after the previous row. Rows must strictly increase, so a
    // duplicate or backward row is damage.
    int r = row.attribute("r").as_int(next + 1) - 1;
    if (r < next || r >= 1048576) return Fail(kDamaged + " (행 번호)");
    // The attribute is written so placeCell and later readers always find an explicit row number.
    if (!row.attribute("r")) row.append_attribute("r") = r + 1;
    rows_[r] = row;
    next = r + 1;
    int col = 0;
    for (pugi::xml_node c : row.children("c")) {
      int rr, cc;
      pugi::xml_attribute ref = c.attribute("r");
      if (!ref) {
        // A cell without r gets the column after the previous cell. For example, in row 0 after
        // "B1" it becomes "C1", which lets findCell match cells by their reference alone.
        c.prepend_attribute("r") = MakeRef(r, col).c_str();
        cc = col;
      } else if (!ParseRef(ref.value(), rr, cc) || rr != r || cc < col) {
        return Fail(kDamaged + " (셀 위치)");
      }
      col = cc + 1;
    }
  }
  data_ = data;
  doc_ = std::move(doc);
  return {};
}

pugi::xml_node XlsxSheet::findCell(int row, int col) const {
  // Returns a null node when the sheet cannot be loaded, the row is absent or no cell has that
  // column.
  if (!ensureLoaded()) return {};
  auto it = rows_.find(row);
  if (it == rows_.end()) return {};
  for (pugi::xml_node c : it->second.children("c")) {
    int r, cc;
    if (ParseRef(c.attribute("r").value(), r, cc) && cc == col) return c;
  }
  return {};
}

// Needs ensureLoaded to have succeeded, since it uses data_ and doc_. Returns the existing cell at
// that position, or inserts one so rows and cells stay in ascending order.
pugi::xml_node XlsxSheet::placeCell(int row, int col) {
  pugi::xml_node rowNode;
  auto it = rows_.lower_bound(row);
  if (it != rows_.end() && it->first == row) {
    rowNode = it->second;
  } else {
    // lower_bound gives the first row after the wanted one, so the new row goes before it, or at
    // the end when none follows.
    rowNode = it == rows_.end() ? data_.append_child("row") : data_.insert_child_before("row", it->second);
    rowNode.append_attribute("r") = row + 1;
    rows_[row] = rowNode;
  }
  pugi::xml_node before;
  for (pugi::xml_node c : rowNode.children("c")) {
    int r, cc;
    ParseRef(c.attribute("r").value(), r, cc);
    if (cc == col) return c;
    // Cells are sorted by column, so the first larger column marks the insertion point.
    if (cc > col) {
      before = c;
      break;
    }
  }
  // The row's column span hint would no longer hold.
  rowNode.remove_attribute("spans");
  pugi::xml_node c = before ? rowNode.insert_child_before("c", before) : rowNode.append_child("c");
  c.append_attribute("r") = MakeRef(row, col).c_str();
  // A new cell takes the row's format, else its column's.
  const char* style = nullptr;
  // The row's s counts only when customFormat is set.
  if (rowNode.attribute("customFormat").as_bool() && rowNode.attribute("s")) style = rowNode.attribute("s").value();
  if (!style)
    for (pugi::xml_node cl : doc_->document_element().child("cols").children("col"))
      if (col + 1 >= cl.attribute("min").as_int() && col + 1 <= cl.attribute("max").as_int() && cl.attribute("style")) {
        style = cl.attribute("style").value();
        break;
      }
  // Style "0" is the default and is left out.
  if (style && std::strcmp(style, "0") != 0) c.append_attribute("s") = style;
  return c;
}

// Cells of a shared formula refer to the group's first cell: when one of them
// changes, the whole group keeps its values instead.
void XlsxSheet::flattenSharedGroup(const char* si) {
  // Removes the formula from every cell of the group, including the cell that holds its text. Each
  // cell keeps its stored v as a plain value.
  std::string id = si;
  for (auto& [r, row] : rows_)
    for (pugi::xml_node c : row.children("c")) {
      pugi::xml_node f = c.child("f");
      if (f && std::strcmp(f.attribute("t").value(), "shared") == 0 && id == f.attribute("si").value()) c.remove_child(f);
    }
}

void XlsxSheet::clearValue(pugi::xml_node c) {
  // Any formula dropped here is recorded on the book so saveTo can remove the calculation chain.
  if (pugi::xml_node f = c.child("f")) {
    book_->formulasRemoved_ = true;
    if (std::strcmp(f.attribute("t").value(), "shared") == 0) flattenSharedGroup(f.attribute("si").value());
  }
  while (c.first_child()) c.remove_child(c.first_child());
  c.remove_attribute("t");
}

Status XlsxSheet::writeStr(int row, int col, std::string_view utf8) {
  if (auto st = CheckCell(row, col); !st) return st;
  if (auto st = ensureLoaded(); !st) return st;
  // The limit counts UTF-16 code units, not bytes.
  if (Utf8To16(utf8).size() > 32767) return Fail("셀에 쓸 글이 너무 깁니다");
  pugi::xml_node c = placeCell(row, col);
  clearValue(c);
  c.append_attribute("t") = "inlineStr";
  pugi::xml_node t = c.append_child("is").append_child("t");
  std::string text(utf8);
  // Without xml:space="preserve" an XML reader may trim leading or trailing whitespace.
  if (!text.empty() && (std::isspace(uint8_t(text.front())) || std::isspace(uint8_t(text.back()))))
    t.append_attribute("xml:space") = "preserve";
  t.text().set(EscapeText(text).c_str());
  dirty_ = true;
  return {};
}

Status XlsxSheet::writeNum(int row, int col, double value) {
  if (auto st = CheckCell(row, col); !st) return st;
  // Infinity and NaN are rejected before the sheet is loaded or touched.
  if (!std::isfinite(value)) return Fail("숫자가 아닌 값은 쓸 수 없습니다");
  if (auto st = ensureLoaded(); !st) return st;
  pugi::xml_node c = placeCell(row, col);
  clearValue(c);
  char buf[32];
  // to_chars with no format gives the shortest text that reads back to the same double; 32 bytes
  // hold any such form.
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  c.append_child("v").text().set(std::string(buf, res.ptr).c_str());
  dirty_ = true;
  return {};
}

Status XlsxSheet::copyCell(int srcRow, int srcCol, int dstRow, int dstCol) {
  if (auto st = CheckCell(srcRow, srcCol); !st) return st;
  if (auto st = CheckCell(dstRow, dstCol); !st) return st;
  if (auto st = ensureLoaded(); !st) return st;
  if (srcRow == dstRow && srcCol == dstCol) return {};
  // The source is looked up before dirty_ is set, and an empty source makes the destination empty
  // too.
  pugi::xml_node src = findCell(srcRow, srcCol);
  dirty_ = true;
  if (!src) {
    // With nothing to copy, the destination cell is removed outright, its style included.
    if (pugi::xml_node d = findCell(dstRow, dstCol)) {
      clearValue(d);
      d.parent().remove_child(d);
    }
    return {};
  }
  // Whether the destination row is new must be known before placeCell creates it.
  const bool newRow = !rows_.count(dstRow);
  pugi::xml_node d = placeCell(dstRow, dstCol);
  // A row the sheet does not hold yet takes the source row's height and format.
  if (newRow)
    for (pugi::xml_attribute a : rows_[srcRow].attributes())
      if (std::strcmp(a.name(), "r") != 0 && std::strcmp(a.name(), "spans") != 0)
        rows_[dstRow].append_attribute(a.name()) = a.value();
  clearValue(d);
  src = findCell(srcRow, srcCol);
  // The destination's style is replaced by the source's, or removed when the source has none.
  d.remove_attribute("s");
  if (src.attribute("s")) d.append_attribute("s") = src.attribute("s").value();
  if (src.attribute("t")) d.append_attribute("t") = src.attribute("t").value();
  // Everything except the formula is copied, so a formula cell arrives as its stored value and
  // type.
  for (pugi::xml_node n : src.children())
    if (std::strcmp(n.name(), "f") != 0) d.append_copy(n);
  return {};
}

// Ranges are 0-based and inclusive. A single-cell range adds no merge but still removes every
// merge it overlaps, so it acts as an unmerge.
Status XlsxSheet::setMerge(int rowFirst, int rowLast, int colFirst, int colLast) {
  if (auto st = CheckCell(rowFirst, colFirst); !st) return st;
  if (auto st = CheckCell(rowLast, colLast); !st) return st;
  if (rowLast < rowFirst || colLast < colFirst) return Fail("병합할 범위가 잘못되었습니다");
  if (auto st = ensureLoaded(); !st) return st;
  pugi::xml_node ws = doc_->document_element();
  pugi::xml_node mc = ws.child("mergeCells");
  if (!mc) {
    pugi::xml_node after = data_;
    // mergeCells goes after the last of these elements that is present, else straight after
    // sheetData, following the worksheet's element order.
    for (const char* n : {"sheetCalcPr", "sheetProtection", "protectedRanges", "scenarios", "autoFilter", "sortState",
                          "dataConsolidate", "customSheetViews"})
      if (pugi::xml_node x = ws.child(n)) after = x;
    mc = ws.insert_child_after("mergeCells", after);
  }
  for (pugi::xml_node m = mc.child("mergeCell"); m;) {
    pugi::xml_node next = m.next_sibling("mergeCell");
    std::string ref = m.attribute("ref").value();
    size_t colon = ref.find(':');
    int r1, c1, r2, c2;
    // Overlap test on both axes. Example: an existing A1:B2 (rows 0-1, cols 0-1) against a new
    // B2:C3 (rows 1-2, cols 1-2) overlaps and is removed. A ref that cannot be parsed is kept.
    if (colon != std::string::npos && ParseRef(ref.substr(0, colon).c_str(), r1, c1) &&
        ParseRef(ref.substr(colon + 1).c_str(), r2, c2) && r1 <= rowLast && r2 >= rowFirst && c1 <= colLast && c2 >= colFirst)
      mc.remove_child(m);
    m = next;
  }
  if (rowFirst != rowLast || colFirst != colLast)
    mc.append_child("mergeCell").append_attribute("ref") = (MakeRef(rowFirst, colFirst) + ":" + MakeRef(rowLast, colLast)).c_str();
  auto all = mc.children("mergeCell");
  size_t n = size_t(std::distance(all.begin(), all.end()));
  // An empty mergeCells element is removed; otherwise count is kept equal to the number of
  // children.
  if (n == 0) ws.remove_child(mc);
  else if (mc.attribute("count")) mc.attribute("count") = n;
  else mc.append_attribute("count") = n;
  dirty_ = true;
  return {};
}

Status XlsxSheet::removeRow(int, int) {
  return Fail(".xlsx 통합 문서에서는 행을 지울 수 없습니다");
}

std::string XlsxSheet::cellText(pugi::xml_node c) const {
  std::string t = c.attribute("t").value();
  // Decided by the t attribute: inline text, a shared-string index, a formula string or error, a
  // boolean, and otherwise a number.
  if (t == "inlineStr") return ItemText(c.child("is"));
  const char* v = c.child_value("v");
  // An index past the shared string table yields an empty text.
  if (t == "s") return book_->sharedString(size_t(std::strtoul(v, nullptr, 10)));
  if (t == "str" || t == "e") return v;
  if (t == "b") return std::strcmp(v, "1") == 0 ? "TRUE" : "FALSE";
  if (!*v) return {};
  char* end;
  double d = numtext::Parse(v, &end);
  // A value with characters left after the number is returned as stored.
  if (*end) return v;
  // A number is shown through its style's number format; a missing s gives style 0.
  return FormatNumber(d, book_->formatCode(c.attribute("s").as_int()));
}

bool XlsxSheet::cellPos(pugi::xml_node c, int& row, int& col) { return ParseRef(c.attribute("r").value(), row, col); }

std::string XlsxSheet::readStr(int row, int col) const {
  pugi::xml_node c = findCell(row, col);
  return c ? cellText(c) : std::string();
}

std::optional<double> XlsxSheet::readNum(int row, int col) const {
  pugi::xml_node c = findCell(row, col);
  std::string t = c.attribute("t").value();
  // Only cells with a v and no type or type "n" count as numbers, so text, booleans and errors
  // give no value.
  if (!c || !c.child("v") || (!t.empty() && t != "n")) return std::nullopt;
  return numtext::Parse(c.child_value("v"));
}

bool XlsxSheet::storesValue(int row, int col) const {
  pugi::xml_node c = findCell(row, col);
  // A missing cell or one without a formula counts as storing its value.
  if (!c || !c.child("f")) return true;
  pugi::xml_node v = c.child("v");
  // An empty value is an empty text only when the cell says it holds text.
  return v && (*v.child_value() || std::strcmp(c.attribute("t").value(), "str") == 0);
}

int XlsxSheet::cellFormat(int row, int col) const {
  pugi::xml_node c = findCell(row, col);
  // -1 means no cell; a cell without s gives 0.
  return c ? c.attribute("s").as_int() : -1;
}

std::vector<std::vector<int>> XlsxSheet::merges() const {
  std::vector<std::vector<int>> out;
  if (!ensureLoaded()) return out;
  for (pugi::xml_node m : doc_->document_element().child("mergeCells").children("mergeCell")) {
    std::string ref = m.attribute("ref").value();
    size_t colon = ref.find(':');
    int r1, c1, r2, c2;
    if (colon != std::string::npos && ParseRef(ref.substr(0, colon).c_str(), r1, c1) && ParseRef(ref.substr(colon + 1).c_str(), r2, c2))
      out.push_back({r1, r2, c1, c2});
  }
  return out;
}

bool XlsxSheet::usedRange(int& r1, int& r2, int& c1, int& c2) const {
  // Sentinels that any parsed cell replaces. Example: cells A1 and C10 give rows 0..9 and columns
  // 0..2.
  r1 = c1 = INT32_MAX;
  r2 = c2 = -1;
  if (!ensureLoaded()) return false;
  for (auto& [r, row] : rows_)
    for (pugi::xml_node c : row.children("c")) {
      int rr, cc;
      if (!ParseRef(c.attribute("r").value(), rr, cc)) continue;
      r1 = std::min(r1, rr);
      r2 = std::max(r2, rr);
      c1 = std::min(c1, cc);
      c2 = std::max(c2, cc);
    }
  // False when the sheet holds no cell with a readable reference.
  return r2 >= 0;
}

// ---------------------------------------------------------------- book

Status XlsxBook::load(const std::string& path) {
  Bytes file;
  if (auto e = ReadWholeFile(path, kMaxFileSize, file); !e.empty()) return Fail(e);
  Status st = loadBytes(std::move(file));
  // Any load failure has the path appended to its message.
  if (!st) st.error += ": " + path;
  return st;
}

Status XlsxBook::loadBytes(Bytes file) {
  // Everything is built into a local book and moved into this one only after every step succeeds,
  // so a failed load leaves the current book as it was.
  XlsxBook fresh;
  fresh.file_ = std::move(file);
  Package pkg;
  if (auto e = pkg.open(fresh.file_); !e.empty()) return Fail(e);
  pugi::xml_document rels, wb, wbRels;
  if (auto e = ParsePart(pkg, "_rels/.rels", rels); !e.empty()) return Fail(kNotXlsx);
  std::string wbPart;
  for (pugi::xml_node r : rels.document_element().children("Relationship"))
    if (EndsWith(r.attribute("Type").value(), "/officeDocument")) wbPart = Resolve("", r.attribute("Target").value());
  if (wbPart.empty()) return Fail(kNotXlsx);
  if (auto e = ParsePart(pkg, wbPart, wb); !e.empty()) return Fail(e);
  fresh.workbookRels_ = RelsOf(wbPart);
  if (auto e = ParsePart(pkg, fresh.workbookRels_, wbRels); !e.empty()) return Fail(e);
  std::map<std::string, std::string> targets;
  std::string sharedPart, stylesPart;
  const std::string dir = DirOf(wbPart);
  for (pugi::xml_node r : wbRels.document_element().children("Relationship")) {
    std::string type = r.attribute("Type").value(), target = Resolve(dir, r.attribute("Target").value());
    // External targets are not parts of the package and are skipped.
    if (std::strcmp(r.attribute("TargetMode").value(), "External") == 0) continue;
    targets[r.attribute("Id").value()] = target;
    if (EndsWith(type, "/sharedStrings")) sharedPart = target;
    if (EndsWith(type, "/styles")) stylesPart = target;
    if (EndsWith(type, "/calcChain")) fresh.calcChain_ = target;
  }
  for (pugi::xml_node s : wb.document_element().child("sheets").children("sheet")) {
    auto it = targets.find(s.attribute("r:id").value());
    if (it == targets.end()) return Fail(kDamaged + " (시트 관계)");
    // Sheets are created with this book as owner because they are moved here at the end. Each
    // sheet's part is found through its r:id relationship.
    fresh.sheets_.push_back(std::make_unique<XlsxSheet>(this, s.attribute("name").value(), it->second));
  }
  if (fresh.sheets_.empty()) return Fail(kDamaged + " (시트 없음)");
  // activeTab is clamped, so a missing or out-of-range value picks the first or last sheet.
  fresh.active_ = std::clamp(wb.document_element().child("bookViews").child("workbookView").attribute("activeTab").as_int(), 0,
                             int(fresh.sheets_.size()) - 1);
  // Shared strings and styles are optional: a relationship whose part is absent is ignored.
  if (!sharedPart.empty() && pkg.has(sharedPart)) {
    pugi::xml_document sst;
    if (auto e = ParsePart(pkg, sharedPart, sst); !e.empty()) return Fail(e);
    for (pugi::xml_node si : sst.document_element().children("si")) fresh.shared_.push_back(ItemText(si));
  }
  if (!stylesPart.empty() && pkg.has(stylesPart)) {
    pugi::xml_document styles;
    if (auto e = ParsePart(pkg, stylesPart, styles); !e.empty()) return Fail(e);
    pugi::xml_node ss = styles.document_element();
    for (pugi::xml_node f : ss.child("numFmts").children("numFmt"))
      fresh.formats_[f.attribute("numFmtId").as_int()] = f.attribute("formatCode").value();
    // styleFormat_ is indexed by xf position, which is what a cell's s attribute names.
    for (pugi::xml_node xf : ss.child("cellXfs").children("xf")) fresh.styleFormat_.push_back(xf.attribute("numFmtId").as_int());
  }
  file_ = std::move(fresh.file_);
  sheets_ = std::move(fresh.sheets_);
  shared_ = std::move(fresh.shared_);
  formats_ = std::move(fresh.formats_);
  styleFormat_ = std::move(fresh.styleFormat_);
  calcChain_ = fresh.calcChain_;
  workbookRels_ = fresh.workbookRels_;
  workbook_ = wbPart;
  active_ = fresh.active_;
  formulasRemoved_ = false;
  loaded_ = true;
  return {};
}

// Opens a fresh Package on each call, so the running size total starts over for every part read
// this way.
std::string XlsxBook::part(const std::string& name, std::string& out) const {
  Package pkg;
  if (auto e = pkg.open(file_); !e.empty()) return e;
  return pkg.read(name, out);
}

const std::string& XlsxBook::sharedString(size_t i) const {
  static const std::string empty;
  return i < shared_.size() ? shared_[i] : empty;
}

std::string_view XlsxBook::formatCode(int style) const {
  // An out-of-range style gives an empty format code.
  if (style < 0 || size_t(style) >= styleFormat_.size()) return {};
  int f = styleFormat_[style];
  auto it = formats_.find(f);
  // Custom codes from styles.xml take precedence over built-in ones with the same id.
  return it != formats_.end() ? std::string_view(it->second) : BuiltinFormat(f);
}

Status XlsxBook::save(const std::string& path) {
  if (!loaded_) return Fail("불러온 통합 문서가 없어 저장할 수 없습니다");
  std::string packed;
  // The whole package is built in memory before the destination file is touched.
  if (!saveTo(packed)) return Fail("파일을 저장할 수 없습니다: " + path);
  ReplacingFile out(path);
  std::string e = out.open();
  if (e.empty()) out.write(packed.data(), packed.size());  // a failure comes back from commit
  // e stays empty only when opening and committing both succeed.
  if (e.empty()) e = out.commit();
  return Fail(e);
}

Status XlsxBook::saveTo(std::string& packed) {
  packed.clear();
  if (!loaded_) return Fail("불러온 통합 문서가 없어 저장할 수 없습니다");
  // The changed sheets replace their parts in a copy of the package.
  std::vector<std::pair<std::string, std::string>> changed;
  // Formulas keep the results of the template: with cells changed, the
  // workbook asks to be computed again when it is opened.
  bool edited = false, formulas = false;
  for (auto& sh : sheets_) {
    edited = edited || sh->dirty_;
    if (sh->doc_) {
      // Loaded sheets are searched with XPath. Other sheets are searched as raw text for a <f> or
      // <f ...> tag, without being parsed.
      formulas = formulas || sh->doc_->select_node("//f");
    } else {
      std::string text;
      formulas = formulas || (part(sh->part_, text).empty() && (text.find("<f>") != std::string::npos || text.find("<f ") != std::string::npos));
    }
  }
  // Stored results are removed only when some sheet was changed and some formula exists. Every
  // sheet is loaded and marked dirty when one of its formula cells loses its v.
  if (edited && formulas) {
    // Without a stored result a formula is computed by any program that opens the file.
    for (auto& sh : sheets_) {
      if (!sh->ensureLoaded()) continue;
      for (pugi::xpath_node x : sh->doc_->select_nodes("//c[f]")) {
        pugi::xml_node c = x.node();
        if (!c.child("v")) continue;
        c.remove_child("v");
        // The cached type goes with the value, so the cell no longer claims to hold text or an
        // error.
        c.remove_attribute("t");
        sh->dirty_ = true;
      }
    }
    std::string text;
    pugi::xml_document wb;
    if (part(workbook_, text).empty() && wb.load_buffer(text.data(), text.size(), kParse)) {
      pugi::xml_node root = wb.document_element(), calc = root.child("calcPr");
      if (!calc) {
        pugi::xml_node after = root.child("sheets");
        // calcPr goes after the last of these elements that is present, else after sheets.
        for (const char* n : {"functionGroups", "externalReferences", "definedNames"})
          if (pugi::xml_node x = root.child(n)) after = x;
        calc = after ? root.insert_child_after("calcPr", after) : root.append_child("calcPr");
      }
      // fullCalcOnLoad is set to "1" whether it was absent or held another value.
      if (!calc.attribute("fullCalcOnLoad")) calc.append_attribute("fullCalcOnLoad");
      calc.attribute("fullCalcOnLoad") = "1";
      StringWriter w;
      wb.save(w, "", pugi::format_raw, pugi::encoding_utf8);
      changed.emplace_back(workbook_, std::move(w.s));
    }
  }
  for (auto& sh : sheets_) {
    if (!sh->dirty_) continue;
    pugi::xml_node ws = sh->doc_->document_element();
    int r1, r2, c1, c2;
    // The dimension is updated only when the sheet already has one and still holds a cell.
    // Example: rows 0..9 and columns 0..2 give "A1:C10".
    if (pugi::xml_node dim = ws.child("dimension"); dim && sh->usedRange(r1, r2, c1, c2))
      dim.attribute("ref") = (MakeRef(r1, c1) + ":" + MakeRef(r2, c2)).c_str();
    StringWriter w;
    sh->doc_->save(w, "", pugi::format_raw, pugi::encoding_utf8);
    changed.emplace_back(sh->part_, std::move(w.s));
  }
  // A calculation chain that names cells whose formulas are gone makes
  // spreadsheet programs repair the file; without one they rebuild it.
  const bool dropChain = formulasRemoved_ && !calcChain_.empty();
  if (dropChain) {
    // Rewrites a part without the root's children named elem that match. A part that cannot be
    // read or parsed is left as it is.
    auto without = [&](const std::string& name, const char* elem, auto match) -> bool {
      std::string text;
      pugi::xml_document doc;
      if (!part(name, text).empty() || !doc.load_buffer(text.data(), text.size(), kParse)) return false;
      pugi::xml_node root = doc.document_element();
      for (pugi::xml_node n = root.child(elem); n;) {
        pugi::xml_node next = n.next_sibling(elem);
        if (match(n)) root.remove_child(n);
        n = next;
      }
      StringWriter w;
      doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
      changed.emplace_back(name, std::move(w.s));
      return true;
    };
    without(workbookRels_, "Relationship", [](pugi::xml_node n) { return EndsWith(n.attribute("Type").value(), "/calcChain"); });
    // Content type part names start with a slash, while calcChain_ is stored without one.
    without("[Content_Types].xml", "Override", [&](pugi::xml_node n) { return "/" + calcChain_ == n.attribute("PartName").value(); });
  }
  zipkit::MemoryArchive archive(file_.data(), file_.size(), false);
  zip_t* za = archive.get();
  if (!za) return Fail("파일을 저장할 수 없습니다");
  bool ok = true;
  for (auto& [name, text] : changed) {
    zip_int64_t idx = zip_name_locate(za, name.c_str(), 0);
    // The source does not copy the text, so the strings in changed must live until pack runs,
    // which they do.
    zip_source_t* s = zip_source_buffer(za, text.data(), text.size(), 0);
    // A changed part missing from the copy, or a failed replace, fails the whole save.
    if (idx < 0 || !s || zip_file_replace(za, zip_uint64_t(idx), s, 0) != 0) {
      if (s) zip_source_free(s);
      ok = false;
      break;
    }
    // Replaced parts are compressed with deflate at level 6.
    zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, 6);
  }
  if (ok && dropChain) {
    zip_int64_t idx = zip_name_locate(za, calcChain_.c_str(), 0);
    // The chain part is deleted only after its relationship and content type override were
    // rewritten above.
    if (idx >= 0) zip_delete(za, zip_uint64_t(idx));
  }
  if (!ok || !archive.pack(packed)) return Fail("파일을 저장할 수 없습니다");
  return {};
}

Sheet* XlsxBook::getSheet(int index) {
  if (index < 0 || size_t(index) >= sheets_.size()) return nullptr;
  XlsxSheet* s = sheets_[index].get();
  // A sheet whose XML cannot be loaded is not handed out.
  return s->ensureLoaded() ? s : nullptr;
}

Sheet* XlsxBook::addSheet(std::string_view, int, Status* status) {
  if (status) *status = Fail(".xlsx 통합 문서에는 시트를 더할 수 없습니다");
  return nullptr;
}

Status XlsxBook::delSheet(int) { return Fail(".xlsx 통합 문서에서는 시트를 지울 수 없습니다"); }

Status XlsxBook::setActiveSheet(int index) {
  // Only the sheet already active is accepted; any other index fails.
  if (index == active_) return {};
  return Fail(".xlsx 통합 문서에서는 활성 시트를 바꿀 수 없습니다");
}

// Gives other code the same escaping that writeStr applies to cell text.
std::string EscapeCellText(std::string_view utf8) { return EscapeText(utf8); }

}  // namespace xl
