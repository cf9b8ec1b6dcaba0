// "정답입력": edits the exam's answer keys (answer, points, scoring method per question) and imports them.
#include "examdata/ns_jungdap.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "core/answerkey.h"
#include "core/cp949.h"
#include "core/recordfile.h"
#include "core/shared.h"
#include "core/subjects.h"
#include "core/workcontext.h"
#include "examdata/datascreen.h"
#include "platform/xl/xl.h"
#include "ui_ns_jungdap.h"

TFormNsJungdap* FormNsJungdap = nullptr;

// The answer-key screen's own log state (its downloads' lines in OMR.log).
static OmrLogState JungdapLog;

// ---- Plain functions ----

std::string PointsText(int64_t hundredths) {
  // Formats the hundredths through HundredthsToText and then drops every space, so a padded field
  // shows as a bare number. The grid cells and all three totals use this form.
  std::string text = HundredthsToText(hundredths);
  return RemoveChar(text, ' ');
}

// Turns the stored key into the texts the table shows: each answer is cut and trimmed to
// kKeyAnswerBytes, the points become text, and the method is kept as a number. ShowRows later
// shows a method outside kMethodNames as a blank cell.
AnswerRows RowsFromRecord(const AnswerKeyData& rec) {
  AnswerRows rows;
  for (int i = 0; i < kKeyQuestions; ++i) {
    rows[i].answer = CopyTrimmed(KeyAnswer(rec, i), kKeyAnswerBytes);
    rows[i].points = PointsText(KeyPoint(rec, i));
    rows[i].method = static_cast<int8_t>(rec.Methods[i]);
  }
  return rows;
}

// Overwrites every question's answer, points and method in rec from the row texts. The & 0xFF
// keeps only the low byte, so a method widened to -56 by RowsFromRecord goes back as 200.
void RecordFromRows(const AnswerRows& rows, AnswerKeyData& rec) {
  for (int i = 0; i < kKeyQuestions; ++i) {
    SetKeyAnswer(rec, i, CopyTrimmed(rows[i].answer, kKeyAnswerBytes));
    SetKeyPoint(rec, i, TextToHundredths(rows[i].points));
    rec.Methods[i] = static_cast<uint8_t>(rows[i].method & 0xFF);
  }
}

// The save's overload first writes all rows, then puts back the raw stored bytes for each answer
// or points text still equal to what was shown. A cell that was only displayed therefore never
// rewrites its field through trimming or reformatting.
void RecordFromRows(const AnswerRows& rows, AnswerKeyData& rec, const AnswerRows& shown, const AnswerKeyData& read) {
  RecordFromRows(rows, rec);
  for (int i = 0; i < kKeyQuestions; ++i) {
    if (rows[i].answer == shown[i].answer) std::memcpy(rec.Answers[i], read.Answers[i], sizeof rec.Answers[i]);
    if (rows[i].points == shown[i].points) std::memcpy(rec.Points[i], read.Points[i], sizeof rec.Points[i]);
  }
}

// Empty text is accepted and counts as 0. Any other text must be a decimal number, and only then
// is it tested against kLowestPoints..kHighestPoints.
PointsFault CheckPointsText(std::string_view text) {
  if (text.empty()) return PointsFault::kNone;  // 0
  if (!IsNumberText(text, NumberForm::kDecimal)) return PointsFault::kNotANumber;
  if (!NumberWithin(text, kLowestPoints, kHighestPoints)) return PointsFault::kOutOfRange;
  return PointsFault::kNone;
}

// Question is 1-based here. Only a subject entry whose leading number is 2 has short-answer
// questions: 16 to 22, 29 and 30. For example, 22 gives true and 23 gives false.
bool IsShortAnswerQuestion(const std::string& subjectEntry, int question) {
  if (ParseLeadingInt(subjectEntry, 1) != 2) return false;
  return (question >= 16 && question <= 22) || question == 29 || question == 30;
}

// Each row's points, in hundredths, go to either the short-answer total or the choice total. Row
// q-1 holds question q.
AnswerTotals SumAnswerPoints(const AnswerRows& rows, const std::string& subjectEntry) {
  AnswerTotals t;
  for (int q = 1; q <= kKeyQuestions; ++q) {
    const int64_t points = TextToHundredths(rows[q - 1].points);
    (IsShortAnswerQuestion(subjectEntry, q) ? t.shortAnswer : t.choice) += points;
  }
  return t;
}

