#include "examdata/datascreen.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QValidator>
#include <algorithm>
#include <filesystem>

#include "core/textutil.h"
#include "core/uihooks.h"

void PlaceDataScreen(QWidget* screen, int width) {
  const QScreen* display = QGuiApplication::primaryScreen();
  const int height = display ? display->geometry().height() - 70 : 675;
  // Narrower on a small desktop, so the title bar's close button and the
  // grid's scroll bar stay on it; the grid scrolls sideways instead.
  if (display) width = std::min(width, display->availableGeometry().width() - kDataScreenMargin);
  screen->setGeometry(2, 24, width, height);
}

std::string UnstorableText(const std::string& where) {
  return where + "저장할 수 없는 글자가 있습니다 (한글 완성형 코드에 없는 글자).";
}

void RefuseUnstorableText(const std::string& where) {
  ui::MessageBox(UnstorableText(where) + "\n\n보관하지 않았습니다.", "알림", ui::kFlagWarning);
}

void RefuseNotANumber(const std::string& cell, const std::string& text, const std::string& hint) {
  ui::MessageBox(cell + " \"" + text + "\"은(는) 숫자가 아닙니다.\n\n" + hint + "\n\n보관하지 않았습니다.", "알림",
                 ui::kFlagWarning);
}

std::string CannotHoldText(const std::string& cell, const std::string& holds, const std::string& text) {
  return cell + "에는 " + holds + " 넣을 수 있습니다 (넣은 값: " + text + ").";
}

std::string RangeText(int64_t low, int64_t high) {
  return std::to_string(low) + "~" + std::to_string(high) + " 사이의 숫자만";
}

void RefuseNumberOutOfRange(const std::string& cell, const std::string& holds, const std::string& text) {
  ui::MessageBox(CannotHoldText(cell, holds, text) + "\n\n보관하지 않았습니다.", "알림", ui::kFlagWarning);
}

std::string ImportSource::Cell(int row, int column, const std::string& noun) const {
  const std::string cell = xl::CellName(row, column) + " 칸" + (noun.empty() ? "" : "의 " + noun);
  return fromServer() ? "서버 파일의 " + cell : cell;
}

void RefuseImport(const ImportSource& source, const std::string& why, const std::string& fix) {
  // The server's copy is deleted at once and is not the teacher's to mend:
  // neither its path nor a fix is told, only that nothing changed here.
  const std::string text =
      source.fromServer()
          ? "서버의 " + source.serverData + "을 받지 않았습니다.\n\n" + why + "\n\n저장된 " + source.serverData +
                "은 그대로입니다."
          : source.path + " 파일을 불러오지 않았습니다.\n\n" + why + (fix.empty() ? "" : "\n\n" + fix);
  ui::MessageBox(text, "오류", ui::kFlagError);
}

CellRefusal ControlCharRefusal(const std::string& cell, std::string_view text) {
  switch (ControlCharKind(text)) {
    case ControlKind::kLineBreak:
      return {cell + "에 여러 줄이 들어 있습니다.", "칸의 내용을 한 줄로 고친 뒤 다시 불러오세요."};
    case ControlKind::kTab:
      return {cell + "에 탭이 들어 있습니다.", "탭을 지운 뒤 다시 불러오세요."};
    case ControlKind::kOther:
    case ControlKind::kNone:
      break;
  }
  return {cell + "에 눈에 보이지 않는 특수 문자가 들어 있습니다.", "칸의 내용을 지우고 다시 입력한 뒤 불러오세요."};
}

bool RefuseFormulasWithoutValue(const xl::SheetText& sheet, const std::vector<int>& columns,
                                const ImportSource& source) {
  for (const auto& [row, column] : sheet.formulasWithoutValue) {
    if (!columns.empty() && std::find(columns.begin(), columns.end(), column) == columns.end()) continue;
    RefuseImport(source,
                 source.Cell(sheet.firstRow + row, sheet.firstColumn + column) +
                     "의 수식에 계산된 값이 저장되어 있지 않습니다.",
                 "엑셀에서 파일을 열어 저장한 뒤 다시 불러오세요.");
    return true;
  }
  return false;
}

bool RefuseUnreadableSheet(const xl::SheetText& sheet, const ImportSource& source) {
  if (sheet) return false;
  if (!source.fromServer()) {
    ui::MessageBox(sheet.error, "오류", ui::kFlagError);
    return true;
  }
  // A download that failed after the probe leaves its copy empty.
  std::error_code ec;
  const bool received = std::filesystem::file_size(std::filesystem::path(source.path), ec) > 0 && !ec;
  RefuseImport(source, received ? "서버 파일을 엑셀 파일로 읽을 수 없습니다." : "서버에서 파일을 받지 못했습니다.");
  return true;
}

void CommitOpenEditor(QTableWidget* grid) {
  const QModelIndex index = grid->currentIndex();
  if (QWidget* editor = grid->indexWidget(index)) grid->itemDelegate()->setModelData(editor, grid->model(), index);
}

