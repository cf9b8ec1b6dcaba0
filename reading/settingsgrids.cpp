/*
 * Maps the settings form's two grids onto the records they edit, using row numbers as the only
 * link between a grid and its record. Reader-grid rows 1 to 9 map onto the reader settings: rows 5
 * and 6 are reals, the rest 32-bit integers. Layout-grid rows 1 to 52 map onto one grade and
 * period of the card layout, each with its field, ini key and label worked out by the same row
 * arithmetic. Save, export and import move the in-memory records to and from ini files, and the
 * test-page callback frames a scanned page with the settings in memory.
 */
#include "reading/settingsgrids.h"

#include <stdexcept>

#include "core/fileutil.h"
#include "core/inifile.h"
#include "core/uihooks.h"
#include "core/workcontext.h"
#include "examdata/datascreen.h"
#include "platform/numtext/numtext.h"
#include "reading/cardreader.h"
#include "reading/engine/engine.h"
#include "reading/scanacquire.h"

// Indexed by row - 1; the texts keep their surrounding blanks as they stand.
const std::array<ReaderRow, kReaderRows> kReaderRowTable = {{
    {"타이밍마크 상단라인 ", " 타이밍 시작위치"},
    {"타이밍마크 하단라인 ", " 타이밍 마지막위치"},
    {"타이밍마크 왼쪽여백 ", " 타이밍마크 왼쪽여백 "},
    {"타이밍마크 오른쪽여백 ", " 타이밍마크 오른쪽여백 "},
    {"1라인 시작위치 ", " 마킹시작라인위치"},
    {"1라인 간격 ", " 마킹간라인간격"},
    {"가로 인식 크기 ", " 마킹 가로 크기 "},
    {"세로 인식 크기 ", " 마킹 세로 크기 "},
    {"마크 인식픽셀 갯수 ", " 마크 인식픽셀 갯수 "},
}};

namespace {

constexpr int kStartLineRow = 5;
constexpr int kLineHeightRow = 6;
// After the 32 per-period rows come the short-answer pairs: row 33 + 2k is block k+1's column, row
// 34 + 2k its line.
constexpr int kFirstShortAnswerRow = kPeriodFields + 1;                 // 33
// Row 51 is the grade's skip column and row 52, the last, its skip line.
constexpr int kSkipShortColumnRow = kFirstShortAnswerRow + 2 * kShortAnswers;  // 51

// The integer settings of the reader grid by row; rows 5 and 6 are the reals.
int32_t* ReaderInteger(ReaderSettingsRecord& s, int row) {
  // Slots for rows 5 and 6 are null because those two settings are reals; a row outside 1 to 9
  // also gives null, which callers take as no integer field.
  int32_t* fields[kReaderRows] = {&s.time_start, &s.time_last,  &s.time_left,   &s.time_right, nullptr,
                                  nullptr,       &s.mark_width, &s.mark_height, &s.mark_num};
  return row >= 1 && row <= kReaderRows ? fields[row - 1] : nullptr;
}

}  // namespace

std::string GeneralNumberText(double value) { return numtext::General(value, 15); }

std::string ReaderRowText(const ReaderSettingsRecord& s, int row) {
  if (row == kStartLineRow) return GeneralNumberText(s.start_line);
  if (row == kLineHeightRow) return GeneralNumberText(s.line_height);
  // The cast only lets the shared lookup serve; the field is only read here, and a row outside 1
  // to 9 gives an empty text.
  const int32_t* v = ReaderInteger(const_cast<ReaderSettingsRecord&>(s), row);
  return v ? std::to_string(*v) : std::string();
}

NumberForm ReaderRowForm(int row) {
  return row == kStartLineRow || row == kLineHeightRow ? NumberForm::kDecimal : NumberForm::kWhole;
}

// A row outside 1 to 9 changes nothing.
void SetReaderRow(ReaderSettingsRecord& s, int row, std::string_view text) {
  if (row == kStartLineRow) {
    s.start_line = ParseRealText(text);
  } else if (row == kLineHeightRow) {
    s.line_height = ParseRealText(text);
  } else if (int32_t* v = ReaderInteger(s, row)) {
    *v = ParseIntText(text);
  }
}

std::string LayoutRowLabel(int row) {
  if (row >= 1 && row <= kPeriodFields) return kPeriodFieldTable[row - 1].label;
  // Example: row 36 is offset 3 from row 33, so item 3 / 2 + 1 = 2, and the odd offset makes it
  // "[주관식블럭2] 라인"; a row outside 1 to 52 gets an empty label.
  if (row >= kFirstShortAnswerRow && row < kSkipShortColumnRow) {
    const int item = (row - kFirstShortAnswerRow) / 2 + 1;
    const bool column = (row - kFirstShortAnswerRow) % 2 == 0;
    return "[주관식블럭" + std::to_string(item) + "] " + (column ? "컬럼" : "라인");
  }
  if (row == kSkipShortColumnRow) return "[주관식] Skip칼럼";
  if (row == kSkipShortColumnRow + 1) return "[주관식] Skip라인";
  return {};
}

int32_t& LayoutRowField(CardLayoutRecord& layout, int gradeIndex, int periodIndex, int row) {
  // Every index is checked before any array is touched, since a reference has no empty case to
  // return.
  if (gradeIndex < 0 || gradeIndex >= kGrades || periodIndex < 0 || periodIndex >= kPeriods || row < 1 ||
      row > kLayoutRows)
    throw std::out_of_range("layout grid row out of range");
  GradeLayout& g = layout.grades[gradeIndex];
  // Rows 1 to 32 go through the period field table's pointer-to-member into the chosen period;
  // later rows belong to the grade and ignore periodIndex.
  if (row <= kPeriodFields) return g.periods[periodIndex].*kPeriodFieldTable[row - 1].member;
  if (row < kSkipShortColumnRow) {
    // Zero-based here, unlike the label: row 50 has offset 17, so item 8, and the odd offset picks
    // ju_lin[8].
    const int item = (row - kFirstShortAnswerRow) / 2;
    return (row - kFirstShortAnswerRow) % 2 == 0 ? g.ju_col[item] : g.ju_lin[item];
  }
  return row == kSkipShortColumnRow ? g.skip_ju_col : g.skip_ju_lin;
}

