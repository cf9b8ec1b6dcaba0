// "연명부 (학생명단 관리)": edits a grade's class roster (track, class, number, name) and imports it from a workbook.
#include "examdata/ns_name.h"

#include <QGuiApplication>
#include <QShowEvent>
#include <QSignalBlocker>
#include <cstdio>
#include <filesystem>

#include "core/cp949.h"
#include "core/shared.h"
#include "core/workcontext.h"
#include "examdata/datascreen.h"
#include "ui_ns_name.h"

TFormNsName* FormNsName = nullptr;

namespace {

// The grid keeps 98 blank rows below the students for typing new ones: 30 students read give 128
// rows, and none read gives 99, since at least one row counts as shown.
constexpr int kEmptyRows = 99;
constexpr int kColumns = 5;
// The column SaveRoster moves the cursor to when a typed name cannot be stored.
constexpr int kNameColumn = 4;
// Each grid cell is cut to 50 bytes when read back, as the store cuts its field texts.
constexpr size_t kCellTextBytes = 50;
const QColor kNumberColor(0, 128, 0);
const QColor kHeaderColor(0, 0, 255);

// Disables a control for the length of a step, on every way out.
class DisabledWhile {
 public:
  // Keeps the user from clicking the control while a load, save or import is running. The
  // destructor enables it again even on the early returns of AdvGlowButton4Click.
  explicit DisabledWhile(QWidget* w) : w_(w) { w_->setEnabled(false); }
  ~DisabledWhile() { w_->setEnabled(true); }
  DisabledWhile(const DisabledWhile&) = delete;
  DisabledWhile& operator=(const DisabledWhile&) = delete;

 private:
  QWidget* w_;
};

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

// StoreRosterEntries stops at its first failed write, so rows before it may already be stored when
// this box shows.
void ReportWriteFailure() {
  ui::MessageBox(Work.RosterDbfPath + " 파일에 명단을 쓰지 못했습니다.\n\n디스크 공간과 쓰기 권한을 확인하세요.", "오류",
                 ui::kFlagError);
}

}  // namespace

TFormNsName::TFormNsName(QWidget* parent) : QDialog(parent), ui(new Ui::TFormNsName) {
  ui->setupUi(this);
  // Only column 0, the running number, gets green text; every other column gets an empty QColor.
  ui->AdvGrid1->setItemDelegate(
      new CenteredCellDelegate(this, [](int column) { return column == 0 ? kNumberColor : QColor(); }));
  EditCurrentCellOnTyping(ui->AdvGrid1);
  KeepOpenOnEscape(this);
  // setItem in InitRosterGrid and LoadRoster also fires itemChanged. loading_ keeps those calls
  // from marking the roster as modified.
  connect(ui->AdvGrid1, &QTableWidget::itemChanged, this, [this] {
    if (!loading_) AdvGrid1CellsChanged();
  });
  connect(ui->HakCombo, &QComboBox::currentIndexChanged, this, Guarded(this, &TFormNsName::HakComboChange));
  // A change of the class filter also reloads through HakComboChange, asking to save first, as a
  // change of grade does.
  connect(ui->RzComboBox1, &QComboBox::currentIndexChanged, this, Guarded(this, &TFormNsName::HakComboChange));
  connect(ui->AdvGlowButton4, &QPushButton::clicked, this, Guarded(this, &TFormNsName::AdvGlowButton4Click));
  connect(ui->AdvGlowButton1, &QPushButton::clicked, this, Guarded(this, &TFormNsName::AdvGlowButton1Click));
  FormCreate();
}

TFormNsName::~TFormNsName() {
  // An editor left open is committed while the grid goes: this screen, half
  // destroyed by then, must not hear of it.
  ui->AdvGrid1->disconnect(this);
  delete ui;
}

void TFormNsName::FormCreate() { PlaceDataScreen(this, 910); }

void TFormNsName::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window restored by the system is not shown anew: reloading would drop
  // the unsaved edits.
  if (event->spontaneous()) return;
  RunGuarded([this] { FormShow(); });
}