// Matches the sheet's subject name exactly against SubjectTable. A result of 0 means no subject,
// and the import skips that row.
int ImportSubjectCode(const std::string& name) {
  for (const SubjectEntry& e : SubjectTable())
    if (name == e.name) return e.code;
  return 0;
}

namespace {

// Cells are cut to this many bytes before trimming. The same number bounds the question-number
// parse.
constexpr size_t kImportCellBytes = 50;
// Sheet columns are 0 subject, 1 question, 2 answer and 3 points, the same four that
// ImportAnswerKeys checks for formulas.
constexpr size_t kImportAnswerColumn = 2;
constexpr size_t kImportPointsColumn = 3;

// One sheet row as the import reads it: the cells cut and trimmed, the subject
// and question it names (0 when it names none and is skipped).
struct ImportRow {
  // A reference into the sheet, so an ImportRow must not outlive the rows it was built from.
  const std::vector<std::string>& cells;
  // A row shorter than the asked-for column reads that cell as empty rather than indexing past the
  // end.
  std::string cell(size_t i) const {
    return i < cells.size() ? CopyTrimmed(cells[i], kImportCellBytes) : std::string();
  }
  // Members are initialised in declaration order, so cells comes first, then code, then question.
  // The question is parsed only when the subject is known.
  int code = ImportSubjectCode(cell(0));
  int question = code == 0 ? 0 : ParseLeadingInt(cell(1), static_cast<int>(kImportCellBytes));
  // A row counts only with a known subject and a question in 1..kKeyQuestions. Question 0, or one
  // past the last, is skipped without a message.
  bool read() const { return code != 0 && question >= 1 && question <= kKeyQuestions; }
  // Tests the raw cell before it is cut or trimmed, so a control character anywhere in it counts.
  bool holdsControlChar(size_t i) const { return i < cells.size() && HoldsControlChar(cells[i]); }
  // Cells 2 and 3 lose every blank and every comma.
  std::string cleaned(size_t i) const {
    // For example, a points cell "2, 5" becomes "25" and "1 000" becomes "1000".
    std::string text = cell(i);
    return RemoveChar(RemoveChar(text, ' '), ',');
  }
};

}  // namespace

// Checks the whole sheet before anything is written, so a bad sheet changes no key. The result
// gives the row index in sheet.rows, the column index and the kind of the first fault found.
std::optional<ImportCellFault> FirstImportFault(const std::vector<std::vector<std::string>>& sheet) {
  for (size_t r = 0; r < sheet.size(); ++r) {
    const ImportRow row{sheet[r]};
    if (!row.read()) continue;
    using Kind = ImportCellFault::Kind;
    // Checks run in this order: a control character in the answer, an empty answer, an answer the
    // code page cannot hold, a control character in the points, then the points range.
    if (row.holdsControlChar(kImportAnswerColumn)) return ImportCellFault{r, kImportAnswerColumn, Kind::kControlChar};
    const std::string answer = row.cleaned(kImportAnswerColumn);
    // An empty answer is written as empty, and its points are neither checked here nor written by
    // WriteImportedKeys, so the question keeps its old points.
    if (answer.empty()) continue;  // the points are not read
    if (!cp949::Representable(answer)) return ImportCellFault{r, kImportAnswerColumn, Kind::kUnstorable};
    if (row.holdsControlChar(kImportPointsColumn)) return ImportCellFault{r, kImportPointsColumn, Kind::kControlChar};
    const std::string points = row.cleaned(kImportPointsColumn);
    // A decimal number is held to the points range. Any text, number or not, is also judged by
    // PlausibleKeyPoints on the hundredths TextToHundredths makes of it.
    if ((IsNumberText(points, NumberForm::kDecimal) && !NumberWithin(points, kLowestPoints, kHighestPoints)) ||
        !PlausibleKeyPoints(TextToHundredths(points)))
      return ImportCellFault{r, kImportPointsColumn, Kind::kPointsOutOfRange};
  }
  // No readable row has a fault.
  return std::nullopt;
}

