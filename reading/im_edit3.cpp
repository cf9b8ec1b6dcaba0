// "중복답안지 수정": edits the class and number of a card already stored or of the duplicate being read.
#include "reading/im_edit3.h"

#include <QPushButton>

#include "core/messages.h"
#include "reading/currentcard.h"
#include "reading/dialogsupport.h"
#include "reading/engine/state.h"
#include "ui_im_edit3.h"

// The one duplicate-card dialog, reused for every duplicate.
TFormImEdit3* FormImEdit3 = nullptr;

TFormImEdit3::TFormImEdit3(QWidget* parent) : QDialog(parent), ui(new Ui::TFormImEdit3) {
  ui->setupUi(this);
  connect(ui->AdvGlowButton3, &QPushButton::clicked, this, [this] { RunGuarded([this] { AdvGlowButton3Click(); }); });
  connect(ui->AdvGlowButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { AdvGlowButton1Click(); }); });
  // Each tab has its own skip and stop buttons; each pair is routed to one handler, so either tab
  // gives the same result code for the same choice.
  for (QPushButton* skip : {ui->AdvGlowButton4, ui->AdvGlowButton6})
    connect(skip, &QPushButton::clicked, this, [this] { RunGuarded([this] { AdvGlowButton4Click(); }); });
  for (QPushButton* stop : {ui->AdvGlowButton5, ui->AdvGlowButton7})
    connect(stop, &QPushButton::clicked, this, [this] { RunGuarded([this] { AdvGlowButton5Click(); }); });
}

TFormImEdit3::~TFormImEdit3() { delete ui; }

void TFormImEdit3::FormShow() {
  // Reset on each show so that closing by the close box reports 1 (skip) whatever the last
  // duplicate chose.
  CorrectionResult = 1;
  // Always opens on the current card's tab, whichever tab was showing when the dialog last closed.
  ui->PageControl1->setCurrentWidget(ui->TabSheet1);
  ui->Panel2->setText(QString("%1번째 답안지\n오류내용").arg(RunCardCount + 1));
  ui->Panel5->setText(QString::fromStdString(ErrorText));
  ui->Edit1->setText(QString::fromStdString(CurrentClass));
  ui->Edit2->setText(QString::fromStdString(CurrentNumber));
  ui->Edit21->setText(QString::fromStdString(StoredClass));
  ui->Edit22->setText(QString::fromStdString(StoredNumber));
  // Keeps the page in Image3 so that rescaling always starts from this untouched copy.
  Image3 = Page;
  ShowImage(*ui->Image2, Image3);
  // A missing or broken image leaves the stored tab empty; the dialog works as usual.
  Image31 = ReadJpegImage(StoredImagePath);
  ShowImage(*ui->Image21, Image31);
  ui->AdvGlowButton3->setFocus();
}

void TFormImEdit3::AdvGlowButton3Click() {
  // Code 4 names the current card and code 3 the stored one; ShowDuplicateCardDialog uses this
  // code to pick which strings to write back.
  CorrectionResult = 4;
  // TwoDigitText gives the stored "%02d" form, so a typed 7 comes back as "07".
  CurrentClass = TwoDigitText(ui->Edit1->text());
  CurrentNumber = TwoDigitText(ui->Edit2->text());
  accept();
}

void TFormImEdit3::AdvGlowButton1Click() {
  // Only the stored tab's edits are taken here; the current tab's fields keep what FormShow put in
  // them.
  CorrectionResult = 3;
  StoredClass = TwoDigitText(ui->Edit21->text());
  StoredNumber = TwoDigitText(ui->Edit22->text());
  accept();
}

void TFormImEdit3::AdvGlowButton4Click() {
  CorrectionResult = 1;
  reject();
}

void TFormImEdit3::AdvGlowButton5Click() {
  CorrectionResult = 2;
  reject();
}

int ShowDuplicateCardDialog(int32_t runCardCount, std::string& storedClass, std::string& storedNumber,
                            const std::string& storedImagePath) {
  if (!FormImEdit3) FormImEdit3 = new TFormImEdit3;
  TFormImEdit3& dialog = *FormImEdit3;
  dialog.ErrorText = CurrentCard.errorText;
  dialog.CurrentClass = CurrentCard.classText;
  dialog.CurrentNumber = CurrentCard.numberText;
  dialog.StoredClass = storedClass;
  dialog.StoredNumber = storedNumber;
  dialog.StoredImagePath = storedImagePath;
  dialog.RunCardCount = runCardCount;
  dialog.Page = PageToImage(DisplayBitmap);
  dialog.FormShow();
  RunModalMaximized(dialog);
  // Only the renumbered side is written back: code 4 goes into CurrentCard, code 3 into the
  // caller's strings; codes 1 and 2 change neither.
  if (dialog.CorrectionResult == 4) {
    CurrentCard.classText = dialog.CurrentClass;
    CurrentCard.numberText = dialog.CurrentNumber;
  } else if (dialog.CorrectionResult == 3) {
    storedClass = dialog.StoredClass;
    storedNumber = dialog.StoredNumber;
  }
  // Releases this copy of the page once the modal run has ended.
  dialog.Page = QImage();
  return dialog.CorrectionResult;
}