void TFormNsName::FormShow() {
  {
    ContextPause pause;
    // The blocker stops the refill of the filter combo from running HakComboChange, which would
    // ask to save and reload in the middle of the build.
    const QSignalBlocker blockFilter(ui->RzComboBox1);
    ui->RzComboBox1->clear();
    ui->RzComboBox1->addItem(QString::fromUtf8("전체 반"));
    // Index 0 is every class and index n shows class n as "%02d 반", so ClassFilter can read the
    // number back from the item's text.
    for (int ban = 1; ban <= 99; ++ban) {
      char item[16];
      std::snprintf(item, sizeof item, "%02d 반", ban);
      ui->RzComboBox1->addItem(QString::fromUtf8(item));
    }
    ui->RzComboBox1->setCurrentIndex(0);
    InitRosterGrid();
    // The grade combo's index is the grade minus 1, so grades 1 to 3 map to indexes 0 to 2.
    if (Work.Grade < 1 || Work.Grade > 3) Work.Grade = 1;
    // Without the blocker, setting the index would run HakComboChange and load the roster a second
    // time.
    const QSignalBlocker blockGrade(ui->HakCombo);
    ui->HakCombo->setCurrentIndex(Work.Grade - 1);
  }
  // The grade is settled first, then the paths are built, then the roster is read, in that order.
  BuildWorkPaths();
  LoadRoster();
  Work.Modified = 0;
  FocusCurrentCell(ui->AdvGrid1);
}

void TFormNsName::InitRosterGrid() {
  QTableWidget* grid = ui->AdvGrid1;
  // Keeps the items created below from setting Work.Modified through itemChanged.
  loading_ = true;
  SetUpDataGrid(grid, kEmptyRows,
                {{"NO", 80, kHeaderColor},
                 {"게열", 80, kHeaderColor},
                 {"반", 80, kHeaderColor},
                 {"번호", 80, kHeaderColor},
                 {"이름", 200, kHeaderColor}},
                25);
  for (int row = 0; row < kEmptyRows; ++row) {
    auto* number = new QTableWidgetItem;
    number->setFlags(Qt::NoItemFlags);  // the running number is neither edited nor reached by Tab
    grid->setItem(row, 0, number);
  }
  loading_ = false;
  // Column 1 is the first cell that can be reached, because column 0 takes no flags.
  grid->setCurrentCell(0, 1);
  grid->scrollToItem(grid->currentItem());
}

int TFormNsName::ClassFilter() const {
  // Index 0 ("전체 반") or no selection gives 0, which means every class. Otherwise the first two
  // characters are read, so "07 반" gives 7.
  if (ui->RzComboBox1->currentIndex() <= 0) return 0;
  return ParseLeadingInt(ui->RzComboBox1->currentText().toStdString(), 2);
}

void TFormNsName::LoadRoster() {
  QTableWidget* grid = ui->AdvGrid1;
  {
    DisabledWhile panel(ui->RzPanel1);
    // The entries as read, including irumAsStored, are kept so that GridEntries can send unchanged
    // names back with their stored bytes.
    shownEntries_ = ReadRosterEntries(Work.RosterDbfPath, Work.RosterCdxPath, ClassFilter());
    const std::vector<RosterEntry>& entries = shownEntries_;
    loading_ = true;
    const int shown = static_cast<int>(entries.size());
    grid->setRowCount(std::max(shown, 1) + kEmptyRows - 1);
    for (int row = 0; row < grid->rowCount(); ++row) {
      // Rows past the students get empty items and no running number.
      const RosterEntry* e = row < shown ? &entries[row] : nullptr;
      auto* number = new QTableWidgetItem(e ? QString::number(row + 1) : QString());
      number->setFlags(Qt::NoItemFlags);
      grid->setItem(row, 0, number);
      // The array is indexed by column; slot 0 stays null because column 0 was filled above.
      const std::string* texts[] = {nullptr, e ? &e->kye : nullptr, e ? &e->ban : nullptr,
                                    e ? &e->bunho : nullptr, e ? &e->irum : nullptr};
      for (int c = 1; c < kColumns; ++c)
        grid->setItem(row, c, new QTableWidgetItem(texts[c] ? QString::fromStdString(*texts[c]) : QString()));
    }
    loading_ = false;
    // Cleared because the grid now matches the file.
    Work.Modified = 0;
  }
  // Records the combos' choices of the loaded students, so HakComboChange can return to them when
  // the save it asked for fails.
  shownGrade_ = ui->HakCombo->currentIndex();
  shownFilter_ = ui->RzComboBox1->currentIndex();
}

