// "중복답안지 수정": edits the class and number of a card already stored or of the duplicate being read.
#pragma once
// The duplicate-card dialog: the card table already holds a card with the
// current card's period, class and number. It shows both pages on two tabs and
// lets the operator renumber either card, skip the page or stop the scan.
#include <QDialog>
#include <QImage>
#include <cstdint>
#include <string>

namespace Ui {
class TFormImEdit3;
}

class TFormImEdit3 : public QDialog {
  Q_OBJECT

 public:
  explicit TFormImEdit3(QWidget* parent = nullptr);
  ~TFormImEdit3() override;

  // In: what the dialog shows. The class and number texts are also results:
  // the current tab's save writes CurrentClass and CurrentNumber, the stored
  // tab's save StoredClass and StoredNumber, each as "%02d".
  std::string ErrorText;
  std::string CurrentClass, CurrentNumber;
  std::string StoredClass, StoredNumber;
  std::string StoredImagePath;  // the stored card's JPEG
  int32_t RunCardCount = 0;
  QImage Page;                  // the current page with reading's frames

  // Out: 1 skip the current page (also closing the window), 2 stop the scan,
  // 3 the stored card renumbered, 4 the current card renumbered.
  int32_t CorrectionResult = 1;

  void FormShow();
  void AdvGlowButton3Click();  // "저장후계속분석" of the current tab
  void AdvGlowButton1Click();  // "저장후계속분석" of the stored tab
  void AdvGlowButton4Click();  // "현재자료취소 계속분석" of either tab
  void AdvGlowButton5Click();  // "현재자료취소분석종료" of either tab

  // The stored card's image as loaded by the last show (null when missing or
  // not readable).
  const QImage& StoredImage() const { return Image31; }

 private:
  Ui::TFormImEdit3* ui;
  QImage Image3;   // the current page, the source for rescaling
  QImage Image31;  // the stored card's image, the source for rescaling
};

extern TFormImEdit3* FormImEdit3;

// Shows FormImEdit3 (created on first use when start-up did not) modally with
// CurrentCard (errorText, classText, numberText), DisplayBitmap, the stored
// card's class, number and image path, and the count of cards stored in the
// run. Returns its CorrectionResult: on 4 CurrentCard's class and number hold
// the edits, on 3 storedClass and storedNumber do.
int ShowDuplicateCardDialog(int32_t runCardCount, std::string& storedClass, std::string& storedNumber,
                            const std::string& storedImagePath);
