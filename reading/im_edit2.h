// " N번째 답안지": tells that page N is not stored (its timing marks are missing); edits nothing, skips the page or stops reading.
#pragma once
// The timing-mark failure dialog: a page whose timing marks are missing or
// miscounted cannot be read; the operator skips it or stops the scan.
#include <QDialog>
#include <QImage>
#include <cstdint>
#include <string>

namespace Ui {
class TFormImEdit2;
}

class TFormImEdit2 : public QDialog {
  Q_OBJECT

 public:
  explicit TFormImEdit2(QWidget* parent = nullptr);
  ~TFormImEdit2() override;

  // In: what the dialog shows.
  std::string TimingErrors;
  int32_t PageNumber = 1;  // the page's number in the scan, stored or not
  QImage Page;             // the page with reading's frames

  // Out: 1 skip the page (also closing the window), 2 stop the scan.
  int32_t CorrectionResult = 1;

  void FormShow();
  void BitBtn2Click();         // "다른 답안지 계속 분석"
  void AdvGlowButton1Click();  // "모든 분석 취소하고 스캔 종료"

 private:
  Ui::TFormImEdit2* ui;
};

extern TFormImEdit2* FormImEdit2;

// Shows FormImEdit2 (created on first use when start-up did not) modally with
// TimingErrorText, PageNumber and DisplayBitmap; returns its CorrectionResult.
int ShowTimingMarkDialog();
