#pragma once
// The .xls book: a BIFF8 workbook in a compound file. Records the book does
// not change are kept in place; the string table, sheet offsets, dimensions
// and merges are rebuilt on save.
#include <memory>
#include <unordered_map>

#include "platform/xl/biff.h"
#include "platform/xl/cfb.h"
#include "platform/xl/xl.h"

namespace xl {

class XlsBook;

// One cell in 12 bytes: a sheet of a score list holds about a million.
struct XlsCell {
  enum Kind : uint8_t { None, Blank, Num, Str, Bool, Err, Formula };
  uint8_t kind = None;
  uint8_t aux = 0;  // bool or error value
  uint16_t xf = 0;
  uint32_t a = 0, b = 0;  // number bits, string index or formula index

  double num() const {
    uint64_t bits = uint64_t(b) << 32 | a;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  void setNum(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    a = uint32_t(bits);
    b = uint32_t(bits >> 32);
  }
};

struct XlsRow {
  bool hasRecord = false;
  uint8_t rec[16] = {};  // the ROW record as read (height, flags, row format)
  std::vector<XlsCell> cells;
};

class XlsSheet : public Sheet {
 public:
  XlsSheet(XlsBook* book) : book_(book) {}
  std::string name() const override;
  Status writeStr(int row, int col, std::string_view utf8) override;
  Status writeNum(int row, int col, double value) override;
  Status copyCell(int srcRow, int srcCol, int dstRow, int dstCol) override;
  Status setMerge(int rowFirst, int rowLast, int colFirst, int colLast) override;
  Status removeRow(int rowFirst, int rowLast) override;
  std::string readStr(int row, int col) const override;
  std::optional<double> readNum(int row, int col) const override;
  int cellFormat(int row, int col) const override;
  std::vector<std::vector<int>> merges() const override;

  // Bounds of the cells the sheet holds, formatted blanks included; false
  // for a sheet without cells.
  bool usedRange(int& r1, int& r2, int& c1, int& c2) const;
  // False for a formula cell without its computed value.
  bool storesValue(int row, int col) const;
  // Calls f(row, col, text) for every cell the sheet holds.
  template <class F>
  void eachCell(F f) const {
    for (size_t r = 0; r < rows_.size(); ++r)
      for (size_t c = 0; c < rows_[r].cells.size(); ++c)
        if (rows_[r].cells[c].kind != XlsCell::None) f(int(r), int(c), cellText(rows_[r].cells[c]));
  }
  void serialize(Bytes& out, const std::vector<int32_t>& sstMap) const;

 private:
  friend class XlsBook;
  struct Merge { uint16_t r1, r2, c1, c2; };
  struct ColInfo { uint16_t first, last, xf; };

  const XlsCell* cell(int row, int col) const;
  XlsCell* place(int row, int col);  // creates the cell (taking its default format)
  uint16_t defaultXf(int row, int col) const;
  void dropFormula(XlsCell& c);
  void flattenSharedFormulas();
  std::string cellText(const XlsCell& c) const;
  XlsCell valueOf(const XlsCell& c) const;  // a formula's last computed value as a plain cell

  XlsBook* book_;
  std::u16string name_;
  uint8_t hsState_ = 0, dt_ = 0;
  bool parsed_ = false;  // chart and macro sheets are kept as raw records
  std::vector<biff::Record> prefix_, suffix_;
  std::vector<XlsRow> rows_;
  std::vector<Merge> merges_;
  std::vector<ColInfo> cols_;
  std::vector<std::vector<biff::Record>> formulas_;  // FORMULA with its following records
  size_t mergeAt_ = 0;  // index in suffix_ where MERGEDCELLS go
};

class XlsBook : public Book {
  friend class XlsSheet;

 public:
  Kind kind() const override { return Kind::Xls; }
  Status load(const std::string& path) override;
  Status save(const std::string& path) override;
  Status saveTo(std::string& bytes) override;
  // The compound file into out (a file being replaced, or bytes).
  template <class Out>
  Status writeTo(Out& out);
  int sheetCount() const override { return int(sheets_.size()); }
  Sheet* getSheet(int index) override;
  Sheet* addSheet(std::string_view name, int copyOf, Status* status) override;
  Status delSheet(int index) override;
  int activeSheet() const override;
  Status setActiveSheet(int index) override;

  // Parses the workbook stream; used by load and by the active-sheet reader.
  std::string parse(const Bytes& stream);
  // Serialises the workbook stream.
  Bytes serialize();

  uint32_t addString(std::u16string text);
  const biff::RichString& string(uint32_t i) const { return sst_[i]; }
  // Valid while the book lives.
  std::string_view formatCode(uint16_t xf) const;

 private:
  std::string parseSheet(const std::vector<biff::Record>& recs, size_t start, XlsSheet& sh, size_t& end);
  std::string checkName(std::u16string_view name, int except) const;
  void copySheetNames(int from, int to);
  void insertGlobal(size_t at, biff::Record r);

  bool loaded_ = false;
  bool edited_ = false;  // cells changed since load: formulas must be computed again
  size_t slotBudget_ = 0;  // cell slots a loaded file may make: bounded by its size
  cfb::File file_;
  std::vector<biff::Record> globals_;
  std::vector<biff::RichString> sst_;
  std::unordered_map<std::u16string, uint32_t> sstIndex_;
  std::vector<std::unique_ptr<XlsSheet>> sheets_;
  size_t boundAt_ = 0, sstAt_ = 0, window1At_ = SIZE_MAX;
  std::vector<uint16_t> xfFormat_;  // number format index of each XF
  std::unordered_map<uint16_t, std::string> formats_;
};

}  // namespace xl
