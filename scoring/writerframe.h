#pragma once
// The steps every report workbook writer shares: the template from the
// program folder is loaded into a book, filled by the writer and saved to the
// output path. Every step is checked: a failure is told under "오류" naming
// the file, the report already at the output path stays as it was and nothing
// is offered to open. No widgets here.
#include <functional>
#include <string>
#include <string_view>

#include "platform/xl/xl.h"

namespace scoring {

// Template names in the program folder.
inline constexpr const char* kScoreListTemplate = "채점결과_blank.xls";
inline constexpr const char* kReportCardTemplate = "성적표_blank.xlsx";
inline constexpr const char* kItemAnalysisTemplate = "문항분석_blank.xls";
inline constexpr const char* kGradeCutTemplate = "등급컷_blank.xls";

// Writes one sheet's cells with the format argument 0, keeping the first
// error (named after the sheet); later writes after an error still run, the
// fill reports the first.
class SheetWriter {
 public:
  explicit SheetWriter(xl::Sheet& sheet) : sheet_(sheet) {}
  void str(int row, int col, std::string_view text) { keep(sheet_.writeStr(row, col, text)); }
  void num(int row, int col, double value) { keep(sheet_.writeNum(row, col, value)); }
  // Carries rows first..first+count-1 of columns 0..cols-1 count rows down
  // (value and format): the next row or block takes the template's format, and
  // one formatted copy stays below the last.
  void carryDown(int first, int cols, int count = 1) {
    for (int r = first; r < first + count; ++r)
      for (int c = 0; c < cols && error_.empty(); ++c) keep(sheet_.copyCell(r, c, r + count, c));
  }
  void merge(int rowFirst, int rowLast, int colFirst, int colLast) {
    keep(sheet_.setMerge(rowFirst, rowLast, colFirst, colLast));
  }
  void removeRows(int rowFirst, int rowLast) { keep(sheet_.removeRow(rowFirst, rowLast)); }
  const std::string& error() const { return error_; }

 private:
  void keep(xl::Status s) {
    if (!s && error_.empty()) error_ = sheet_.name() + ": " + s.error;
  }
  xl::Sheet& sheet_;
  std::string error_;
};

// Fills the loaded template; sheet is the book's sheet 0. Returns an error text
// (empty when the fill succeeded).
using WorkbookFill = std::function<std::string(xl::Book& book, xl::Sheet& sheet)>;

// Book, load, sheet 0, fill and save for one output file. Returns the error
// text of the first step that failed (the output path then holds what it held
// before), empty on success. Shows nothing.
std::string FillTemplateCopy(const std::string& templatePath, const std::string& outputPath, xl::Kind kind,
                             const WorkbookFill& fill);


// True when the template can be read; otherwise "%s 파일이 없습니다" is shown
// in a plain box.
bool TemplateReady(const std::string& templatePath);

// True when the template is there and loads as a workbook of its kind with a
// first sheet: what a run checks before it writes anything. Otherwise the
// user is told: a missing one as TemplateReady does, one that does not load
// with "<path> 파일을 열 수 없습니다" and the reason under "오류".
bool TemplateUsable(const std::string& templatePath, xl::Kind kind);

enum class FrameResult { kNoTemplate, kFailed, kWritten };

// The single-file writer frame: the template check, FillTemplateCopy, then the
// error under "오류" or the offer to open the written file.
FrameResult RunWriterFrame(const std::string& templatePath, const std::string& outputPath, xl::Kind kind,
                           const WorkbookFill& fill);

}  // namespace scoring
