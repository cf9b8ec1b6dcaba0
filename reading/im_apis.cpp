// "사용할 스캐너를 선택하세요": edits the choice of the scanner source cards are read from.
#include "reading/im_apis.h"

#include <QApplication>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>

#include "core/messages.h"
#include "platform/scan/kit.h"
#include "reading/engine/scanpaths.h"
#include "reading/scanacquire.h"
#include "ui_im_apis.h"

// Points at the form only while ChooseScanSource runs it; null otherwise.
TFormImApiSel* FormImApiSel = nullptr;

TFormImApiSel::TFormImApiSel(QWidget* parent) : QDialog(parent), ui(new Ui::TFormImApiSel) {
  ui->setupUi(this);
  connect(ui->AdvGlowButton1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(ui->AdvGlowButton3, &QPushButton::clicked, this, [this] { AdvGlowButton3Click(); });
}

TFormImApiSel::~TFormImApiSel() { delete ui; }

void TFormImApiSel::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only a show the program asks for refills the list; one coming from the window system keeps it.
  if (!event->spontaneous()) FormShow();
}

void TFormImApiSel::FormShow() {
  // Starts at 1 so a dialog closed without a choice reports no choice.
  Result = 1;
  move(1, 1);
  ui->ListBox3->clear();
  SourceNames.clear();
  SourceCount = 0;
  scan::Kit& kit = ScanKit();
  ScanBusyCursor busy;
  if (kit.BeginSourceList()) {
    for (std::string name; kit.NextSourceName(name);) {
      SourceNames.push_back(name);
      ui->ListBox3->addItem(QString::fromStdString(name));
      ++SourceCount;
    }
  }
  // The busy cursor ends before any notice is shown.
  busy.Release();
  // The image folder is always listed; without a device the teacher is told
  // all the same and may still choose the folder.
  const bool deviceFound = std::any_of(SourceNames.begin(), SourceNames.end(),
                                       [](const std::string& name) { return name != scan::kFolderSourceName; });
  if (!deviceFound) {
    ShowNotice("설치된 스캐너가 없습니다.\n\n스캐너 케이블 연결 상태 + 전원 확인");
    // With the image folder listed the dialog stays open for it; only an empty list closes it.
    if (SourceCount == 0) {
      // Closes once the dialog runs its loop; the result stays 1.
      QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
      return;
    }
  }
  // Selects the source in use when it is listed; otherwise no row is selected.
  for (int32_t i = 0; i < SourceCount; ++i) {
    if (SourceNames[size_t(i)] == CurrentSourceName) {
      ui->ListBox3->setCurrentRow(i);
      break;
    }
  }
}

void TFormImApiSel::BitBtn1Click() {
  // Only a selected row counts; with none, or a row past the list, the dialog stays open.
  const int row = ui->ListBox3->selectedItems().isEmpty() ? -1 : ui->ListBox3->row(ui->ListBox3->selectedItems()[0]);
  if (row < 0 || row >= SourceCount) return;
  CurrentSourceName = SourceNames[size_t(row)];
  Result = 0;
  accept();
}

void TFormImApiSel::AdvGlowButton3Click() {
  Result = 1;
  reject();
}

// Returns 0 after a source was chosen and stored in CurrentSourceName, 1 when the dialog was
// cancelled, closed or found nothing.
int32_t ChooseScanSource() {
  TFormImApiSel form(QApplication::activeWindow());
  FormImApiSel = &form;
  form.exec();
  const int32_t result = form.Result;
  FormImApiSel = nullptr;
  return result;
}