// Every readable row reads its subject's record, changes one question and writes the record back
// at once. Later rows of the same subject therefore build on earlier ones. The loop stops at the
// first failed write, and the rows before it stay written.
bool WriteImportedKeys(const std::vector<std::vector<std::string>>& sheet) {
  for (const std::vector<std::string>& cells : sheet) {
    const ImportRow row{cells};
    if (!row.read()) continue;
    const int q = row.question;
    // Reading the record first keeps the subject's other questions as stored. Its result is not
    // tested.
    RecordFileRead(AnswerKeyFile, row.code);
    // The answer is always replaced, even by empty text.
    SetKeyAnswer(AnswerKeyRecord, q - 1, CopyTrimmed(row.cleaned(kImportAnswerColumn), kKeyAnswerBytes));
    // Points are set only when the stored answer is non-empty.
    if (!KeyAnswer(AnswerKeyRecord, q - 1).empty())
      SetKeyPoint(AnswerKeyRecord, q - 1, TextToHundredths(row.cleaned(kImportPointsColumn)));
    // The write reports its own failure; one report is enough.
    if (RecordFileWrite(AnswerKeyFile, row.code) != 1) return false;
  }
  return true;
}

// ---- The screen ----

namespace {

// Columns of the answer table. The label column holds the question number and is never edited.
constexpr int kLabelColumn = 0;
constexpr int kAnswerColumn = 1;
constexpr int kPointsColumn = 2;
constexpr int kMethodColumn = 3;
// Row index of the last question.
constexpr int kLastRow = kKeyQuestions - 1;
// Length limits for the answer and points editors. setEditorData raises a limit to the length of a
// longer stored text.
constexpr int kAnswerTyped = 5;  // characters a cell editor takes
constexpr int kPointsTyped = 4;

// Editors of the answer table: line edits for answers and points, a drop-down
// list for the method. Each keystroke counts as a change; the move-right keys
// (right arrow at the text's end, Tab, Enter) go to the form.
class AnswerCellDelegate : public QStyledItemDelegate {
 public:
  // edited is called on every keystroke and every method choice. navigate receives Qt::Key_Right
  // for any move-right key, and Up or Down from line edits. It returns true when it has handled
  // the key.
  AnswerCellDelegate(QObject* parent, std::function<void()> edited, std::function<bool(int key, QWidget*)> navigate)
      : QStyledItemDelegate(parent), edited_(std::move(edited)), navigate_(std::move(navigate)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    // The cell being edited is orange, the rest of the table is styled in FormCreate.
    const QString style = "background-color: rgb(255, 128, 64); color: black;";
    if (index.column() == kMethodColumn) {
      auto* combo = new QComboBox(parent);
      combo->setObjectName("Table1Chae");
      for (const char* name : kMethodNames) combo->addItem(QString::fromUtf8(name));
      combo->setMaxVisibleItems(8);
      combo->setStyleSheet(style);
      // activated fires only on the user's choice, not on setCurrentIndex from setEditorData, so
      // opening the editor is not a change. The choice is committed at once. The const_cast is
      // needed because createEditor is const and commitData is a signal.
      connect(combo, &QComboBox::activated, this, [this, combo] {
        emit const_cast<AnswerCellDelegate*>(this)->commitData(combo);
        edited_();
      });
      return combo;
    }
    // The label column gets no editor.
    if (index.column() != kAnswerColumn && index.column() != kPointsColumn) return nullptr;
    auto* line = new QLineEdit(parent);
    line->setObjectName(index.column() == kAnswerColumn ? "Table1Jungdap" : "Table1Baejum");
    line->setFrame(false);
    line->setStyleSheet(style);
    KeepOneLine(line);
    // textEdited is not emitted by setText, so filling the editor does not mark the screen
    // modified.
    connect(line, &QLineEdit::textEdited, this, [this] { edited_(); });
    return line;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      const int method = index.data(Qt::UserRole).toInt();
      // The stored method is the list position. A value outside the list leaves the combo with no
      // selection.
      combo->setCurrentIndex(method >= 0 && method < combo->count() ? method : -1);
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      const QString text = index.data().toString();
      const int typed = index.column() == kAnswerColumn ? kAnswerTyped : kPointsTyped;
      // A longer stored text (an imported answer) is shown whole.
      line->setMaxLength(std::max<int>(typed, text.size()));
      line->setText(text);
      // Selecting the whole text lets typing replace it.
      line->selectAll();
    }
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      if (combo->currentIndex() < 0) return;  // an unknown stored method stays until one is chosen
      // Qt::UserRole carries the method number, which Rows and ShowRows read; the display role
      // carries its name.
      model->setData(index, combo->currentIndex(), Qt::UserRole);
      model->setData(index, combo->currentText());
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      model->setData(index, line->text());
    }
  }

  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // The editor sits one pixel inside each edge of the cell.
    editor->setGeometry(option.rect.adjusted(1, 1, -1, -1));
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Question numbers are centred, the other columns left-aligned.
    option->displayAlignment = index.column() == kLabelColumn ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
  }

  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* editor = qobject_cast<QWidget*>(object);
      const int key = static_cast<QKeyEvent*>(event)->key();
      // The right arrow moves only when a line edit's cursor is at the end with nothing selected,
      // so it still moves through the text. In a combo it always moves.
      bool move = key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter;
      if (key == Qt::Key_Right) {
        auto* line = qobject_cast<QLineEdit*>(editor);
        move = !line || (line->cursorPosition() == line->text().size() && !line->hasSelectedText());
      }
      // Returning true swallows the key, so the editor does not also act on it.
      if (move && navigate_(Qt::Key_Right, editor)) return true;
      // Up and Down move rows only from line edits, because in a combo they change the choice.
      if ((key == Qt::Key_Up || key == Qt::Key_Down) && qobject_cast<QLineEdit*>(editor) &&
          navigate_(key, editor))
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

 private:
  std::function<void()> edited_;
  std::function<bool(int, QWidget*)> navigate_;
};

}  // namespace

