// "성적표 출력중입니다.": the report run; edits nothing, writes the report workbook of its mode.
#include "scoring/ns_prt1.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <chrono>

#include "core/messages.h"
#include "core/workcontext.h"
#include "reading/readersettings.h"
#include "scoring/examload.h"
#include "scoring/reportwriters.h"
#include "ui_ns_prt1.h"

namespace {
// Grade-3 cards of period 1 carry the Korean elective when the layout reads it.
bool KoreanElectiveColumn() { return CardLayout.at(3, 1).yh_col != 0; }
}  // namespace

TFormPrint1::TFormPrint1(QWidget* parent) : QDialog(parent), ui(new Ui::TFormPrint1) {
  ui->setupUi(this);
  // A progress window only: no close box, no system menu.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  FormCreate();
}

TFormPrint1::~TFormPrint1() { delete ui; }

QLabel* TFormPrint1::ProgressFile() const { return ui->ProgressFile; }
QProgressBar* TFormPrint1::ProgressBar1() const { return ui->ProgressBar1; }

void TFormPrint1::ShowProgress(const char* text, int percent) {
  if (text) ui->ProgressFile->setText(QString::fromUtf8(text));
  if (percent >= 0) ui->ProgressBar1->setValue(std::min(percent, 100));
  repaint();
}

void TFormPrint1::FormCreate() {
  move(2, 24);
  // Shown, the form is centred on the main window all the same.
  setAttribute(Qt::WA_Moved, false);
}

void TFormPrint1::FormShow() {
  // Every input of the run, the template of its mode included, is read before
  // anything is written; without any of them the run writes nothing: the
  // user has been told which file, and a report made without it would
  // replace a good one.
  scoring::ReportRun run;
  run.examName = Work.ExamName;
  run.check = [this] { return ReportTemplateUsable(ReportMode); };
  refused_ = !scoring::ScoreExam(Scores, KoreanElectiveColumn(), &Times, &run);
  ExamDate = run.examDate;
  if (refused_) return;
  RemoveReportLeftovers();
  if (ReportMode == 2) return;  // report cards run once the form is visible
  TimedWrite(ReportWriterFor(ReportMode));
}

void TFormPrint1::FormActivate() {
  if (ReportMode != 2 || refused_) return;
  TimedWrite(ReportWriterFor(2));
  TimedWrite(ReportArchiver());
}

void TFormPrint1::TimedWrite(ReportWriter write) {
  if (!write) return;
  const auto start = std::chrono::steady_clock::now();
  write(*this);
  Times.writeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void TFormPrint1::PostClose() { QMetaObject::invokeMethod(this, "reject", Qt::QueuedConnection); }

void TFormPrint1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  RunGuarded([this] { FormShow(); });
  if (ReportMode != 2) {
    PostClose();
    return;
  }
  // The report cards start when the form is activated; where the platform
  // never activates it (no window manager), the event loop starts them.
  QMetaObject::invokeMethod(this, [this] { Activated(); }, Qt::QueuedConnection);
}

bool TFormPrint1::event(QEvent* e) {
  const bool handled = QDialog::event(e);
  if (e->type() == QEvent::WindowActivate && shown_) Activated();
  return handled;
}

void TFormPrint1::Activated() {
  if (activated_) return;
  activated_ = true;
  RunGuarded([this] { FormActivate(); });
  if (ReportMode == 2) PostClose();
}

bool ReportModeAvailable(int mode) { return ReportWriterFor(mode) != nullptr; }

void RunReportCommand(int mode, QWidget* parent) {
  RunGuarded([&] {
    if (!ExamChosen()) return;
    TFormPrint1 form(parent);
    form.ReportMode = mode;
    form.exec();
  });
}
