/*
 * Writes the grade-cut report into two sheets of a loaded template copy, with one three-row block
 * per subject whose key has points. Each block is carried three rows down before it is filled, so
 * the next subject finds a block to fill. The spare copy left below the last block is removed at
 * the end.
 */
#include "scoring/gradecutbook.h"

#include <cstdio>

#include "core/workcontext.h"
#include "scoring/ns_prt1.h"
#include "scoring/writerframe.h"

namespace scoring {

namespace {

constexpr int kFirstBlockRow = 1;  // below the template's header row
constexpr int kBlockRows = 3;      // raw score, standard score, percentile
constexpr int kBlockColumns = 11;  // subject, row labels, grades 1 to 9

// Percentiles are held in hundredths and truncated: 9625 gives "96%".
std::string PercentText(int percentile) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d%%", percentile / 100);
  return buf;
}

std::string FillSheet(const ScoreData& d, const GradeFloorTable& floors, xl::Sheet& sheet) {
  SheetWriter out(sheet);
  int e = kFirstBlockRow;
  int written = 0;
  for (const SubjectEntry& subject : SubjectTable()) {
    const int c = subject.code;
    if (d.Keys[c].TotalPoints <= 0) continue;
    // Blocks are placed by how many were written, so a subject without points leaves no gap.
    e = kFirstBlockRow + kBlockRows * written;
    out.carryDown(e, kBlockColumns, kBlockRows);
    // The subject cell of the carried block spans its three rows.
    out.merge(e + kBlockRows, e + 2 * kBlockRows - 1, 0, 0);
    out.str(e, 0, subject.name);
    for (int g = 1; g <= 9; ++g) {
      const FloorEntry& f = floors[c][g];
      if (f.Raw == kNoFloor) continue;  // no slot reached the grade
      // Raw and standard scores are hundredths too, cut to whole numbers: 8750 gives 87.
      out.num(e, g + 1, f.Raw / 100);
      out.num(e + 1, g + 1, f.Standard / 100);
      out.str(e + 2, g + 1, PercentText(f.Percentile));
    }
    ++written;
  }
  // With no subject written, the template block stays and nothing is removed.
  if (written > 0) out.removeRows(e + kBlockRows, e + 2 * kBlockRows - 1);
  return out.error();
}

}  // namespace

// Folder and exam name are joined as they are; no separator is inserted.
std::string GradeCutBookPath() { return Work.WorkFolder + Work.ExamName + "_등급컷.xls"; }

std::string FillGradeCuts(const ScoreData& d, xl::Book& book) {
  const GradeFloorTable* floors[] = {&d.DistributionFloor, &d.CutFloor};
  for (int n = 0; n < 2; ++n) {
    xl::Sheet* sheet = book.getSheet(n);
    // The first missing sheet or fill error ends the run, so sheet 0 stays filled when sheet 1
    // fails.
    if (!sheet) return "예상 등급컷 시트(두 번째 시트)가 없습니다";
    if (std::string e = FillSheet(d, *floors[n], *sheet); !e.empty()) return e;
  }
  return {};
}

}  // namespace scoring

void WriteGradeCuts(TFormPrint1& form) {
  form.TemplatePath = Work.ProgramFolder + scoring::kGradeCutTemplate;
  scoring::RunWriterFrame(form.TemplatePath, scoring::GradeCutBookPath(), xl::Kind::Xls,
                          [&form](xl::Book& book, xl::Sheet&) { return FillGradeCuts(form.Scores, book); });
}