// Download is bound to JungdapLog, one log state shared by every instance of this screen.
TFormNsJungdap::TFormNsJungdap(QWidget* parent)
    : QDialog(parent), Download(JungdapLog), ui(new Ui::TFormNsJungdap) {
  ui->setupUi(this);
  QTableWidget* table = ui->OvcTable1;
  table->setItemDelegate(new AnswerCellDelegate(
      this, [this] { Table1JungdapChange(); },
      [this](int key, QWidget*) {
        // Right goes through MoveRight. Up and Down keep the column and stay within rows
        // 0..kLastRow. At an edge the key is ignored but still swallowed, since true is returned.
        if (key == Qt::Key_Right) {
          MoveRight();
        } else {
          const int row = ui->OvcTable1->currentRow() + (key == Qt::Key_Down ? 1 : -1);
          if (row >= 0 && row <= kLastRow) ui->OvcTable1->setCurrentCell(row, ui->OvcTable1->currentColumn());
        }
        return true;
      }));
  // A finished edit (a value committed to a cell) counts and updates the totals.
  connect(table, &QTableWidget::itemChanged, this, [this] {
    if (loading_) return;
    RunGuarded([this] {
      Table1JungdapChange();
      UpdateAnswerTotals();
    });
  });
  connect(ui->GwamokCombo, &QComboBox::activated, this, [this] { RunGuarded([this] { GwamokComboChange(); }); });
  connect(ui->AdvGlowButton4, &QPushButton::clicked, this, [this] { RunGuarded([this] { AdvGlowButton4Click(); }); });
  connect(ui->AdvGlowButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { AdvGlowButton1Click(); }); });
  connect(ui->AdvGlowButton2, &QPushButton::clicked, this, [this] { RunGuarded([this] { AdvGlowButton2Click(); }); });
  FormCreate();
}

TFormNsJungdap::~TFormNsJungdap() {
  // An editor left open is committed while the grid goes: this screen, half
  // destroyed by then, must not hear of it.
  ui->OvcTable1->disconnect(this);
  delete ui;
}

