/*
 * Reads one scanned page into CurrentCard and carries it through to storing. ReadPage binds the
 * page at reading scale. ReadCard then checks period, grade and the external reader, and locates
 * timing marks, which must number exactly the layout's time_col. DecodeCard fills every field from
 * the layout, and the check loop rebuilds the error list on each pass until the card passes or the
 * faulty-card dialog skips or stops it. Errors live in host.CardErrorCount and
 * CurrentCard.errorText together, so they are only changed through AddCardError and
 * ClearCardErrors.
 */
#include "reading/cardreader.h"

#include <algorithm>
#include <array>

#include "core/uihooks.h"
#include "core/textutil.h"
#include "core/workcontext.h"
#include "reading/currentcard.h"
#include "reading/engine/engine.h"
#include "reading/readersettings.h"
#include "reading/scanacquire.h"

namespace {

// Period index 1 ("2교시") numbers its blocks from fixed questions.
constexpr std::array<int, 3> kSecondPeriodBlockStarts = {0, 10, 22};

// A field of single-choice digits (class, number, two-digit subject code, short
// answer): digit d lies skipCol + 1 columns right of digit d - 1, choice i of a
// digit skipLine + 1 lines below choice 0.
std::string ReadDigits(int32_t column, int32_t line, int32_t skipCol, int32_t skipLine, int digits) {
  // Every position is overwritten below; the blanks only fix the length.
  std::string text(digits, ' ');
  int64_t c = column;
  for (int d = 0; d < digits; ++d) {
    // Ten choices, one per digit value, each skipLine + 1 lines apart; r is -1 for no mark and -2
    // for several.
    const int r = ReadSingleMark(GridPosition(c), line, 10, GridStep(int64_t{skipLine} + 1));
    // The column value drops by skipCol + 1 per digit: column 20 with skipCol 1 reads digits at 20
    // and 18.
    c -= int64_t{skipCol} + 1;
    text[d] = MarkCharacter(r, 10, 0);
  }
  return text;
}

std::string ReadSubjectCode(const PeriodLayout& L, int32_t column, int32_t line) {
  // A gwa_pos of 2 reads the code as two digit fields; otherwise one list of gwa_mark_num choices
  // gives the code directly.
  if (L.gwa_pos == 2) return ReadDigits(column, line, L.skip_gwa_col, L.skip_gwa_lin, 2);
  const int r = ReadSingleMark(column, line, L.gwa_mark_num, GridStep(int64_t{L.skip_gwa_lin} + 1));
  if (r == -1) return "  ";
  // Several marks (-2) or a choice past gwa_mark_num or code 99 give "**", which the subject
  // checks flag; choice r = 11 gives code 12, "12".
  if (r < 0 || r >= L.gwa_mark_num || r + 1 > 99) return "**";
  const int code = r + 1;
  return {char('0' + code / 10), char('0' + code % 10)};
}

// Multiple-choice blocks into the answer slots; false when the blocks ask for
// more slots than a card holds.
bool ReadAnswerBlocks(const PeriodLayout& L, int period) {
  const std::array<std::array<int, 3>, 3> blocks = {{{L.munhang1_num, L.munhang1_col, L.munhang1_lin},
                                                     {L.munhang2_num, L.munhang2_col, L.munhang2_lin},
                                                     {L.munhang3_num, L.munhang3_col, L.munhang3_lin}}};
  bool fits = true;
  int slot = 0;
  const int32_t choiceStep = GridStep(-(int64_t{L.skip_munhang_col} + 1));
  for (size_t b = 0; b < blocks.size(); ++b) {
    // For kSecondPeriod each block starts at a fixed slot (0, 10, 22), even when an earlier block
    // held fewer questions; other periods go on from the previous block's last slot.
    if (period == kSecondPeriod) slot = kSecondPeriodBlockStarts[b];
    const auto [count, column, firstLine] = blocks[b];
    // A block with column 0 is absent and takes no slot.
    if (column == 0) continue;
    int64_t line = firstLine;
    for (int j = 0; j < count; ++j) {
      // A question off the card takes no slot and leaves the line where it
      // is, so neither does any later question of the block.
      if (column <= 0 || line <= 0) break;
      // Past slot 60 the rest of the block is dropped and fits turns false; the later blocks are
      // still tried.
      if (slot >= kAnswerSlots) {
        fits = false;
        break;
      }
      // The slot is counted before the read, so the answer lands in answers[slot - 1].
      ++slot;
      const int mask = ReadMarkMask(column, GridPosition(line), 5, choiceStep);
      line += int64_t{L.skip_munhang_lin} + 1;
      CurrentCard.answers[slot - 1] = MaskToDigits(mask);
    }
  }
  return fits;
}

// The question checks of the first pass.
void CheckQuestions(CardReadingHost& host, int period) {
  // Clamped so that q - 1 stays inside the answers array whatever QuestionCount holds.
  const int questions = std::clamp<int>(QuestionCount, 0, kAnswerSlots);
  for (int q = 1; q <= questions; ++q) {
    const std::string& a = CurrentCard.answers[q - 1];
    bool error;
    // A short answer is always three characters, so a blank reads as three blanks and several
    // marks as "*". A multiple-choice answer is empty for none and longer than one digit for
    // several.
    if (period == kSecondPeriod && IsShortAnswerQuestion(q)) {
      error = host.SpaceChecked() && a == "   ";
      if (!error) error = host.DoubleChecked() && HasDoubleMark(a);
    } else {
      error = (host.SpaceChecked() && a.empty()) || (host.DoubleChecked() && a.size() > 1);
    }
    // For example, question 7 with marks 2 and 4 adds "7번(24)".
    if (error) AddCardError(host, std::to_string(q) + "번(" + a + ")");
  }
}

// Runs on every pass, so class and number edited in the faulty-card dialog are checked again.
void CheckFields(CardReadingHost& host, int period) {
  const AnswerCard& c = CurrentCard;
  if (HasBlankOrDoubleMark(c.classText)) {
    AddCardError(host, "반");
  } else if (ParseLeadingInt(c.classText, static_cast<int>(c.classText.size())) != host.SelectedClass()) {
    AddCardError(host, "선택한 (" + std::to_string(host.SelectedClass()) + ")반과 마킹한(" + c.classText +
                           ")반이 틀립니다.");
  }
  if (HasBlankOrDoubleMark(c.numberText)) AddCardError(host, "번호");
  if ((period == kFirstPeriod || period == kSecondPeriod) && HasBlankOrDoubleMark(c.electiveText))
    AddCardError(host, "선택과목");
  if (period == kInquiryPeriod && HasBlankOrDoubleMark(c.subject1Text)) AddCardError(host, "과목1");
  // The second subject may stay blank; only several marks count as an error.
  if (period == kInquiryPeriod && HasDoubleMark(c.subject2Text)) AddCardError(host, "과목2");
}

}  // namespace

