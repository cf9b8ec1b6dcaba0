/*
 * Implements Book and Sheet for .xls files, whose Workbook stream is a sequence of BIFF8 records
 * inside a compound file. load reads the file through cfb::Read, and parse splits the stream into
 * global records and one XlsSheet per BOUNDSHEET. For each worksheet, parseSheet keeps the records
 * before and after the cell table as they are and turns the table into a dense grid of XlsCell
 * rows. Edits change that grid, the book's string table and a few global records. Saving rebuilds
 * the stream — BOUNDSHEET offsets, a fresh SST and EXTSST, each sheet's DIMENSIONS, ROW blocks,
 * cells and MERGEDCELLS — and hands it to cfb::Write with the rest of the file unchanged.
 */
#include "platform/xl/xls_book.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/xl/numfmt.h"

namespace xl {
namespace {

using biff::Record;
// Grid limits of the format: CheckCell refuses writes beyond them, and parseSheet's setCell
// ignores cells beyond them.
constexpr int kMaxRows = 65536, kMaxCols = 256;
constexpr size_t kMaxCellChars = 32767;  // what a cell holds in either format
constexpr size_t kMaxFileSize = size_t(1) << 30;
const std::string kDamaged = "손상된 엑셀 파일입니다";

// Records of the cell table. parseSheet turns these into the grid instead of keeping them, and
// after the first one, any other record goes to the sheet's suffix.
bool IsCellTable(uint16_t t) {
  switch (t) {
    case biff::kRow: case biff::kBlank: case biff::kMulBlank: case biff::kNumber: case biff::kRk:
    case biff::kMulRk: case biff::kLabelSst: case biff::kLabel: case biff::kRString: case biff::kBoolErr:
    case biff::kFormula: case biff::kString: case biff::kShrFmla: case biff::kArray: case biff::kTable:
    case biff::kDbCell:
      return true;
    default:
      return false;
  }
}

// Fail with an empty text is a success, which writeTo and save rely on to pass on a result that
// may be empty.
Status Fail(std::string e) { return Status{std::move(e)}; }

Status CheckCell(int row, int col) {
  if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols) return Fail("셀 위치가 범위를 벗어났습니다");
  return {};
}

// Codes not listed show as #N/A.
const char* ErrorText(uint8_t e) {
  switch (e) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#N/A";
  }
}

// A one-byte count, a flag byte, then one byte per character when every character is at most 0xFF,
// else two. The count fits because names are read with an 8-bit length or limited to 31 by
// checkName.
void PutShortString(Bytes& b, std::u16string_view s) {
  bool high = std::any_of(s.begin(), s.end(), [](char16_t c) { return c > 0xFF; });
  b.push_back(uint8_t(s.size()));
  b.push_back(high ? 1 : 0);
  for (char16_t c : s) {
    if (high) Append16(b, c);
    else b.push_back(uint8_t(c));
  }
}

void PutRaw(Bytes& out, const Record& r) {
  Append16(out, r.type);
  Append16(out, uint32_t(r.data.size()));
  out.insert(out.end(), r.data.begin(), r.data.end());
}

}  // namespace

// ---------------------------------------------------------------- sheet

std::string XlsSheet::name() const { return Utf16To8(name_); }

// Slots of kind None mark unused places in the dense grid and read as no cell.
const XlsCell* XlsSheet::cell(int row, int col) const {
  if (row < 0 || col < 0 || size_t(row) >= rows_.size()) return nullptr;
  const auto& cells = rows_[row].cells;
  if (size_t(col) >= cells.size() || cells[col].kind == XlsCell::None) return nullptr;
  return &cells[col];
}

// A new cell's format comes first from its ROW record, when flag 0x80 in the word at offset 12 is
// set, using the 12 bits above bit 16. Failing that it comes from the first COLINFO range covering
// the column, and failing that it is 15.
uint16_t XlsSheet::defaultXf(int row, int col) const {
  if (size_t(row) < rows_.size() && rows_[row].hasRecord) {
    uint32_t flags = Get32(rows_[row].rec + 12);
    if (flags & 0x80) return uint16_t(flags >> 16 & 0xFFF);
  }
  for (const ColInfo& c : cols_)
    if (col >= c.first && col <= c.last) return c.xf;
  return 15;
}

// Any placement marks the book edited, which later sets the recalculation bit on every formula
// written. An existing cell keeps its format; only a new slot takes defaultXf, which is how writes
// keep the template's formats.
XlsCell* XlsSheet::place(int row, int col) {
  book_->edited_ = true;
  if (size_t(row) >= rows_.size()) rows_.resize(row + 1);
  auto& cells = rows_[row].cells;
  if (size_t(col) >= cells.size()) cells.resize(col + 1);
  XlsCell& c = cells[col];
  if (c.kind == XlsCell::None) {
    c = XlsCell{};
    c.xf = defaultXf(row, col);
    c.kind = XlsCell::Blank;
  }
  return &c;
}

// Reads a formula's cached result from its FORMULA record. The eight bytes from offset 6 are a
// double unless the word at offset 12 is 0xFFFF; in that case byte 6 tells a truth value, an error
// or an empty text (the value in byte 8), or a text held by a following STRING record.
XlsCell XlsSheet::valueOf(const XlsCell& c) const {
  if (c.kind != XlsCell::Formula) return c;
  XlsCell v;
  v.xf = c.xf;
  const auto& blob = formulas_[c.a];
  const Bytes& d = blob[0].data;
  if (d.size() < 14) {
    v.kind = XlsCell::Blank;
  } else if (Get16(&d[12]) != 0xFFFF) {
    v.kind = XlsCell::Num;
    v.setNum(GetDouble(&d[6]));
  } else if (d[6] == 1) {
    v.kind = XlsCell::Bool;
    v.aux = d[8] ? 1 : 0;
  } else if (d[6] == 2) {
    v.kind = XlsCell::Err;
    v.aux = d[8];
  } else if (d[6] == 3) {
    v.kind = XlsCell::Blank;  // the formula gave an empty text
  } else {
    std::u16string text;
    if (d[6] == 0)
      for (const Record& r : blob)
        if (r.type == biff::kString) biff::ReadUnicodeString(r.data.data(), r.data.data() + r.data.size(), false, text);
    v.kind = XlsCell::Str;
    // A text result is added to the book's string table, so even const readers such as readStr can
    // grow it.
    v.a = book_->addString(text);
  }
  return v;
}

// Cells that share a formula or belong to an array or table formula point at
// their anchor cell; once one of them changes, all become plain values.
void XlsSheet::flattenSharedFormulas() {
  // Replaces with its cached value every formula in the sheet that belongs to a shared, array or
  // table group. That is a FORMULA whose byte 22 is 0x01 or 0x02, or whose blob carries a SHRFMLA,
  // ARRAY or TABLE record.
  for (auto& row : rows_)
    for (XlsCell& c : row.cells) {
      if (c.kind != XlsCell::Formula) continue;
      const auto& blob = formulas_[c.a];
      bool shared = blob[0].data.size() > 22 && (blob[0].data[22] == 0x01 || blob[0].data[22] == 0x02);
      for (const Record& r : blob)
        if (r.type == biff::kShrFmla || r.type == biff::kArray || r.type == biff::kTable) shared = true;
      if (shared) c = valueOf(c);
    }
}

void XlsSheet::dropFormula(XlsCell& c) {
  if (c.kind != XlsCell::Formula) return;
  const auto& blob = formulas_[c.a];
  // The anchor test also holds for any formula followed by a STRING record, so overwriting such a
  // cell flattens every shared group in the sheet.
  bool anchor = blob.size() > 1 || (blob[0].data.size() > 22 && blob[0].data[22] <= 0x02);
  if (anchor) flattenSharedFormulas();
}

