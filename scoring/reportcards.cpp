#include "scoring/reportcards.h"

#include <malloc.h>

#include <cstdio>
#include <cstring>

#include "core/fileutil.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "core/uihooks.h"
#include "core/workcontext.h"
#include "platform/safefile/safefile.h"
#include "platform/zip/zipkit.h"
#include "scoring/ns_prt1.h"
#include "scoring/reportcardbook.h"
#include "scoring/writerframe.h"

namespace scoring {

namespace {

constexpr int kTitleRow = 2, kTitleCol = 2;
constexpr int kStudentRow = 5;
constexpr int kGridCol = 15;  // first answer column of the grids
constexpr int kEnglishSlot = 2;

// Rows of a slot's answer grid and the questions on each: {row, first question, count}.
struct GridRow {
  int row, first, count;
};
constexpr GridRow kGrid[kSlots][2] = {
    {{9, 0, 25}, {13, 25, 20}},   // Korean
    {{18, 0, 25}, {22, 25, 5}},   // mathematics
    {{27, 0, 25}, {31, 25, 20}},  // English
    {{36, 0, 20}, {0, 0, 0}},     // Korean history
    {{41, 0, 20}, {0, 0, 0}},     // first inquiry subject
    {{46, 0, 20}, {0, 0, 0}},     // second inquiry subject
};

const char* MarkText(int8_t verdict) {
  switch (verdict) {
    case kCorrect:
      return "O";
    case kWrong:
      return "X";
    default:
      return " ";
  }
}

std::string Format(const char* fmt, int a, int b = 0) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

void WriteScoreBlock(CardSink& w, const ScoreData& d, const StudentResult& st, int s) {
  const int code = st.SlotCode[s];
  static const SubjectStats kNone;
  const SubjectStats& stats = HasSubjectTables(code) ? d.Stats[code] : kNone;
  const int L = 7 * s + 10;
  w.str(L - 1, 2, "[" + SubjectName(code) + " 영역]");
  w.str(L, 3, Format("%d / 100", st.Raw[s] / 100));
  if (s != kEnglishSlot) w.str(L + 1, 3, Format("%d / 200", st.Standard[s] / 100));
  w.num(L + 2, 3, st.ScoreGrade[s]);
  w.str(L + 3, 3, Format("%d%%", st.Percentile[s] / 100));
  w.str(L + 4, 3, Format("%d / %d", st.SubjectRank[s], stats.Takers));
  w.num(L + 2, 11, st.Raw[s] / 100);
  w.num(L + 4, 11, stats.Mean / 100);
}

void WriteAnswerGrid(CardSink& w, const ScoreData& d, const StudentResult& st, int s) {
  const int code = st.SlotCode[s];
  for (const GridRow& g : kGrid[s]) {
    for (int k = 0; k < g.count; ++k) {
      const int q = g.first + k;
      w.str(g.row, kGridCol + k, st.AnswerText[s][q].view());
      w.str(g.row + 1, kGridCol + k, MarkText(st.Verdict[s][q]));
      w.num(g.row + 2, kGridCol + k, HasSubjectTables(code) ? d.Questions[code][q].CorrectRate / 100.0 : 0.0);
    }
  }
}

// Positions in the order they are written.
class PositionSink : public CardSink {
 public:
  void str(int row, int col, std::string_view) override { cells.emplace_back(row, col); }
  void num(int row, int col, double) override { cells.emplace_back(row, col); }
  std::vector<std::pair<int, int>> cells;
};

// The values of one card, by their place in ReportCardCells().
class ValueSink : public CardSink {
 public:
  ValueSink() {
    const auto& cells = ReportCardCells();
    for (size_t i = 0; i < cells.size(); ++i) {
      const size_t key = Key(cells[i].first, cells[i].second);
      if (key >= index_.size()) index_.resize(key + 1, -1);
      index_[key] = int(i);
    }
    values.resize(cells.size());
  }
  void clear() {
    for (CellValue& v : values) v.kind = CellValue::kNone;
  }
  void str(int row, int col, std::string_view text) override {
    CellValue& v = values[size_t(index_.at(Key(row, col)))];
    v.kind = CellValue::kText;
    v.text.assign(text);
  }
  void num(int row, int col, double value) override {
    CellValue& v = values[size_t(index_.at(Key(row, col)))];
    v.kind = CellValue::kNumber;
    v.number = value;
  }
  std::vector<CellValue> values;