std::vector<RosterEntry> TFormNsName::GridEntries() const {
  const QTableWidget* grid = ui->AdvGrid1;
  auto cell = [grid](int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? CopyTrimmed(item->text().toStdString(), kCellTextBytes) : std::string();
  };
  std::vector<RosterEntry> entries;
  for (int row = 0; row < grid->rowCount(); ++row) {
    // Every grid row becomes an entry, blank ones included. The store later drops rows whose class
    // or number is not from 1 to 99.
    RosterEntry e{cell(row, 1), cell(row, 2), cell(row, 3), cell(row, kNameColumn)};
    // A name not changed since it was shown goes back with its stored bytes.
    const size_t r = static_cast<size_t>(row);
    // Rows are matched to the read entries by index. An edited name no longer compares equal, so
    // the typed text replaces the stored bytes.
    if (r < shownEntries_.size() && shownEntries_[r].irum == e.irum) e.irumAsStored = shownEntries_[r].irumAsStored;
    entries.push_back(std::move(e));
  }
  return entries;
}

bool TFormNsName::SaveRoster() {
  // Committing first makes the text still being typed in a cell part of what is saved.
  CommitOpenEditor(ui->AdvGrid1);
  const std::vector<RosterEntry> entries = GridEntries();
  for (size_t row = 0; row < entries.size(); ++row) {
    // Only rows that will be stored are checked, and a name that carries its stored bytes goes
    // back unchanged. So only a newly typed name CP949 lacks stops the save: in the third row, the
    // cursor moves to (2, 4) and the message starts "3번째 줄의 이름에 ".
    if (!IsStorableEntry(entries[row]) || entries[row].irumAsStored || cp949::Representable(entries[row].irum))
      continue;
    ui->AdvGrid1->setCurrentCell(static_cast<int>(row), kNameColumn);
    RefuseUnstorableText(std::to_string(row + 1) + "번째 줄의 이름에 ");
    return false;
  }
  RosterStoreResult result;
  {
    DisabledWhile panel(ui->RzPanel1);
    const std::string title = QGuiApplication::applicationDisplayName().toStdString();
    result = StoreRosterEntries(entries, Work.RosterDbfPath, Work.RosterCdxPath,
                                [&title](const std::string& text) { ui::MessageBox(text, title, ui::kFlagOk); });
  }
  if (!result.opened) return false;  // the open has told why
  if (result.failed) {
    ReportWriteFailure();
    return false;
  }
  // The saved entries become the reference, so a later save still sends untouched names back with
  // their stored bytes.
  shownEntries_ = entries;
  Work.Modified = 0;
  return true;
}

void TFormNsName::ShowChoices(int grade, int filter) {
  // Both blockers keep the restored choices from running HakComboChange again.
  const QSignalBlocker blockGrade(ui->HakCombo);
  const QSignalBlocker blockFilter(ui->RzComboBox1);
  ui->HakCombo->setCurrentIndex(grade);
  ui->RzComboBox1->setCurrentIndex(filter);
}

void TFormNsName::HakComboChange() {
  CommitOpenEditor(ui->AdvGrid1);
  // Only a "yes" whose save fails keeps the old students on screen. Any other answer drops the
  // edits and loads the new choice.
  if (ConfirmSaveChanges() == ui::kAnswerYes && !SaveRoster()) {
    // The edits belong to the students shown; they stay on screen.
    ShowChoices(shownGrade_, shownFilter_);
    return;
  }
  InitRosterGrid();
  // Index 0 becomes grade 1.
  Work.Grade = ui->HakCombo->currentIndex() + 1;
  BuildWorkPaths();
  LoadRoster();
  Work.Modified = 0;
}

void TFormNsName::AdvGrid1CellsChanged() { Work.Modified = 1; }

