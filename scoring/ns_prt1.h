// "성적표 출력중입니다.": the report run; edits nothing, writes the report workbook of its mode.
#pragma once
// The report form: one report run from its showing to its own close. It scores
// the current exam into Scores, runs the writer of its ReportMode and closes
// itself; it has no buttons and no close box.
#include <QDialog>
#include <string>

#include "scoring/examload.h"
#include "scoring/score.h"

namespace Ui {
class TFormPrint1;
}
class QLabel;
class QProgressBar;

class TFormPrint1 : public QDialog {
  Q_OBJECT

 public:
  explicit TFormPrint1(QWidget* parent = nullptr);
  ~TFormPrint1() override;

  int ReportMode = 0;        // 1 score list, 2 report cards, 3 item analysis, 4 grade cuts
  std::string ExamDate;      // from the exam list; empty when the exam is not listed
  std::string TemplatePath;  // template of the running writer
  scoring::ScoreData Scores;  // this run's results; a new form starts empty
  scoring::RunTimes Times;    // loading and scoring of this run
  // Report cards written by this run; the archive step packs only after a
  // run that wrote at least one.
  int CardsWritten = 0;

  QLabel* ProgressFile() const;
  QProgressBar* ProgressBar1() const;
  // Shows the text (unless null) and percentage (unless negative; at most
  // 100) and repaints at once: the run gives the event loop no turn between
  // report cards.
  void ShowProgress(const char* text, int percent);

  void FormCreate();
  void FormShow();
  void FormActivate();

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void PostClose();
  void Activated();  // FormActivate once, then the close
  void TimedWrite(void (*write)(TFormPrint1&));  // runs a writer, adding its time to Times

  Ui::TFormPrint1* ui;
  bool shown_ = false;
  bool activated_ = false;
  bool refused_ = false;  // an input file of the run could not be read
};

// The report command of the main menu, once it has built the paths of the
// chosen exam: shows a fresh form with the mode and frees it. Without a chosen
// exam it tells the user and does nothing.
void RunReportCommand(int mode, QWidget* parent);

// True when the mode's writer is part of the program.
bool ReportModeAvailable(int mode);