Status XlsSheet::writeStr(int row, int col, std::string_view utf8) {
  if (auto st = CheckCell(row, col); !st) return st;
  std::u16string text = Utf8To16(utf8);
  if (text.size() > kMaxCellChars) return Fail("셀에 쓸 글이 너무 깁니다");
  uint32_t idx = book_->addString(std::move(text));
  // dropFormula must run while the old formula is still in the slot, because flattening reads its
  // records; place then reuses the slot and its format.
  if (size_t(row) < rows_.size() && size_t(col) < rows_[row].cells.size()) dropFormula(rows_[row].cells[col]);
  XlsCell* c = place(row, col);
  c->kind = XlsCell::Str;
  c->a = idx;
  c->b = 0;
  return {};
}

Status XlsSheet::writeNum(int row, int col, double value) {
  if (auto st = CheckCell(row, col); !st) return st;
  if (!std::isfinite(value)) return Fail("숫자가 아닌 값은 쓸 수 없습니다");
  if (size_t(row) < rows_.size() && size_t(col) < rows_[row].cells.size()) dropFormula(rows_[row].cells[col]);
  XlsCell* c = place(row, col);
  c->kind = XlsCell::Num;
  c->setNum(value);
  return {};
}

Status XlsSheet::copyCell(int srcRow, int srcCol, int dstRow, int dstCol) {
  if (auto st = CheckCell(srcRow, srcCol); !st) return st;
  if (auto st = CheckCell(dstRow, dstCol); !st) return st;
  // Copying a cell onto itself changes nothing.
  if (srcRow == dstRow && srcCol == dstCol) return {};
  const XlsCell* s = cell(srcRow, srcCol);
  // Formulas arrive as their cached values, so the target never holds a formula.
  XlsCell v = s ? valueOf(*s) : XlsCell{};
  if (size_t(dstRow) < rows_.size() && size_t(dstCol) < rows_[dstRow].cells.size()) dropFormula(rows_[dstRow].cells[dstCol]);
  // An empty source clears the target slot entirely, its format included.
  if (v.kind == XlsCell::None) {
    if (size_t(dstRow) < rows_.size() && size_t(dstCol) < rows_[dstRow].cells.size()) rows_[dstRow].cells[dstCol] = XlsCell{};
    return {};
  }
  // A row the sheet does not hold yet takes the source row's height and format.
  if (size_t(dstRow) >= rows_.size() || (!rows_[dstRow].hasRecord && rows_[dstRow].cells.empty())) {
    if (size_t(dstRow) >= rows_.size()) rows_.resize(dstRow + 1);
    if (rows_[srcRow].hasRecord) {
      rows_[dstRow].hasRecord = true;
      std::memcpy(rows_[dstRow].rec, rows_[srcRow].rec, 16);
    }
  }
  *place(dstRow, dstCol) = v;
  return {};
}

Status XlsSheet::setMerge(int rowFirst, int rowLast, int colFirst, int colLast) {
  if (auto st = CheckCell(rowFirst, colFirst); !st) return st;
  if (auto st = CheckCell(rowLast, colLast); !st) return st;
  if (rowLast < rowFirst || colLast < colFirst) return Fail("병합할 범위가 잘못되었습니다");
  // Every merge that intersects the rectangle goes. A single-cell range only removes merges, so
  // setMerge(r, r, c, c) unmerges whatever covers that cell.
  std::erase_if(merges_, [&](const Merge& m) {
    return m.r1 <= rowLast && m.r2 >= rowFirst && m.c1 <= colLast && m.c2 >= colFirst;
  });
  if (rowFirst != rowLast || colFirst != colLast)
    merges_.push_back(Merge{uint16_t(rowFirst), uint16_t(rowLast), uint16_t(colFirst), uint16_t(colLast)});
  return {};
}

Status XlsSheet::removeRow(int rowFirst, int rowLast) {
  if (rowFirst < 0 || rowLast < rowFirst || rowLast >= kMaxRows) return Fail("지울 행의 범위가 잘못되었습니다");
  const int n = rowLast - rowFirst + 1;
  book_->edited_ = true;
  // Formulas below would point at moved cells: they keep their last values.
  flattenSharedFormulas();
  // Every formula from the first removed row down becomes its value, since rows move under it.
  for (size_t r = rowFirst; r < rows_.size(); ++r)
    for (XlsCell& c : rows_[r].cells)
      if (c.kind == XlsCell::Formula) c = valueOf(c);
  if (size_t(rowFirst) < rows_.size())
    rows_.erase(rows_.begin() + rowFirst, rows_.begin() + std::min<size_t>(rows_.size(), size_t(rowLast) + 1));
  std::vector<Merge> kept;
  // Merges above are kept, merges below move up by n, and merges that overlap are trimmed. For
  // example, removing rows 4–5 (n = 2) turns rows 2–6 into 2–4, removing 3–5 turns rows 4–6 into
  // 3–3, and a merge wholly inside the removed rows vanishes.
  for (Merge m : merges_) {
    if (m.r2 < rowFirst) {
      kept.push_back(m);
    } else if (m.r1 > rowLast) {
      m.r1 = uint16_t(m.r1 - n);
      m.r2 = uint16_t(m.r2 - n);
      kept.push_back(m);
    } else {
      int r1 = m.r1 < rowFirst ? m.r1 : rowFirst;
      int r2 = m.r2 > rowLast ? m.r2 - n : rowFirst - 1;
      // A trimmed merge stays only if it still spans more than one cell.
      if (r2 >= r1 && (r2 > r1 || m.c2 > m.c1)) kept.push_back(Merge{uint16_t(r1), uint16_t(r2), m.c1, m.c2});
    }
  }
  merges_ = std::move(kept);
  return {};
}

std::string XlsSheet::cellText(const XlsCell& c0) const {
  XlsCell c = valueOf(c0);
  switch (c.kind) {
    case XlsCell::Str: return Utf16To8(book_->string(c.a).text);
    // Numbers are shown through the format code of the cell's XF.
    case XlsCell::Num: return FormatNumber(c.num(), book_->formatCode(c.xf));
    case XlsCell::Bool: return c.aux ? "TRUE" : "FALSE";
    case XlsCell::Err: return ErrorText(c.aux);
    default: return {};
  }
}

std::string XlsSheet::readStr(int row, int col) const {
  const XlsCell* c = cell(row, col);
  return c ? cellText(*c) : std::string();
}

std::optional<double> XlsSheet::readNum(int row, int col) const {
  const XlsCell* c = cell(row, col);
  if (!c) return std::nullopt;
  // Formulas give their cached number without touching the string table, unlike readStr.
  if (c->kind == XlsCell::Num) return c->num();
  if (c->kind == XlsCell::Formula) {
    const Bytes& d = formulas_[c->a][0].data;
    if (d.size() >= 14 && Get16(&d[12]) != 0xFFFF) return GetDouble(&d[6]);
  }
  return std::nullopt;
}

// True for anything that is not a formula. A formula counts only when its cached result is present
// in the records, which is what Collect reports as a formula without a value.
bool XlsSheet::storesValue(int row, int col) const {
  const XlsCell* c = cell(row, col);
  if (!c || c->kind != XlsCell::Formula) return true;
  const auto& blob = formulas_[c->a];
  const Bytes& d = blob[0].data;
  if (d.size() < 14) return false;
  if (Get16(&d[12]) != 0xFFFF) return true;  // a number
  switch (d[6]) {
    case 0:  // a text, held by the STRING record that follows the formula
      return std::any_of(blob.begin(), blob.end(), [](const Record& r) { return r.type == biff::kString; });
    case 1:  // a truth value
    case 2:  // an error
    case 3:  // an empty text, as Excel and LibreOffice store ""
      return true;
    default:
      return false;
  }
}

