#pragma once
// The steps every report workbook writer shares: the template from the
// program folder is copied to the output path, loaded into a book, filled by
// the writer and saved. Every step is checked: a failure is told under "오류"
// naming the file, the unfilled copy is removed and nothing is offered to open.
// No widgets here.
#include <functional>
#include <string>

#include "platform/xl/xl.h"

namespace scoring {

// Template names in the program folder.
inline constexpr const char* kScoreListTemplate = "채점결과_blank.xls";
inline constexpr const char* kReportCardTemplate = "성적표_blank.xlsx";
inline constexpr const char* kItemAnalysisTemplate = "문항분석_blank.xls";
inline constexpr const char* kGradeCutTemplate = "등급컷_blank.xls";

// Fills the loaded copy; sheet is the book's sheet 0. Returns an error text
// (empty when the fill succeeded).
using WorkbookFill = std::function<std::string(xl::Book& book, xl::Sheet& sheet)>;

// Copy, book, load, sheet 0, fill and save for one output file. Returns the
// error text of the first step that failed (the copy is then removed), empty
// on success. Shows nothing.
std::string FillTemplateCopy(const std::string& templatePath, const std::string& outputPath, xl::Kind kind,
                             const WorkbookFill& fill);

// True when the template can be read; otherwise "%s 파일이 없습니다" is shown
// in a plain box.
bool TemplateReady(const std::string& templatePath);

enum class FrameResult { kNoTemplate, kFailed, kWritten };

// The single-file writer frame: the template check, FillTemplateCopy, then the
// error under "오류" or the offer to open the written file.
FrameResult RunWriterFrame(const std::string& templatePath, const std::string& outputPath, xl::Kind kind,
                           const WorkbookFill& fill);

}  // namespace scoring
