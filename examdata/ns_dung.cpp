// "예상 등급컷 입력": edits the exam's expected grade cuts of every subject ("등급컷.dat").
#include "examdata/ns_dung.h"

#include <QShowEvent>
#include <filesystem>

#include "core/shared.h"
#include "core/workcontext.h"
#include "examdata/datascreen.h"
#include "platform/xl/xl.h"
#include "ui_ns_dung.h"

TFormNsDung* FormNsDung = nullptr;

namespace {

constexpr int kFixedColumns = 2;
const QColor kSubjectColor(0, 0, 255);

// The downloading module's log state, kept for the whole run.
OmrLogState DungLog;

QColor ColumnColor(int column) { return column < kFixedColumns ? kSubjectColor : QColor(); }

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(path), ec);
}

// What a cut cell whose cut is refused can hold (for the refusals of a
// number out of range or too long).
std::string CutHolds(CutFault fault) {
  return fault == CutFault::kTooLong ? std::to_string(kCutChars) + "자까지의 숫자만"
                                     : RangeText(kLowestCut, kHighestCut);
}

// Why the server's rows cannot be taken, naming the sheet's cell, or nullopt;
// taken, rows are made fit for the grid (CleanDownloadedCuts).
std::optional<std::string> ServerCutsRefusal(const xl::SheetText& sheet, GradeCutRows& rows,
                                             const ImportSource& from) {
  const auto cellOf = [&](size_t r, size_t c, const std::string& noun) {
    return from.Cell(sheet.firstRow + static_cast<int>(r), sheet.firstColumn + static_cast<int>(c), noun);
  };
  if (const auto cell = CleanDownloadedCuts(rows))
    return ControlCharRefusal(cellOf(cell->row, cell->column, "등급컷"), sheet.rows[cell->row][cell->column]).why;
  if (const auto cell = FirstUnstorableCell(rows)) return UnstorableText(cellOf(cell->first, cell->second, "") + "에 ");
  if (const auto cell = FirstRefusedCut(rows)) {
    const std::string name = cellOf(cell->row, cell->column, "등급컷");
    const std::string& text = rows[cell->row][cell->column];
    if (cell->fault == CutFault::kNotANumber) return name + " \"" + text + "\"은(는) 숫자가 아닙니다.";
    return CannotHoldText(name, CutHolds(cell->fault), text);
  }
  return std::nullopt;
}

}  // namespace

TFormNsDung::TFormNsDung(QWidget* parent) : QDialog(parent), Download(DungLog), ui(new Ui::TFormNsDung) {
  ui->setupUi(this);
  ui->AdvGrid1->setItemDelegate(new CenteredCellDelegate(this, ColumnColor, [this] { AdvGrid1EditChange(); }));
  EditCurrentCellOnTyping(ui->AdvGrid1);
  KeepOpenOnEscape(this);
  // Also catches text that reaches a cell without a keystroke (an input
  // method's commit); loading sets cells without counting as an edit.
  connect(ui->AdvGrid1, &QTableWidget::itemChanged, this, [this] {
    if (!loading_) AdvGrid1EditChange();
  });
  connect(ui->AdvGlowButton2, &QPushButton::clicked, this, Guarded(this, &TFormNsDung::AdvGlowButton2Click));
  connect(ui->AdvGlowButton1, &QPushButton::clicked, this, Guarded(this, &TFormNsDung::AdvGlowButton1Click));
  FormCreate();
}

TFormNsDung::~TFormNsDung() {
  // An editor left open is committed while the grid goes: this screen, half
  // destroyed by then, must not hear of it.
  ui->AdvGrid1->disconnect(this);
  delete ui;
}

void TFormNsDung::FormCreate() { PlaceDataScreen(this, 1144); }

void TFormNsDung::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window restored by the system is not shown anew: reloading would drop
  // the unsaved edits.
  if (event->spontaneous()) return;
  RunGuarded([this] { FormShow(); });
}

void TFormNsDung::FormShow() {
  {
    ContextPause pause;
    InitGradeCutGrid();
    LoadGradeCuts(Work.GradeCutPath);
    Work.Modified = 0;
  }
  FocusCurrentCell(ui->AdvGrid1);
  if (const auto date = FetchServerDate(Download, Work.Grade, "dungcut_date", "예상등급컷없음"))
    ui->RzLabel6->setText(QString::fromStdString(*date));
}

