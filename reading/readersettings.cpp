/*
 * Loads and saves the scanner settings and the card layout as text keys, and judges layout values
 * against the ranges card reading can use. Each load parses its file once into a snapshot and
 * reads every key with a default. ForEachLayoutValue walks the layout in one fixed key order, and
 * kPeriodFieldTable ties each period key to a PeriodLayout member and its kind. CardLayoutFaults
 * judges only the values EngineReads says are read, and NewCardLayoutFault refuses only faults the
 * layout in use lacks. Each save gathers all its entries and hands them to WriteConfigStrings in a
 * single call.
 */
#include "reading/readersettings.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "core/inifile.h"
#include "core/uihooks.h"
#include "core/textutil.h"
#include "core/workcontext.h"
#include "platform/numtext/numtext.h"
#include "reading/currentcard.h"
#include "reading/engine/state.h"

CardLayoutRecord CardLayout;

// The member name is stringized as the key stem, so each key equals its member's name:
// FIELD(ban_col, ...) gives key "ban_col" with pointer &PeriodLayout::ban_col. The table's order
// is the key order of loads and saves.
#define FIELD(name, label, kind) PeriodField{#name, label, &PeriodLayout::name, LayoutValueKind::kind}
const std::array<PeriodField, kPeriodFields> kPeriodFieldTable = {{
    FIELD(time_col, "카드 전체칼럼수", MarkCount),
    FIELD(ban_col, "[반] 시작칼럼", Column),
    FIELD(ban_lin, "[반] 시작라인", Line),
    FIELD(skip_ban_col, "[반] Skip칼럼", ColumnSkip),
    FIELD(skip_ban_lin, "[반] Skip라인", LineSkip),
    FIELD(bun_col, "[번호] 시작칼럼", Column),
    FIELD(bun_lin, "[번호] 시작라인", Line),
    FIELD(skip_bun_col, "[번호] Skip칼럼", ColumnSkip),
    FIELD(skip_bun_lin, "[번호] Skip라인", LineSkip),
    FIELD(yh_col, "[선택과목] 시작칼럼", Column),
    FIELD(yh_lin, "[선택과목] 시작라인", Line),
    FIELD(skip_yh_col, "[선택과목] Skip칼럼", ColumnSkip),
    FIELD(skip_yh_lin, "[선택과목] Skip라인", LineSkip),
    FIELD(gwa1_col, "[과목코드1] 컬럼", Column),
    FIELD(gwa1_lin, "[과목코드1] 라인", Line),
    FIELD(gwa2_col, "[과목코드2] 칼럼", Column),
    FIELD(gwa2_lin, "[과목코드2] 라인", Line),
    FIELD(skip_gwa_col, "[과목코드] Skip칼럼", ColumnSkip),
    FIELD(skip_gwa_lin, "[과목코드] Skip라인", LineSkip),
    FIELD(gwa_pos, "[과목코드] 자리수", Digits),
    FIELD(gwa_mark_num, "[과목코드] 개수", Choices),
    FIELD(munhang1_num, "[객관식블럭1] 문항개수", Questions),
    FIELD(munhang1_col, "[객관식블럭1] 칼럼", Column),
    FIELD(munhang1_lin, "[객관식블럭1] 라인", Line),
    FIELD(munhang2_num, "[객관식블럭2] 문항개수", Questions),
    FIELD(munhang2_col, "[객관식블럭2] 칼럼", Column),
    FIELD(munhang2_lin, "[객관식블럭2] 라인", Line),
    FIELD(munhang3_num, "[객관식블럭3] 문항개수", Questions),
    FIELD(munhang3_col, "[객관식블럭3] 칼럼", Column),
    FIELD(munhang3_lin, "[객관식블럭3] 라인", Line),
    FIELD(skip_munhang_col, "[객관식] Skip칼럼", ColumnSkip),
    FIELD(skip_munhang_lin, "[객관식] Skip라인", LineSkip),
}};
#undef FIELD

namespace {

// Key("ban_col", 2, 1) gives "ban_col_2_1": grade first, then period or short-answer number.
std::string Key(const char* name, int a) { return std::string(name) + "_" + std::to_string(a); }
std::string Key(const char* name, int a, int b) { return Key(name, a) + "_" + std::to_string(b); }

// The file is parsed once for the whole load. Every value of a file that
// exists but cannot be read is its default; one too large to be a settings
// file is also reported.
struct IniReader {
  IniSnapshot keys;
  // A file too large is reported and any other runtime_error is dropped silently. In both cases
  // keys stays an empty snapshot, so every read returns its default.
  explicit IniReader(const std::string& path) {
    try {
      keys = IniSnapshot(path);
    } catch (const IniTooLarge& e) {
      ui::MessageBox(e.what(), "알림", ui::kFlagWarning);
    } catch (const std::runtime_error&) {
    }
  }
  int32_t integer(const std::string& key, const char* def) const { return ParseIntText(keys.Read(key, def)); }
  double real(const std::string& key, const char* def) const { return ParseRealText(keys.Read(key, def)); }
};

}  // namespace