int XlsSheet::cellFormat(int row, int col) const {
  const XlsCell* c = cell(row, col);
  return c ? c->xf : -1;
}

std::vector<std::vector<int>> XlsSheet::merges() const {
  std::vector<std::vector<int>> out;
  for (const Merge& m : merges_) out.push_back({m.r1, m.r2, m.c1, m.c2});
  return out;
}

// Blank cells count as used, since they carry formats. r2 is simply the last row met because rows
// are scanned in order.
bool XlsSheet::usedRange(int& r1, int& r2, int& c1, int& c2) const {
  r1 = c1 = INT32_MAX;
  r2 = c2 = -1;
  for (size_t r = 0; r < rows_.size(); ++r)
    for (size_t c = 0; c < rows_[r].cells.size(); ++c)
      if (rows_[r].cells[c].kind != XlsCell::None) {
        r1 = std::min(r1, int(r));
        r2 = int(r);
        c1 = std::min(c1, int(c));
        c2 = std::max(c2, int(c));
      }
  return r2 >= 0;
}

void XlsSheet::serialize(Bytes& out, const std::vector<int32_t>& sstMap) const {
  // Sheets that are not worksheets were kept as raw records and go out unchanged.
  if (!parsed_) {
    for (const Record& r : prefix_) PutRaw(out, r);
    return;
  }
  int r1, r2, c1, c2;
  bool any = usedRange(r1, r2, c1, c2);
  for (const Record& r : prefix_) {
    // DIMENSIONS is rebuilt from the grid: first row, last row + 1, first column, last column + 1
    // and a zero word; an empty sheet gets all zeros.
    if (r.type != biff::kDimensions) {
      PutRaw(out, r);
      continue;
    }
    Bytes d;
    Append32(d, any ? r1 : 0);
    Append32(d, any ? r2 + 1 : 0);
    Append16(d, any ? c1 : 0);
    Append16(d, any ? c2 + 1 : 0);
    Append16(d, 0);
    biff::AppendRecord(out, biff::kDimensions, d);
  }

  // Cell table: blocks of up to 32 rows, their ROW records first.
  std::vector<int> present;
  // A row goes out when it has a cell or its own ROW record.
  for (size_t r = 0; r < rows_.size(); ++r) {
    bool cells = std::any_of(rows_[r].cells.begin(), rows_[r].cells.end(), [](const XlsCell& c) { return c.kind != XlsCell::None; });
    if (cells || rows_[r].hasRecord) present.push_back(int(r));
  }
  Bytes d;
  // Each block of 32 rows writes their ROW records first, then their cells. No INDEX or DBCELL is
  // written; parseSheet drops them on reading.
  for (size_t b = 0; b < present.size(); b += 32) {
    size_t e = std::min(present.size(), b + 32);
    for (size_t k = b; k < e; ++k) {
      const XlsRow& row = rows_[present[k]];
      uint8_t rec[16];
      if (row.hasRecord) {
        std::memcpy(rec, row.rec, 16);
      } else {
        // A row without a ROW record gets a fixed default one.
        std::memset(rec, 0, 16);
        Put16(rec + 6, 0x00FF);
        Put32(rec + 12, 0x000F0100);
      }
      int first = -1, last = -1;
      for (size_t c = 0; c < row.cells.size(); ++c)
        if (row.cells[c].kind != XlsCell::None) {
          if (first < 0) first = int(c);
          last = int(c);
        }
      // Row number and column span are rewritten from the grid, so copied or shifted records stay
      // consistent.
      Put16(rec, present[k]);
      Put16(rec + 2, first < 0 ? 0 : first);
      Put16(rec + 4, first < 0 ? 0 : last + 1);
      biff::AppendRecord(out, biff::kRow, rec, 16);
    }
    for (size_t k = b; k < e; ++k) {
      const int r = present[k];
      const auto& cells = rows_[r].cells;
      for (size_t c = 0; c < cells.size(); ++c) {
        const XlsCell& x = cells[c];
        d.clear();
        Append16(d, r);
        Append16(d, uint32_t(c));
        switch (x.kind) {
          case XlsCell::None:
            break;
          // A run of adjacent Blank cells becomes one MULBLANK: row, first column, one format per
          // cell, last column; c then skips to the run's end.
          case XlsCell::Blank: {
            size_t end = c;
            while (end + 1 < cells.size() && cells[end + 1].kind == XlsCell::Blank) ++end;
            if (end == c) {
              Append16(d, x.xf);
              biff::AppendRecord(out, biff::kBlank, d);
            } else {
              for (size_t k2 = c; k2 <= end; ++k2) Append16(d, cells[k2].xf);
              Append16(d, uint32_t(end));
              biff::AppendRecord(out, biff::kMulBlank, d);
              c = end;
            }
            break;
          }
          case XlsCell::Num: {
            Append16(d, x.xf);
            uint32_t rk;
            // The four-byte RK form is used when EncodeRk accepts the number, else an eight-byte
            // NUMBER.
            if (biff::EncodeRk(x.num(), rk)) {
              Append32(d, rk);
              biff::AppendRecord(out, biff::kRk, d);
            } else {
              AppendDouble(d, x.num());
              biff::AppendRecord(out, biff::kNumber, d);
            }
            break;
          }
          case XlsCell::Str:
            Append16(d, x.xf);
            // String indexes are remapped to the order of the rebuilt SST.
            Append32(d, uint32_t(sstMap[x.a]));
            biff::AppendRecord(out, biff::kLabelSst, d);
            break;
          case XlsCell::Bool:
          case XlsCell::Err:
            Append16(d, x.xf);
            d.push_back(x.aux);
            // The second byte is 1 for an error and 0 for a truth value.
            d.push_back(x.kind == XlsCell::Err ? 1 : 0);
            biff::AppendRecord(out, biff::kBoolErr, d);
            break;
          case XlsCell::Formula: {
            const auto& blob = formulas_[x.a];
            for (size_t i = 0; i < blob.size(); ++i) {
              if (i == 0) {
                // The cell may have moved or changed format since it was read, so row, column and
                // format are written into a copy of the record.
                Bytes f = blob[0].data;
                Put16(&f[0], r);
                Put16(&f[2], uint32_t(c));
                Put16(&f[4], x.xf);
                // Cached results may be stale once cells changed: ask for a recalculation.
                if (book_->edited_) Put16(&f[14], Get16(&f[14]) | 0x0001u);
                biff::AppendRecord(out, biff::kFormula, f);
              } else {
                PutRaw(out, blob[i]);
              }
            }
            break;
          }
        }
      }
    }
  }

  // Each MERGEDCELLS record holds at most 1026 ranges: 2 + 1026 × 8 = 8210 bytes of data.
  auto putMerges = [&] {
    for (size_t i = 0; i < merges_.size(); i += 1026) {
      size_t n = std::min<size_t>(1026, merges_.size() - i);
      Bytes m;
      Append16(m, uint32_t(n));
      for (size_t k = i; k < i + n; ++k) {
        Append16(m, merges_[k].r1);
        Append16(m, merges_[k].r2);
        Append16(m, merges_[k].c1);
        Append16(m, merges_[k].c2);
      }
      biff::AppendRecord(out, biff::kMergedCells, m);
    }
  };
  // Merges go before the suffix record at mergeAt_, or after the whole suffix when mergeAt_ lies
  // past it.
  for (size_t i = 0; i < suffix_.size(); ++i) {
    if (i == mergeAt_) putMerges();
    PutRaw(out, suffix_[i]);
  }
  if (mergeAt_ >= suffix_.size()) putMerges();
}

