// " N번째 답안지": tells that page N is not stored (its timing marks are missing); edits nothing, skips the page or stops reading.
#include "reading/im_edit2.h"

#include <QPushButton>

#include "core/messages.h"
#include "reading/dialogsupport.h"
#include "reading/engine/state.h"
#include "reading/scanacquire.h"
#include "ui_im_edit2.h"

// The one timing-mark dialog, reused for every failing page.
TFormImEdit2* FormImEdit2 = nullptr;

TFormImEdit2::TFormImEdit2(QWidget* parent) : QDialog(parent), ui(new Ui::TFormImEdit2) {
  ui->setupUi(this);
  connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { RunGuarded([this] { BitBtn2Click(); }); });
  connect(ui->AdvGlowButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { AdvGlowButton1Click(); }); });
}

TFormImEdit2::~TFormImEdit2() { delete ui; }

void TFormImEdit2::FormShow() {
  // Reset on each show so that the close box reports 1 (skip the page) whatever the previous page
  // chose.
  CorrectionResult = 1;
  setWindowTitle(QString(" %1번째 답안지").arg(PageNumber));
  ui->Panel4->setText(QString("%1번째 답안지 오류 내용").arg(PageNumber));
  ui->Memo1->clear();
  ui->Memo1->appendPlainText(QString::fromStdString(TimingErrors));
  ShowImage(*ui->Image1, Page);
}

void TFormImEdit2::BitBtn2Click() {
  CorrectionResult = 1;
  reject();
}

void TFormImEdit2::AdvGlowButton1Click() {
  CorrectionResult = 2;
  reject();
}

int ShowTimingMarkDialog() {
  if (!FormImEdit2) FormImEdit2 = new TFormImEdit2;
  TFormImEdit2& dialog = *FormImEdit2;
  // The dialog works only on these copies, taken when it is called, and not on the globals
  // themselves.
  dialog.TimingErrors = TimingErrorText.text;
  dialog.PageNumber = PageNumber;
  dialog.Page = PageToImage(DisplayBitmap);
  dialog.FormShow();
  RunModalMaximized(dialog);
  // Releases this copy of the page once the modal run has ended.
  dialog.Page = QImage();
  return dialog.CorrectionResult;
}
