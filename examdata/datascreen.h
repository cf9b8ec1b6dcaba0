#pragma once
// What the data screens (schedule, roster, answer keys, grade cuts) share:
// their placing, their grid's set-up and its cell painting and editing.
#include <QColor>
#include <QDialog>
#include <QLineEdit>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xl/xl.h"

// Left 2, top 24, the screen's height less 70, the given width, narrowed to
// the desktop less this margin (the left offset and the window frame).
constexpr int kDataScreenMargin = 12;
void PlaceDataScreen(QWidget* screen, int width);

// Tells that the text `where` names (as "3번 문항에 ") has characters the
// files' code page lacks, so nothing was stored.
void RefuseUnstorableText(const std::string& where);
// "`where`저장할 수 없는 글자가 있습니다 (한글 완성형 코드에 없는 글자)."
std::string UnstorableText(const std::string& where);

// Tells that the number cell `cell` (as "수학 3등급의 등급컷") holds `text`,
// which is not a number, how one is typed (`hint`), and that nothing was stored.
void RefuseNotANumber(const std::string& cell, const std::string& text, const std::string& hint);

// The refusal of a number cell holding a number it cannot hold: "`cell`에는
// `holds` 넣을 수 있습니다 (넣은 값: `text`)." (holds as RangeText gives it).
std::string CannotHoldText(const std::string& cell, const std::string& holds, const std::string& text);
// "low~high 사이의 숫자만".
std::string RangeText(int64_t low, int64_t high);

// Shows CannotHoldText, then that nothing was stored.
void RefuseNumberOutOfRange(const std::string& cell, const std::string& holds, const std::string& text);

// Where an import reads its sheet: the teacher's own workbook, named by its
// path; or the update server's copy of `serverData` ("등급컷", "정답"), a file
// the teacher neither owns nor keeps, never named by its path.
struct ImportSource {
  std::string path;
  std::string serverData;  // empty for the teacher's own workbook
  bool fromServer() const { return !serverData.empty(); }
  // A cell of the sheet as a refusal names it: "C5 칸의 정답", or for the
  // server's copy "서버 파일의 C5 칸의 정답"; without a noun "C5 칸".
  std::string Cell(int row, int column, const std::string& noun = {}) const;
};

// Tells that the import stored nothing because of `why` (a sentence naming
// the cell and what it holds). The teacher's own file is named, with `fix`
// (what to change in it) when given; of the server's copy it is said that
// its data were not taken and the stored data are unchanged.
void RefuseImport(const ImportSource& source, const std::string& why, const std::string& fix = {});

// Why a cell holding a line break, a tab or another control character is
// refused, in plain words, and how the teacher's own file is mended.
struct CellRefusal {
  std::string why, fix;
};
CellRefusal ControlCharRefusal(const std::string& cell, std::string_view text);

// An import meets a cell it reads holding a formula whose computed value the
// workbook does not keep (written by a script): it would read as empty and
// erase what is stored. Tells which cell and returns true; the import then
// stores nothing. columns: the columns of the sheet's rows the import reads,
// or every column when empty.
bool RefuseFormulasWithoutValue(const xl::SheetText& sheet, const std::vector<int>& columns,
                                const ImportSource& source);

// A sheet the import could not read (sheet.error set): tells so and returns
// true. The teacher's own file is told with the reader's error; the server's
// copy is never named, and an empty copy is a download that failed.
bool RefuseUnreadableSheet(const xl::SheetText& sheet, const ImportSource& source);

// Ends the editing of the grid's current cell, keeping the typed value.
void CommitOpenEditor(QTableWidget* grid);

// Typing in the grid always edits its current cell: a click on the current
// cell opens its editor at once (Qt would first wait out a double click, and
// read keys typed meanwhile as a search that jumps to another row), and no key
// ever moves the grid by searching its rows.
void EditCurrentCellOnTyping(QAbstractItemView* grid);

// Esc cancels a cell's edit only: the screen closes by its close box or its
// buttons, never in the middle of an edit.
void KeepOpenOnEscape(QDialog* screen);

// The keyboard focus on the grid's current cell, so the first key typed on a
// freshly opened screen goes into the grid.
void FocusCurrentCell(QAbstractItemView* grid);

// Keeps a cell editor to one line, as the platform's edit fields are: text
// that arrives with line breaks (a paste) keeps what stands before its first
// break, and no control character (tab, line break, ...) is ever taken.
void KeepOneLine(QLineEdit* editor);

// One column of a data grid: its header, width and header colour (invalid:
// the default).
struct GridColumn {
  QString header;
  int width = 80;
  QColor headerColor;
};

// Clears the grid and sets it up: rows (below the header) of rowHeight pixels,
// the header row as high, the columns, "굴림" 10 points everywhere (not bold),
// no word wrap, one cell selected at a time, Tab moving between cells. Cells
// are left without items.
void SetUpDataGrid(QTableWidget* grid, int rows, const std::vector<GridColumn>& columns, int rowHeight);

// Every cell centred both ways, a text colour per column, and every keystroke
// in a cell editor reported, so an edit counts before the editor is closed.

class CenteredCellDelegate : public QStyledItemDelegate {
 public:
  // columnColor gives the text colour of a column, or an invalid colour for
  // the default; edited is called on every change typed into an editor.
  CenteredCellDelegate(QObject* parent, std::function<QColor(int column)> columnColor,
                       std::function<void()> edited = {})
      : QStyledItemDelegate(parent), columnColor_(std::move(columnColor)), edited_(std::move(edited)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setAlignment(Qt::AlignCenter);
      KeepOneLine(line);
      if (edited_) connect(line, &QLineEdit::textEdited, this, [this] { edited_(); });
    }
    return editor;
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
    const QColor color = columnColor_ ? columnColor_(index.column()) : QColor();
    if (color.isValid()) option->palette.setColor(QPalette::All, QPalette::Text, color);
  }

 private:
  std::function<QColor(int)> columnColor_;
  std::function<void()> edited_;
};
