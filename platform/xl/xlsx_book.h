#pragma once
// The .xlsx book: the parts of the package are kept as read; the sheets that
// are written to are parsed with pugixml and replaced on save.
#include <map>
#include <memory>

#include <pugixml.hpp>

#include "platform/xl/bytes.h"
#include "platform/xl/xl.h"

namespace xl {

class XlsxBook;

class XlsxSheet : public Sheet {
  friend class XlsxBook;
 public:
  XlsxSheet(XlsxBook* book, std::string name, std::string part) : book_(book), name_(std::move(name)), part_(std::move(part)) {}
  std::string name() const override { return name_; }
  Status writeStr(int row, int col, std::string_view utf8) override;
  Status writeNum(int row, int col, double value) override;
  Status copyCell(int srcRow, int srcCol, int dstRow, int dstCol) override;
  Status setMerge(int rowFirst, int rowLast, int colFirst, int colLast) override;
  Status removeRow(int rowFirst, int rowLast) override;
  std::string readStr(int row, int col) const override;
  std::optional<double> readNum(int row, int col) const override;
  int cellFormat(int row, int col) const override;
  std::vector<std::vector<int>> merges() const override;

  bool usedRange(int& r1, int& r2, int& c1, int& c2) const;
  // False for a formula cell without its computed value.
  bool storesValue(int row, int col) const;
  Status ensureLoaded() const;
  // Calls f(row, col, text) for every cell the sheet holds.
  template <class F>
  void eachCell(F f) const {
    for (auto& [r, row] : rows_)
      for (pugi::xml_node c : row.children("c")) {
        int rr, cc;
        if (cellPos(c, rr, cc)) f(rr, cc, cellText(c));
      }
  }

 private:
  pugi::xml_node findCell(int row, int col) const;
  pugi::xml_node placeCell(int row, int col);
  void clearValue(pugi::xml_node c);
  void flattenSharedGroup(const char* si);
  std::string cellText(pugi::xml_node c) const;
  static bool cellPos(pugi::xml_node c, int& row, int& col);

  XlsxBook* book_;
  std::string name_, part_;  // the sheet's part in the package, e.g. "xl/worksheets/sheet1.xml"
  mutable std::unique_ptr<pugi::xml_document> doc_;
  mutable pugi::xml_node data_;
  mutable std::map<int, pugi::xml_node> rows_;  // by row index from 0
  bool dirty_ = false;
};

class XlsxBook : public Book {
  friend class XlsxSheet;

 public:
  Kind kind() const override { return Kind::Xlsx; }
  Status load(const std::string& path) override;
  Status save(const std::string& path) override;
  Status saveTo(std::string& bytes) override;
  int sheetCount() const override { return int(sheets_.size()); }
  Sheet* getSheet(int index) override;
  Sheet* addSheet(std::string_view name, int copyOf, Status* status) override;
  Status delSheet(int index) override;
  int activeSheet() const override { return active_; }
  Status setActiveSheet(int index) override;

  // Loads a package held in memory (the fuzz target's way in).
  Status loadBytes(Bytes file);
  // The text of a part of the package; error text when it is missing or too large.
  std::string part(const std::string& name, std::string& out) const;
  const std::string& sharedString(size_t i) const;
  // Valid while the book lives.
  std::string_view formatCode(int style) const;

 private:
  std::string loadStyles(const std::string& partName);
  bool loaded_ = false;
  bool formulasRemoved_ = false;
  std::string calcChain_, workbookRels_, workbook_;  // part names of the calculation chain (if any) and of the workbook's relationships
  Bytes file_;  // the package as read; parts not changed are copied from it
  std::vector<std::unique_ptr<XlsxSheet>> sheets_;
  std::vector<std::string> shared_;
  std::vector<int> styleFormat_;
  std::map<int, std::string> formats_;
  int active_ = 0;
};

}  // namespace xl
