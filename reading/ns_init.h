// "환경설정": edits the scanner and mark-reading settings and the card layout of every grade and period.
#pragma once
// The settings form: scanner and mark-reading settings, the card layout of
// every grade and period with its export and import, the layout's date text,
// and a scanner test that frames every bubble box of each test page.
#include <QColor>
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QTableWidget;
struct PageView;

namespace Ui {
class TFormNsInit;
}

class TFormNsInit : public QDialog {
  Q_OBJECT

 public:
  explicit TFormNsInit(QWidget* parent = nullptr);
  ~TFormNsInit() override;

  // The grade (0 to 2) and period (0 to 4) whose layout the layout grid shows.
  int32_t LayoutGrade = 0;
  int32_t LayoutPeriod = 0;

  void ShowSettings();
  // False when a layout value the engine cannot use was refused (the user has
  // been told): nothing in memory or on disk has changed. Throws when a file
  // cannot be written.
  bool SaveSettings();
  void ScanTestCards(uint8_t setupFlag);

  // Handlers, public so tests drive them.
  void FormShow();
  // False keeps the form open: the save the user asked for failed.
  bool FormClose();
  void RzComboBox1Change();
  void AdvGrid1EditChange();
  static Qt::Alignment AdvGrid1GetAlignment(int row, int column);  // row 0 is the header row
  static QColor AdvGrid1GetCellColor(int row, int column);         // text colour; invalid: default
  void AdvGlowButton2Click();  // either "보관"
  void AdvGlowButton5Click();  // import
  void AdvGlowButton6Click();  // export
  void AdvGlowButton3Click();  // test: "카드 읽기"
  void AdvGlowButton4Click();  // test: "설정 + 읽기"

  Ui::TFormNsInit* ui() const { return ui_; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SetUpGrid(QTableWidget* grid, int rows);
  void SetCell(QTableWidget* grid, int row, int column, const std::string& text);
  std::string CellText(const QTableWidget* grid, int row) const;
  void CommitOpenEditors();
  // True when every value cell typed into is empty or a number of its row's
  // form that the cell can hold; else the first other one is shown and
  // refused. A cell still showing what ShowSettings put there is not judged.
  bool CheckNumberCells();
  // The value cells' texts count as shown from now: edited ones written
  // without the blanks around them.
  void TakeShownTexts();
  bool Typed(const QTableWidget* grid, int row) const;
  void ShowTestPage(const PageView& page);

  Ui::TFormNsInit* ui_;
  bool loading_ = false;  // filling the grids and lists is no edit
  // Column 2 of each grid as last shown or saved (index = row - 1): a value
  // the teacher did not change is saved as it is held, whatever its text.
  std::vector<std::string> shownReader_, shownLayout_;
  bool testing_ = false;  // a scanner test runs inside a handler of this form
};

// The settings form while the menu command runs it.
extern TFormNsInit* FormNsInit;