// ---------------------------------------------------------------- book

uint32_t XlsBook::addString(std::u16string text) {
  // Equal plain texts share one entry. sstIndex_ holds the file's strings without runs or
  // extension data and every text added since, so a rich entry is never reused for plain text.
  auto it = sstIndex_.find(text);
  if (it != sstIndex_.end()) return it->second;
  uint32_t i = uint32_t(sst_.size());
  sst_.push_back(biff::RichString{text, {}, {}});
  sstIndex_.emplace(std::move(text), i);
  return i;
}

std::string_view XlsBook::formatCode(uint16_t xf) const {
  // Format codes are found through the XF's format index: a FORMAT record of the file wins, then
  // the built-in table. An XF beyond those read gives "", shown as General.
  if (xf >= xfFormat_.size()) return {};
  uint16_t f = xfFormat_[xf];
  auto it = formats_.find(f);
  if (it != formats_.end()) return it->second;
  return BuiltinFormat(f);
}

std::string XlsBook::parse(const Bytes& stream) {
  std::vector<Record> recs;
  std::vector<size_t> offs;
  if (auto e = biff::SplitRecords(stream, recs, &offs); !e.empty()) return e;
  // The first record must be a BOF whose version and type words are 0x0600 and 0x0005; any other
  // stream is refused as an older format.
  if (recs.empty() || recs[0].type != biff::kBof || recs[0].data.size() < 4 || Get16(&recs[0].data[0]) != 0x0600 ||
      Get16(&recs[0].data[2]) != 0x0005)
    return "지원하지 않는 엑셀 파일 형식입니다 (Excel 97 이후의 .xls만 읽습니다)";

  struct Bound { uint32_t pos; uint8_t hs, dt; std::u16string name; };
  std::vector<Bound> bounds;
  bool sstSeen = false, eofSeen = false;
  size_t i = 0;
  // The globals run to their first EOF. BOUNDSHEET, SST and EXTSST records, with their CONTINUEs,
  // are left out of globals_; serialize writes new ones where boundAt_ and sstAt_ point.
  for (; i < recs.size() && !eofSeen; ++i) {
    const Record& r = recs[i];
    switch (r.type) {
      case biff::kFilePass:
        return "암호가 걸린 엑셀 파일은 읽을 수 없습니다";
      case biff::kBoundSheet: {
        if (r.data.size() < 8) return kDamaged;
        Bound b{Get32(&r.data[0]), r.data[4], r.data[5], {}};
        if (!biff::ReadUnicodeString(r.data.data() + 6, r.data.data() + r.data.size(), true, b.name)) return kDamaged;
        if (bounds.empty()) boundAt_ = globals_.size();
        bounds.push_back(std::move(b));
        continue;
      }
      case biff::kSst:
        if (sstSeen) continue;
        sstSeen = true;
        // Only the first SST is read; i then moves past its CONTINUE records.
        if (auto e = biff::ReadSst(recs, i, sst_); !e.empty()) return e;
        sstAt_ = globals_.size();
        while (i + 1 < recs.size() && recs[i + 1].type == biff::kContinue) ++i;
        continue;
      case biff::kExtSst:
        while (i + 1 < recs.size() && recs[i + 1].type == biff::kContinue) ++i;
        continue;
      case biff::kWindow1:
        if (r.data.size() >= 18) window1At_ = globals_.size();
        break;
      case biff::kXf:
        // One entry per XF in file order, so an XF index is a position here.
        if (r.data.size() >= 4) xfFormat_.push_back(Get16(&r.data[2]));
        break;
      case biff::kFormat:
        if (r.data.size() >= 2) {
          std::u16string code;
          if (biff::ReadUnicodeString(r.data.data() + 2, r.data.data() + r.data.size(), false, code))
            formats_[Get16(&r.data[0])] = Utf16To8(code);
        }
        break;
      case biff::kEof:
        eofSeen = true;
        break;
    }
    globals_.push_back(r);
  }
  if (!eofSeen || bounds.empty()) return kDamaged + " (시트 목록)";
  // Without an SST in the file, serialize writes one just before the globals' EOF.
  if (!sstSeen) sstAt_ = globals_.size() - 1;
  for (size_t k = 0; k < sst_.size(); ++k)
    if (sst_[k].runs.empty() && sst_[k].ext.empty()) sstIndex_.emplace(sst_[k].text, uint32_t(k));

  // Sheets are disjoint runs of records after the globals; a sheet named
  // twice or overlapping another is a crafted file.
  slotBudget_ = (size_t(1) << 20) + 16 * stream.size();
  std::vector<std::pair<size_t, size_t>> spans;  // record index of the BOF, sheet number
  for (size_t k = 0; k < bounds.size(); ++k) {
    auto it = std::lower_bound(offs.begin(), offs.end(), size_t(bounds[k].pos));
    // A sheet's offset must be exactly where a record begins, and after the globals.
    if (it == offs.end() || *it != bounds[k].pos || size_t(it - offs.begin()) < i) return kDamaged + " (시트 위치)";
    spans.emplace_back(size_t(it - offs.begin()), k);
  }
  // Sorted by position, each sheet must start at or after the end of the one before, so
  // overlapping or twice-named sheets are refused. parsed keeps the BOUNDSHEET order.
  std::sort(spans.begin(), spans.end());
  std::vector<std::unique_ptr<XlsSheet>> parsed(bounds.size());
  size_t after = i;
  for (auto [start, k] : spans) {
    if (start < after) return kDamaged + " (시트 위치)";
    auto sh = std::make_unique<XlsSheet>(this);
    sh->name_ = bounds[k].name;
    sh->hsState_ = bounds[k].hs;
    sh->dt_ = bounds[k].dt;
    if (auto e = parseSheet(recs, start, *sh, after); !e.empty()) return e;
    parsed[k] = std::move(sh);
  }
  sheets_ = std::move(parsed);
  return {};
}