void TFormNsJungdap::FormCreate() {
  PlaceDataScreen(this, width());

  // The look of the answer table: the active cell yellow, the cell being
  // edited orange, silver grid lines, a shadow below the last row.
  QTableWidget* table = ui->OvcTable1;
  table->setStyleSheet(
      "QTableWidget { gridline-color: silver; background-color: palette(dark); }"
      "QTableWidget::item { background-color: palette(base); color: black; }"
      "QTableWidget::item:selected, QTableWidget::item:focus { background-color: yellow; color: black; }");
  // With every trigger, and typing routed to the current cell, moving onto a cell opens its
  // editor.
  table->setEditTriggers(QAbstractItemView::AllEditTriggers);  // the active cell is always being edited
  EditCurrentCellOnTyping(table);
  KeepOpenOnEscape(this);
  // Watches the viewport for the mouse release that eventFilter turns into an open method list.
  table->viewport()->installEventFilter(this);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table->verticalHeader()->setDefaultSectionSize(30);
  // Pixel widths of the label, answer, points and method columns.
  const int widths[] = {36, 54, 51, 100};
  for (int c = 0; c < 4; ++c) table->setColumnWidth(c, widths[c]);
  // The row count is fixed here, and FormShow creates the items.
  table->setRowCount(kKeyQuestions);
}

void TFormNsJungdap::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window restored by the system is not shown anew: reloading would drop edits.
  if (event->spontaneous()) return;
  RunGuarded([this] { FormShow(); });
}

bool TFormNsJungdap::eventFilter(QObject* object, QEvent* event) {
  QTableWidget* table = ui->OvcTable1;
  if (object == table->viewport() && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // The press made the cell current and opened its editor under the mouse,
    // which saw no click of its own.
    const QModelIndex at = table->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    // The popup opens one event-loop pass later, and only if it is not already showing. Using
    // combo as the timer's context drops the call if the combo is destroyed first.
    if (at.column() == kMethodColumn && at == table->currentIndex())
      if (auto* combo = qobject_cast<QComboBox*>(table->indexWidget(at)))
        QTimer::singleShot(0, combo, [combo] {
          if (!combo->view()->isVisible()) combo->showPopup();
        });
  }
  return QDialog::eventFilter(object, event);
}

void TFormNsJungdap::FormShow() {
  QTableWidget* table = ui->OvcTable1;
  {
    ContextPause pause;
    {
      // No signal of the combo fires while it is refilled and reset to its first entry.
      const QSignalBlocker block(ui->GwamokCombo);
      ui->GwamokCombo->clear();
      for (const SubjectEntry& e : SubjectTable())
        ui->GwamokCombo->addItem(QString::fromStdString(SubjectEntryText(e)));
      ui->GwamokCombo->setCurrentIndex(0);
    }
    // The combo index whose key the table shows. GwamokComboChange returns to it when a save
    // fails.
    shownSubject_ = 0;
    // The subject code is the number leading the chosen entry's text.
    Work.SubjectCode = ParseLeadingInt(ui->GwamokCombo->currentText().toStdString(), 3);

    // Every item is replaced, and loading_ keeps itemChanged from counting them as edits.
    loading_ = true;
    for (int r = 0; r < kKeyQuestions; ++r) {
      auto* label = new QTableWidgetItem(QString::number(r + 1));
      // With only ItemIsEnabled, the label is neither selectable nor editable.
      label->setFlags(Qt::ItemIsEnabled);  // a locked column: never edited, never current
      table->setItem(r, kLabelColumn, label);
      for (int c = kAnswerColumn; c <= kMethodColumn; ++c) table->setItem(r, c, new QTableWidgetItem);
    }
    loading_ = false;
    table->setCurrentCell(0, kAnswerColumn);
    // Must follow the item creation above, because ShowRows writes into existing items.
    LoadAnswerKey();
    Work.Modified = 0;
  }
  FocusCurrentCell(table);

  // The date of the keys the update server offers for this grade.
  if (const auto date = FetchServerDate(Download, Work.Grade, "jungdap_date", "정답없음"))
    ui->RzLabel6->setText(QString::fromStdString(*date));
}

bool TFormNsJungdap::FormClose() {
  // The open editor is committed first, so the last typed cell counts for the question and the
  // save.
  StopEditingState();
  if (ConfirmSaveChanges() == ui::kAnswerYes) return SaveAnswerKey();
  return true;
}

