/*
 * Fills the score-list workbook: one row per student on the first sheet, then one answer sheet per
 * slot, with students walked in ClassOrder. WriteScoreList points the form at the template and
 * passes FillScoreList to RunWriterFrame, which supplies the book and the list sheet. Each row
 * gets carryDown across its sheet's column count before its cells are written. Write errors
 * collect in each SheetWriter and are checked once a sheet is done, so the first failing sheet
 * ends the fill with its message.
 */
#include "scoring/scorelist.h"

#include "core/workcontext.h"
#include "scoring/ns_prt1.h"
#include "scoring/writerframe.h"

namespace scoring {

namespace {

constexpr int kFirstRow = 2;       // the template's formatted data row
constexpr int kListColumns = 50;   // grade, class, number, name and six blocks
constexpr int kDataColumns = 95;   // image, class, number, name, subject, 45 answers, 45 marks
constexpr int kFirstAnswer = 5;
// Answers take columns 5 to 49 and marks take columns 50 to 94, so the last mark sits at column
// 94, inside kDataColumns (95).
constexpr int kFirstMark = kFirstAnswer + kQuestions;
// First column of each slot's block on the list sheet. English and Korean
// history have one subject each, so their blocks carry no subject name.
constexpr int kBlockStart[kSlots] = {4, 12, 20, 27, 34, 42};
// A block is the subject name (where present) followed by seven values: raw, rank, mean, standard,
// percentile, score grade and cut grade. Slot 0 therefore spans 4..11, slot 2 has no name and
// spans 20..26, and slot 5 spans 42..49, which gives kListColumns = 50.
constexpr bool kBlockHasName[kSlots] = {true, true, false, false, true, true};

double Hundredths(int v) { return v / 100.0; }

const char* MarkText(int8_t verdict) {
  switch (verdict) {
    case kCorrect:
      return "o";
    case kWrong:
      return "x";
    default:
      return " ";
  }
}

void WriteListRow(SheetWriter& w, int row, const ScoreData& d, const StudentResult& st) {
  w.num(row, 0, d.Grade);
  w.num(row, 1, st.ClassNo);
  w.num(row, 2, st.StudentNo);
  w.str(row, 3, st.StudentName);
  for (int s = 0; s < kSlots; ++s) {
    // An unmarked slot, or one no card filled, writes nothing, so its block keeps whatever the
    // template row holds.
    if (!st.Scored[s] || st.Absent[s] == 1) continue;  // the template row's cells stay
    const int code = st.SlotCode[s];
    static const SubjectStats kNone;
    // Codes outside the per-subject tables read an empty SubjectStats, so their mean is written as
    // 0.
    const SubjectStats& stats = HasSubjectTables(code) ? d.Stats[code] : kNone;
    int col = kBlockStart[s];
    if (kBlockHasName[s]) w.str(row, col++, SubjectName(code));
    w.num(row, col++, Hundredths(st.Raw[s]));
    w.num(row, col++, st.SubjectRank[s]);
    w.num(row, col++, stats.Takers > 0 ? Hundredths(stats.Mean) : 0.0);
    w.num(row, col++, Hundredths(st.Standard[s]));
    w.num(row, col++, Hundredths(st.Percentile[s]));
    w.num(row, col++, st.ScoreGrade[s]);
    w.num(row, col, st.CutGrade[s]);
  }
}

void WriteDataRow(SheetWriter& w, int row, int slot, const StudentResult& st) {
  w.str(row, 0, st.CardImage[slot]);
  w.num(row, 1, st.ClassNo);
  w.num(row, 2, st.StudentNo);
  w.str(row, 3, st.StudentName);
  w.str(row, 4, SubjectName(st.SlotCode[slot]));
  // An unmarked slot still gets its identity columns and subject name, but no answers or marks.
  if (!st.Scored[slot]) return;
  for (int q = 0; q < kQuestions; ++q) {
    w.str(row, kFirstAnswer + q, st.AnswerText[slot][q].view());
    w.str(row, kFirstMark + q, MarkText(st.Verdict[slot][q]));
  }
}

}  // namespace

std::string ScoreListPath() { return Work.WorkFolder + Work.ExamName + "_성적일람표.xls"; }

std::string FillScoreList(const ScoreData& d, xl::Book& book, xl::Sheet& list) {
  // The slot loop below reads sheets 1 to 6, one per slot, so a second sheet must already exist
  // before the data sheets are added.
  if (!book.getSheet(1)) return "답안 데이타 시트(두 번째 시트)가 없습니다";
  for (const char* name : kScoreListDataSheets) {
    xl::Status st;
    if (!book.addSheet(name, 1, &st)) return st.error;
  }

  SheetWriter lw(list);
  int row = kFirstRow;
  for (int k : d.ClassOrder) {
    lw.carryDown(row, kListColumns);
    WriteListRow(lw, row++, d, d.Students[k]);
  }
  // List-sheet errors end the fill before any answer sheet is written.
  if (!lw.error().empty()) return lw.error();

  for (int slot = 0; slot < kSlots; ++slot) {
    xl::Sheet* sheet = book.getSheet(slot + 1);
    if (!sheet) return "답안 데이타 시트를 찾을 수 없습니다";
    SheetWriter w(*sheet);
    row = kFirstRow;
    for (int k : d.ClassOrder) {
      w.carryDown(row, kDataColumns);
      WriteDataRow(w, row++, slot, d.Students[k]);
    }
    if (!w.error().empty()) return w.error();
  }
  return {};
}

}  // namespace scoring

void WriteScoreList(TFormPrint1& form) {
  form.TemplatePath = Work.ProgramFolder + scoring::kScoreListTemplate;
  scoring::RunWriterFrame(form.TemplatePath, scoring::ScoreListPath(), xl::Kind::Xls,
                          [&form](xl::Book& book, xl::Sheet& list) { return FillScoreList(form.Scores, book, list); });
}
