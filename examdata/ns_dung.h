// "예상 등급컷 입력": edits the exam's expected grade cuts of every subject ("등급컷.dat").
#pragma once
// The expected grade-cut screen: the lowest raw score of each grade 1 to 9 per
// subject for the current exam, typed into a grid or taken from the update
// server's workbook for the grade, kept in the exam's "등급컷.dat".
#include <QDialog>
#include <string>

#include "examdata/download.h"
#include "examdata/gradecutfile.h"

namespace Ui {
class TFormNsDung;
}

class TFormNsDung : public QDialog {
  Q_OBJECT

 public:
  explicit TFormNsDung(QWidget* parent = nullptr);
  ~TFormNsDung() override;

  void FormCreate();
  void FormShow();
  // Asks whether to store unsaved edits; false keeps the screen open because
  // the asked-for save did not happen.
  bool FormClose();
  void InitGradeCutGrid();
  void LoadGradeCuts(const std::string& path);
  // True when the grid was stored; otherwise the user has been told why.
  bool SaveGradeCuts();
  void AdvGrid1EditChange();
  void AdvGlowButton2Click();  // load the update server's cuts of the grade
  void AdvGlowButton1Click();  // delete the exam's cuts

  // The grid's rows, the header row first, an open editor's text included.
  GradeCutRows GridRows();

  UpdateDownload Download;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowRows(const GradeCutRows& rows);
  bool CheckCellTexts(const GradeCutRows& rows);
  bool CheckCuts(const GradeCutRows& rows);

  Ui::TFormNsDung* ui;
  bool loading_ = false;
  // The exam's file exists but could not be read: the grid does not hold it,
  // so saving must not replace it.
  bool fileUnread_ = false;
  // The grid as the exam's file gave it (as set up when there is none, or
  // after a download): a cut still reading the same is written back as read.
  GradeCutRows asRead_;
  // The exam's file as read, its cells' bytes with it: a cell still holding
  // what the file gave it goes back with those bytes.
  GradeCutRead read_;
};

extern TFormNsDung* FormNsDung;
