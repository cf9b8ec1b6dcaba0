// "시험일정 등록": edits the names and dates of the school year's 100 exam slots ("고사명.Dat").
#pragma once
// The exam schedule screen: names and dates of the year's 100 exam slots,
// edited in a grid and stored in the year's exam list.
#include <QDialog>
#include <string>

#include "core/examlist.h"

namespace Ui {
class TFormNsGosa;
}

class TFormNsGosa : public QDialog {
  Q_OBJECT

 public:
  explicit TFormNsGosa(QWidget* parent = nullptr);
  ~TFormNsGosa() override;

  void FormCreate();
  void FormShow();
  void InitExamGrid();
  void LoadExamSchedule();
  // True when the 100 slots were stored; otherwise the user has been told why
  // and Work.Modified is left as it was.
  bool SaveExamSchedule();
  void AdvGlowButton2Click();
  void AdvGrid1EditChange();
  // Asks whether to store unsaved edits; false keeps the screen open because
  // the asked-for save did not happen.
  bool FormClose();

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::string CellText(int slot, int column) const;
  bool CheckSlotTexts();
  // The cell's text is not the one read.
  bool Typed(int slot, int column) const;

  Ui::TFormNsGosa* ui;
  bool listRead_ = false;  // the stored list was read, so the grid may replace it
  // The list as read: a name or date still showing as read is neither judged
  // nor changed by a save.
  ExamListData readRecord_{};
  bool loading_ = false;
};

extern TFormNsGosa* FormNsGosa;
