// "정답입력": edits the exam's answer keys (answer, points, scoring method per question) and imports them.
#pragma once
// The answer-key screen: the key of the current exam one subject at a time
// (answer, points and scoring method of 45 questions), its full marks, the
// import of many subjects' keys from a spreadsheet (a chosen file or the
// update server's copy), deleting the exam's keys, and the date of the keys
// the update server offers for the grade. Everything is stored in "정답.dat".
#include <QDialog>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/answerkey.h"
#include "examdata/download.h"

// ---- Plain functions of the screen ----

// One question of the table.
struct AnswerRow {
  std::string answer;  // as typed or loaded
  std::string points;  // in points, "2.5"; empty means 0
  int32_t method = 0;  // 0 "AND 연산", 1 "OR 연산", 2 "모두 맞음"
};
using AnswerRows = std::array<AnswerRow, kKeyQuestions>;

// The items of the method column, in the order of their values.
inline constexpr std::array<const char*, 3> kMethodNames = {"AND 연산", "OR 연산", "모두 맞음"};

// Hundredths as the screen shows points: "%4g" of the points, blanks removed
// (250 -> "2.5", 10000 -> "100", 0 -> "").
std::string PointsText(int64_t hundredths);

// A subject's stored key as rows, and rows into the record.
AnswerRows RowsFromRecord(const AnswerKeyData& rec);
void RecordFromRows(const AnswerRows& rows, AnswerKeyData& rec);
// The same, except that an answer or points cell whose text is still the one
// shown (shown, from RowsFromRecord of read) goes back with the bytes read.
void RecordFromRows(const AnswerRows& rows, AnswerKeyData& rec, const AnswerRows& shown, const AnswerKeyData& read);

// The points a question can hold, in points: what scoring takes as a key.
inline constexpr int64_t kLowestPoints = -kMaxKeyPoints / 100;
inline constexpr int64_t kHighestPoints = kMaxKeyPoints / 100;

// Why a typed points text cannot be stored.
enum class PointsFault {
  kNone,
  kNotANumber,  // no number (blanks around it and a minus belong to one)
  kOutOfRange,  // a number outside kLowestPoints..kHighestPoints
};
PointsFault CheckPointsText(std::string_view text);

// Questions 16-22, 29 and 30 (1-based) of the mathematics subjects, whose
// entries begin with 2, are short answers.
bool IsShortAnswerQuestion(const std::string& subjectEntry, int question);

// Summed in 64 bits: the points of a damaged key do not wrap around.
struct AnswerTotals {
  int64_t choice = 0;       // multiple-choice full marks, hundredths
  int64_t shortAnswer = 0;  // short-answer full marks
  int64_t total() const { return choice + shortAnswer; }
};
AnswerTotals SumAnswerPoints(const AnswerRows& rows, const std::string& subjectEntry);

// Subject code of a name exactly as the subject table spells it ("물리학1"); 0 when none.
int ImportSubjectCode(const std::string& name);

// A cell the import would read and cannot take, as indexes of the sheet's
// rows: an answer or points cell holding a control character (a line break,
// a tab, ...), which would store a second line no one sees, an answer with a
// character the file's code page lacks, or points no key can hold.
struct ImportCellFault {
  enum class Kind { kControlChar, kUnstorable, kPointsOutOfRange };
  size_t row = 0, column = 0;
  Kind kind = Kind::kControlChar;
};
std::optional<ImportCellFault> FirstImportFault(const std::vector<std::vector<std::string>>& sheet);

// Writes the rows of an import sheet into the open AnswerKeyFile: column A the
// subject name, B the question (1-45), C the answer (blanks and commas dropped:
// "1, 3" is 13), D the points. Other rows are skipped; methods stay; an empty
// answer empties the stored one and keeps its points. False when a record
// could not be written (the user has been told).
bool WriteImportedKeys(const std::vector<std::vector<std::string>>& sheet);

// ---- The screen ----

namespace Ui {
class TFormNsJungdap;
}

class TFormNsJungdap : public QDialog {
  Q_OBJECT

 public:
  explicit TFormNsJungdap(QWidget* parent = nullptr);
  ~TFormNsJungdap() override;

  void FormCreate();
  void FormShow();
  // Asks whether to store unsaved edits; false keeps the screen open because
  // the asked-for save did not happen.
  bool FormClose();
  void GwamokComboChange();
  void LoadAnswerKey();
  // True when nothing was to be saved or the key was stored.
  bool SaveAnswerKey();
  void UpdateAnswerTotals();
  // source 1: a file the user chooses; 0: the server's copy at DownloadPath.
  void ImportAnswerKeys(int source);
  void AdvGlowButton4Click();  // import from a chosen file
  void AdvGlowButton1Click();  // delete the exam's keys
  void AdvGlowButton2Click();  // import the update server's keys of the grade
  void Table1JungdapChange();

  // Where the move-right command (right arrow at a cell's end, Tab, Enter)
  // goes from a cell: the next column, and from the method column the answer
  // column of the next question (the last question stays in its row).
  static std::pair<int, int> CellRightOf(int row, int column);
  void MoveRight();

  // The table's rows as they stand, an open editor's text included.
  AnswerRows Rows();
  // Ends editing of the current cell, keeping the typed value.
  void StopEditingState();

  UpdateDownload Download;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  // A click on a method cell opens its drop-down list.
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  void ShowRows(const AnswerRows& rows);
  void SelectSubject(int index);
  bool CheckTypedAnswers(const AnswerRows& rows);

  Ui::TFormNsJungdap* ui;
  bool loading_ = false;
  int shownSubject_ = 0;  // combo index of the subject the table holds
  // The key as last read or stored and the rows it showed: a cell still
  // showing its text is neither judged nor changed by a save.
  AnswerKeyData readRecord_{};
  AnswerRows shownRows_;
};

extern TFormNsJungdap* FormNsJungdap;
