#pragma once
// Scanner and mark-reading settings (omr.ini) and the card layout
// (omr_setup.ini): the application-wide records, their keys and their stored
// text forms. Both files hold section CONFIG, one key per value, as text.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/inifile.h"
#include "reading/engine/settings.h"

constexpr int kGrades = 3;
constexpr int kPeriods = 5;
constexpr int kShortAnswers = 9;
constexpr int kPeriodFields = 32;
// Keys of the whole card layout in omr_setup.ini.
constexpr int kCardLayoutKeys = kGrades * (kPeriods * kPeriodFields + kShortAnswers * 2 + 2);

// Period indexes with fields of their own: the first two have an elective,
// the second short answers, the inquiry period two subject codes.
constexpr int kFirstPeriod = 0;
constexpr int kSecondPeriod = 1;
constexpr int kInquiryPeriod = 4;
// The question of the second period that short-answer field n fills.
inline constexpr std::array<int, kShortAnswers> kShortAnswerQuestions = {16, 17, 18, 19, 20, 21, 22, 29, 30};
constexpr bool IsShortAnswerQuestion(int q) {
  for (const int s : kShortAnswerQuestions)
    if (s == q) return true;
  return false;
}

// Positions of the card fields of one grade and period, in timing-mark columns
// (1 = rightmost mark) and bubble lines (1 = first line under the marks).
struct PeriodLayout {
  int32_t time_col = 0;  // number of timing marks the card must show
  int32_t ban_col = 0, ban_lin = 0, skip_ban_col = 0, skip_ban_lin = 0;
  int32_t bun_col = 0, bun_lin = 0, skip_bun_col = 0, skip_bun_lin = 0;
  int32_t yh_col = 0, yh_lin = 0, skip_yh_col = 0, skip_yh_lin = 0;
  int32_t gwa1_col = 0, gwa1_lin = 0, gwa2_col = 0, gwa2_lin = 0;
  int32_t skip_gwa_col = 0, skip_gwa_lin = 0, gwa_pos = 0, gwa_mark_num = 0;
  int32_t munhang1_num = 0, munhang1_col = 0, munhang1_lin = 0;
  int32_t munhang2_num = 0, munhang2_col = 0, munhang2_lin = 0;
  int32_t munhang3_num = 0, munhang3_col = 0, munhang3_lin = 0;
  int32_t skip_munhang_col = 0, skip_munhang_lin = 0;
  friend bool operator==(const PeriodLayout&, const PeriodLayout&) = default;
};

struct GradeLayout {
  std::array<PeriodLayout, kPeriods> periods{};
  // Short answers 1 to 9 (questions 16 to 22, 29, 30 of period 2): column of
  // the leftmost digit and line of choice 0.
  std::array<int32_t, kShortAnswers> ju_col{};
  std::array<int32_t, kShortAnswers> ju_lin{};
  int32_t skip_ju_col = 0, skip_ju_lin = 0;
  friend bool operator==(const GradeLayout&, const GradeLayout&) = default;
};

struct CardLayoutRecord {
  std::array<GradeLayout, kGrades> grades{};
  // grade 1 to 3, period 1 to 5
  PeriodLayout& at(int grade, int period) { return grades[grade - 1].periods[period - 1]; }
  const PeriodLayout& at(int grade, int period) const { return grades[grade - 1].periods[period - 1]; }
  friend bool operator==(const CardLayoutRecord&, const CardLayoutRecord&) = default;
};

// What a layout value counts, which sets the values the engine can use.
enum class LayoutValueKind {
  MarkCount,     // timing marks of the card: up to the marks a page may hold, 0 for a period left unset
  Column,        // a timing-mark column, 0 for none
  Line,          // a bubble line, 0 for none
  ColumnSkip,    // columns between two bubbles
  LineSkip,      // lines between two bubbles
  Questions,     // questions of an answer block: at most the card's answer slots
  Choices,       // choices of a one-column subject code (codes 1 to 99)
  Digits,        // digits of a subject code: 2, or any other value for one column
};

// The 32 fields of a period in key order, with the label of the settings
// form's layout grid row that edits them (row = index + 1).
struct PeriodField {
  const char* key;
  const char* label;
  int32_t PeriodLayout::*member;
  LayoutValueKind kind;
};
extern const std::array<PeriodField, kPeriodFields> kPeriodFieldTable;

extern CardLayoutRecord CardLayout;

// Stored text forms: integers in plain decimal, read like atol (leading
// blanks, a sign, the digits up to the first other character; none gives 0);
// the two reals written "%7.3f" and read like strtod, in any process locale.
int32_t ParseIntText(std::string_view text);
double ParseRealText(std::string_view text);
std::string FormatRealText(double value);

// Sets LineCount 100, QuestionCount 60 and scaner 1, then reads the 14 keys of
// ReaderSettings from Work.OmrIniPath, each with its default.
void LoadReaderSettings();
void LoadReaderSettingsFrom(const std::string& path);

// Reads every card-layout key (540) from the ini file at path, each with the
// default 0 (the main window's LoadCardLayout passes Work.OmrSetupIniPath).
// The file is parsed once; one too large to be a settings file is reported
// and loads as 0 everywhere, as an unreadable one does.
void LoadCardLayoutFrom(const std::string& path);
// The same into layout; returns how many of the keys the file lacks (all of
// them when it cannot be read), the first of them in firstMissing.
int ReadCardLayout(const IniSnapshot& keys, CardLayoutRecord& layout, std::string* firstMissing = nullptr);
// The same from the file at path; one that cannot be read lacks every key.
int ReadCardLayout(const std::string& path, CardLayoutRecord& layout, std::string* firstMissing = nullptr);
// The values of a kind that the engine can use, lowest and highest.
std::pair<int32_t, int32_t> UsableLayoutRange(LayoutValueKind kind);

// A value of the layout that the engine reads and cannot use: it would make it
// read outside a page or misbehave.
struct LayoutFault {
  std::string key;  // e.g. ban_col_2_1
  int32_t value = 0, low = 0, high = 0;
  std::string Text() const;  // "key=value (low~high)"
  friend bool operator==(const LayoutFault&, const LayoutFault&) = default;
};
// Every such value, in key order. Values the engine never reads are not
// judged: the fields of a period that has none of them, a block or an elective
// without a column, the step of the subject code's form not in use,
// skip_yh_col, and every value of a period left unset (no timing marks).
std::vector<LayoutFault> CardLayoutFaults(const CardLayoutRecord& layout);
// The one check of a layout about to take the place of the one in use (a
// save of the settings form, an import, the update server's copy): the first
// fault of layout that inUse does not hold as well, so a value already in use
// never stops a save or an import of what the program exported.
std::optional<LayoutFault> NewCardLayoutFault(const CardLayoutRecord& layout, const CardLayoutRecord& inUse);

// Each save below sets its keys in one replace of the file: a failure throws
// std::runtime_error and leaves the file as it was.
// Writes every ReaderSettings key but scaner to the ini file at path, in the
// order the settings form saves them.
void SaveReaderSettingsTo(const std::string& path);
// Writes the 32 keys of one grade and period, then the grade's 20 short-answer
// keys.
void SaveCardLayoutTo(const std::string& path, int grade, int period);
// SaveCardLayoutTo for every grade and, within it, every period, in that order.
void SaveWholeCardLayoutTo(const std::string& path);
