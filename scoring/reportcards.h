#pragma once
// Report cards (report mode 2): one workbook per student with a result, filled
// into a copy of "성적표_blank.xlsx" in the exam's report-card folder, then all
// of them packed into "개인별성적표.zip" beside them. No widgets here but the
// progress the two writers show on the report form.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scoring/score.h"

class TFormPrint1;

namespace scoring {

inline constexpr const char* kReportCardArchive = "개인별성적표.zip";

// "%s%d%02d%02d_%s_성적표.xlsx": folder, grade, class, number and the name as
// given (the caller has removed its blanks). A character that cannot stand in
// a file name on Linux or Windows ('/', '\', ':', '*', '?', '"', '<', '>',
// '|', control characters) becomes '_', so the card lands in the folder and
// its archive entry can be extracted where the archive is opened.
std::string ReportCardPath(const std::string& folder, int grade, const StudentResult& st);

// "%s 성적표 [ 시행일자 : %s ]" of the exam name and date.
std::string ReportCardTitle(const std::string& exam, const std::string& date);

// Where the cells of one card go (rows and columns from 0).
class CardSink {
 public:
  virtual ~CardSink() = default;
  virtual void str(int row, int col, std::string_view text) = 0;
  virtual void num(int row, int col, double value) = 0;
};

// Writes one student's cells: title, student row, the score block of every
// marked slot and the answer grid of every slot with a subject code. Cells it
// does not write keep what the template holds.
void FillReportCard(const ScoreData& d, const StudentResult& st, const std::string& title, CardSink& out);

// Every cell a card may write, in the order a student with all six slots
// marked has them written.
const std::vector<std::pair<int, int>>& ReportCardCells();

}  // namespace scoring

// The two steps of report mode 2, run when the report form is activated. The
// archive step runs only when the card step wrote at least one card.
void WriteReportCards(TFormPrint1& form);
void ZipReportCards(TFormPrint1& form);