int32_t ParseIntText(std::string_view text) { return ParseLeadingInt(text, 99); }

// Cuts the view at its first NUL, so the C string numtext::Parse receives holds the same
// characters the view shows; a view without a NUL is copied whole.
double ParseRealText(std::string_view text) {
  const std::string terminated(text.substr(0, text.find('\0')));
  return numtext::Parse(terminated.c_str());
}

// Left-pads the three-decimal text to seven characters: 16.68 becomes "16.680", six characters,
// and is written " 16.680". Longer text such as "1234.500" is left as it is.
std::string FormatRealText(double value) {
  const std::string digits = numtext::Fixed(value, 3);
  return digits.size() < 7 ? std::string(7 - digits.size(), ' ') + digits : digits;
}

void LoadReaderSettingsFrom(const std::string& path) {
  // These three hold even when the file cannot be read. scaner is then read again with the same
  // default of 1.
  LineCount = 100;
  QuestionCount = 60;
  ReaderSettingsRecord& s = ReaderSettings;
  s.scaner = 1;
  IniReader ini(path);
  // A missing key yields its default text, which goes through the same parse: line_height defaults
  // to 16.68.
  s.scaner = ini.integer("scaner", "1");
  s.side = ini.integer("side", "0");
  s.dpi = ini.integer("dpi", "0");
  s.time_sen = ini.integer("time_sen", "4");
  s.mark_sen = ini.integer("mark_sen", "4");
  s.time_start = ini.integer("time_start", "20");
  s.time_last = ini.integer("time_last", "34");
  s.time_left = ini.integer("time_left", "10");
  s.time_right = ini.integer("time_right", "10");
  s.start_line = ini.real("start_line", "6");
  s.line_height = ini.real("line_height", "16.68");
  s.mark_width = ini.integer("mark_width", "3");
  s.mark_height = ini.integer("mark_height", "1");
  s.mark_num = ini.integer("mark_num", "10");
}

void LoadReaderSettings() { LoadReaderSettingsFrom(Work.OmrIniPath); }

namespace {

// Every value of the layout with its key and kind, in the order the keys are read.
template <typename Layout, typename Visit>
void ForEachLayoutValue(Layout& layout, Visit visit) {
  for (int g = 1; g <= kGrades; ++g) {
    auto& grade = layout.grades[g - 1];
    for (int p = 1; p <= kPeriods; ++p)
      for (const PeriodField& f : kPeriodFieldTable) visit(Key(f.key, g, p), layout.at(g, p).*f.member, f.kind);
    // Short answers belong to the grade, so their keys follow all five periods of that grade. This
    // gives 3 × (5 × 32 + 9 × 2 + 2) = 540 keys in all.
    for (int n = 1; n <= kShortAnswers; ++n) {
      visit(Key("ju_col", g, n), grade.ju_col[n - 1], LayoutValueKind::Column);
      visit(Key("ju_lin", g, n), grade.ju_lin[n - 1], LayoutValueKind::Line);
    }
    visit(Key("skip_ju_col", g), grade.skip_ju_col, LayoutValueKind::ColumnSkip);
    visit(Key("skip_ju_lin", g), grade.skip_ju_lin, LayoutValueKind::LineSkip);
  }
}

}  // namespace

int ReadCardLayout(const IniSnapshot& keys, CardLayoutRecord& layout, std::string* firstMissing) {
  // A control-character default marks a key as absent. An absent key counts as missing and loads
  // as 0; a key present with any text is parsed.
  static const std::string kAbsent = "\x01";
  int missing = 0;
  ForEachLayoutValue(layout, [&](const std::string& key, int32_t& value, LayoutValueKind) {
    const std::string text = keys.Read(key, kAbsent);
    // missing++ == 0 is true only for the first absent key, so firstMissing receives the first in
    // key order while missing counts every one.
    if (text == kAbsent && missing++ == 0 && firstMissing) *firstMissing = key;
    value = text == kAbsent ? 0 : ParseIntText(text);
  });
  return missing;
}

