#pragma once
// Scoring of one exam in memory: the data a report run computes and every
// report writer reads. No widgets here, so all of it is testable without a
// display.
//
// Units: points, raw scores, means, standard deviations, standard scores and
// percentiles are integers in hundredths (8550 = 85.50 points; a percentile of
// 9950 = 99.50 %). Texts are UTF-8.
//
// Slots: every student has six answer slots, slot s filled by the card of
// period s + 1, except period 5 whose card fills slots 4 and 5:
//   0 Korean, 1 mathematics, 2 English, 3 Korean history,
//   4 first inquiry subject, 5 second inquiry subject.
//
// For the report writers: walk the students in ClassOrder; a slot was marked
// when Scored is 1 (its code is SlotCode, above 0) and a card filled it when
// Absent is 0. Per-subject values are indexed by that code: Stats[c] (Takers,
// Mean, StdDev), Keys[c] (KeyText, TotalPoints), Questions[c][q] (CorrectRate),
// GradeCutTable[c], DistributionFloor[c][g] and CutFloor[c][g]. SubjectName(c)
// and SubjectTable() name the subjects; SortDescending and RoundDiv are the
// shared sort and rounding (stats.h, below).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/subjects.h"

namespace scoring {

constexpr int kSlots = 6;
constexpr int kQuestions = 45;     // per slot
constexpr int kCodeCount = 2000;   // per-subject tables are indexed by code 0..1999
constexpr int kAnswerBytes = 10;   // an answer or key text keeps at most 10 bytes
constexpr int kNoFloor = 9999999;  // grade-floor value: no slot reached the grade
constexpr int kPeriods = 5;

// A text of at most 10 bytes held in place (answers and keys: 270 of them per
// student, so no heap string each).
class ShortText {
 public:
  ShortText() = default;
  ShortText(std::string_view t) { assign(t); }  // NOLINT: converts like a string
  ShortText& operator=(std::string_view t) {
    assign(t);
    return *this;
  }
  void assign(std::string_view t);  // keeps the first 10 bytes, never half a UTF-8 character
  std::string_view view() const { return {data_, len_}; }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  bool empty() const { return len_ == 0; }
  bool operator==(std::string_view t) const { return view() == t; }

 private:
  char data_[kAnswerBytes] = {};
  uint8_t len_ = 0;
};

// Marking outcome of one question of one slot.
enum Verdict : int8_t { kNotScored = 0, kCorrect = 1, kWrong = 2 };

// One student of the run. Unfilled slots keep the defaults below.
struct StudentResult {
  std::array<std::string, kSlots> CardImage;  // image file name of the card that filled the slot
  int Track = 0;                               // roster KYE; 0 when not in the roster
  int ClassNo = 0;
  int StudentNo = 0;
  std::string StudentName;  // roster IRUM, right-trimmed; empty when not in the roster

  std::array<int, kSlots> Absent{1, 1, 1, 1, 1, 1};  // 1: no card fills the slot
  std::array<int, kSlots> SlotCode{};                // subject code; 0 = none
  // Answer as stored on the card, at most 10 bytes, per slot and question.
  std::array<std::array<ShortText, kQuestions>, kSlots> AnswerText;
  std::array<std::array<int8_t, kQuestions>, kSlots> Verdict{};  // scoring::Verdict
  std::array<uint8_t, kSlots> Scored{};  // 1 when the slot was marked (code above 0)
  std::array<int, kSlots> Raw{};         // points of the correct questions

  // Statistics (filled after marking).
  std::array<int, kSlots> SubjectRank{};  // 1 = best, ties share the best rank; 0 = not ranked
  std::array<int, kSlots> SubjectTies{};  // size of the tie group; 0 = not ranked
  std::array<int, kSlots> Standard{};     // standard score
  std::array<int, kSlots> Percentile{};   // 10000 = 100 %
  std::array<int, kSlots> ScoreGrade{};   // 1..9 by distribution or absolute bands; 0 = none
  std::array<int, kSlots> CutGrade{};     // 1..9 by the expected grade cuts; 0 = none
  int NoCard = 0;                         // 1 when no slot was marked: no report card

