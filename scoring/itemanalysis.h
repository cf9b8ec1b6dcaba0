#pragma once
// The item analysis (report mode 3): one sheet per keyed subject, made from the
// template's sheet 0, with three rows per keyed question: right and wrong
// answers of the upper 27 %, middle 46 % and lower 27 % of the subject's
// raw-score order, correct rate, difficulty and discrimination, and how the
// upper and lower half of the takers answered (choices 1 to 5, blank, other).
// Filled into a copy of "문항분석_blank.xls". No widgets here.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xl/xl.h"
#include "scoring/score.h"

class TFormPrint1;

namespace scoring {

constexpr int kChoiceCount = 5;  // choices per question

// Rows of ItemCounts.
enum ItemRow { kRowCorrect = 0, kRowWrong = 1, kRowTotal = 2 };
// Score groups (columns of ItemCounts): upper 27 %, middle 46 %, lower 27 %, all.
enum ItemGroup { kGroupUpper = 0, kGroupMiddle = 1, kGroupLower = 2, kGroupAll = 3 };
// Halves (rows of the choice distribution): upper half, lower half, both.
enum ItemHalf { kHalfUpper = 0, kHalfLower = 1, kHalfBoth = 2 };
// Classes of an answer: choices 1 to 5 are classes 1 to 5.
enum AnswerClassIndex { kClassBlank = 6, kClassOther = 7, kClassTotal = 8 };

using ItemCounts = std::array<std::array<int, 4>, 3>;   // [row][group]
using ChoiceCounts = std::array<std::array<int, 9>, 3>;  // [half][class], classes 1..8 used

// The analysis of one subject. Reused from subject to subject: Analyse clears
// it, and the taker lists keep their room.
struct ItemAnalysisWork {
  std::vector<int> takers;  // student * 10 + slot, in raw-score order once analysed
  std::vector<int> keys;    // raw score of each taker
  int n = 0;                // takers
  int size27 = 0;           // size of the upper and of the lower group
  int size50 = 0;           // size of the upper half
  std::array<ItemCounts, kQuestions> counts{};
  std::array<int, kQuestions> correctRate{};     // whole percent
  std::array<int, kQuestions> difficulty{};      // whole percent, may be negative
  std::array<int, kQuestions> discrimination{};  // whole percent, -100 to 100
  std::array<ChoiceCounts, kQuestions> choices{};
};

// Class of a stored answer (the digits of the marked choices, ascending):
// 1 to 5 for exactly one digit 1-5 (blanks aside), kClassBlank for an empty or
// blank answer, kClassOther for anything else (several marks, a short
// answer's digits, repeated ones included).
int AnswerClass(std::string_view answer);

// Group and half of position p (0-based) in the raw-score order.
int GroupOf(int p, int n, int size27);
int HalfOf(int p, int size50);

// a / b rounded half away from zero (b > 0): RoundDiv mirrored for negative
// numerators, so that -300 / 3 is -100.
int RoundDivSigned(int64_t a, int64_t b);

// Subject codes that get a sheet, ascending: a key and a name.
std::vector<int> AnalysedCodes(const ScoreData& d);

// Takers, groups, counts and measures of subject `code`.
void Analyse(const ScoreData& d, int code, ItemAnalysisWork& w);

// "%s%s_문항분석표.xls" of the working context's exam folder and exam name.
std::string ItemAnalysisPath();

// Fills a loaded copy of the template (sheet 0 is the template sheet): a copy
// of it per analysed subject, named after the subject, and the template sheet
// removed; without an analysed subject the book stays as loaded. Returns an
// error text, empty on success.
std::string FillItemAnalysis(const ScoreData& d, xl::Book& book);

}  // namespace scoring

// The writer of report mode 3: the writer frame around FillItemAnalysis.
void WriteItemAnalysis(TFormPrint1& form);