 private:
  static size_t Key(int row, int col) { return size_t(row) * 64 + size_t(col); }
  std::vector<int> index_;  // by Key; every cell a card writes has its place
};

// The archive's line, then why it failed, once.
void TellArchiveFailure(const std::string& line, const std::string& why) {
  ui::MessageBox(line + (why.empty() ? "" : "\n\n" + why), "오류", ui::kFlagError);
}

}  // namespace

std::string ReportCardPath(const std::string& folder, int grade, const StudentResult& st) {
  std::string name = st.StudentName;
  // Besides the separators, what Windows refuses in a name: the archive is opened there.
  for (char& c : name)
    if (std::strchr("/\\:*?\"<>|", c) || static_cast<unsigned char>(c) < 0x20) c = '_';
  char head[40];
  std::snprintf(head, sizeof head, "%d%02d%02d_", grade, st.ClassNo, st.StudentNo);
  return folder + head + name + "_성적표.xlsx";
}

std::string ReportCardTitle(const std::string& exam, const std::string& date) {
  return exam + " 성적표 [ 시행일자 : " + date + " ]";
}

void FillReportCard(const ScoreData& d, const StudentResult& st, const std::string& title, CardSink& w) {
  w.str(kTitleRow, kTitleCol, title);
  w.num(kStudentRow, 3, st.Track);
  w.num(kStudentRow, 4, st.ClassNo);
  w.num(kStudentRow, 6, st.StudentNo);
  w.str(kStudentRow, 8, st.StudentName);
  for (int s = 0; s < kSlots; ++s)
    if (st.Scored[s]) WriteScoreBlock(w, d, st, s);
  for (int s = 0; s < kSlots; ++s)
    if (st.SlotCode[s] != 0) WriteAnswerGrid(w, d, st, s);
}

const std::vector<std::pair<int, int>>& ReportCardCells() {
  static const std::vector<std::pair<int, int>> cells = [] {
    ScoreData d;
    StudentResult all;
    for (int s = 0; s < kSlots; ++s) {
      all.Scored[s] = 1;
      all.SlotCode[s] = 100 * (s + 1) + 1;
    }
    PositionSink p;
    FillReportCard(d, all, "", p);
    return p.cells;
  }();
  return cells;
}

}  // namespace scoring

void WriteReportCards(TFormPrint1& form) {
  using namespace scoring;
  form.TemplatePath = Work.ProgramFolder + kReportCardTemplate;
  if (!TemplateReady(form.TemplatePath)) return;
  // The run holds only the scores from here on, for the seconds its
  // thousands of cards take: what loading the exam took goes back to the
  // system first.
  ::malloc_trim(0);
  // The template is read and laid out once; each card is stamped from it.
  // Both happen before the folder is emptied: a template that cannot serve
  // leaves the earlier cards and their archive where they are.
  ReportCardBook book;
  const std::string prepared = book.Prepare(form.TemplatePath, ReportCardCells());
  if (!prepared.empty()) {
    ui::MessageBox(form.TemplatePath + " 파일로 성적표를 작성할 수 없습니다\n\n" + ReasonFor(form.TemplatePath, prepared),
                   "오류", ui::kFlagError);
    return;
  }
  // The folder holds only this run's cards; the archive stays until the new
  // one replaces it whole.
  const std::string archive = Work.ReportCardFolder + kReportCardArchive;
  CleanFolder(Work.ReportCardFolder, false, {kReportCardArchive});
  form.ShowProgress(nullptr, 0);

  ScoreData& d = form.Scores;
  const std::string title = ReportCardTitle(Work.ExamName, form.ExamDate);
  ValueSink values;
  // Every card is rebuilt from stored data, so the run syncs them once, at
  // its end, and only then gives them their names.
  safefile::Batch cards;
  int failed = 0;
  std::string firstError;
  for (int k : d.ClassOrder) {
    StudentResult& st = d.Students[k];
    if (st.NoCard == 1) continue;
    RemoveChar(st.StudentName, ' ');
    const std::string path = ReportCardPath(Work.ReportCardFolder, d.Grade, st);
    const int sofar = int(cards.pending());  // written so far
    form.ShowProgress(path.c_str(), d.RankedCount > 0 ? (sofar + 1) * 100 / d.RankedCount : 100);
    values.clear();
    FillReportCard(d, st, title, values);
    if (std::string error = book.Write(path, values.values, &cards); !error.empty() && failed++ == 0)
      firstError = error;
  }
  const size_t waiting = cards.pending();
  size_t renamed = 0;
  if (std::string error = cards.commit(&renamed); !error.empty() && firstError.empty()) firstError = error;
  failed += int(waiting - renamed);
  const int written = int(renamed);
  // Cards that could not be written are told once, before the count.
  if (failed > 0)
    ui::MessageBox(Format("%d명의 성적표를 작성하지 못했습니다\n\n", failed) + firstError, "오류", ui::kFlagError);
  form.CardsWritten = written;
  // No card this run and none failed: an archive of earlier cards would pass
  // for this run's.
  if (written == 0 && failed == 0) DeleteFileForced(archive);
  ShowNotice(Format("%d명 성적표 작성완료", written));
}

void ZipReportCards(TFormPrint1& form) {
  // Nothing written this run, nothing to pack: no archive error after the
  // notice, and a folder left untouched keeps its archive.
  if (form.CardsWritten == 0) return;
  form.ShowProgress("", 0);
  const std::string wildcard = Work.ReportCardFolder + "/*.xlsx";
  // The old archive stays until the new one is whole and takes its place.
  const std::string archive = Work.ReportCardFolder + scoring::kReportCardArchive;
  std::string why;
  const int status = zipkit::ZipFilesByWildcard(
      archive, wildcard, true, [&form](const char* name, int, int job) { form.ShowProgress(name, job); }, &why);
  if (status != zipkit::kOk) {
    scoring::TellArchiveFailure("압축파일(" + archive + ")을 만들 수 없습니다", why);
    return;
  }
  const zipkit::Directory dir = zipkit::ReadZipDirectory(archive);
  if (!dir) {
    scoring::TellArchiveFailure("압축파일(" + archive + ")을 열 수 없습니다", dir.message);
    return;
  }
  long size = 2106;
  for (const zipkit::Entry& e : dir.entries) size += long(e.compressedSize);
  form.ShowProgress(("압축파일 크기 : " + std::to_string(size) + " 바이트").c_str(), 0);
}