std::string XlsBook::parseSheet(const std::vector<Record>& recs, size_t start, XlsSheet& sh, size_t& end) {
  if (recs[start].type != biff::kBof || recs[start].data.size() < 4) return kDamaged + " (시트 시작)";
  // Sheets that are not worksheets, and substreams nested in a worksheet, are kept only as
  // records; end receives the index after the sheet's EOF.
  const bool worksheet = Get16(&recs[start].data[2]) == 0x0010;
  sh.parsed_ = worksheet;
  int depth = 0;
  bool inSuffix = false, seenCells = false, dimSeen = false, mergeSet = false;
  // Rows and cells are stored densely: what a file may make is charged
  // against a budget that grows with its size.
  bool overBudget = false;
  // Once the budget is exceeded, overBudget stays set and the sheet is refused at its next record.
  auto charge = [&](size_t slots) {
    if (slots > slotBudget_) overBudget = true;
    else slotBudget_ -= slots;
    return !overBudget;
  };
  auto growRows = [&](uint32_t row) {
    if (sh.rows_.size() > row) return true;
    // A row slot costs 4, a cell slot 1.
    if (!charge(4 * (row + 1 - sh.rows_.size()))) return false;
    sh.rows_.resize(row + 1);
    return true;
  };
  auto setCell = [&](uint32_t row, uint32_t col, const XlsCell& c) {
    // Cells beyond the grid or beyond the budget are silently left out.
    if (row >= uint32_t(kMaxRows) || col >= uint32_t(kMaxCols) || !growRows(row)) return;
    auto& cells = sh.rows_[row].cells;
    if (cells.size() <= col) {
      if (!charge(col + 1 - cells.size())) return;
      cells.resize(col + 1);
    }
    cells[col] = c;
  };
  for (size_t i = start; i < recs.size(); ++i) {
    const Record& r = recs[i];
    const Bytes& d = r.data;
    if (i > start && r.type == biff::kBof) ++depth;
    // depth counts nested BOFs so that an embedded substream's EOF does not end the sheet.
    if (!worksheet || depth > 0 || i == start) {
      (inSuffix ? sh.suffix_ : sh.prefix_).push_back(r);
      if (r.type == biff::kEof) {
        if (depth == 0) {
          end = i + 1;
          return {};
        }
        --depth;
      }
      continue;
    }
    if (r.type == biff::kEof) {
      // With no MERGEDCELLS in the file, merges are placed after the last WINDOW2, PLV, SCL, PANE
      // or SELECTION record of the suffix, or at its start.
      if (!mergeSet) {
        size_t at = 0;
        for (size_t k = 0; k < sh.suffix_.size(); ++k) {
          uint16_t t = sh.suffix_[k].type;
          if (t == biff::kWindow2 || t == biff::kPlv || t == biff::kScl || t == biff::kPane || t == biff::kSelection) at = k + 1;
        }
        sh.mergeAt_ = at;
      }
      if (!dimSeen) {
        // A sheet without DIMENSIONS gets one so serialize has a record to rebuild.
        sh.prefix_.push_back(Record{biff::kDimensions, Bytes(14, 0)});
      }
      sh.suffix_.push_back(r);
      end = i + 1;
      return overBudget ? kDamaged + " (셀이 너무 많습니다)" : std::string();
    }
    if (overBudget) return kDamaged + " (셀이 너무 많습니다)";
    if (r.type == biff::kIndex || r.type == biff::kDbCell) continue;
    if (IsCellTable(r.type)) {
      seenCells = true;
      XlsCell c;
      switch (r.type) {
        case biff::kRow:
          if (d.size() >= 16 && growRows(Get16(&d[0]))) {
            uint16_t row = Get16(&d[0]);
            sh.rows_[row].hasRecord = true;
            std::memcpy(sh.rows_[row].rec, d.data(), 16);
          }
          break;
        case biff::kBlank:
          if (d.size() < 6) return kDamaged;
          c.kind = XlsCell::Blank;
          c.xf = Get16(&d[4]);
          setCell(Get16(&d[0]), Get16(&d[2]), c);
          break;
        case biff::kMulBlank: {
          if (d.size() < 6) return kDamaged;
          // MULBLANK data is row, first column, one format word per cell and a final last-column
          // word: 12 bytes give (12 - 6) / 2 = 3 cells.
          size_t n = (d.size() - 6) / 2;
          for (size_t k = 0; k < n; ++k) {
            c.kind = XlsCell::Blank;
            c.xf = Get16(&d[4 + 2 * k]);
            setCell(Get16(&d[0]), Get16(&d[2]) + uint32_t(k), c);
          }
          break;
        }
        case biff::kNumber:
          if (d.size() < 14) return kDamaged;
          c.kind = XlsCell::Num;
          c.xf = Get16(&d[4]);
          c.setNum(GetDouble(&d[6]));
          setCell(Get16(&d[0]), Get16(&d[2]), c);
          break;
        case biff::kRk:
          if (d.size() < 10) return kDamaged;
          c.kind = XlsCell::Num;
          c.xf = Get16(&d[4]);
          c.setNum(biff::DecodeRk(Get32(&d[6])));
          setCell(Get16(&d[0]), Get16(&d[2]), c);
          break;
        case biff::kMulRk: {
          if (d.size() < 6) return kDamaged;
          // Six bytes per cell: a format word and an RK value.
          size_t n = (d.size() - 6) / 6;
          for (size_t k = 0; k < n; ++k) {
            c.kind = XlsCell::Num;
            c.xf = Get16(&d[4 + 6 * k]);
            c.setNum(biff::DecodeRk(Get32(&d[6 + 6 * k])));
            setCell(Get16(&d[0]), Get16(&d[2]) + uint32_t(k), c);
          }
          break;
        }
        case biff::kLabelSst:
          if (d.size() < 10) return kDamaged;
          // Indexes are checked here so the string map built in serialize is never read out of
          // range.
          if (Get32(&d[6]) >= sst_.size()) return kDamaged + " (문자열 번호)";
          c.kind = XlsCell::Str;
          c.xf = Get16(&d[4]);
          c.a = Get32(&d[6]);
          setCell(Get16(&d[0]), Get16(&d[2]), c);
          break;
        case biff::kLabel:
        case biff::kRString: {
          std::u16string text;
          if (d.size() < 9 || !biff::ReadUnicodeString(d.data() + 6, d.data() + d.size(), false, text)) {
            // An RSTRING's runs follow the string; only the text is needed.
            if (d.size() < 9) return kDamaged;
            size_t cch = Get16(&d[6]);
            bool high = d[8] & 1;
            if (d.size() < 9 + cch * (high ? 2 : 1)) return kDamaged;
            text.clear();
            for (size_t k = 0; k < cch; ++k) text.push_back(high ? char16_t(Get16(&d[9 + 2 * k])) : char16_t(d[9 + k]));
          }
          c.kind = XlsCell::Str;
          c.xf = Get16(&d[4]);
          // The text goes into the string table, so the cell is written back as a LABELSST.
          c.a = addString(text);
          setCell(Get16(&d[0]), Get16(&d[2]), c);
          break;
        }
        case biff::kBoolErr:
          if (d.size() < 8) return kDamaged;
          c.kind = d[7] ? XlsCell::Err : XlsCell::Bool;
          c.xf = Get16(&d[4]);
          c.aux = d[6];
          setCell(Get16(&d[0]), Get16(&d[2]), c);
          break;
        case biff::kFormula: {
          if (d.size() < 22) return kDamaged;
          // The FORMULA record comes first in the blob, followed by any STRING, SHRFMLA, ARRAY,
          // TABLE or CONTINUE records after it.
          std::vector<Record> blob{r};
          while (i + 1 < recs.size()) {
            uint16_t t = recs[i + 1].type;
            if (t != biff::kString && t != biff::kShrFmla && t != biff::kArray && t != biff::kTable && t != biff::kContinue) break;
            blob.push_back(recs[++i]);
          }
          c.kind = XlsCell::Formula;
          c.xf = Get16(&d[4]);
          c.a = uint32_t(sh.formulas_.size());
          sh.formulas_.push_back(std::move(blob));
          setCell(Get16(&d[0]), Get16(&d[2]), c);
          break;
        }
        default:  // a STRING, SHRFMLA, ARRAY or TABLE without its formula
          break;
      }
      continue;
    }
    if (r.type == biff::kMergedCells) {
      if (!mergeSet) {
        // All merges are later written where the first MERGEDCELLS stood; the records themselves
        // are not kept.
        sh.mergeAt_ = sh.suffix_.size();
        mergeSet = true;
      }
      if (d.size() < 2) return kDamaged;
      size_t n = std::min<size_t>(Get16(&d[0]), (d.size() - 2) / 8);
      for (size_t k = 0; k < n; ++k) {
        const uint8_t* p = &d[2 + 8 * k];
        XlsSheet::Merge m{Get16(p), Get16(p + 2), Get16(p + 4), Get16(p + 6)};
        if (m.r1 <= m.r2 && m.c1 <= m.c2 && m.c2 < kMaxCols) sh.merges_.push_back(m);
      }
      continue;
    }
    if (r.type == biff::kColInfo && d.size() >= 8) {
      // COLINFO feeds defaultXf and also falls through to be kept as a record.
      sh.cols_.push_back(XlsSheet::ColInfo{Get16(&d[0]), Get16(&d[2]), Get16(&d[6])});
    }
    // Records up to the first DIMENSIONS form the prefix. WINDOW2, or any record after cells,
    // starts the suffix, and the rebuilt cell table goes between the two.
    if (inSuffix) {
      sh.suffix_.push_back(r);
    } else if (r.type == biff::kDimensions) {
      if (!dimSeen) sh.prefix_.push_back(r);
      dimSeen = inSuffix = true;
    } else if (r.type == biff::kWindow2 || seenCells) {
      inSuffix = true;
      sh.suffix_.push_back(r);
    } else {
      sh.prefix_.push_back(r);
    }
  }
  // The records ran out before the sheet's EOF.
  return kDamaged + " (시트 끝)";
}

