// "OMR 채점 프로그램" (the main window): edits the working year, grade and exam; opens every task screen.
#include "app/ns_menu.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QShowEvent>

#include <cstdio>

#include "core/examlist.h"
#include "core/inifile.h"
#include "core/messages.h"
#include "core/tables.h"
#include "core/textutil.h"
#include "core/workcontext.h"
#include "examdata/ns_dung.h"
#include "examdata/ns_gosa.h"
#include "examdata/ns_jungdap.h"
#include "examdata/ns_name.h"
#include "reading/im_reading.h"
#include "reading/ns_init.h"
#include "reading/readersettings.h"
#include "scoring/ns_prt1.h"
#include "ui_ns_menu.h"

TFormNsMenu* FormNsMenu = nullptr;

namespace {

std::string ComboText(const QComboBox* combo) {
  return CopyTrimmed(combo->currentText().toStdString(), kExamNameBytes);
}

int DecimalValue(const std::string& text) {
  return ParseLeadingInt(text, static_cast<int>(std::min<size_t>(text.size(), 99)));
}

// Once a command's own windows are gone the main window has the keyboard
// again, on the control that had it: a screen or report closed through a
// question leaves the activation with the question's window, which is gone,
// and the window system may hand it to no window at all.
class KeyboardBack {
 public:
  explicit KeyboardBack(QWidget* window) : window_(window), keyboard_(QApplication::focusWidget()) {}
  KeyboardBack(const KeyboardBack&) = delete;
  KeyboardBack& operator=(const KeyboardBack&) = delete;
  ~KeyboardBack() {
    if (!window_ || !window_->isVisible()) return;
    window_->activateWindow();
    if (keyboard_ && window_->isAncestorOf(keyboard_)) keyboard_->setFocus(Qt::ActiveWindowFocusReason);
  }

 private:
  QPointer<QWidget> window_, keyboard_;
};

// Shows a command's screen modally; its global names it while it is open.
template <class Form>
void RunModal(QWidget* parent, Form*& global) {
  KeyboardBack back(parent);
  Form form(parent);
  global = &form;
  struct Forget {
    Form*& global;
    ~Forget() { global = nullptr; }
  } forget{global};
  form.exec();
}

}  // namespace

TFormNsMenu::TFormNsMenu(QWidget* parent) : QMainWindow(parent), ui_(std::make_unique<Ui::TFormNsMenu>()) {
  ui_->setupUi(this);

  connect(ui_->YearEdit, &QSpinBox::valueChanged, this, Guarded(this, &TFormNsMenu::HakComboChange));
  connect(ui_->HakCombo, &QComboBox::currentIndexChanged, this, Guarded(this, &TFormNsMenu::HakComboChange));
  // Only the user's choice: filling the list must not overwrite ExamName.
  connect(ui_->GosaCombo, &QComboBox::activated, this, Guarded(this, &TFormNsMenu::GosaComboChange));

  const std::pair<QAction*, void (TFormNsMenu::*)()> commands[] = {
      {ui_->Ninit, &TFormNsMenu::NinitClick}, {ui_->N7, &TFormNsMenu::N7Click},
      {ui_->N6, &TFormNsMenu::N6Click},       {ui_->NCreading, &TFormNsMenu::NCreadingClick},
      {ui_->N12, &TFormNsMenu::N12Click},     {ui_->N8, &TFormNsMenu::N8Click},
      {ui_->N14, &TFormNsMenu::N14Click},     {ui_->N3, &TFormNsMenu::N3Click},
      {ui_->N15, &TFormNsMenu::N15Click},     {ui_->N13, &TFormNsMenu::N13Click},
  };
  for (const auto& [action, handler] : commands) connect(action, &QAction::triggered, this, Guarded(this, handler));

  // A report command is offered only when its writer is part of the program.
  for (const auto& [action, mode] : {std::pair{ui_->N14, 1}, {ui_->N3, 3}, {ui_->N15, 4}, {ui_->N13, 2}})
    action->setEnabled(ReportModeAvailable(mode));

  if (!FormNsMenu) FormNsMenu = this;
  RunGuarded([this] { FormCreate(); });
}

TFormNsMenu::~TFormNsMenu() {
  RunGuarded([this] { FormDestroy(); });
  if (FormNsMenu == this) FormNsMenu = nullptr;
}

void TFormNsMenu::FormCreate() {
  TableEngineStart();
  move(2, 2);
  PowersOfTwo[0] = 1;
  for (size_t i = 1; i < PowersOfTwo.size(); ++i) PowersOfTwo[i] = PowersOfTwo[i - 1] * 2;
}

void TFormNsMenu::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_ || event->spontaneous()) return;
  shown_ = true;
  RunGuarded([this] { FormShow(); });
}