void TFormNsName::AdvGlowButton4Click() {
  CommitOpenEditor(ui->AdvGrid1);
  // A failed save cancels the import, so edits are not lost under the imported rows.
  if (ConfirmSaveChanges() == ui::kAnswerYes && !SaveRoster()) return;
  const std::string path = ui::FileDialog("열기", "Excel File|*.xls;*.xlsx", Work.ProgramFolder, false);
  if (path.empty() || !CanReadFile(path)) return;

  RosterStoreResult result;
  {
    DisabledWhile button(ui->AdvGlowButton4);
    const xl::SheetText sheet = xl::ReadActiveSheet(path);
    if (!sheet) {
      ui::MessageBox(path + " 파일에서 명단을 읽을 수 없습니다.\n\n" + ReasonFor(path, sheet.error), "오류",
                     ui::kFlagError);
      return;
    }
    // The letters typed in the three edits choose the columns: "B" gives 1. A text that does not
    // start with a letter gives -1, which SheetRowEntry reads as empty cells, so no row is taken.
    const int classColumn = ImportColumnOfLetter(Text(ui->Edit1));
    const int numberColumn = ImportColumnOfLetter(Text(ui->Edit2));
    const int nameColumn = ImportColumnOfLetter(Text(ui->Edit3));
    const ImportSource from{path};
    // Both checks run before anything is written, and either refuses the whole import.
    if (RefuseFormulasWithoutValue(sheet, {classColumn, numberColumn, nameColumn}, from)) return;
    if (const auto row = FirstUnstorableName(sheet, classColumn, numberColumn, nameColumn)) {
      // Sheet rows and columns count from the used range, so the firstRow and firstColumn offsets
      // give the cell's place in the file.
      RefuseImport(from, UnstorableText(
                             from.Cell(sheet.firstRow + static_cast<int>(*row), sheet.firstColumn + nameColumn, "이름") +
                             "에 "));
      return;
    }
    const std::vector<RosterEntry> entries = RosterEntriesFromSheet(sheet, classColumn, numberColumn, nameColumn);
    // The import only adds or overwrites. Students already stored under the same class and number
    // are replaced; all others stay.
    result = StoreRosterEntries(entries, Work.RosterDbfPath, Work.RosterCdxPath);
    // Reloading from the file shows what was stored and drops any edits the user declined to save
    // above.
    InitRosterGrid();
    LoadRoster();
  }
  if (!result.opened) return;  // the open has told why
  // The notice still follows a failure, because written counts the rows stored before it.
  if (result.failed) ReportWriteFailure();
  char notice[64];
  std::snprintf(notice, sizeof notice, "%d명을 불러왔습니다.", result.written);
  ShowNotice(notice);
  Work.Modified = 0;
}

void TFormNsName::AdvGlowButton1Click() {
  DisabledWhile button(ui->AdvGlowButton1);
  // The grade and paths come from the combo, so the files deleted are those of the grade shown.
  Work.Grade = ui->HakCombo->currentIndex() + 1;
  BuildWorkPaths();
  const std::string question =
      ui->HakCombo->currentText().toStdString() + " 전체 명단을 삭제 합니다.\n\n정말 삭제할까요?";
  // When the table file cannot be read, nothing is asked or deleted, but the grid still reloads.
  if (CanReadFile(Work.RosterDbfPath)) {
    if (ui::MessageBox(question, "파일 삭제 확인", ui::kFlagWarningQuestion) != ui::kAnswerYes) return;
    DeleteFileForced(Work.RosterDbfPath);
    DeleteFileForced(Work.RosterCdxPath);
    std::error_code ec;
    // Success is judged by whether the file is gone afterwards. An error from exists reports
    // false, and the delete is then counted as done.
    if (std::filesystem::exists(std::filesystem::path(Work.RosterDbfPath), ec))
      ui::MessageBox(Work.RosterDbfPath + " 파일을 삭제할 수 없습니다.\n\n폴더의 쓰기 권한을 확인하세요.", "오류",
                     ui::kFlagError);
    else
      ShowNotice("삭제완료");
  }
  InitRosterGrid();
  // ReadRosterEntries creates a missing table, so this reload leaves an empty table file behind
  // after a delete.
  LoadRoster();
  Work.Modified = 0;
}

bool TFormNsName::FormClose() {
  CommitOpenEditor(ui->AdvGrid1);
  // Any answer but "yes" closes without saving.
  if (ConfirmSaveChanges() == ui::kAnswerYes) return SaveRoster();
  return true;
}

void TFormNsName::done(int result) {
  bool close = true;
  // close starts true, so the dialog closes unless FormClose ran to its end and returned false.
  RunGuarded([&] { close = FormClose(); });
  if (close) QDialog::done(result);
}
