// "OMR 채점 프로그램" (the main window): edits the working year, grade and exam; opens every task screen.
#pragma once
// The main window: working year, grade and exam, and the menu of every task.
#include <QMainWindow>
#include <memory>

namespace Ui {
class TFormNsMenu;
}

class TFormNsMenu : public QMainWindow {
  Q_OBJECT
 public:
  explicit TFormNsMenu(QWidget* parent = nullptr);  // runs FormCreate
  ~TFormNsMenu() override;                          // runs FormDestroy

  // Form events; public so tests drive them without a display.
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void HakComboChange();
  void GosaComboChange();

  // Fills GosaCombo from the year's exam list and chooses the current exam.
  int LoadExamList();
  // Reads the card layout from omr_setup.ini.
  void LoadCardLayout();

  // Menu commands.
  void NinitClick();
  void N7Click();
  void N6Click();
  void NCreadingClick();
  void N12Click();
  void N8Click();
  void N14Click();
  void N3Click();
  void N15Click();
  void N13Click();

  Ui::TFormNsMenu* ui() const { return ui_.get(); }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Every command but the settings command works on the selected exam. The
  // command holds a FailureNotices scope, so that an omr.ini that cannot take
  // the context is told once while the command and its screen run.
  void TakeSelectedExam();
  // A report command of the given mode, on the selected exam.
  void RunReport(int mode);

  std::unique_ptr<Ui::TFormNsMenu> ui_;
  bool shown_ = false;
  bool destroyed_ = false;
};

// The main window of the run.
extern TFormNsMenu* FormNsMenu;