bool DecodeCard(int grade, int period) {
  // grade is 1-based into grades, period a 0-based index into periods.
  const GradeLayout& G = CardLayout.grades[grade - 1];
  const PeriodLayout& L = G.periods[period];
  AnswerCard& c = CurrentCard;

  c.classText = ReadDigits(L.ban_col, L.ban_lin, L.skip_ban_col, L.skip_ban_lin, 2);
  c.numberText = ReadDigits(L.bun_col, L.bun_lin, L.skip_bun_col, L.skip_bun_lin, 2);

  c.electiveText = " ";
  if (period == kFirstPeriod || period == kSecondPeriod) {
    const int r = ReadSingleMark(L.yh_col, L.yh_lin, 2, GridStep(int64_t{L.skip_yh_lin} + 1));
    // A yh_col of 0 means the layout has no elective field, and the elective reads as "1".
    // Otherwise choice 0 gives '1' and choice 1 gives '2'.
    c.electiveText = std::string(1, L.yh_col == 0 ? '1' : MarkCharacter(r, 2, 1));
  }

  c.subject1Text = "  ";
  c.subject2Text = "  ";
  if (period == kInquiryPeriod) {
    c.subject1Text = ReadSubjectCode(L, L.gwa1_col, L.gwa1_lin);
    c.subject2Text = ReadSubjectCode(L, L.gwa2_col, L.gwa2_lin);
  }

  // Slots that no block reaches stay empty, so they read as unanswered.
  for (std::string& a : c.answers) a.clear();
  const bool fits = ReadAnswerBlocks(L, period);

  if (period == kSecondPeriod) {
    for (int n = 0; n < kShortAnswers; ++n) {
      // Short answers come after the blocks and overwrite their slots.
      c.answers[kShortAnswerQuestions[n] - 1] = ReadDigits(G.ju_col[n], G.ju_lin[n], G.skip_ju_col, G.skip_ju_lin, 3);
    }
  }
  return fits;
}