void TFormNsDung::InitGradeCutGrid() {
  QTableWidget* grid = ui->AdvGrid1;
  loading_ = true;
  const GradeCutRows blank = BlankGradeCutRows();
  std::vector<GridColumn> columns;
  for (size_t c = 0; c < blank[0].size(); ++c)
    columns.push_back({QString::fromStdString(blank[0][c]), c == 1 ? 200 : 80, ColumnColor(static_cast<int>(c))});
  SetUpDataGrid(grid, static_cast<int>(blank.size()) - 1, columns, 30);
  ShowRows(blank);
  loading_ = false;
  grid->setCurrentCell(0, kFixedColumns);
  grid->scrollToItem(grid->currentItem());
  asRead_ = GridRows();
  read_ = {};
  Work.Modified = 0;
}

// Rows into the grid from its header on; the grid takes their number and is
// widened to the widest row. Cells past a short row are emptied.
void TFormNsDung::ShowRows(const GradeCutRows& rows) {
  QTableWidget* grid = ui->AdvGrid1;
  const bool wasLoading = loading_;
  loading_ = true;
  const int before = grid->columnCount();
  int columns = before;
  for (const auto& row : rows) columns = std::max(columns, static_cast<int>(row.size()));
  grid->setColumnCount(columns);
  for (int c = before; c < columns; ++c) grid->setColumnWidth(c, c == 1 ? 200 : 80);
  grid->setRowCount(rows.empty() ? 0 : static_cast<int>(rows.size()) - 1);
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < columns; ++c) {
      const QString text = c < static_cast<int>(rows[r].size()) ? QString::fromStdString(rows[r][c]) : QString();
      if (r == 0) {
        auto* h = new QTableWidgetItem(text);
        if (ColumnColor(c).isValid()) h->setForeground(ColumnColor(c));
        grid->setHorizontalHeaderItem(c, h);
        continue;
      }
      auto* item = new QTableWidgetItem(text);
      if (c < kFixedColumns) item->setFlags(Qt::ItemIsEnabled);  // codes and names are not edited
      grid->setItem(r - 1, c, item);
    }
  }
  loading_ = wasLoading;
}

void TFormNsDung::LoadGradeCuts(const std::string& path) {
  fileUnread_ = false;
  if (path.empty()) return;
  if (!CanReadFile(path)) {
    if (!Exists(path)) return;
    fileUnread_ = true;
    ui::MessageBox(path + " 파일을 읽을 수 없습니다.\n\n파일의 읽기 권한을 확인하세요.", "오류", ui::kFlagError);
    return;
  }
  std::optional<GradeCutRead> read = ReadGradeCutFile(path);
  if (!read) {
    fileUnread_ = true;
    ui::MessageBox(path + " 파일을 읽을 수 없습니다.", "오류", ui::kFlagError);
    return;
  }
  read_ = std::move(*read);
  // A file without any line holds no cuts: the grid stays as set up.
  if (!read_.rows.empty()) ShowRows(read_.rows);
  asRead_ = GridRows();
}

GradeCutRows TFormNsDung::GridRows() {
  QTableWidget* grid = ui->AdvGrid1;
  CommitOpenEditor(grid);
  GradeCutRows rows(grid->rowCount() + 1, std::vector<std::string>(grid->columnCount()));
  for (int c = 0; c < grid->columnCount(); ++c) {
    if (const QTableWidgetItem* h = grid->horizontalHeaderItem(c)) rows[0][c] = h->text().toStdString();
    for (int r = 0; r < grid->rowCount(); ++r)
      if (const QTableWidgetItem* item = grid->item(r, c)) rows[r + 1][c] = item->text().toStdString();
  }
  return rows;
}

// Every cell must have a form in the file's code page, unless it still holds
// what the file gave it; the first that has not is shown.
bool TFormNsDung::CheckCellTexts(const GradeCutRows& rows) {
  const auto cell = FirstUnstorableCell(rows, &read_);
  if (!cell) return true;
  const auto [r, c] = *cell;
  if (r > 0) ui->AdvGrid1->setCurrentCell(static_cast<int>(r) - 1, static_cast<int>(c));
  RefuseUnstorableText(rows[r][c] + "\n\n");
  return false;
}

