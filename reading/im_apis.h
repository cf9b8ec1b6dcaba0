// "사용할 스캐너를 선택하세요": edits the choice of the scanner source cards are read from.
#pragma once
// The source-choice dialog: lists the installed scanner sources and sets
// CurrentSourceName to the one chosen.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

namespace Ui {
class TFormImApiSel;
}

class TFormImApiSel : public QDialog {
  Q_OBJECT

 public:
  explicit TFormImApiSel(QWidget* parent = nullptr);
  ~TFormImApiSel() override;

  void FormShow();
  void BitBtn1Click();        // "확인"
  void AdvGlowButton3Click(); // "취소"

  int32_t SourceCount = 0;
  std::vector<std::string> SourceNames;
  int32_t Result = 1;  // 0 a source was chosen, 1 none

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  Ui::TFormImApiSel* ui;
};

extern TFormImApiSel* FormImApiSel;

// Shows the chooser modally; 0 when a source was chosen, 1 otherwise.
int32_t ChooseScanSource();