namespace {

const QString kTypingFilterName = QStringLiteral("currentCellTyping");

bool IsEditable(const QModelIndex& index) {
  const Qt::ItemFlags flags = index.flags();
  return index.isValid() && (flags & Qt::ItemIsEditable) && (flags & Qt::ItemIsEnabled);
}

// A key that Qt's views read as the start of a search when they do not edit.
bool IsTypedText(const QKeyEvent* key) {
  return !key->text().isEmpty() && key->text().at(0).isPrint() &&
         !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// Works on the grid only for keys and clicks, which reach a whole grid alone:
// the events a grid's destruction sends (its viewport going, focus leaving)
// pass by without a call on the half-destroyed grid.
class CurrentCellTyping : public QObject {
 public:
  explicit CurrentCellTyping(QAbstractItemView* grid)
      : QObject(grid), grid_(grid), gridObject_(grid), viewport_(grid->viewport()) {
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress && object == gridObject_) {
      // Keys the current cell cannot take would otherwise search the rows.
      const QModelIndex current = grid_->currentIndex();
      return IsTypedText(static_cast<QKeyEvent*>(event)) && !grid_->indexWidget(current) && !IsEditable(current);
    }
    if (object != viewport_ || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease))
      return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const QModelIndex at = grid_->indexAt(mouse->position().toPoint());
    if (type == QEvent::MouseButtonPress) {
      pressedOnCurrent_ = mouse->button() == Qt::LeftButton && at.isValid() && at == grid_->currentIndex();
    } else {
      if (pressedOnCurrent_ && mouse->button() == Qt::LeftButton && at == grid_->currentIndex() &&
          !grid_->indexWidget(at) && IsEditable(at))
        grid_->edit(at);
      pressedOnCurrent_ = false;
    }
    return false;
  }

 private:
  QAbstractItemView* grid_;
  const QObject* gridObject_;
  const QObject* viewport_;
  bool pressedOnCurrent_ = false;
};

bool IsLineBreak(QChar c) {
  return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) ||
         c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The editor's text never holds a line break: the validator sees every change
// (typing, a paste, an input method) with the cursor after what was inserted.
class OneLineValidator : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int& pos) const override {
    const auto firstBreak = std::find_if(input.begin(), input.end(), IsLineBreak);
    if (firstBreak != input.end()) {
      const qsizetype at = firstBreak - input.begin();
      // What the insertion brought after its first break goes; the text
      // after the cursor was there before and stays.
      const qsizetype end = pos > at ? pos : input.size();
      input.remove(at, end - at);
      pos = static_cast<int>(at);
      const auto another = std::find_if(input.begin(), input.end(), IsLineBreak);
      if (another != input.end()) input.truncate(another - input.begin());
    }
    for (qsizetype i = input.size() - 1; i >= 0; --i)
      if (input.at(i).category() == QChar::Other_Control) {
        input.remove(i, 1);
        if (i < pos) --pos;
      }
    pos = std::min(pos, static_cast<int>(input.size()));
    return Acceptable;
  }
};

class EscapeKeepsOpen : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    return event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
           static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier;
  }
};

}  // namespace

void EditCurrentCellOnTyping(QAbstractItemView* grid) {
  // The click on the current cell is handled above, without Qt's wait.
  grid->setEditTriggers((grid->editTriggers() | QAbstractItemView::AnyKeyPressed) &
                        ~QAbstractItemView::SelectedClicked);
  if (!grid->findChild<QObject*>(kTypingFilterName, Qt::FindDirectChildrenOnly))
    (new CurrentCellTyping(grid))->setObjectName(kTypingFilterName);
}

void KeepOneLine(QLineEdit* editor) { editor->setValidator(new OneLineValidator(editor)); }

void KeepOpenOnEscape(QDialog* screen) { screen->installEventFilter(new EscapeKeepsOpen(screen)); }

void FocusCurrentCell(QAbstractItemView* grid) {
  const QModelIndex current = grid->currentIndex();
  if (QWidget* editor = grid->indexWidget(current)) {
    editor->setFocus();
  } else {
    grid->setFocus();
  }
}

void SetUpDataGrid(QTableWidget* grid, int rows, const std::vector<GridColumn>& columns, int rowHeight) {
  grid->setUpdatesEnabled(false);
  grid->setWordWrap(false);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setTabKeyNavigation(true);
  const QFont cellFont("NanumGothic", 10);
  grid->setFont(cellFont);
  grid->verticalHeader()->setDefaultSectionSize(rowHeight);
  grid->horizontalHeader()->setFixedHeight(rowHeight);  // the header row is a row of the grid too
  grid->verticalHeader()->hide();
  grid->clear();
  grid->setRowCount(rows);
  grid->setColumnCount(static_cast<int>(columns.size()));
  QFont headerFont = cellFont;
  headerFont.setBold(false);
  grid->horizontalHeader()->setFont(headerFont);
  grid->horizontalHeader()->setHighlightSections(false);  // the header never turns bold
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    auto* h = new QTableWidgetItem(columns[c].header);
    if (columns[c].headerColor.isValid()) h->setForeground(columns[c].headerColor);
    grid->setHorizontalHeaderItem(c, h);
    grid->setColumnWidth(c, columns[c].width);
  }
  grid->setUpdatesEnabled(true);
}
