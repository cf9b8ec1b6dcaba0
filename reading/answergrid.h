#pragma once
// What the faulty-card dialog and the stored-card viewer share: the one-row
// answer grid with its labels and colours, the field panels shown per period,
// and the zoom percentage steps.
#include <QColor>
#include <QObject>
#include <QString>

#include "reading/currentcard.h"

class QLineEdit;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

class AnswerGrid {
 public:
  // Takes over the grid's look once: an answer editor of at most one slot's
  // bytes, fixed sizes, the "문항" corner cell, colours following the text.
  explicit AnswerGrid(QTableWidget* grid);
  // Stops colouring: the grid outlives it as its dialog is torn down, and an
  // editor still open there is committed then.
  ~AnswerGrid();
  AnswerGrid(const AnswerGrid&) = delete;
  AnswerGrid& operator=(const AnswerGrid&) = delete;

  // Empties the grid for the period index (0 to 4) and its questions: row 0
  // the question labels ("%d", or "1선%d" and "2선%d" in "4교시 [탐구]"), row 1
  // "마킹내용" and one empty answer cell per question; the cursor on question 1.
  void SetUp(int period, int questions);
  // Row 1 from the card's answer slots 1 to questions.
  void ShowAnswers(const AnswerCard& card);
  // The card's answer slots 1 to questions from row 1, each cut to a slot.
  void TakeAnswers(AnswerCard& card) const;

  // Cell (column, row) as the grid shows it: row 0 the labels, column 0 the
  // row labels, (c, 1) the answer of question c.
  QString CellText(int column, int row) const;
  void SetCellText(int column, int row, const QString& text);
  // Background of answer cell (c, 1): light red for several marks, yellow
  // for none; invalid for the default colour.
  QColor CellColor(int column) const;

  int Questions() const { return questions_; }

 private:
  void Colour(QTableWidgetItem* item) const;

  QTableWidget* grid_;
  QMetaObject::Connection colouring_;
  int period_ = 0;
  int questions_ = 0;
};

// The five field boxes: class, number, elective, subject codes 1 and 2.
struct CardFieldEdits {
  QLineEdit* classEdit;
  QLineEdit* numberEdit;
  QLineEdit* electiveEdit;
  QLineEdit* subject1Edit;
  QLineEdit* subject2Edit;
  // The boxes take the card's texts (hidden ones too).
  void Show(const AnswerCard& card) const;
  // Class and number as "%02d" (01 to 99, KeyDigits); the others as typed.
  // False, with the operator told and the card untouched, when the class or
  // number is none of 01 to 99.
  bool Take(AnswerCard& card) const;
};

// True when the card's answers 1 to questions of the period index can be
// stored: each as a card marks it (a multiple-choice answer the digits 1 to 5
// in increasing order, each at most once, empty for no mark; a short answer of
// "2교시" three characters, each a digit, a blank or "*"), and all of them,
// each followed by ",", within the card record's answer field. Otherwise the
// operator is told (naming the first bad answer) and nothing may be saved.
bool AnswersStorable(const AnswerCard& card, int period, int questions);

// The field panels by period index: "선택" in "1교시" and "2교시", "과목1" and
// "과목2" in "4교시 [탐구]"; none of them otherwise.
void ShowFieldPanels(QWidget* elective, QWidget* subject1, QWidget* subject2, int period);

// The zoom buttons: the percentage text minus 10, then 10 when that is 0 or
// less; plus 10, then 200 when that is 200 or more. The text may be set
// twice, and each change is seen by the edit's change handler.
void ZoomOut(QLineEdit& percent);
void ZoomIn(QLineEdit& percent);
// The integer value of the percentage text (its leading digits, 0 for none).
int PercentValue(const QLineEdit& percent);