std::string LayoutRowKey(int gradeIndex, int periodIndex, int row) {
  if (row < 1 || row > kLayoutRows) throw std::out_of_range("layout grid row out of range");
  // Keys count from 1: gradeIndex 2 with row 33 gives "ju_col_3_1". Only the row is checked; the
  // indices go into the text as given.
  const std::string grade = std::to_string(gradeIndex + 1);
  if (row <= kPeriodFields)
    return std::string(kPeriodFieldTable[row - 1].key) + "_" + grade + "_" + std::to_string(periodIndex + 1);
  if (row < kSkipShortColumnRow) {
    const int item = (row - kFirstShortAnswerRow) / 2 + 1;
    return ((row - kFirstShortAnswerRow) % 2 == 0 ? "ju_col_" : "ju_lin_") + grade + "_" + std::to_string(item);
  }
  return (row == kSkipShortColumnRow ? "skip_ju_col_" : "skip_ju_lin_") + grade;
}

std::string LayoutSaveRefusal(const LayoutFault& fault, int gradeIndex, int periodIndex) {
  std::string name = fault.key;
  // Every row is tried, so a key shared by several rows takes the last one's label; with no match
  // the bare key stays.
  for (int row = 1; row <= kLayoutRows; ++row)
    if (LayoutRowKey(gradeIndex, periodIndex, row) == fault.key) name = LayoutRowLabel(row) + "(" + fault.key + ")";
  return CannotHoldText(name, RangeText(fault.low, fault.high), std::to_string(fault.value)) +
         "\n\n보관하지 않았습니다.";
}

// Rows 1 to 9 and 22 to 32 show for every period; a period index outside 0 to 4 hides nothing.
bool LayoutRowHidden(int periodIndex, int row) {
  const bool electiveRows = row >= 10 && row <= 13;  // used by periods 1 and 2
  const bool subjectRows = row >= 14 && row <= 21;   // used by period 5
  const bool shortRows = row >= kFirstShortAnswerRow && row <= kLayoutRows;  // used by period 2
  switch (periodIndex) {
    case 0:
      return subjectRows || shortRows;
    case 1:
      return subjectRows;
    case 2:
    case 3:
      return electiveRows || subjectRows || shortRows;
    case 4:
      return electiveRows || shortRows;
    default:
      return false;
  }
}

void WriteSettings(const std::string& setupPath, int gradeIndex, int periodIndex) {
  // Reader settings go first; if that write throws, the layout file is not touched.
  SaveReaderSettingsTo(Work.OmrIniPath);
  // The ini keys number grades and periods from 1, hence the +1 on both indices.
  SaveCardLayoutTo(setupPath, gradeIndex + 1, periodIndex + 1);
}

void ExportCardLayout(const std::string& path) {
  // Same order as WriteSettings, but with every grade and period.
  SaveReaderSettingsTo(Work.OmrIniPath);
  SaveWholeCardLayoutTo(path);
}

bool ImportCardLayout(const std::string& path) {
  // A file that cannot be read, or one that is no card layout, would load as
  // zeros everywhere and overwrite the stored layout with them; values no card
  // has would leave every card unreadable.
  const auto refuse = [&path](const std::string& why) {
    ui::MessageBox(path + why + "\n\n불러오지 않았습니다.", "알림", ui::kFlagWarning);
    return false;
  };
  if (!CanReadFile(path)) return refuse(" 파일을 열 수 없습니다.");
  IniSnapshot keys;
  try {
    keys = IniSnapshot(path);
  } catch (const std::runtime_error& e) {
    ui::MessageBox(std::string(e.what()) + "\n\n불러오지 않았습니다.", "알림", ui::kFlagWarning);
    return false;
  }
  CardLayoutRecord imported;
  // The refusal applies only when the count returned equals kCardLayoutKeys, that is, no key at
  // all was found; a file with even one key is taken.
  if (ReadCardLayout(keys, imported) == kCardLayoutKeys) return refuse(" 파일에 답안지 설정이 없습니다.");
  // Nothing is assigned before this check passes, so a refused file leaves CardLayout and both ini
  // files as they were.
  if (const auto fault = NewCardLayoutFault(imported, CardLayout))
    return refuse(" 파일의 답안지 설정 " +
                  CannotHoldText(fault->key, RangeText(fault->low, fault->high), std::to_string(fault->value)));
  CardLayout = imported;
  // Through ExportCardLayout the whole imported layout reaches the setup file, and omr.ini's
  // reader keys are written again unchanged.
  ExportCardLayout(Work.OmrSetupIniPath);
  return true;
}

int32_t DrawTestFrames() {
  LocateMarksOfPage();
  FrameWholeGrid();
  return 0;
}

void OnTestPage(PageImage page, uint8_t& stop, const std::function<void(const PageView& framed)>& show) {
  // Drawing and showing both run inside WithReadablePage's callback, so show gets the display copy
  // while the page is still bound.
  WithReadablePage(page.view(), [&] {
    DrawTestFrames();
    if (show) show(DisplayBitmap);
  });
  // Zero asks for the next page; the page count rises after every page, whether or not show was
  // given.
  stop = 0;
  ++PageNumber;
}
