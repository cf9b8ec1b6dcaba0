// "답안지 조회": shows a stored card with its image and edits its number, elective, subjects and answers.
#pragma once
// The stored-card viewer: shows a stored card's image with a zoom that
// rescales it, its fields and its answers, and lets the operator correct the
// number, elective, subject codes and answers.
//
// For the reading screen: its double click on a stored card fills CurrentCard
// and ViewedImageName from the row, then calls ViewStoredCard(period) and, on
// 0, writes CurrentCard back into the card's record and row.
#include <QDialog>
#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class TFormImEdit5;
}
class AnswerGrid;
struct CardFieldEdits;

// The image file name (in CardImageFolder) of the card being viewed.
extern std::string ViewedImageName;

class TFormImEdit5 : public QDialog {
  Q_OBJECT

 public:
  explicit TFormImEdit5(QWidget* parent = nullptr);
  ~TFormImEdit5() override;

  int Period = 0;  // index 0 to 4 of the reading screen's period choice
  // 0 saved ("저장후 종료"), 1 closed without saving (also the close box).
  int32_t CorrectionResult = 1;

  // Handlers, public so tests drive them.
  void FormShow();
  void AdvGlowButton2Click();  // "저장후 종료": the edits into CurrentCard
  void AdvGlowButton3Click();  // "종료"
  void RzButton2Click();       // "축소(10%)"
  void RzButton1Click();       // "확대(10%)"
  void Edit99Change();
  // Shows the page at the percentage of Edit99 (1 to 200), from Image3's copy.
  void StretchImage();

  Ui::TFormImEdit5* ui() const { return ui_; }
  // The page at its natural size (Image3); null when the image cannot be read.
  const QImage& NaturalPage() const { return page_; }
  const AnswerGrid& Grid() const { return *grid_; }

 private:
  CardFieldEdits FieldEdits() const;

  Ui::TFormImEdit5* ui_;
  std::unique_ptr<AnswerGrid> grid_;
  QImage page_;
};

// Created at start-up and reused.
extern TFormImEdit5* FormImEdit5;

// Shows FormImEdit5 modally over CurrentCard, ViewedImageName and
// QuestionCount for the period index (created on first use when start-up did
// not). Returns its CorrectionResult: 0 saved, with CurrentCard holding the
// edits (class and number as "%02d"); 1 closed, CurrentCard untouched.
int ViewStoredCard(int period);

struct AnswerCard;

// The reading screen's double click, apart from its grid: CurrentCard holds
// the row's card and imageName the row's image name. The row's own record is
// the one whose IMAGE1 is imageName, never one sought by its key, which two
// cards may share. When it is found, show() runs the viewer; on its save (0)
// edits that ViewedCardStorable accepts are written into that record and
// CurrentCard.studentName is taken from the roster. True when written; false
// when nothing was (a record the table would not take is reported).
bool WriteBackViewedCard(int period, const std::string& imageName, const std::function<int()>& show);

// The checks of a viewer save over CurrentCard's questions: class and number
// 01 to 99, answers as AnswersStorable, and a new class or number that
// another stored card of the period holds is refused with "이미 리딩한
// 반(%s)/번호(%s)입니다.". False (the operator told) when nothing may be written.
bool ViewedCardStorable(int period, const AnswerCard& edited);
