// "연명부 (학생명단 관리)": edits a grade's class roster (track, class, number, name) and imports it from a workbook.
#pragma once
// The roster screen: the class list of one grade, shown in a grid (all classes
// or one), saved back key by key, imported from a spreadsheet file, or deleted.
// The grade chosen here becomes the working grade.
#include <QDialog>
#include <string>
#include <vector>

#include "examdata/rosterstore.h"

namespace Ui {
class TFormNsName;
}

class TFormNsName : public QDialog {
  Q_OBJECT

 public:
  explicit TFormNsName(QWidget* parent = nullptr);
  ~TFormNsName() override;

  void FormCreate();
  void FormShow();
  // The grade's or the class filter's change.
  void HakComboChange();
  void InitRosterGrid();
  void LoadRoster();
  // True when the grid rows were stored; otherwise the user has been told why
  // and the edits stay.
  bool SaveRoster();
  void AdvGrid1CellsChanged();
  void AdvGlowButton4Click();
  void AdvGlowButton1Click();
  // Asks whether to store unsaved edits; false keeps the screen open because
  // the asked-for save did not happen.
  bool FormClose();

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::vector<RosterEntry> GridEntries() const;
  int ClassFilter() const;
  void ShowChoices(int grade, int filter);

  Ui::TFormNsName* ui;
  bool loading_ = false;
  // The grade and filter whose students the grid shows, to go back to when a
  // change's save did not happen.
  int shownGrade_ = 0;
  int shownFilter_ = 0;
  // The students as the grid rows showed them when read or last saved.
  std::vector<RosterEntry> shownEntries_;
};

extern TFormNsName* FormNsName;
