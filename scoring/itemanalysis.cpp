/*
 * Builds the item analysis workbook, one filled copy of the template sheet per subject that has a
 * keyed total and a name. AnalysedCodes picks the subjects. For each one, Analyse ranks the takers
 * by raw score into a reused ItemAnalysisWork, splits them into groups and halves, tallies
 * verdicts and answer classes per question, and derives the percentages. WriteQuestion lays one
 * question into its three rows. FillItemAnalysis makes the sheet copies and runs this per subject,
 * and WriteItemAnalysis hands it to the writer frame.
 */
#include "scoring/itemanalysis.h"

#include "core/workcontext.h"
#include "scoring/ns_prt1.h"
#include "scoring/stats.h"
#include "scoring/writerframe.h"

namespace scoring {

namespace {

constexpr int kFirstQuestionRow = 3;  // three template rows per question below the headers
constexpr int kKeyColumn = 1;
constexpr int kFirstCountColumn = 3;  // upper, middle, lower, all
constexpr int kRateColumn = 7;        // then difficulty and discrimination
constexpr int kFirstChoiceColumn = 10;  // + class 1..8

// Measures are kept in whole percent and the sheet gets a fraction, so 75 becomes 0.75.
double Percent(int v) { return v / 100.0; }

void WriteQuestion(SheetWriter& out, const ItemAnalysisWork& w, int q, std::string_view key) {
  // Question q starts 3 * q rows below the first question row, so q = 2 starts at row 9; rates go
  // only on row r, while counts and choices use rows r to r + 2.
  const int r = kFirstQuestionRow + 3 * q;
  out.str(r, kKeyColumn, key);
  for (int row = kRowCorrect; row <= kRowTotal; ++row)
    for (int g = kGroupUpper; g <= kGroupAll; ++g) out.num(r + row, kFirstCountColumn + g, w.counts[q][row][g]);
  out.num(r, kRateColumn, Percent(w.correctRate[q]));
  out.num(r, kRateColumn + 1, Percent(w.difficulty[q]));
  out.num(r, kRateColumn + 2, Percent(w.discrimination[q]));
  for (int h = kHalfUpper; h <= kHalfBoth; ++h)
    for (int k = 1; k <= kClassTotal; ++k) out.num(r + h, kFirstChoiceColumn + k, w.choices[q][h][k]);
}

}  // namespace

int AnswerClass(std::string_view answer) {
  // Exactly one digit 1-5, blanks aside, is a choice; a repeated digit (a short
  // answer " 22") is not.
  int choice = 0, digits = 0;
  for (char ch : answer) {
    if (ch == ' ') continue;
    // A second digit, a digit outside 1 to kChoiceCount, or any other non-blank character gives
    // kClassOther, so "12", "0" and "a" all do.
    if (++digits > 1 || ch < '1' || ch > '0' + kChoiceCount) return kClassOther;
    choice = ch - '0';
  }
  return digits == 0 ? kClassBlank : choice;
}

int GroupOf(int p, int n, int size27) {
  if (p < size27) return kGroupUpper;
  return p < n - size27 ? kGroupMiddle : kGroupLower;
}

int HalfOf(int p, int size50) { return p < size50 ? kHalfUpper : kHalfLower; }

int RoundDivSigned(int64_t a, int64_t b) { return a < 0 ? -RoundDiv(-a, b) : RoundDiv(a, b); }

std::vector<int> AnalysedCodes(const ScoreData& d) {
  std::vector<int> codes;
  for (int c = 1; c < kCodeCount; ++c)
    if (d.Keys[c].TotalPoints > 0 && !SubjectName(c).empty()) codes.push_back(c);
  return codes;
}

void Analyse(const ScoreData& d, int code, ItemAnalysisWork& w) {
  // w is reused from subject to subject and the tallies below use ++ and +=, so without this reset
  // the previous subject's counts would carry over.
  w.takers.clear();
  w.keys.clear();
  w.n = w.size27 = w.size50 = 0;
  w.counts = {};
  w.correctRate = {};
  w.difficulty = {};
  w.discrimination = {};
  w.choices = {};

  // A student holding the code in two slots counts twice.
  for (int i = 0; i < d.StudentCount(); ++i) {
    const StudentResult& st = d.Students[i];
    for (int s = 0; s < kSlots; ++s) {
      if (st.Scored[s] != 1 || st.SlotCode[s] != code) continue;
      // The slot sits in the last decimal digit and is recovered below with / 10 and % 10.
      w.takers.push_back(i * 10 + s);
      w.keys.push_back(st.Raw[s]);
    }
  }
  w.n = static_cast<int>(w.takers.size());
  if (w.n == 0) return;
  // After the sort, position p counts down from the highest raw score, which GroupOf and HalfOf
  // rely on.
  SortDescending(w.keys.data(), w.takers.data(), w.n);
  // With n = 10, size50 is 5 and size27 is 3 (2.7 rounded): positions 0-2 are upper, 3-6 middle
  // and 7-9 lower, and positions 0-4 form the upper half.
  w.size50 = RoundDiv(50LL * w.n, 100);
  w.size27 = RoundDiv(27LL * w.n, 100);

  const ScoringKey& key = d.Keys[code];
  std::array<bool, kQuestions> counted{};  // a key that reads as a number other than 0
  for (int q = 0; q < kQuestions; ++q) counted[q] = ReadNumber(key.KeyText[q]) != 0;

  for (int p = 0; p < w.n; ++p) {
    const StudentResult& st = d.Students[w.takers[p] / 10];
    const int s = w.takers[p] % 10;
    const int g = GroupOf(p, w.n, w.size27), h = HalfOf(p, w.size50);
    for (int q = 0; q < kQuestions; ++q) {
      if (!counted[q]) continue;
      // Any verdict other than kCorrect counts as wrong, unmarked ones included.
      ++w.counts[q][st.Verdict[s][q] == kCorrect ? kRowCorrect : kRowWrong][g];
      ++w.choices[q][h][AnswerClass(st.AnswerText[s][q])];
    }
  }

  for (int q = 0; q < kQuestions; ++q) {
    if (key.KeyText[q].empty()) continue;
    ItemCounts& c = w.counts[q];
    for (int g = kGroupUpper; g <= kGroupLower; ++g) {
      c[kRowTotal][g] = c[kRowCorrect][g] + c[kRowWrong][g];
      c[kRowCorrect][kGroupAll] += c[kRowCorrect][g];
      c[kRowWrong][kGroupAll] += c[kRowWrong][g];
    }
    c[kRowTotal][kGroupAll] = c[kRowCorrect][kGroupAll] + c[kRowWrong][kGroupAll];

    ChoiceCounts& ch = w.choices[q];
    // Class 0 is never filled; classes 1 to kClassOther are summed into kClassTotal.
    for (int k = 1; k <= kClassOther; ++k) {
      ch[kHalfBoth][k] = ch[kHalfUpper][k] + ch[kHalfLower][k];
      ch[kHalfUpper][kClassTotal] += ch[kHalfUpper][k];
      ch[kHalfLower][kClassTotal] += ch[kHalfLower][k];
    }
    ch[kHalfBoth][kClassTotal] = ch[kHalfUpper][kClassTotal] + ch[kHalfLower][kClassTotal];

    const int right = c[kRowCorrect][kGroupAll], wrong = c[kRowWrong][kGroupAll];
    // Each counted taker adds one to either right or wrong and one to an answer class, so this is
    // the takers who did not leave the question blank.
    const int answered = right + wrong - ch[kHalfBoth][kClassBlank];
    // Example: 30 right and 10 wrong give 75; with 2 blanks, difficulty is (30 - 3) * 100 / 38 =
    // 71, where the guess share 10 / 4 rounds to 3.
    w.correctRate[q] = right + wrong > 0 ? RoundDiv(int64_t{right} * 100, right + wrong) : 0;
    // Right answers less a guessing share of the wrong ones, over the takers who answered.
    w.difficulty[q] =
        answered > 0 ? RoundDivSigned(int64_t{right - RoundDiv(wrong, kChoiceCount - 1)} * 100, answered) : 0;
    // Example: with size27 = 3, 3 right in the upper group against 1 in the lower gives 67.
    w.discrimination[q] =
        w.size27 > 0
            ? RoundDivSigned(int64_t{c[kRowCorrect][kGroupUpper] - c[kRowCorrect][kGroupLower]} * 100, w.size27)
            : 0;
  }
}

std::string ItemAnalysisPath() { return Work.WorkFolder + Work.ExamName + "_문항분석표.xls"; }

std::string FillItemAnalysis(const ScoreData& d, xl::Book& book) {
  const std::vector<int> codes = AnalysedCodes(d);
  if (codes.empty()) return {};  // the template sheet stays as it is
  for (int c : codes) {
    xl::Status st;
    // Every copy is taken from sheet 0 while the template still sits there.
    if (!book.addSheet(SubjectName(c), 0, &st)) return st.error;
  }
  // Deleting the template only after all copies are made shifts them down by one, so the sheet of
  // codes[k] is sheet k.
  if (xl::Status st = book.delSheet(0); !st) return st.error;

  ItemAnalysisWork w;
  for (size_t k = 0; k < codes.size(); ++k) {
    const int c = codes[k];
    Analyse(d, c, w);
    if (w.n == 0) continue;  // no taker: the copy stays as the template has it
    xl::Sheet* sheet = book.getSheet(static_cast<int>(k));
    if (!sheet) return SubjectName(c) + " 시트를 찾을 수 없습니다";
    SheetWriter out(*sheet);
    out.str(0, 0, SubjectName(c) + " 문항분석표");
    for (int q = 0; q < kQuestions; ++q)
      if (!d.Keys[c].KeyText[q].empty()) WriteQuestion(out, w, q, d.Keys[c].KeyText[q]);
    // Write failures are checked once per sheet, after all its questions.
    if (!out.error().empty()) return out.error();
  }
  return {};
}

}  // namespace scoring

// The frame's sheet argument goes unused, because FillItemAnalysis looks up its sheets by index.
void WriteItemAnalysis(TFormPrint1& form) {
  form.TemplatePath = Work.ProgramFolder + scoring::kItemAnalysisTemplate;
  scoring::RunWriterFrame(form.TemplatePath, scoring::ItemAnalysisPath(), xl::Kind::Xls,
                          [&form](xl::Book& book, xl::Sheet&) { return FillItemAnalysis(form.Scores, book); });
}
