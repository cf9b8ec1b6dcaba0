#pragma once
// Reading one scanned page into CurrentCard: decoding the fields at the
// positions of the card layout, checking them, and handing the card to the
// correction dialogs and to storing.
#include <cstdint>
#include <functional>
#include <string>

#include "reading/engine/pageimage.h"

// What reading one card asks of the reading screen, and the dialogs and the
// storing stage it hands the card to. The reading screen implements it; tests
// and the bench harness script it. The count of cards stored in the run stays
// with the screen: its dialogs show it and its StoreCard raises it, while
// reading one card never reads it.
class CardReadingHost {
 public:
  virtual ~CardReadingHost() = default;

  // Index of the chosen period: 0 to 4 for "1교시" to "4교시 [탐구]".
  virtual int PeriodIndex() const = 0;
  // The class being read (the leading number of the class choice).
  virtual int SelectedClass() const = 0;
  virtual bool SpaceChecked() const = 0;   // "공백검사": unanswered questions are errors
  virtual bool DoubleChecked() const = 0;  // "중복검사": several marks are errors

  // The faulty-card dialog, shown with CurrentCard and its errorText. Returns its
  // CorrectionResult: 0 edits saved into CurrentCard, 1 skip the card, 2 stop.
  virtual int ShowFaultyCardDialog() = 0;
  // The timing-mark dialog, shown with TimingErrorText. Returns 1 skip, 2 stop.
  virtual int ShowTimingMarkDialog() = 0;
  // Duplicate check, roster look-up and storing: 0 stored or skipped, -2 stopped.
  virtual int StoreCard() = 0;

  // Entries in CurrentCard.errorText.
  int32_t CardErrorCount = 0;
};

// Counts one more error and appends its text to CurrentCard.errorText, after
// ", " when it is not the first.
void AddCardError(CardReadingHost& host, const std::string& text);
// Starts an empty error list: no entries, errorText one blank.
void ClearCardErrors(CardReadingHost& host);

// True when the text holds a blank or "*" (a digit left unmarked or marked twice).
bool HasBlankOrDoubleMark(const std::string& text);
// True when the text holds "*".
bool HasDoubleMark(const std::string& text);

// The character of a single-choice read r among count choices: "*" for several
// marks (-2), a blank for none (-1), else the digit first + r (first 0 for class,
// number, short answers and two-digit subject codes; 1 for the elective). A
// result that no choice can give reads as "*", so the card is flagged.
char MarkCharacter(int r, int count, int first);

// Reported with the first check of a card whose layout puts more questions into
// its answer blocks than a card has slots; the slots up to the last are read.
inline constexpr const char* kLayoutTooLongError = "카드 레이아웃 오류: 객관식 문항이 60개를 넘습니다 (설정 확인)";

// Shown (caption "오류") when a page arrives without a period or grade to read it for.
inline constexpr const char* kNoPeriodError = "교시가 선택되지 않아 카드를 읽을 수 없습니다. 교시를 선택한 뒤 다시 읽으세요.";
inline constexpr const char* kNoGradeError = "학년이 선택되지 않아 카드를 읽을 수 없습니다.";

// Decodes the page bound to the engine (after LocateTimingMarks) into
// CurrentCard at the layout of grade (1 to 3) and period index (0 to 4): class,
// number, elective, subject codes, multiple-choice blocks and short answers.
// False when the blocks ask for more than the card's answer slots.
bool DecodeCard(int grade, int period);

// Reads the page bound to the engine (PageBitmap, DisplayBitmap) for the
// working grade and the host's period and class: timing marks, decoding, the
// checks with the faulty-card dialog until the card passes, then StoreCard.
// Returns 0 when the run goes on (stored or skipped), -1 when the operator
// stopped at the timing-mark dialog, -2 when stopped at another dialog or when
// the page cannot be read at all (no period chosen, no external reader).
int ReadCard(CardReadingHost& host);

// The first steps of every page: level 0 from the reader settings, the
// timing-mark search (marks framed in blue) and an empty timing-error list.
void LocateMarksOfPage();

// Frames every bubble box under every mark found, marked ones in red and the
// others in silver, so that a page shows where the grid of its marks lies (the
// timing-mark dialog and the settings form's scanner test).
void FrameWholeGrid();

// Binds the page to the engine at the reading scale (halved when the dpi
// setting is above 0) with a display copy for the frames, runs work, and
// unbinds them: the page images exist only during the call.
void WithReadablePage(const PageView& page, const std::function<void()>& work);

// Reads one page as ReadCard does, after bringing it to the reading scale:
// halved when the dpi setting is above 0 (200 dpi). PageBitmap and a display
// copy for the frames exist only during the call. Returns ReadCard's result.
int ReadPage(CardReadingHost& host, const PageView& page);

// The reading screen's page callback (a PageCallback with the host bound):
// takes over the page, reads it, sets stop to 1 when the run must end (else 0)
// and counts the page in PageNumber, after the dialogs of the page saw it.
void OnScannedPage(CardReadingHost& host, PageImage page, uint8_t& stop);