Bytes XlsBook::serialize() {
  // Strings still used, in order of first use.
  std::vector<int32_t> map(sst_.size(), -1);
  // total counts every text cell and order each string used, once; strings no cell uses keep -1 in
  // map and are dropped from the file.
  std::vector<uint32_t> order;
  uint32_t total = 0;
  for (const auto& sh : sheets_)
    for (const auto& row : sh->rows_)
      for (const XlsCell& c : row.cells)
        if (c.kind == XlsCell::Str) {
          ++total;
          if (map[c.a] < 0) {
            map[c.a] = int32_t(order.size());
            order.push_back(c.a);
          }
        }

  Bytes out;
  std::vector<size_t> plyPos;
  auto putBounds = [&] {
    for (const auto& sh : sheets_) {
      // The four zero bytes are the sheet's stream offset, filled in once its position is known;
      // plyPos skips the 4-byte record header.
      Bytes d(4, 0);
      d.push_back(sh->hsState_);
      d.push_back(sh->dt_);
      PutShortString(d, sh->name_);
      plyPos.push_back(out.size() + 4);
      biff::AppendRecord(out, biff::kBoundSheet, d);
    }
  };
  auto putSst = [&] {
    // Strings per EXTSST bucket, at least 8: 5000 strings give (5000 + 127) / 128 = 40.
    const size_t dsst = std::max<size_t>(8, (order.size() + 127) / 128);
    std::vector<Bytes> recs(1);
    Append32(recs[0], total);
    Append32(recs[0], uint32_t(order.size()));
    std::vector<std::pair<size_t, size_t>> buckets;  // record, offset of the string in it
    auto room = [&] { return biff::kMaxRecordData - recs.back().size(); };
    for (size_t n = 0; n < order.size(); ++n) {
      const biff::RichString& s = sst_[order[n]];
      bool high = std::any_of(s.text.begin(), s.text.end(), [](char16_t c) { return c > 0xFF; });
      size_t cs = high ? 2 : 1;
      size_t hdr = 3 + (s.runs.empty() ? 0 : 2) + (s.ext.empty() ? 0 : 4);
      // A string's header and first character never split across records.
      if (room() < hdr + cs) recs.emplace_back();
      if (n % dsst == 0) buckets.emplace_back(recs.size() - 1, recs.back().size());
      Bytes& b = recs.back();
      Append16(b, uint32_t(s.text.size()));
      b.push_back(uint8_t((high ? 1 : 0) | (s.runs.empty() ? 0 : 8) | (s.ext.empty() ? 0 : 4)));
      // Runs take four bytes each, so their count is the byte size divided by 4.
      if (!s.runs.empty()) Append16(b, uint32_t(s.runs.size() / 4));
      if (!s.ext.empty()) Append32(b, uint32_t(s.ext.size()));
      size_t k = 0;
      while (k < s.text.size()) {
        // Characters continued into a new CONTINUE record are preceded again by the flag byte.
        if (room() < cs) {
          recs.emplace_back();
          recs.back().push_back(high ? 1 : 0);
        }
        size_t m = std::min(s.text.size() - k, room() / cs);
        Bytes& cur = recs.back();
        for (size_t j = k; j < k + m; ++j) {
          if (high) Append16(cur, s.text[j]);
          else cur.push_back(uint8_t(s.text[j]));
        }
        k += m;
      }
      // Run and extension bytes are split wherever a record fills up.
      for (const Bytes* tail : {&s.runs, &s.ext})
        for (size_t j = 0; j < tail->size();) {
          if (room() == 0) recs.emplace_back();
          size_t m = std::min(tail->size() - j, room());
          recs.back().insert(recs.back().end(), tail->begin() + j, tail->begin() + j + m);
          j += m;
        }
    }
    std::vector<size_t> starts;
    for (size_t k = 0; k < recs.size(); ++k) {
      starts.push_back(out.size());
      biff::AppendRecord(out, k == 0 ? biff::kSst : biff::kContinue, recs[k]);
    }
    Bytes e;
    Append16(e, uint32_t(dsst));
    for (auto [rec, off] : buckets) {
      // Each bucket gives the stream position of its first string (record start, 4-byte header,
      // offset) and that offset within the record, header included.
      Append32(e, uint32_t(starts[rec] + 4 + off));
      Append16(e, uint32_t(4 + off));
      Append16(e, 0);
    }
    biff::AppendRecord(out, biff::kExtSst, e);
  };
  for (size_t i = 0; i < globals_.size(); ++i) {
    if (i == boundAt_) putBounds();
    // The rebuilt BOUNDSHEET block and SST go in before the global records they were read in front
    // of.
    if (i == sstAt_) putSst();
    PutRaw(out, globals_[i]);
  }
  for (size_t k = 0; k < sheets_.size(); ++k) {
    // The BOUNDSHEET offsets are patched as each sheet begins.
    Put32(&out[plyPos[k]], uint32_t(out.size()));
    sheets_[k]->serialize(out, map);
  }
  return out;
}

Status XlsBook::load(const std::string& path) {
  Bytes file;
  if (auto e = ReadWholeFile(path, kMaxFileSize, file); !e.empty()) return Fail(e);
  // Parsing into a fresh book leaves this one as it was when loading fails.
  XlsBook fresh;
  if (auto e = cfb::Read(file.data(), file.size(), fresh.file_); !e.empty())
    return Fail(e == "복합 문서 파일이 아닙니다" ? "엑셀(.xls) 파일이 아닙니다: " + path : e + ": " + path);
  cfb::Entry* wb = fresh.file_.find(u"Workbook");
  if (!wb) {
    // A stream named Book without Workbook marks the older format that is refused.
    if (fresh.file_.find(u"Book")) return Fail("지원하지 않는 엑셀 파일 형식입니다 (Excel 5.0/95): " + path);
    return Fail("엑셀(.xls) 파일이 아닙니다: " + path);
  }
  if (wb->storage) return Fail(kDamaged + ": " + path);
  // Only the Workbook stream's bytes leave file_; its other entries stay there to be written back.
  Bytes stream = std::move(wb->data);
  wb->data.clear();
  if (auto e = fresh.parse(stream); !e.empty()) return Fail(e + ": " + path);
  // Sheets point at their book: move the parsed state into this one.
  file_ = std::move(fresh.file_);
  edited_ = false;
  globals_ = std::move(fresh.globals_);
  sst_ = std::move(fresh.sst_);
  sstIndex_ = std::move(fresh.sstIndex_);
  sheets_ = std::move(fresh.sheets_);
  // Each sheet's book_ must be pointed at this book here.
  for (auto& sh : sheets_) sh->book_ = this;
  boundAt_ = fresh.boundAt_;
  sstAt_ = fresh.sstAt_;
  window1At_ = fresh.window1At_;
  xfFormat_ = std::move(fresh.xfFormat_);
  formats_ = std::move(fresh.formats_);
  loaded_ = true;
  return {};
}

