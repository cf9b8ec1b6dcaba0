#pragma once
// Spreadsheet workbooks for the report writers and the imports.
//
// A book is created empty for one kind of file, loads a workbook (usually a
// copy of a template), hands out its sheets, and saves. Cells keep the format
// the template gives them: writing a value never changes a cell's format, and
// copyCell carries value and format together. Rows and columns count from 0.
// Texts are UTF-8; they reach the file as Unicode.
//
// Errors are values: an operation that fails returns a Status holding the text
// of the error (in Korean, fit for the user) and changes nothing.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xl {

struct Status {
  std::string error;  // empty when the operation succeeded
  explicit operator bool() const { return error.empty(); }
  static Status Ok() { return {}; }
};

enum class Kind { Xls, Xlsx };

class Sheet {
 public:
  virtual ~Sheet() = default;
  virtual std::string name() const = 0;

  // The cell holds the text or number and keeps its format; a cell that did not
  // exist takes the format of its row or column, as the sheet gives them.
  virtual Status writeStr(int row, int col, std::string_view utf8) = 0;
  virtual Status writeNum(int row, int col, double value) = 0;
  // The target takes the source's value and format (a formula arrives as its
  // last computed value). An empty source empties the target.
  virtual Status copyCell(int srcRow, int srcCol, int dstRow, int dstCol) = 0;
  // Merges the range into one cell; a merge it overlaps is replaced.
  virtual Status setMerge(int rowFirst, int rowLast, int colFirst, int colLast) = 0;
  // Removes the rows; the rows below move up with their cells, heights and merges.
  virtual Status removeRow(int rowFirst, int rowLast) = 0;

  // Reading back, for the tests and the imports: a cell's text as a
  // spreadsheet shows it ("" for an empty cell), its number (nullopt for a
  // cell that holds no number), its format index (-1 for no cell).
  virtual std::string readStr(int row, int col) const = 0;
  virtual std::optional<double> readNum(int row, int col) const = 0;
  virtual int cellFormat(int row, int col) const = 0;
  // Merged ranges as {rowFirst, rowLast, colFirst, colLast}.
  virtual std::vector<std::vector<int>> merges() const = 0;
};

class Book {
 public:
  virtual ~Book() = default;  // releasing a book is destroying it
  static std::unique_ptr<Book> create(Kind kind);

  virtual Kind kind() const = 0;
  virtual Status load(const std::string& path) = 0;
  // Writes a temporary file beside path and renames it over path, so a failed
  // save leaves the old file as it was.
  virtual Status save(const std::string& path) = 0;
  // The same workbook as bytes, written nowhere.
  virtual Status saveTo(std::string& bytes) = 0;

  virtual int sheetCount() const = 0;
  // nullptr when there is no such sheet. A sheet stays valid until it is
  // deleted or the book is destroyed.
  virtual Sheet* getSheet(int index) = 0;
  // Appends a full copy of sheet copyOf under the name (at most 31 characters,
  // none of []:*?/\, unique). The active sheet stays as it was.
  virtual Sheet* addSheet(std::string_view name, int copyOf, Status* status = nullptr) = 0;
  // Removes a sheet; later ones move down. The active sheet stays the same
  // sheet, or when it was the one removed, the sheet that takes its place.
  virtual Status delSheet(int index) = 0;
  virtual int activeSheet() const = 0;
  virtual Status setActiveSheet(int index) = 0;
};

// The active sheet's used range of a workbook as rows of texts: the range's
// first row and column at index 0, empty cells empty, numbers as a spreadsheet
// shows them. .xls or .xlsx, told apart by the file's content.
struct SheetText {
  std::vector<std::vector<std::string>> rows;
  std::string error;  // empty on success
  // Where the used range starts in the sheet (rows and columns from 0).
  int firstRow = 0, firstColumn = 0;
  // Cells of rows, as {row, column} indexes of rows, that hold a formula whose
  // computed value the file does not keep (a workbook written by a script and
  // never opened in a spreadsheet program): they read as empty, though the
  // sheet would show something there.
  std::vector<std::pair<int, int>> formulasWithoutValue;
  explicit operator bool() const { return error.empty(); }
};
SheetText ReadActiveSheet(const std::string& path);

// A cell's name as a spreadsheet shows it: row 4, column 2 (from 0) is "C5".
std::string CellName(int row, int col);

// A cell text as an .xlsx cell holds it before XML escaping: control
// characters XML cannot hold as _xHHHH_, and an underscore that would read as
// such an escape as _x005F_. For writers that put cell XML together themselves.
std::string EscapeCellText(std::string_view utf8);

}  // namespace xl