// Leaves the dialog open when FormClose reports an asked-for save that failed.
void TFormNsJungdap::done(int result) {
  bool close = true;
  RunGuarded([&] { close = FormClose(); });
  if (close) QDialog::done(result);
}

void TFormNsJungdap::GwamokComboChange() {
  QComboBox* combo = ui->GwamokCombo;
  StopEditingState();
  // The combo already shows the new subject. Answering no drops the edits, and only a failed save
  // keeps them.
  if (ConfirmSaveChanges() == ui::kAnswerYes && !SaveAnswerKey()) {
    // The edits were not stored: the table keeps them under their own subject.
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(shownSubject_);
    return;
  }
  // The combo stays disabled while the key loads. Enable's destructor turns it back on at every
  // exit, including an exception thrown from LoadAnswerKey.
  combo->setEnabled(false);
  struct Enable {
    QComboBox* c;
    ~Enable() { c->setEnabled(true); }
  } enable{combo};
  Work.SubjectCode = ParseLeadingInt(combo->currentText().toStdString(), 3);
  shownSubject_ = combo->currentIndex();
  LoadAnswerKey();
}

void TFormNsJungdap::ShowRows(const AnswerRows& rows) {
  QTableWidget* table = ui->OvcTable1;
  // Writes into existing items, with repaint off until every row is set.
  loading_ = true;
  table->setUpdatesEnabled(false);
  for (int r = 0; r < kKeyQuestions; ++r) {
    const AnswerRow& row = rows[r];
    table->item(r, kAnswerColumn)->setText(QString::fromStdString(row.answer));
    table->item(r, kPointsColumn)->setText(QString::fromStdString(row.points));
    QTableWidgetItem* method = table->item(r, kMethodColumn);
    method->setData(Qt::UserRole, row.method);
    // An unknown method shows as blank, but Qt::UserRole keeps its number, so a save writes it
    // back unchanged.
    const bool known = row.method >= 0 && row.method < static_cast<int>(kMethodNames.size());
    method->setText(known ? QString::fromUtf8(kMethodNames[row.method]) : QString());
  }
  // An open editor shows the loaded value, not what it held before.
  const QModelIndex current = table->currentIndex();
  // Without this, the open editor would keep the previous subject's text, and committing it would
  // put that text into the loaded key.
  if (QWidget* editor = table->indexWidget(current)) table->itemDelegate()->setEditorData(editor, current);
  table->setUpdatesEnabled(true);
  loading_ = false;
}

// A missing item reads as empty text and method 0.
AnswerRows TFormNsJungdap::Rows() {
  QTableWidget* table = ui->OvcTable1;
  AnswerRows rows;
  for (int r = 0; r < kKeyQuestions; ++r) {
    auto text = [&](int c) {
      const QTableWidgetItem* item = table->item(r, c);
      return item ? item->text().toStdString() : std::string();
    };
    rows[r].answer = text(kAnswerColumn);
    rows[r].points = text(kPointsColumn);
    const QTableWidgetItem* method = table->item(r, kMethodColumn);
    rows[r].method = method ? method->data(Qt::UserRole).toInt() : 0;
  }
  return rows;
}

// Commits any open editor into its item, so Rows sees what was typed.
void TFormNsJungdap::StopEditingState() { CommitOpenEditor(ui->OvcTable1); }

void TFormNsJungdap::LoadAnswerKey() {
  // A key file that cannot be opened is reported by the opening; the table
  // then shows a blank key, never another subject's.
  if (OpenAnswerKeyFile()) RecordFileRead(AnswerKeyFile, Work.SubjectCode);
  // Without a handle the key shown is blank. readRecord_ keeps the raw bytes and shownRows_ the
  // texts as shown; both are the baselines for CheckTypedAnswers and for the save's
  // RecordFromRows.
  readRecord_ = AnswerKeyFile.handle ? AnswerKeyRecord : AnswerKeyData{};
  shownRows_ = RowsFromRecord(readRecord_);
  CloseAnswerKeyFile();
  ShowRows(shownRows_);
  UpdateAnswerTotals();
  Work.Modified = 0;
}