// Scoring counts a cut only as a number; other text (a comma above all, which
// would shift the grades after it) is refused, and the first such cut shown.
// A cut still reading as the file gave it is written back as it was.
bool TFormNsDung::CheckCuts(const GradeCutRows& rows) {
  const auto cell = FirstRefusedCut(rows, &asRead_);
  if (!cell) return true;
  const auto [r, c, fault] = *cell;
  if (r > 0) ui->AdvGrid1->setCurrentCell(static_cast<int>(r) - 1, static_cast<int>(c));
  const std::string grade = c < rows[0].size() ? rows[0][c] : std::to_string(c - 1) + "등급";
  const std::string name = rows[r][1] + " " + grade + "의 등급컷";
  if (fault == CutFault::kNotANumber)
    RefuseNotANumber(name, rows[r][c], "등급컷은 85 또는 85.5처럼 숫자로 입력하세요.");
  else
    RefuseNumberOutOfRange(name, CutHolds(fault), rows[r][c]);
  return false;
}

bool TFormNsDung::SaveGradeCuts() {
  const GradeCutRows rows = GridRows();
  if (Work.GradeCutPath.empty()) {
    ui::MessageBox("시험이 선택되지 않아 예상 등급컷을 보관할 수 없습니다.", "오류", ui::kFlagError);
    return false;
  }
  if (fileUnread_) {
    // The grid does not hold the stored cuts; writing it would replace them.
    ui::MessageBox(Work.GradeCutPath + " 파일을 읽지 못해 보관하지 않았습니다.", "오류", ui::kFlagError);
    return false;
  }
  if (!CheckCellTexts(rows) || !CheckCuts(rows)) return false;
  const GradeCutRows stored = TrimTypedCuts(rows, &asRead_);
  if (const std::string error = WriteGradeCutFile(Work.GradeCutPath, stored, &read_); !error.empty()) {
    ui::MessageBox(error, "오류", ui::kFlagError);
    return false;
  }
  // The grid shows the cuts as stored.
  loading_ = true;
  for (size_t r = 1; r < stored.size(); ++r)
    for (size_t c = 0; c < stored[r].size(); ++c)
      if (stored[r][c] != rows[r][c])
        ui->AdvGrid1->item(static_cast<int>(r) - 1, static_cast<int>(c))->setText(QString::fromStdString(stored[r][c]));
  loading_ = false;
  asRead_ = stored;
  Work.Modified = 0;
  return true;
}

void TFormNsDung::AdvGrid1EditChange() { Work.Modified = 1; }

void TFormNsDung::AdvGlowButton2Click() {
  const std::string sheetFile = "dungcut" + std::to_string(Work.Grade) + ".xlsx";
  const ServerCopy copy(Download, sheetFile);
  if (!copy.probed() || !CanReadFile(copy.path())) return;
  // Whatever is refused, the grid and the stored cuts stay as they are.
  const ImportSource from{copy.path(), "등급컷"};
  const xl::SheetText sheet = xl::ReadActiveSheet(copy.path());
  if (RefuseUnreadableSheet(sheet, from)) return;
  if (sheet.rows.empty()) {
    RefuseImport(from, "서버 파일에 등급컷이 없습니다.");
    return;
  }
  if (RefuseFormulasWithoutValue(sheet, {}, from)) return;
  GradeCutRows rows = sheet.rows;
  if (const auto why = ServerCutsRefusal(sheet, rows, from)) {
    RefuseImport(from, *why);
    return;
  }
  InitGradeCutGrid();
  QTableWidget* grid = ui->AdvGrid1;
  grid->setColumnCount(0);  // the sheet's used range gives the grid its size
  ShowRows(rows);
  grid->setCurrentCell(0, kFixedColumns);
  // Not stored: the grid's cuts wait for the save question at closing.
  if (!SaveGradeCuts()) Work.Modified = 1;
}

void TFormNsDung::AdvGlowButton1Click() {
  DeleteFileForced(Work.GradeCutPath);
  if (!Work.GradeCutPath.empty() && Exists(Work.GradeCutPath)) {
    ui::MessageBox(Work.GradeCutPath + " 파일을 삭제할 수 없습니다.\n\n폴더의 쓰기 권한을 확인하세요.", "오류",
                   ui::kFlagError);
    return;
  }
  fileUnread_ = false;
  InitGradeCutGrid();
}

bool TFormNsDung::FormClose() {
  if (ConfirmSaveChanges() == ui::kAnswerYes) return SaveGradeCuts();
  return true;
}

void TFormNsDung::done(int result) {
  bool close = true;
  RunGuarded([&] { close = FormClose(); });
  if (close) QDialog::done(result);
}
