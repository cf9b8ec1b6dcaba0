#pragma once
// The report-card workbook, made once per run and stamped once per student.
//
// Every card is the same template with the same cells written, so the
// template is loaded once through the spreadsheet library, every cell a card
// may write is stamped with a mark, and the saved sheet is split at the marks.
// A card is then the sheet's fragments with the student's values between them,
// packed with the template's other parts as they are. No file copy, no second
// parse of the template, one deflate per card.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace safefile {
class Batch;
}

namespace scoring {

// One cell of a card: a text, a number, or nothing written (the template's
// cell stays as it is).
struct CellValue {
  enum Kind : uint8_t { kNone, kText, kNumber };
  Kind kind = kNone;
  std::string text;
  double number = 0;
};

class ReportCardBook {
 public:
  ReportCardBook() = default;
  ReportCardBook(const ReportCardBook&) = delete;
  ReportCardBook& operator=(const ReportCardBook&) = delete;

  // Loads the template and stamps the cells (row, column from 0); nothing is
  // written. Returns an error text, empty on success.
  std::string Prepare(const std::string& templatePath, const std::vector<std::pair<int, int>>& cells);

  // Writes one card to path: values[i] belongs to cells[i] of Prepare.
  // Returns an error text, empty on success; a failed card leaves no
  // temporary file and the card already at path as it was. With a batch the
  // card waits, whole, under a temporary name until the batch is committed
  // (synced and renamed with the run's other cards); without one it is synced
  // and renamed at once.
  std::string Write(const std::string& path, const std::vector<CellValue>& values,
                    safefile::Batch* batch = nullptr) const;

  // The sheet's XML of one card (what Write packs).
  std::string SheetXml(const std::vector<CellValue>& values) const;

 private:
  std::string package_;                // the stamped workbook as saved
  std::string sheetPart_;              // its sheet's part name
  std::vector<std::string> fragments_;  // the sheet's XML around the stamped cells
  std::vector<int> order_;             // cell index of each gap between fragments
  std::vector<std::string> unchanged_;  // per cell: its rest as the template has it
};

}  // namespace scoring