// Every answer typed must have a form in the file's code page, and every
// points text typed be empty (0) or a number a key can hold; the first cell
// that fails is shown. A cell still showing what was read is not judged: it
// goes back as it was read.
bool TFormNsJungdap::CheckTypedAnswers(const AnswerRows& rows) {
  for (int r = 0; r < kKeyQuestions; ++r) {
    const std::string question = std::to_string(r + 1) + "번 문항";
    // Typed means different from the loaded text. Retyping the same value counts as not typed.
    const bool answerTyped = rows[r].answer != shownRows_[r].answer;
    const bool pointsTyped = rows[r].points != shownRows_[r].points;
    if ((answerTyped && !cp949::Representable(rows[r].answer)) ||
        (pointsTyped && !cp949::Representable(rows[r].points))) {
      // When both cells fail, the answer cell is shown.
      ui->OvcTable1->setCurrentCell(r, answerTyped && !cp949::Representable(rows[r].answer) ? kAnswerColumn
                                                                                              : kPointsColumn);
      RefuseUnstorableText(question + "에 ");
      return false;
    }
    // Points left as shown are not judged, even if they are out of range.
    if (!pointsTyped) continue;
    switch (CheckPointsText(rows[r].points)) {
      case PointsFault::kNone:
        break;
      case PointsFault::kNotANumber:
        ui->OvcTable1->setCurrentCell(r, kPointsColumn);
        RefuseNotANumber(question + "의 배점", rows[r].points, "배점은 2 또는 2.5처럼 숫자로 입력하세요.");
        return false;
      case PointsFault::kOutOfRange:
        // Points beyond what a key may hold would be stored as something else
        // (hundredths past 32 bits read as 0) and overflow the scores.
        ui->OvcTable1->setCurrentCell(r, kPointsColumn);
        RefuseNumberOutOfRange(question + "의 배점", RangeText(kLowestPoints, kHighestPoints), rows[r].points);
        return false;
    }
  }
  return true;
}

bool TFormNsJungdap::SaveAnswerKey() {
  StopEditingState();
  // With nothing changed, the save succeeds without touching the file.
  if (Work.Modified == 0) return true;
  const AnswerRows rows = Rows();
  if (!CheckTypedAnswers(rows)) return false;
  if (!OpenAnswerKeyFile()) return false;
  // Reading again means bytes the rows do not cover come from the file as it is now.
  RecordFileRead(AnswerKeyFile, Work.SubjectCode);  // bytes after each text keep what was stored
  RecordFromRows(rows, AnswerKeyRecord, shownRows_, readRecord_);
  const bool written = RecordFileWrite(AnswerKeyFile, Work.SubjectCode) == 1;
  // The copy is taken before closing and becomes the new baseline only when both the write and the
  // close succeeded.
  const AnswerKeyData stored = AnswerKeyRecord;
  const bool closed = CloseAnswerKeyFile() == 0;
  if (!written || !closed) return false;
  readRecord_ = stored;
  // The saved texts become the comparison baseline for later edits.
  shownRows_ = rows;
  UpdateAnswerTotals();
  Work.Modified = 0;
  return true;
}

void TFormNsJungdap::UpdateAnswerTotals() {
  // Totals come from the table as it stands, so unsaved edits show in them.
  const AnswerTotals t = SumAnswerPoints(Rows(), ui->GwamokCombo->currentText().toStdString());
  ui->RzEdit2->setText(QString::fromStdString(PointsText(t.choice)));
  ui->RzEdit3->setText(QString::fromStdString(PointsText(t.shortAnswer)));
  ui->RzEdit1->setText(QString::fromStdString(PointsText(t.total())));
}

