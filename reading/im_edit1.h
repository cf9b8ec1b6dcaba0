// "답안지 오류 수정": edits a faulty card being read (class, number, elective, subjects, answers) before it is stored.
#pragma once
// The faulty-card dialog: shows a card that failed its checks with its page
// and errors, lets the operator correct class, number, elective, subject codes
// and answers, and answers how reading goes on (CorrectionResult).
#include <QDialog>
#include <QImage>
#include <cstdint>
#include <memory>

#include "reading/currentcard.h"

namespace Ui {
class TFormImEdit1;
}
class AnswerGrid;

class TFormImEdit1 : public QDialog {
  Q_OBJECT

 public:
  explicit TFormImEdit1(QWidget* parent = nullptr);
  ~TFormImEdit1() override;

  // In: what the dialog shows. Card is also the result: "저장후계속분석"
  // writes the edits into it.
  AnswerCard Card;
  int Period = 0;         // index 0 to 4 of the reading screen's period choice
  int Questions = 0;      // answer columns (QuestionCount)
  int32_t RunCardCount = 0;
  QImage Page;            // the page with reading's frames

  // Out: 0 save and go on, 1 skip this card (also closing the window), 2 stop.
  int32_t CorrectionResult = 1;

  void FormShow();
  void AdvGlowButton2Click();  // "저장후계속분석"
  void AdvGlowButton3Click();  // "현재자료취소 계속분석"
  void AdvGlowButton1Click();  // "현재자료취소분석종료"
  void RzButton2Click();       // "축소(10%)"
  void RzButton1Click();       // "확대(10%)"

  // Cell (column, row) of the answer grid as the form knows it: row 0 the
  // question labels, column 0 the row labels, (c, 1) the answer of question c.
  QString CellText(int column, int row) const;
  void SetCellText(int column, int row, const QString& text);
  // Background of answer cell (c, 1); invalid for the default colour.
  QColor CellColor(int column) const;

 private:
  void ShowZoomedPage();

  Ui::TFormImEdit1* ui;
  std::unique_ptr<AnswerGrid> grid_;
};

extern TFormImEdit1* FormImEdit1;

// Shows FormImEdit1 (created on first use when start-up did not) modally with
// CurrentCard, DisplayBitmap and QuestionCount, for the period index and the
// count of cards stored in the run. Returns the CorrectionResult; on 0
// CurrentCard holds the edits.
int ShowFaultyCardDialog(int period, int32_t runCardCount);