template <class Out>
Status XlsBook::writeTo(Out& out) {
  if (!loaded_) return Fail("불러온 통합 문서가 없어 저장할 수 없습니다");
  cfb::Entry* wb = file_.find(u"Workbook");
  // The rebuilt stream sits in the entry only while it is written, then is freed.
  wb->data = serialize();
  std::string e = cfb::Write(file_, out);
  wb->data.clear();
  wb->data.shrink_to_fit();
  return Fail(e);
}

Status XlsBook::save(const std::string& path) {
  if (!loaded_) return Fail("불러온 통합 문서가 없어 저장할 수 없습니다");
  ReplacingFile out(path);
  if (std::string e = out.open(); !e.empty()) return Fail(e);
  if (Status written = writeTo(out); !written) return written;
  // commit decides the result once the bytes are written; an empty text from it is success.
  return Fail(out.commit());
}

Status XlsBook::saveTo(std::string& bytes) {
  bytes.clear();
  return writeTo(bytes);
}

Sheet* XlsBook::getSheet(int index) {
  if (index < 0 || size_t(index) >= sheets_.size()) return nullptr;
  return sheets_[index].get();
}

std::string XlsBook::checkName(std::u16string_view name, int except) const {
  if (name.empty() || name.size() > 31) return "시트 이름은 1자에서 31자까지입니다";
  for (char16_t c : name)
    if (c == u'[' || c == u']' || c == u':' || c == u'*' || c == u'?' || c == u'/' || c == u'\\')
      return "시트 이름에 쓸 수 없는 문자가 있습니다";
  if (name.front() == u'\'' || name.back() == u'\'') return "시트 이름은 작은따옴표로 시작하거나 끝날 수 없습니다";
  // Names compare with ASCII letters folded only; except excludes one sheet from the duplicate
  // test.
  auto fold = [](std::u16string_view s) {
    std::u16string t(s);
    for (auto& c : t)
      if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
    return t;
  };
  for (size_t i = 0; i < sheets_.size(); ++i)
    if (int(i) != except && fold(sheets_[i]->name_) == fold(name)) return "같은 이름의 시트가 이미 있습니다";
  return {};
}

namespace {

// The internal SUPBOOK counts the sheets; EXTERNSHEET and NAME records point
// at sheets by index.
void FixSheetReferences(std::vector<Record>& globals, size_t sheetCount, int deleted) {
  // The sheet-id list of RRTABID loses the deleted sheet's id, and new sheets get the largest id +
  // 1, at most 0xFFFE. The SUPBOOK whose word at offset 2 is 0x0401 takes the sheet count in its
  // first word.
  int supIndex = -1, internal = -1;
  for (Record& r : globals) {
    // The list of sheet ids holds one per sheet: a new sheet gets a new id.
    if (r.type == biff::kRrTabId && r.data.size() % 2 == 0) {
      if (deleted >= 0 && size_t(deleted) * 2 + 2 <= r.data.size()) {
        r.data.erase(r.data.begin() + 2 * deleted, r.data.begin() + 2 * deleted + 2);
      }
      while (r.data.size() / 2 < sheetCount) {
        uint32_t next = 1;
        for (size_t k = 0; k + 1 < r.data.size(); k += 2) next = std::max<uint32_t>(next, Get16(&r.data[k]) + 1u);
        Append16(r.data, std::min<uint32_t>(next, 0xFFFE));
      }
    }
    if (r.type == biff::kSupBook) {
      ++supIndex;
      if (r.data.size() >= 4 && Get16(&r.data[2]) == 0x0401) {
        internal = supIndex;
        Put16(&r.data[0], uint32_t(sheetCount));
      }
    }
  }
  if (deleted < 0) return;
  for (Record& r : globals) {
    // Entries are 6 bytes: SUPBOOK index, first sheet, last sheet. Deleting sheet 2 turns a range
    // 1–3 into 1–2, and deleting sheet 0 turns it into 0–2.
    if (r.type == biff::kExternSheet && internal >= 0 && r.data.size() >= 2) {
      size_t n = std::min<size_t>(Get16(&r.data[0]), (r.data.size() - 2) / 6);
      for (size_t k = 0; k < n; ++k) {
        uint8_t* p = &r.data[2 + 6 * k];
        if (Get16(p) != internal) continue;
        // A reference to the removed sheet alone becomes "not found" (-1);
        // a range of sheets loses it.
        int first = int16_t(Get16(p + 2)), last = int16_t(Get16(p + 4));
        if (first < 0 || last < first) continue;
        if (first == deleted && last == deleted) {
          first = last = -1;
        } else {
          if (first > deleted) --first;
          if (last >= deleted) --last;
        }
        Put16(p + 2, uint16_t(first));
        Put16(p + 4, uint16_t(last));
      }
    }
  }
  // The word at offset 8 holds sheet index + 1 for a sheet-local name; names of later sheets move
  // down one. delSheet already removed the deleted sheet's own names.
  for (Record& r : globals)
    if (r.type == biff::kName && r.data.size() >= 10 && Get16(&r.data[8]) > deleted + 1)
      Put16(&r.data[8], Get16(&r.data[8]) - 1u);
}

}  // namespace

// Remembered positions at or after the insertion point move with their records.
void XlsBook::insertGlobal(size_t at, Record r) {
  globals_.insert(globals_.begin() + at, std::move(r));
  for (size_t* i : {&boundAt_, &sstAt_, &window1At_})
    if (*i != SIZE_MAX && *i >= at) ++*i;
}

namespace {

// Offsets of the sheet indexes (ixti) in a defined name's formula, when it
// holds only what print ranges and print titles use: 3-D references and areas,
// their union, parentheses and the wrapper around them. nullopt for anything else.
std::optional<std::vector<size_t>> SheetRefsOfName(const Bytes& d, size_t& rgceAt) {
  // The name's length is byte 3, its formula length is the word at 4, and byte 14 tells one or two
  // bytes per character; the formula starts after the name. Each returned offset is the 16-bit
  // sheet index right after a 3-D token.
  if (d.size() < 15) return std::nullopt;
  size_t cch = d[3], cce = Get16(&d[4]);
  bool high = d[14] & 1;
  rgceAt = 15 + cch * (high ? 2 : 1);
  if (rgceAt + cce > d.size() || cce == 0) return std::nullopt;
  std::vector<size_t> refs;
  for (size_t i = rgceAt; i < rgceAt + cce;) {
    uint8_t t = d[i];
    uint8_t base = t & 0x1F;  // the token without its class bits
    size_t n;
    if (t == 0x10 || t == 0x15) n = 1;                     // union, parentheses
    else if (base == 0x09 && t != 0x09) n = 3;             // memory function wrapper
    else if (base == 0x1A || base == 0x1C) n = 7;          // 3-D reference, or its error form
    else if (base == 0x1B || base == 0x1D) n = 11;         // 3-D area, or its error form
    else return std::nullopt;
    if (i + n > rgceAt + cce) return std::nullopt;
    if (n >= 7) refs.push_back(i + 1);
    i += n;
  }
  return refs;
}

}  // namespace