void TFormNsJungdap::ImportAnswerKeys(int source) {
  StopEditingState();
  // A yes whose save fails stops the import, and the edits stay in the table.
  if (ConfirmSaveChanges() == ui::kAnswerYes && !SaveAnswerKey()) return;  // keep the edits
  // Source 1 picks a file by dialog. Any other source uses the downloaded file.
  const std::string path = source == 1 ? ui::FileDialog("파일에서 정답 불러오기", "Excel File|*.xls;*.xlsx", "", false)
                                       : Download.DownloadPath;
  if (path.empty() || !CanReadFile(path)) return;
  const ImportSource from{path, source == 1 ? "" : "정답"};
  const xl::SheetText sheet = xl::ReadActiveSheet(path);
  if (RefuseUnreadableSheet(sheet, from)) return;
  if (RefuseFormulasWithoutValue(sheet, {0, 1, 2, 3}, from)) return;  // subject, question, answer, points
  if (const auto fault = FirstImportFault(sheet.rows)) {
    // fault->row and fault->column index sheet.rows. firstRow and firstColumn shift them to the
    // sheet's own cell address.
    const std::string& text = sheet.rows[fault->row][fault->column];
    const std::string cell = from.Cell(sheet.firstRow + static_cast<int>(fault->row),
                                       sheet.firstColumn + static_cast<int>(fault->column),
                                       fault->column == kImportAnswerColumn ? "정답" : "배점");
    switch (fault->kind) {
      case ImportCellFault::Kind::kControlChar: {
        const CellRefusal refusal = ControlCharRefusal(cell, text);
        RefuseImport(from, refusal.why, refusal.fix);
        break;
      }
      case ImportCellFault::Kind::kUnstorable:
        RefuseImport(from, UnstorableText(cell + "에 "));
        break;
      case ImportCellFault::Kind::kPointsOutOfRange:
        RefuseImport(from, CannotHoldText(cell, RangeText(kLowestPoints, kHighestPoints), text));
        break;
    }
    return;
  }

  // Reached only when the whole sheet passed, so no key is written from a faulty sheet.
  if (!OpenAnswerKeyFile()) return;  // the opening has told the user
  const bool written = WriteImportedKeys(sheet.rows);
  const bool closed = CloseAnswerKeyFile() == 0;
  if (written && closed) ShowNotice("정답 불러오기 완료");
  // Reloads even after a failure, so the table shows what the file now holds for the current
  // subject, and Modified is cleared.
  LoadAnswerKey();
}

void TFormNsJungdap::AdvGlowButton4Click() { ImportAnswerKeys(1); }

void TFormNsJungdap::AdvGlowButton1Click() {
  StopEditingState();
  const std::string& path = Work.AnswerKeyPath;
  // The question is asked only when the file can be read. A missing file just reloads a blank key.
  if (CanReadFile(path)) {
    if (ui::MessageBox("정답 자료를 삭제합니다\n\n정말 삭제할까요?", "파일 삭제 확인", ui::kFlagWarningQuestion) !=
        ui::kAnswerYes)
      return;
    DeleteFileForced(path);
    // Checked again, because the deletion's own result is not used.
    if (CanReadFile(path)) {
      ui::MessageBox(path + " 파일을 삭제할 수 없습니다.", "오류", ui::kFlagError);
      return;
    }
    ShowNotice("삭제완료");
  }
  LoadAnswerKey();
}

void TFormNsJungdap::AdvGlowButton2Click() {
  // For example, Grade 3 gives "jungdap3.xls".
  const std::string sheetFile = "jungdap" + std::to_string(Work.Grade) + ".xls";
  // copy lives until this method returns, so the whole import runs while it exists.
  const ServerCopy copy(Download, sheetFile);
  ImportAnswerKeys(0);
}

void TFormNsJungdap::Table1JungdapChange() { Work.Modified = 1; }

// For example, (4, points) gives (4, method), and (4, method) gives (5, answer). On the last row
// the method column goes to that same row's answer. The label column goes to the answer column
// through std::max.
std::pair<int, int> TFormNsJungdap::CellRightOf(int row, int column) {
  if (column < kMethodColumn) return {row, std::max(column + 1, static_cast<int>(kAnswerColumn))};
  return {std::min(row + 1, kLastRow), kAnswerColumn};
}

void TFormNsJungdap::MoveRight() {
  QTableWidget* table = ui->OvcTable1;
  // The commit comes before the move so the cell being left keeps what was typed.
  StopEditingState();
  const auto [row, column] = CellRightOf(table->currentRow(), table->currentColumn());
  table->setCurrentCell(row, column);
}
