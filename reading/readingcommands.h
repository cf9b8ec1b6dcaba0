#pragma once
// What the card-reading screen does that needs no widget: the period's
// question count and answer headers, the colours of answer cells, the list of
// stored cards with the count per class, the deletions of stored cards and
// the card-layout update from the update server's copy.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Items of the period choice; the index is the period index 0 to 4 (stored 1 to 5).
inline constexpr std::array<const char*, 5> kPeriodNames = {"1교시", "2교시", "3교시", "4교시 [한국사]", "4교시 [탐구]"};

// Answer slots of period index 0 to 4 (45, 30, 45, 20, 40); 0 for any other index.
int QuestionCountOfPeriod(int periodIndex);

// Headers of the answer columns: "1선%d" then "2선%d" for period index 4,
// "%d" from 1 up to questionCount otherwise.
std::vector<std::string> AnswerHeaders(int periodIndex, int questionCount);

enum class CellColour { Plain, LightRed, Yellow };
// Colour of the answer of question q (1-based) holding text. A short answer
// of "2교시" is light red with a "*" in it and yellow when it begins with three
// blanks; any other answer is light red with several choices and yellow when
// empty.
CellColour AnswerCellColour(int periodIndex, int question, const std::string& text);

// Cards stored per class, classes in the order first met.
struct ClassCounts {
  std::vector<int32_t> classes;
  std::vector<int32_t> counts;
  void Clear() {
    classes.clear();
    counts.clear();
  }
  // One more card of the class; a class not met yet is appended with 1.
  void Count(int32_t classNumber);
};

// One stored card as the card grid lists it.
struct StoredCardRow {
  std::string imageName;  // IMAGE1, trimmed
  std::string classText, numberText, electiveText, subject1Text, subject2Text;  // as stored
  std::string studentName;  // from the roster; empty when missing there
  std::vector<std::string> answers;  // questionCount answers from MUNHANG
};

struct StoredCardList {
  ClassCounts counts;                // every class of the period
  std::vector<StoredCardRow> rows;   // the selected class only, in key order
};

// The stored cards of period index periodIndex: counted per class, and those of
// selectedClass listed with their names. Creates a missing roster or card table
// (Work's paths) first; a table that cannot be opened has been reported and
// gives an empty list.
StoredCardList ListStoredCards(int periodIndex, int selectedClass, int questionCount);

// The card table (Work's paths), created empty when it is missing, open with
// CardKeyTag selected; false after its open reported the failure.
bool OpenCardTableCreating();
// The roster table (Work's paths), created empty when it is missing, open with
// RosterTag selected; false after its open reported the failure.
bool OpenRosterTableCreating();

// Tells the operator (caption "오류") that the card table file (CardDbfPath)
// did not take a change; failure follows the path, as " 파일에 ... 수 없습니다.".
void ReportCardTableFailure(const std::string& failure);

// Deletes the card records whose IMAGE1 is one of the names, and each found
// record's image file in CardImageFolder. Returns the number of records
// deleted; -1 when the card table could not be opened (told, nothing changed);
// -2 when it did not take the deletion (told once, kCardsNotDeleted): every
// record stays stored and listed, every image stays.
int DeleteCardsByImage(const std::vector<std::string>& imageNames);

// What follows the card table's path when a deletion could not finish.
inline constexpr const char* kCardsNotDeleted =
    " 파일에서 답안지를 삭제할 수 없습니다.\n\n답안지와 이미지는 지우기 전 그대로 있습니다.";

// Deletes every card record of period index periodIndex and their image files;
// failures as DeleteCardsByImage.
int DeleteCardsOfPeriod(int periodIndex);

// The exam folder "<ProgramFolder><year>/<grade>/<exam>/"; empty when there is
// no usable exam name (nothing there may be emptied).
std::string ExamFolderPath();

// The reset of all periods: every file and sub-folder of the exam folder goes
// but the answer keys ("정답.dat") and the expected grade cuts ("등급컷.dat"),
// which the teacher typed and the reset's question does not speak of. False
// when something could not be deleted.
bool ClearExamFolder(const std::string& folder);

// The image of a stored card lies in CardImageFolder; a name that would reach
// outside it (a separator, "." or "..") or is empty names no image.
bool IsPlainImageName(const std::string& name);

// Why a read must not start: the card layout of grade (1 to 3) and period
// index (0 to 4) holds no timing-mark count, as in a program folder whose
// layout was never imported or fetched, so every card would fail its
// timing-mark check. Says where a layout comes from. A grade or period out of
// range (no period chosen) is said too: no page could be read. Empty when the
// grade and period have a count.
std::string MissingLayoutText(int grade, int periodIndex);

// Text shown when the card layout has no date.
inline constexpr const char* kNoLayoutDate = "업데이트실패";

// What became of the server's copy of the card layout.
struct LayoutUpdate {
  bool replaced = false;
  std::string refused;  // why a copy with another date was not taken, for the log
};

// After the server's copy of omr_setup.ini was fetched to downloadPath: when it
// holds a time_dap other than the one of setupPath, every card-layout key and
// no value the engine cannot use that setupPath does not hold already, and is
// known to be whole (its length was announced and met, or it ends with a line
// end after its last value), it replaces setupPath. downloadPath is gone
// afterwards in every case.
LayoutUpdate ApplyDownloadedLayout(const std::string& downloadPath, const std::string& setupPath,
                                   bool lengthConfirmed);

// The temporary image files that a store killed before it finished left in
// CardImageFolder: a whole JPEG whose final name a card record holds, with no
// file there yet, is put in place (its record was stored); every other one is
// removed. Files without the writer's temporary mark are never touched. When
// the card table cannot be opened, nothing is touched.
struct LeftoverImages {
  int placed = 0, removed = 0;
};
LeftoverImages SettleUnfinishedCardImages();

struct AnswerCard;

// MUNHANG of a card: answer slots 1 to questionCount, each followed by ","
// (an empty answer leaves only its comma).
std::string JoinAnswers(const AnswerCard& card, int questionCount);

// The roster key of a student: "%02d%02d" of the integer values of class and
// number.
std::string RosterKey(const std::string& classText, const std::string& numberText);
// The student's name in the open roster table (RosterTag selected) under
// RosterKey; empty when missing.
std::string RosterNameOf(const std::string& classText, const std::string& numberText);

// Card key "%d%02d%02d" of period index, class and number texts.
std::string CardKey(int periodIndex, const std::string& classText, const std::string& numberText);