// Print ranges and print titles are names local to a sheet: a copy of the
// sheet gets copies of them, pointing at itself.
void XlsBook::copySheetNames(int from, int to) {
  // Nothing is copied without an internal SUPBOOK, an EXTERNSHEET and at least one NAME.
  int supIndex = -1, internal = -1;
  size_t externAt = SIZE_MAX, lastName = SIZE_MAX;
  for (size_t i = 0; i < globals_.size(); ++i) {
    const Record& r = globals_[i];
    if (r.type == biff::kSupBook && (++supIndex, r.data.size() >= 4 && Get16(&r.data[2]) == 0x0401)) internal = supIndex;
    if (r.type == biff::kExternSheet && externAt == SIZE_MAX) externAt = i;
    if (r.type == biff::kName) lastName = i;
  }
  if (internal < 0 || externAt == SIZE_MAX || lastName == SIZE_MAX) return;
  Bytes& ext = globals_[externAt].data;
  // Only an EXTERNSHEET whose size matches its count exactly is changed.
  if (ext.size() < 2 || ext.size() != 2 + 6 * size_t(Get16(&ext[0]))) return;
  // Finds the entry naming exactly one sheet; with add, appends a new one and raises the count, as
  // long as the record stays within the record limit.
  auto xtiOf = [&](int sheet, bool add) -> int {
    size_t n = Get16(&ext[0]);
    for (size_t k = 0; k < n; ++k) {
      const uint8_t* p = &ext[2 + 6 * k];
      if (Get16(p) == uint32_t(internal) && Get16(p + 2) == uint32_t(sheet) && Get16(p + 4) == uint32_t(sheet)) return int(k);
    }
    if (!add || ext.size() + 6 > biff::kMaxRecordData) return -1;
    Append16(ext, uint32_t(internal));
    Append16(ext, uint32_t(sheet));
    Append16(ext, uint32_t(sheet));
    Put16(&ext[0], uint32_t(n + 1));
    return int(n);
  };
  const int source = xtiOf(from, false);
  std::vector<Record> copies;
  for (size_t i = 0; i <= lastName; ++i) {
    const Record& r = globals_[i];
    if (r.type != biff::kName || r.data.size() < 10 || Get16(&r.data[8]) != uint32_t(from + 1)) continue;
    size_t rgceAt;
    auto refs = SheetRefsOfName(r.data, rgceAt);
    if (!refs || source < 0) continue;
    // A name is copied only when every one of its 3-D references points at the source sheet's
    // entry.
    if (std::any_of(refs->begin(), refs->end(), [&](size_t at) { return Get16(&r.data[at]) != uint32_t(source); })) continue;
    int target = xtiOf(to, true);
    // When no entry can be added, no copies are inserted at all.
    if (target < 0) return;
    Record c = r;
    Put16(&c.data[8], uint32_t(to + 1));
    for (size_t at : *refs) Put16(&c.data[at], uint32_t(target));
    copies.push_back(std::move(c));
  }
  // The copies go right after the last NAME.
  for (size_t k = 0; k < copies.size(); ++k) insertGlobal(lastName + 1 + k, std::move(copies[k]));
}

Sheet* XlsBook::addSheet(std::string_view name, int copyOf, Status* status) {
  auto fail = [&](std::string e) -> Sheet* {
    if (status) *status = Fail(std::move(e));
    return nullptr;
  };
  if (!loaded_) return fail("불러온 통합 문서가 없습니다");
  if (copyOf < 0 || size_t(copyOf) >= sheets_.size()) return fail("복사할 시트가 없습니다");
  std::u16string n = Utf8To16(name);
  if (auto e = checkName(n, -1); !e.empty()) return fail(e);
  if (sheets_.size() >= 0xFFFF) return fail("시트가 너무 많습니다");
  auto sh = std::make_unique<XlsSheet>(*sheets_[copyOf]);
  sh->name_ = n;
  // The copy's BOUNDSHEET state byte is reset to 0, and below its WINDOW2 loses the bits that
  // setActiveSheet gives the active sheet.
  sh->hsState_ = 0;
  for (Record& r : sh->suffix_)
    if (r.type == biff::kWindow2 && r.data.size() >= 2) Put16(&r.data[0], Get16(&r.data[0]) & ~0x0600u);
  // Drawings, comments and embedded charts carry ids that are unique in the
  // workbook: the copy goes without them.
  std::vector<Record> kept;
  size_t mergeAt = sh->mergeAt_;
  int depth = 0;
  bool dropping = false;
  // Embedded substreams, BOF to EOF, go whole. A CONTINUE shares the fate of the record before it.
  // mergeAt stays on the same record as earlier ones are dropped.
  for (size_t i = 0; i < sh->suffix_.size(); ++i) {
    Record& r = sh->suffix_[i];
    bool drop;
    if (depth > 0 || r.type == biff::kBof) {
      if (r.type == biff::kBof) ++depth;
      if (r.type == biff::kEof) --depth;
      drop = true;
    } else if (r.type == biff::kContinue) {
      drop = dropping;
    } else {
      drop = r.type == biff::kMsoDrawing || r.type == biff::kObj || r.type == biff::kTxo || r.type == biff::kNote ||
             r.type == biff::kMsoDrawingSelection;
      dropping = drop;
    }
    if (drop) {
      if (i < sh->mergeAt_) --mergeAt;
      continue;
    }
    kept.push_back(std::move(r));
  }
  sh->suffix_ = std::move(kept);
  sh->mergeAt_ = mergeAt;
  sheets_.push_back(std::move(sh));
  // RRTABID and the internal SUPBOOK grow to the new count before the names are copied.
  FixSheetReferences(globals_, sheets_.size(), -1);
  copySheetNames(copyOf, int(sheets_.size()) - 1);
  if (status) *status = {};
  return sheets_.back().get();
}

Status XlsBook::delSheet(int index) {
  if (!loaded_) return Fail("불러온 통합 문서가 없습니다");
  if (index < 0 || size_t(index) >= sheets_.size()) return Fail("지울 시트가 없습니다");
  // The last sheet cannot be removed.
  if (sheets_.size() == 1) return Fail("통합 문서에는 시트가 하나 이상 있어야 합니다");
  int active = activeSheet();
  sheets_.erase(sheets_.begin() + index);
  // Names local to the removed sheet go with it; the indexes of the records
  // this book rebuilds shift past each removed one.
  for (size_t j = globals_.size(); j-- > 0;) {
    const Record& r = globals_[j];
    if (r.type != biff::kName || r.data.size() < 10 || Get16(&r.data[8]) != index + 1) continue;
    globals_.erase(globals_.begin() + j);
    for (size_t* at : {&boundAt_, &sstAt_, &window1At_})
      if (*at != SIZE_MAX && *at > j) --*at;
  }
  FixSheetReferences(globals_, sheets_.size(), index);
  if (active > index) --active;
  else if (active == index) active = std::min(index, int(sheets_.size()) - 1);
  return setActiveSheet(active);
}

int XlsBook::activeSheet() const {
  // Without a WINDOW1 record the first sheet counts as active; a stored index past the last sheet
  // is clamped.
  if (window1At_ >= globals_.size() || sheets_.empty()) return 0;
  int a = Get16(&globals_[window1At_].data[10]);
  return std::min(a, int(sheets_.size()) - 1);
}

Status XlsBook::setActiveSheet(int index) {
  if (index < 0 || size_t(index) >= sheets_.size()) return Fail("시트가 없습니다");
  if (window1At_ < globals_.size()) {
    uint8_t* w = globals_[window1At_].data.data();
    // The word at offset 10 takes the index activeSheet reads, the word at 12 is lowered to the
    // index when it is larger, and the word at 14 is set to 1.
    Put16(w + 10, uint32_t(index));
    if (Get16(w + 12) > index) Put16(w + 12, uint32_t(index));
    Put16(w + 14, 1);
  }
  for (size_t i = 0; i < sheets_.size(); ++i)
    for (Record& r : sheets_[i]->suffix_)
      if (r.type == biff::kWindow2 && r.data.size() >= 2) {
        uint16_t g = Get16(&r.data[0]) & ~0x0600u;
        // Only the chosen sheet's WINDOW2 keeps bits 0x0600; every other sheet's are cleared.
        if (int(i) == index) g |= 0x0600;
        Put16(&r.data[0], g);
      }
  return {};
}

}  // namespace xl