  std::string Key() const;  // "%02d%02d" of class and number
};

// Answer key of one subject code.
struct ScoringKey {
  std::array<ShortText, kQuestions> KeyText;  // right-trimmed
  std::array<int, kQuestions> KeyPoints{};       // hundredths
  std::array<int, kQuestions> KeyMethod{};       // kMethodAnd, kMethodOr, kMethodAll (core/answerkey.h); others as OR
  int TotalPoints = 0;  // points of the questions with a key text; 0 = no key
};

struct SubjectStats {
  int64_t SumRaw = 0;  // sum of the takers' raw scores
  int Takers = 0;      // marked slots with this code
  int Mean = 0;
  int StdDev = 0;      // sample standard deviation
};

struct QuestionStats {
  int Responses = 0;    // slots in which the question was scored
  int Correct = 0;      // of those, correct
  int CorrectRate = 0;  // whole percent; 0 when no responses
};

// Lowest raw score that reached a grade, with the standard score and
// percentile of its holder. All kNoFloor when no slot got the grade.
struct FloorEntry {
  int Raw = kNoFloor;
  int Standard = kNoFloor;
  int Percentile = kNoFloor;
};
using GradeFloorTable = std::vector<std::array<FloorEntry, 10>>;  // [code][grade 1..9]

// Everything one report run computes. Per-code vectors hold kCodeCount entries.
struct ScoreData {
  int Grade = 0;  // school grade of the exam, 1..3
  std::vector<StudentResult> Students;  // in the order found; StudentCount() of them
  std::vector<ScoringKey> Keys;
  std::vector<SubjectStats> Stats;
  std::vector<std::array<int, 10>> GradeCutTable;  // [code]: 10100, then lowest raw of grades 1..9
  std::vector<std::array<QuestionStats, kQuestions>> Questions;
  GradeFloorTable DistributionFloor;  // by ScoreGrade
  GradeFloorTable CutFloor;           // by CutGrade
  int RankedCount = 0;                // students with at least one marked slot
  std::vector<int> ClassOrder;        // student indices by class and number: every report's order

  ScoreData();  // per-code tables sized and cleared
  int StudentCount() const { return static_cast<int>(Students.size()); }
};

// ---- Inputs of the run, as read from the exam's files ----

// One card record, its fields as the table holds them (blank padded, UTF-8).
struct CardRecord {
  std::string KYOSI, BAN, BUNHO, YHYUNG, GWA1, GWA2, MUNHANG, IMAGE1;
};

// One roster record, its fields as the table holds them.
struct RosterRecord {
  std::string KYE, BAN, BUNHO, IRUM;
};

struct ExamInputs {
  int Grade = 0;
  bool KoreanElective = false;  // card layout of grade 3, period 1 has an elective column
  std::vector<ScoringKey> Keys;                     // kCodeCount entries (or empty: no keys)
  std::vector<std::array<int, 10>> GradeCutTable;   // kCodeCount entries (or empty: no cuts)
  // Card records whose period reads above 0, in the card key order
  // (KYOSI+BAN+BUNHO as text, equal keys in record order).
  std::vector<CardRecord> Cards;
  // Roster records in BAN+BUNHO text order, equal keys in record order.
  std::vector<RosterRecord> Roster;
};

// ---- Arithmetic ----

// a / b rounded half up for a >= 0, b > 0, as (a*10/b + 5)/10 with integer
// division truncating toward zero. 0 when b is 0.
int RoundDiv(int64_t a, int64_t b);

// The number the C runtime's atol reads at the start of the text: leading
// white space, an optional sign, digits up to the first other byte; 0 when
// there are none or the value does not fit in 32 bits.
int ReadNumber(std::string_view text);

// ---- Subjects ----

// The 28 subjects of the examination in their fixed order (core/subjects.h).
using ::SubjectEntry;
using ::SubjectTable;
// Name of the code; empty when the code is not in SubjectTable().
std::string SubjectName(int code);
// True for the codes of SubjectTable().
bool IsTableSubject(int code);

// True for a code the per-subject tables hold (1 to kCodeCount - 1). A card
// table made by another program can give any code; the writers read other
// codes as a subject without statistics.
inline bool HasSubjectTables(int code) { return code > 0 && code < kCodeCount; }

// ---- Loading and marking ----

// Reads "등급컷.dat" content (CP949 or UTF-8; only numbers are read) into a
// kCodeCount table. A line whose nine cuts are all 0 or empty is no cut line.
std::vector<std::array<int, 10>> ParseGradeCuts(std::string_view content);

// One key question as marking reads it.
struct KeyQuestion {
  bool empty = true;    // no key text
  int number = 0;       // the key text read as a number
  unsigned choices = 0;  // its digits as a set (bit d for digit d)
  int method = 0;
};
KeyQuestion ParseKeyQuestion(std::string_view key, int method);

// Verdict of one question of slot s against its key.
int8_t MarkAnswer(int slot, int question, const KeyQuestion& key, std::string_view answer);
int8_t MarkQuestion(int slot, int question, std::string_view key, int method, std::string_view answer);

// The whole scoring of the run from its inputs: card pass, roster pass,
// marking, question statistics, then ComputeStatistics (stats.h). Every
// student found is held, however many. The inputs' keys and cut table move
// into out.
void ScoreInputs(ExamInputs in, ScoreData& out);

}  // namespace scoring