int ReadCard(CardReadingHost& host) {
  const int period = host.PeriodIndex();
  const int grade = Work.Grade;
  // A page that cannot be read at all stops the run: every further page would
  // fail the same way.
  if (period < 0 || period >= kPeriods) {
    ui::MessageBox(kNoPeriodError, "오류", ui::kFlagError);
    return -2;
  }
  if (grade < 1 || grade > kGrades) {
    ui::MessageBox(kNoGradeError, "오류", ui::kFlagError);
    return -2;
  }
  if (const std::string problem = ExternalReaderProblem(); !problem.empty()) {
    ui::MessageBox(problem, "오류", ui::kFlagError);
    return -2;
  }
  const PeriodLayout& L = CardLayout.at(grade, period + 1);
  // MarkGrid is only valid after this call.
  LocateMarksOfPage();

  if (MarkGrid.markCount < 1) {
    AddTimingError("타이밍 마크를 찾을 수 없음 (용지 방향 확인)");
    // Dialog result 2 stops the run (-1); any other result skips the page.
    return host.ShowTimingMarkDialog() == 2 ? -1 : 0;
  }
  if (MarkGrid.markCount != L.time_col) {
    // Framing every box lets the dialog show where the wrong grid fell.
    FrameWholeGrid();
    AddTimingError("타이밍 마크 " + std::to_string(L.time_col) + "개가 정상인데 " + std::to_string(MarkGrid.markCount) +
                   "개로 인식함, 검정색 타이밍 마크 사이에 낙서가 있거나 타이밍 박스 중간이 흰색으로 잘못 스캔되었는지 확인");
    return host.ShowTimingMarkDialog() == 2 ? -1 : 0;
  }

  // The card is decoded once; later passes keep the operator's edits.
  const bool layoutFits = DecodeCard(grade, period);

  // Only pass 0 adds the layout error and the question checks, so answers edited in the dialog are
  // not checked again.
  for (int pass = 0;; ++pass) {
    ClearCardErrors(host);
    CheckFields(host, period);
    if (pass == 0) {
      if (!layoutFits) AddCardError(host, kLayoutTooLongError);
      CheckQuestions(host, period);
    }
    if (host.CardErrorCount == 0) break;
    const int result = host.ShowFaultyCardDialog();
    if (result == 2) return -2;
    // Result 0 saved edits and loops for another pass; 1 skips the card.
    if (result != 0) return 0;
  }
  return host.StoreCard();
}

void LocateMarksOfPage() {
  const ReaderSettingsRecord& s = ReaderSettings;
  SetSensitivityLevel(0, SensitivityThreshold(s.mark_sen), s.mark_num, s.mark_width, s.mark_height);
  LocateTimingMarks(SensitivityThreshold(s.time_sen), s.time_left, s.time_right, 1);
  ClearTimingErrors();
  // One blank, the same empty form that errorText uses.
  TimingErrorText.text = " ";
}

void FrameWholeGrid() {
  const SensitivityLevel& level = SensitivityTable[0];
  const int lines = GridLineCount();
  for (int l = 1; l <= lines; ++l) {
    for (int m = 1; m <= MarkGrid.markCount; ++m) {
      const int count = CountDarkPixels(m, l);
      // A box counts as marked from level 0's minDarkPixels up.
      const bool marked = count >= level.minDarkPixels;
      // The rectangle is widened by marginX on each side.
      FrameRect(DisplayBitmap, int64_t{MarkGrid.markLeft[m - 1]} - level.marginX,
                MarkGrid.lineTop[m - 1][l], int64_t{MarkGrid.markRight[m - 1]} + level.marginX,
                MarkGrid.lineBottom[m - 1][l], marked ? Rgb{255, 0, 0} : Rgb{192, 192, 192});
    }
  }
}

void WithReadablePage(const PageView& page, const std::function<void()>& work) {
  // halved owns the scaled pixels and must outlive scope, which views them.
  PageImage halved;
  PageView readable = page;
  if (ReaderSettings.dpi > 0) {
    halved = HalvePage(page);
    readable = halved.view();
  }
  // Frames are drawn on this copy, leaving the pixels being read untouched.
  PageImage display = PageImage::CopyOf(readable);
  ScopedPage scope(readable, display.view());
  work();
}

int ReadPage(CardReadingHost& host, const PageView& page) {
  int result = 0;
  WithReadablePage(page, [&] { result = ReadCard(host); });
  return result;
}

void OnScannedPage(CardReadingHost& host, PageImage page, uint8_t& stop) {
  // Any negative ReadCard result (-1 or -2) ends the run.
  stop = ReadPage(host, page.view()) < 0 ? 1 : 0;
  ++PageNumber;
}

void AddCardError(CardReadingHost& host, const std::string& text) {
  ++host.CardErrorCount;
  // errorText starts as one blank, so the entries read " 반, 번호".
  if (host.CardErrorCount > 1) CurrentCard.errorText += ", ";
  CurrentCard.errorText += text;
}

void ClearCardErrors(CardReadingHost& host) {
  host.CardErrorCount = 0;
  CurrentCard.errorText = " ";
}

bool HasBlankOrDoubleMark(const std::string& text) { return text.find_first_of(" *") != std::string::npos; }

bool HasDoubleMark(const std::string& text) { return text.find('*') != std::string::npos; }

char MarkCharacter(int r, int count, int first) {
  if (r == -1) return ' ';
  // A read that no digit can represent flags the card: first 1 with r 9 would need digit 10.
  if (r < 0 || r >= count || first + r > 9) return '*';
  return static_cast<char>('0' + first + r);
}
