// "답안지 오류 수정": edits a faulty card being read (class, number, elective, subjects, answers) before it is stored.
#include "reading/im_edit1.h"

#include <QLineEdit>
#include <algorithm>

#include "core/messages.h"
#include "reading/answergrid.h"
#include "reading/dialogsupport.h"
#include "reading/engine/state.h"
#include "ui_im_edit1.h"

// The one faulty-card dialog, reused for every faulty card once ShowFaultyCardDialog or start-up
// has created it.
TFormImEdit1* FormImEdit1 = nullptr;

namespace {

// Bounds that ShowZoomedPage clamps the typed percentage to: 5 shows the page at 10%, and 500
// shows it at 200%.
constexpr int kZoomMin = 10, kZoomMax = 200;

// Builds the five field edits, in the order CardFieldEdits expects, anew at each use, so Show and
// Take always work on this form's widgets.
CardFieldEdits FieldEdits(Ui::TFormImEdit1& ui) { return {ui.RzEdit2, ui.RzEdit3, ui.RzEdit4, ui.RzEdit5, ui.RzEdit6}; }

}  // namespace

TFormImEdit1::TFormImEdit1(QWidget* parent) : QDialog(parent), ui(new Ui::TFormImEdit1) {
  ui->setupUi(this);
  connect(ui->AdvGlowButton2, &QPushButton::clicked, this, [this] { RunGuarded([this] { AdvGlowButton2Click(); }); });
  connect(ui->AdvGlowButton3, &QPushButton::clicked, this, [this] { RunGuarded([this] { AdvGlowButton3Click(); }); });
  connect(ui->AdvGlowButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { AdvGlowButton1Click(); }); });
  connect(ui->RzButton2, &QPushButton::clicked, this, [this] { RunGuarded([this] { RzButton2Click(); }); });
  connect(ui->RzButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { RzButton1Click(); }); });
  // Every text change redraws, so typed values and the zoom buttons both rescale the page through
  // this one path.
  connect(ui->Edit99, &QLineEdit::textChanged, this, [this] { ShowZoomedPage(); });
  grid_ = std::make_unique<AnswerGrid>(ui->AdvGrid1);
}

TFormImEdit1::~TFormImEdit1() { delete ui; }

void TFormImEdit1::FormShow() {
  // Clamped before SetUp so the grid has no more answer columns than the card has slots: a
  // negative count shows none, and a count above kAnswerSlots shows kAnswerSlots.
  Questions = std::clamp(Questions, 0, kAnswerSlots);
  grid_->SetUp(Period, Questions);
  ShowFieldPanels(ui->RzPanel8, ui->RzPanel9, ui->RzPanel10, Period);

  // Reset on each show so that closing by the close box reports 1 (skip) whatever the previous
  // card chose.
  CorrectionResult = 1;
  // RunCardCount counts the cards already stored in the run, so the card shown is the next one:
  // after 4 stored cards the panel reads 5.
  ui->RzPanel7->setText(QString("%1번째 답안지\n오류내용").arg(RunCardCount + 1));
  ui->RzMemo1->clear();
  ui->RzMemo1->appendPlainText(QString::fromStdString(Card.errorText));

  FieldEdits(*ui).Show(Card);
  grid_->ShowAnswers(Card);

  ui->AdvGlowButton2->setFocus();
  {
    // The blocker keeps setText from drawing the page here and again below; the explicit call then
    // redraws once, even when the text already read 100 and no change signal would fire.
    const QSignalBlocker quiet(ui->Edit99);
    ui->Edit99->setText("100");
  }
  ShowZoomedPage();
}

void TFormImEdit1::AdvGlowButton2Click() {
  // Edits go into a copy: when Take or AnswersStorable refuses, the handler returns with Card
  // unchanged and the dialog still open.
  AnswerCard edited = Card;
  if (!FieldEdits(*ui).Take(edited)) return;
  grid_->TakeAnswers(edited);
  if (!AnswersStorable(edited, Period, Questions)) return;
  Card = edited;
  CorrectionResult = 0;
  accept();
}

void TFormImEdit1::AdvGlowButton3Click() {
  CorrectionResult = 1;
  reject();
}

void TFormImEdit1::AdvGlowButton1Click() {
  CorrectionResult = 2;
  reject();
}

void TFormImEdit1::RzButton2Click() { ZoomOut(*ui->Edit99); }

void TFormImEdit1::RzButton1Click() { ZoomIn(*ui->Edit99); }

// The page at the zoom percentage, from the untouched copy of the page.
void TFormImEdit1::ShowZoomedPage() {
  // Scales from Page each time, so repeated zooming never compounds the loss of an earlier
  // rescale.
  ShowImage(*ui->Image2, Page, std::clamp(PercentValue(*ui->Edit99), kZoomMin, kZoomMax));
}

QString TFormImEdit1::CellText(int column, int row) const { return grid_->CellText(column, row); }

void TFormImEdit1::SetCellText(int column, int row, const QString& text) { grid_->SetCellText(column, row, text); }

QColor TFormImEdit1::CellColor(int column) const { return grid_->CellColor(column); }

int ShowFaultyCardDialog(int period, int32_t runCardCount) {
  if (!FormImEdit1) FormImEdit1 = new TFormImEdit1;
  TFormImEdit1& dialog = *FormImEdit1;
  dialog.Card = CurrentCard;
  dialog.Period = period;
  dialog.Questions = QuestionCount;
  dialog.RunCardCount = runCardCount;
  dialog.Page = PageToImage(DisplayBitmap);
  dialog.FormShow();
  RunModalMaximized(dialog);
  // Only a save (0) carries the edits back; skip (1) and stop (2) leave CurrentCard as it was
  // read.
  if (dialog.CorrectionResult == 0) CurrentCard = dialog.Card;
  // Releases this copy of the page once the modal run has ended.
  dialog.Page = QImage();
  return dialog.CorrectionResult;
}