int ReadCardLayout(const std::string& path, CardLayoutRecord& layout, std::string* firstMissing) {
  IniSnapshot keys;
  try {
    // A file that cannot be read leaves keys empty, so every key reads as absent and the result is
    // 540. Unlike LoadCardLayoutFrom, nothing is reported.
    keys = IniSnapshot(path);
  } catch (const std::runtime_error&) {
  }
  return ReadCardLayout(keys, layout, firstMissing);
}

// The missing count is dropped: absent keys simply load as 0.
void LoadCardLayoutFrom(const std::string& path) { ReadCardLayout(IniReader(path).keys, CardLayout); }

std::pair<int32_t, int32_t> UsableLayoutRange(LayoutValueKind kind) {
  // Line ranges follow GridLineCount at the time of the call. With 100 lines, Line allows 0 to 100
  // and LineSkip 0 to 99. The max keeps LineSkip's range from inverting when there are no lines.
  // Digits accepts any value and so never faults.
  const int32_t lines = GridLineCount();
  switch (kind) {
    case LayoutValueKind::MarkCount:
      return {0, kMaxMarks};
    case LayoutValueKind::Column:
      return {0, kMaxMarks};
    case LayoutValueKind::Line:
      return {0, lines};
    case LayoutValueKind::ColumnSkip:
      return {0, kMaxMarks - 1};
    case LayoutValueKind::LineSkip:
      return {0, std::max(lines - 1, 0)};
    case LayoutValueKind::Questions:
      return {0, kAnswerSlots};
    case LayoutValueKind::Choices:
      return {0, 99};
    case LayoutValueKind::Digits:
      return {INT32_MIN, INT32_MAX};
  }
  // Reached only for a value outside the enum; its range {0,0} passes only 0.
  return {0, 0};
}

std::string LayoutFault::Text() const {
  // Key ban_col_2_1 with value -1 and range 0 to 10 gives "ban_col_2_1=-1 (0~10)".
  return key + "=" + std::to_string(value) + " (" + std::to_string(low) + "~" + std::to_string(high) + ")";
}

namespace {

// Whether card reading reads the field of a period (1 to 5) with this layout.
bool EngineReads(const PeriodLayout& l, int period, int32_t PeriodLayout::*m) {
  using P = PeriodLayout;
  // time_col is always judged, even when 0. Every other field of a period whose time_col is 0 is
  // skipped.
  if (m == &P::time_col) return true;
  if (l.time_col == 0) return false;  // no page has no marks: nothing else is read
  // period is 1-based while the constants are 0-based indexes, hence the +1. Electives are read in
  // periods 1 and 2, subject codes in period 5.
  const bool elective = period == kFirstPeriod + 1 || period == kSecondPeriod + 1;
  const bool subjects = period == kInquiryPeriod + 1;
  if (m == &P::skip_yh_col) return false;
  if (m == &P::yh_col) return elective;
  if (m == &P::yh_lin || m == &P::skip_yh_lin) return elective && l.yh_col != 0;
  if (m == &P::gwa1_col || m == &P::gwa1_lin || m == &P::gwa2_col || m == &P::gwa2_lin || m == &P::skip_gwa_lin ||
      m == &P::gwa_pos)
    return subjects;
  // With gwa_pos 2 the code takes two columns separated by skip_gwa_col. Any other gwa_pos reads
  // one column of gwa_mark_num choices.
  if (m == &P::skip_gwa_col) return subjects && l.gwa_pos == 2;
  if (m == &P::gwa_mark_num) return subjects && l.gwa_pos != 2;
  // A block's count and line are judged only when the block has a column. The column itself
  // reaches the final return true and is always judged.
  if (m == &P::munhang1_num || m == &P::munhang1_lin) return l.munhang1_col != 0;
  if (m == &P::munhang2_num || m == &P::munhang2_lin) return l.munhang2_col != 0;
  if (m == &P::munhang3_num || m == &P::munhang3_lin) return l.munhang3_col != 0;
  if (m == &P::skip_munhang_col || m == &P::skip_munhang_lin)
    return l.munhang1_col != 0 || l.munhang2_col != 0 || l.munhang3_col != 0;
  return true;  // class, number and the blocks' columns
}

}  // namespace