void TFormNsMenu::FormShow() {
  shown_ = true;
  // An omr.ini that cannot be read or written is told once, and the start
  // goes on with what is on disk.
  FailureNotices notices;
  Work.OmrSetupIniPath = Work.ProgramFolder + "omr_setup.ini";
  Work.ContextReady = 0;
  Work.OmrIniPath = Work.ProgramFolder + "omr.ini";

  IniSnapshot context;  // the defaults when omr.ini cannot be read
  try {
    context = IniSnapshot(Work.OmrIniPath);
  } catch (const IniTooLarge& e) {
    CountFailureAsTold(e.what());  // the reader settings' load, next, tells it
  } catch (const std::exception& e) {
    TellFailureOnce(e.what());
  }
  // The controls clamp what they cannot show: a year outside 2019 to 2099 takes
  // the nearest bound, a grade outside 0 to 2 becomes grade 1.
  ui_->YearEdit->setValue(DecimalValue(context.Read("menu_year", "2021")));
  int hak = DecimalValue(context.Read("menu_hak", "0"));
  ui_->HakCombo->setCurrentIndex(hak >= 0 && hak < ui_->HakCombo->count() ? hak : 0);
  Work.ExamName = CopyTrimmed(context.Read("menu_gosa_text", ""), kExamNameBytes);

  LoadReaderSettings();
  Work.SchoolYear = ui_->YearEdit->value();
  Work.Grade = ui_->HakCombo->currentIndex() + 1;
  Work.ContextReady = 1;
  LoadCardLayout();
  BuildWorkPaths();
  LoadExamList();
  ui_->HakCombo->setFocus();
}

void TFormNsMenu::HakComboChange() {
  Work.SchoolYear = ui_->YearEdit->value();
  Work.Grade = ui_->HakCombo->currentIndex() + 1;
  Work.ExamIndex = ui_->GosaCombo->currentIndex();
  LoadExamList();
}

void TFormNsMenu::GosaComboChange() { Work.ExamName = ComboText(ui_->GosaCombo); }

void TFormNsMenu::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  TableEngineEnd();
  // Until the window was shown there is no context of the user's to keep.
  if (Work.OmrIniPath.empty()) return;
  WriteConfigStrings(Work.OmrIniPath, {{"menu_year", std::to_string(ui_->YearEdit->value())},
                                       {"menu_hak", std::to_string(ui_->HakCombo->currentIndex())},
                                       {"menu_gosa", std::to_string(ui_->GosaCombo->currentIndex())},
                                       {"menu_gosa_text", ui_->GosaCombo->currentText().toStdString()}});
}

int TFormNsMenu::LoadExamList() {
  if (Work.ContextReady == 0) return -1;
  // The list belongs to the year shown, whatever the working context says.
  char year[16];
  std::snprintf(year, sizeof year, "%04d", ui_->YearEdit->value());
  Work.WorkFolder = Work.ProgramFolder + year + "/";
  QDir().mkdir(QString::fromStdString(Work.WorkFolder));
  Work.ExamListPath = Work.WorkFolder + "고사명.Dat";

  QComboBox* combo = ui_->GosaCombo;
  combo->clear();
  OpenExamListFile();
  RecordFileRead(ExamListFile, 1);  // blank when the list could not be read
  const ExamChoices choices = ListExamNames(ExamListRecord, Work.ExamName);
  CloseExamListFile();
  for (const std::string& name : choices.names) combo->addItem(QString::fromStdString(name));
  if (combo->count() > 0) combo->setCurrentIndex(choices.place);
  Work.ExamIndex = choices.place;
  Work.ExamName = ComboText(combo);
  ui_->Panel6->setFocus();
  return 0;
}

void TFormNsMenu::LoadCardLayout() { LoadCardLayoutFrom(Work.OmrSetupIniPath); }

void TFormNsMenu::TakeSelectedExam() {
  Work.ExamName = ComboText(ui_->GosaCombo);
  BuildWorkPaths();
}

// Settings: scanner, sensitivity and card layout. Works on no exam.
void TFormNsMenu::NinitClick() {
  RunModal(this, FormNsInit);
}

// Exam schedule; the list may have changed afterwards.
void TFormNsMenu::N7Click() {
  FailureNotices notices;
  TakeSelectedExam();
  RunModal(this, FormNsGosa);
  LoadExamList();
}

// Class roster. The grade chosen there stays the working grade; the grade
// combo here keeps showing its own.
void TFormNsMenu::N6Click() {
  FailureNotices notices;
  TakeSelectedExam();
  RunModal(this, FormNsName);
}

// Card reading.
void TFormNsMenu::NCreadingClick() {
  FailureNotices notices;
  TakeSelectedExam();
  if (ExamChosen()) RunModal(this, FormImReading);
}

// Answer keys.
void TFormNsMenu::N12Click() {
  FailureNotices notices;
  TakeSelectedExam();
  if (ExamChosen()) RunModal(this, FormNsJungdap);
}

// Expected grade cuts.
void TFormNsMenu::N8Click() {
  FailureNotices notices;
  TakeSelectedExam();
  if (ExamChosen()) RunModal(this, FormNsDung);
}

// Reports: score list (1), item analysis (3), grade cuts (4), report cards (2).
void TFormNsMenu::RunReport(int mode) {
  FailureNotices notices;
  TakeSelectedExam();
  KeyboardBack back(this);
  RunReportCommand(mode, this);
}
void TFormNsMenu::N14Click() { RunReport(1); }
void TFormNsMenu::N3Click() { RunReport(3); }
void TFormNsMenu::N15Click() { RunReport(4); }
void TFormNsMenu::N13Click() { RunReport(2); }