std::vector<LayoutFault> CardLayoutFaults(const CardLayoutRecord& layout) {
  std::vector<LayoutFault> faults;
  // Faults are appended as the walk meets them, so they come out in key order.
  const auto judge = [&faults](const std::string& key, int32_t value, LayoutValueKind kind) {
    const auto [low, high] = UsableLayoutRange(kind);
    if (value < low || value > high) faults.push_back({key, value, low, high});
  };
  for (int g = 1; g <= kGrades; ++g) {
    for (int p = 1; p <= kPeriods; ++p)
      for (const PeriodField& f : kPeriodFieldTable)
        if (EngineReads(layout.at(g, p), p, f.member)) judge(Key(f.key, g, p), layout.at(g, p).*f.member, f.kind);
    // The short answers are read by the grade's second period only.
    if (layout.at(g, kSecondPeriod + 1).time_col == 0) continue;
    const GradeLayout& grade = layout.grades[g - 1];
    for (int n = 1; n <= kShortAnswers; ++n) {
      judge(Key("ju_col", g, n), grade.ju_col[n - 1], LayoutValueKind::Column);
      judge(Key("ju_lin", g, n), grade.ju_lin[n - 1], LayoutValueKind::Line);
    }
    judge(Key("skip_ju_col", g), grade.skip_ju_col, LayoutValueKind::ColumnSkip);
    judge(Key("skip_ju_lin", g), grade.skip_ju_lin, LayoutValueKind::LineSkip);
  }
  return faults;
}

std::optional<LayoutFault> NewCardLayoutFault(const CardLayoutRecord& layout, const CardLayoutRecord& inUse) {
  // Faults compare by key, value and range. If the layout in use holds ban_col_1_1=-1, the same
  // value in layout passes, while -2 is returned. Both lists take GridLineCount from the same
  // call.
  const std::vector<LayoutFault> old = CardLayoutFaults(inUse);
  for (const LayoutFault& f : CardLayoutFaults(layout))
    if (std::find(old.begin(), old.end(), f) == old.end()) return f;
  return std::nullopt;
}

void SaveReaderSettingsTo(const std::string& path) {
  const ReaderSettingsRecord& s = ReaderSettings;
  // A real setting the file holds as a number of this same value goes back as
  // it is held: a save writes three decimals, and must not cut a fourth.
  const IniSnapshot file(path);
  const auto real = [&file](const char* key, double value) {
    std::string held = file.Read(key, "");
    // When the teacher changed the value, or the held text is not decimal number text,
    // FormatRealText writes it fresh.
    return IsNumberText(held, NumberForm::kDecimal) && ParseRealText(held) == value ? held : FormatRealText(value);
  };
  // scaner is never written, though LoadReaderSettingsFrom reads it.
  WriteConfigStrings(path, {{"side", std::to_string(s.side)},
                            {"dpi", std::to_string(s.dpi)},
                            {"time_sen", std::to_string(s.time_sen)},
                            {"mark_sen", std::to_string(s.mark_sen)},
                            {"time_start", std::to_string(s.time_start)},
                            {"time_last", std::to_string(s.time_last)},
                            {"time_left", std::to_string(s.time_left)},
                            {"time_right", std::to_string(s.time_right)},
                            {"start_line", real("start_line", s.start_line)},
                            {"line_height", real("line_height", s.line_height)},
                            {"mark_width", std::to_string(s.mark_width)},
                            {"mark_height", std::to_string(s.mark_height)},
                            {"mark_num", std::to_string(s.mark_num)}});
}

namespace {

// The keys of one grade and period in the order the settings form saves them.
void AddCardLayoutEntries(ConfigEntries& entries, int grade, int period) {
  const GradeLayout& gl = CardLayout.grades[grade - 1];
  // The grade's short-answer keys follow every period's keys. A whole-layout save therefore adds
  // them five times per grade, with the same values each time.
  for (const PeriodField& f : kPeriodFieldTable)
    entries.emplace_back(Key(f.key, grade, period), std::to_string(CardLayout.at(grade, period).*f.member));
  for (int n = 1; n <= kShortAnswers; ++n) {
    entries.emplace_back(Key("ju_col", grade, n), std::to_string(gl.ju_col[n - 1]));
    entries.emplace_back(Key("ju_lin", grade, n), std::to_string(gl.ju_lin[n - 1]));
  }
  entries.emplace_back(Key("skip_ju_col", grade), std::to_string(gl.skip_ju_col));
  entries.emplace_back(Key("skip_ju_lin", grade), std::to_string(gl.skip_ju_lin));
}

}  // namespace

void SaveCardLayoutTo(const std::string& path, int grade, int period) {
  ConfigEntries entries;
  AddCardLayoutEntries(entries, grade, period);
  // All keys go in one write, so one failure leaves the file unchanged.
  WriteConfigStrings(path, entries);
}

void SaveWholeCardLayoutTo(const std::string& path) {
  ConfigEntries entries;
  for (int g = 1; g <= kGrades; ++g)
    for (int p = 1; p <= kPeriods; ++p) AddCardLayoutEntries(entries, g, p);
  WriteConfigStrings(path, entries);
}
