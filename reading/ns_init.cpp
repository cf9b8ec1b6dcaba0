// "환경설정": edits the scanner and mark-reading settings and the card layout of every grade and period.
#include "reading/ns_init.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <functional>

#include "core/shared.h"
#include "core/workcontext.h"
#include "examdata/datascreen.h"
#include "reading/engine/engine.h"
#include "reading/readersettings.h"
#include "reading/scanacquire.h"
#include "reading/settingsgrids.h"
#include "ui_ns_init.h"

TFormNsInit* FormNsInit = nullptr;

namespace {

constexpr int kValueColumn = 2;
const char* const kIniFilter = "ini file|*.ini";

// Alignment and text colour of every cell from the form's handlers, and every
// keystroke in a cell editor reported, so an edit counts before the editor closes.
class SettingsCellDelegate : public QStyledItemDelegate {
 public:
  SettingsCellDelegate(QObject* parent, std::function<void()> edited)
      : QStyledItemDelegate(parent), edited_(std::move(edited)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setAlignment(Qt::AlignCenter);
      KeepOneLine(line);
      connect(line, &QLineEdit::textEdited, this, [this] { edited_(); });
    }
    return editor;
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Row 0 of the handlers is the header row; the table's rows start at 1.
    option->displayAlignment = TFormNsInit::AdvGrid1GetAlignment(index.row() + 1, index.column());
    const QColor text = TFormNsInit::AdvGrid1GetCellColor(index.row() + 1, index.column());
    if (text.isValid()) option->palette.setColor(QPalette::All, QPalette::Text, text);
  }

 private:
  std::function<void()> edited_;
};

// The item index of a list; a list without a selection (a stored value
// outside its items) keeps the stored value.
void TakeIndex(const QComboBox* combo, int32_t& value) {
  if (combo->currentIndex() >= 0) value = combo->currentIndex();
}

// Enables the widgets again on every way out of a scope.
class DisabledDuring {
 public:
  explicit DisabledDuring(std::initializer_list<QWidget*> widgets) : widgets_(widgets) {
    for (QWidget* w : widgets_) w->setEnabled(false);
  }
  ~DisabledDuring() {
    for (QWidget* w : widgets_) w->setEnabled(true);
  }

 private:
  std::vector<QWidget*> widgets_;
};

}  // namespace

TFormNsInit::TFormNsInit(QWidget* parent) : QDialog(parent), ui_(new Ui::TFormNsInit) {
  ui_->setupUi(this);
  setWindowState(Qt::WindowMaximized);
  KeepOpenOnEscape(this);
  for (QTableWidget* grid : {ui_->AdvGrid1, ui_->AdvGrid2}) {
    grid->setItemDelegate(new SettingsCellDelegate(this, [this] { AdvGrid1EditChange(); }));
    // Also text that reaches a cell without a keystroke (an input method's commit).
    connect(grid, &QTableWidget::itemChanged, this, [this] {
      if (!loading_) AdvGrid1EditChange();
    });
  }
  for (QComboBox* combo : {ui_->RzComboBox1, ui_->RzComboBox2})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] {
      if (!loading_) RunGuarded([this] { RzComboBox1Change(); });
    });
  connect(ui_->AdvGlowButton1, &QPushButton::clicked, this, Guarded(this, &TFormNsInit::AdvGlowButton2Click));
  connect(ui_->AdvGlowButton2, &QPushButton::clicked, this, Guarded(this, &TFormNsInit::AdvGlowButton2Click));
  connect(ui_->AdvGlowButton3, &QPushButton::clicked, this, Guarded(this, &TFormNsInit::AdvGlowButton3Click));
  connect(ui_->AdvGlowButton4, &QPushButton::clicked, this, Guarded(this, &TFormNsInit::AdvGlowButton4Click));
  connect(ui_->AdvGlowButton5, &QPushButton::clicked, this, Guarded(this, &TFormNsInit::AdvGlowButton5Click));
  connect(ui_->AdvGlowButton6, &QPushButton::clicked, this, Guarded(this, &TFormNsInit::AdvGlowButton6Click));
  ui_->RzPageControl1->setCurrentWidget(ui_->TabSheet1);
}

TFormNsInit::~TFormNsInit() {
  // An editor left open is committed while the grid goes: this screen, half
  // destroyed by then, must not hear of it.
  for (QTableWidget* grid : {ui_->AdvGrid1, ui_->AdvGrid2}) grid->disconnect(this);
  delete ui_;
}

void TFormNsInit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window restored by the system is not shown anew: that would drop edits.
  if (event->spontaneous()) return;
  RunGuarded([this] { FormShow(); });
  // The filled form may need more room than its design size: it takes it now,
  // before the window manager maximises it, not by a resize afterwards that
  // would undo the maximised state.
  if (layout()) layout()->activate();
}

void TFormNsInit::SetUpGrid(QTableWidget* grid, int rows) {
  grid->setUpdatesEnabled(false);
  grid->setWordWrap(false);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setTabKeyNavigation(true);
  grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  EditCurrentCellOnTyping(grid);
  const QFont font("NanumGothic", 10);
  grid->setFont(font);
  grid->horizontalHeader()->setFont(font);
  grid->horizontalHeader()->setHighlightSections(false);
  grid->setStyleSheet("QTableWidget::item:selected { background-color: yellow; color: blue; }");
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(25);
  grid->horizontalHeader()->setFixedHeight(25);
  grid->clear();
  grid->setRowCount(rows - 1);  // the header row is the table's header
  grid->setColumnCount(4);
  grid->setHorizontalHeaderLabels({"순번", "항목", "설정", "비고"});
  const int widths[] = {80, 400, 80, 0};
  for (int c = 0; c < 4; ++c) grid->setColumnWidth(c, widths[c]);
  grid->setColumnHidden(3, true);  // the remark column has no width
  for (int r = 0; r < rows - 1; ++r) {
    grid->setRowHidden(r, false);
    grid->setRowHeight(r, 25);
  }
}

// Columns 0, 1 and 3 are fixed: shown, never edited nor reached by Tab.
void TFormNsInit::SetCell(QTableWidget* grid, int row, int column, const std::string& text) {
  auto* item = new QTableWidgetItem(QString::fromStdString(text));
  if (column != kValueColumn) item->setFlags(Qt::ItemIsEnabled);
  grid->setItem(row - 1, column, item);
}

std::string TFormNsInit::CellText(const QTableWidget* grid, int row) const {
  const QTableWidgetItem* item = grid->item(row - 1, kValueColumn);
  return item ? item->text().toStdString() : std::string();
}

void TFormNsInit::CommitOpenEditors() {
  for (QTableWidget* grid : {ui_->AdvGrid1, ui_->AdvGrid2}) {
    const QModelIndex index = grid->currentIndex();
    if (QWidget* editor = grid->indexWidget(index)) grid->itemDelegate()->setModelData(editor, grid->model(), index);
  }
}

void TFormNsInit::ShowSettings() {
  loading_ = true;
  const ReaderSettingsRecord& s = ReaderSettings;
  QTableWidget* reader = ui_->AdvGrid1;
  SetUpGrid(reader, kReaderRows + 1);
  for (int row = 1; row <= kReaderRows; ++row) {
    SetCell(reader, row, 0, std::to_string(row));
    SetCell(reader, row, 1, kReaderRowTable[row - 1].label);
    SetCell(reader, row, 3, kReaderRowTable[row - 1].remark);
  }
  ui_->SideCombo->setCurrentIndex(s.side);
  ui_->DpiCombo->setCurrentIndex(s.dpi);
  ui_->TimingCombo->setCurrentIndex(s.time_sen);
  ui_->SenCombo->setCurrentIndex(s.mark_sen);
  for (int row = 1; row <= kReaderRows; ++row) SetCell(reader, row, kValueColumn, ReaderRowText(s, row));
  reader->setCurrentCell(0, kValueColumn);
  reader->scrollToItem(reader->currentItem());
  reader->setUpdatesEnabled(true);

  QTableWidget* layout = ui_->AdvGrid2;
  SetUpGrid(layout, kLayoutRows + 1);
  for (int row = 1; row <= kLayoutRows; ++row) {
    SetCell(layout, row, 0, std::to_string(row));
    SetCell(layout, row, 1, LayoutRowLabel(row));
    SetCell(layout, row, kValueColumn, std::to_string(LayoutRowField(CardLayout, LayoutGrade, LayoutPeriod, row)));
    SetCell(layout, row, 3, "");
    layout->setRowHidden(row - 1, LayoutRowHidden(LayoutPeriod, row));
  }
  layout->setCurrentCell(0, kValueColumn);
  layout->scrollToItem(layout->currentItem());
  layout->setUpdatesEnabled(true);
  loading_ = false;
  TakeShownTexts();
}

void TFormNsInit::TakeShownTexts() {
  loading_ = true;
  for (QTableWidget* grid : {ui_->AdvGrid1, ui_->AdvGrid2}) {
    std::vector<std::string>& shown = grid == ui_->AdvGrid1 ? shownReader_ : shownLayout_;
    shown.assign(grid->rowCount(), std::string());
    for (int row = 1; row <= grid->rowCount(); ++row) {
      const std::string text = CellText(grid, row);
      const std::string trimmed(TrimBlanks(text));
      if (trimmed != text) {
        grid->item(row - 1, kValueColumn)->setText(QString::fromStdString(trimmed));
        const QModelIndex index = grid->model()->index(row - 1, kValueColumn);
        if (QWidget* editor = grid->indexWidget(index)) grid->itemDelegate()->setEditorData(editor, index);
      }
      shown[row - 1] = trimmed;
    }
  }
  loading_ = false;
}

bool TFormNsInit::Typed(const QTableWidget* grid, int row) const {
  const std::vector<std::string>& shown = grid == ui_->AdvGrid1 ? shownReader_ : shownLayout_;
  return row > static_cast<int>(shown.size()) || CellText(grid, row) != shown[row - 1];
}

bool TFormNsInit::CheckNumberCells() {
  const auto refused = [this](QWidget* page, QTableWidget* grid, int row, const std::string& cell, NumberForm form) {
    const std::string text = CellText(grid, row);
    // An empty cell is stored as 0.
    if (!Typed(grid, row) || text.empty()) return false;
    const bool number = IsNumberText(text, form);
    if (number && NumberWithin(text, kLowestSetting, kHighestSetting)) return false;
    ui_->RzPageControl1->setCurrentWidget(page);
    grid->setCurrentCell(row - 1, kValueColumn);
    if (number)
      RefuseNumberOutOfRange(cell, RangeText(kLowestSetting, kHighestSetting), text);
    else
      RefuseNotANumber(cell, text,
                       form == NumberForm::kDecimal ? "16.68처럼 숫자로 입력하세요." : "20처럼 소수점 없는 숫자로 입력하세요.");
    return true;
  };
  for (int row = 1; row <= kReaderRows; ++row) {
    std::string label = kReaderRowTable[row - 1].label;
    if (refused(ui_->TabSheet1, ui_->AdvGrid1, row, TrimTrailingChar(label, ' '), ReaderRowForm(row))) return false;
  }
  for (int row = 1; row <= kLayoutRows; ++row)
    if (refused(ui_->TabSheet2, ui_->AdvGrid2, row, LayoutRowLabel(row), NumberForm::kWhole)) return false;
  return true;
}

bool TFormNsInit::SaveSettings() {
  CommitOpenEditors();
  // Every number typed is stored or refused; what was shown and not changed
  // is stored as it is held.
  if (!CheckNumberCells()) return false;
  // The layout is checked before anything changes, and only for what this
  // save brings: a value already in use never stops it. Hidden rows hold what
  // ShowSettings put there.
  CardLayoutRecord layout = CardLayout;
  for (int row = 1; row <= kLayoutRows; ++row)
    if (Typed(ui_->AdvGrid2, row))
      LayoutRowField(layout, LayoutGrade, LayoutPeriod, row) = ParseIntText(TrimBlanks(CellText(ui_->AdvGrid2, row)));
  if (const auto fault = NewCardLayoutFault(layout, CardLayout)) {
    ui::MessageBox(LayoutSaveRefusal(*fault, LayoutGrade, LayoutPeriod), "알림", ui::kFlagWarning);
    return false;
  }
  ReaderSettingsRecord& s = ReaderSettings;
  TakeIndex(ui_->SideCombo, s.side);
  TakeIndex(ui_->DpiCombo, s.dpi);
  TakeIndex(ui_->TimingCombo, s.time_sen);
  TakeIndex(ui_->SenCombo, s.mark_sen);
  for (int row = 1; row <= kReaderRows; ++row)
    if (Typed(ui_->AdvGrid1, row)) SetReaderRow(s, row, TrimBlanks(CellText(ui_->AdvGrid1, row)));
  CardLayout = layout;
  WriteSettings(Work.OmrSetupIniPath, LayoutGrade, LayoutPeriod);
  TakeShownTexts();
  Work.Modified = 0;
  return true;
}

void TFormNsInit::FormShow() {
  Work.Modified = 0;
  loading_ = true;
  // A working grade outside 1 to 3 shows grade 1.
  ui_->RzComboBox1->setCurrentIndex(Work.Grade >= 1 && Work.Grade <= kGrades ? Work.Grade - 1 : 0);
  ui_->RzComboBox2->setCurrentIndex(0);
  loading_ = false;
  LayoutGrade = ui_->RzComboBox1->currentIndex();
  LayoutPeriod = ui_->RzComboBox2->currentIndex();
  ShowSettings();
  ui_->Edit1->setText(QString::fromStdString(ReadConfigString(Work.OmrSetupIniPath, "time_dap", "업데이트 실패")));
  FocusCurrentCell(ui_->AdvGrid1);
}

// A failed save keeps the form open with its edits; a failed date write has
// been shown and the form closes.
bool TFormNsInit::FormClose() {
  if (ConfirmSaveChanges() == ui::kAnswerYes) {
    bool saved = false;
    if (!RunGuarded([&] { saved = SaveSettings(); }) || !saved) return false;
  }
  RunGuarded([this] { WriteConfigString(Work.OmrSetupIniPath, "time_dap", ui_->Edit1->text().toStdString()); });
  return true;
}

void TFormNsInit::done(int result) {
  // The scanner test runs inside this form's loop: the form stays until it ends.
  if (testing_) return;
  if (FormClose()) QDialog::done(result);
}

void TFormNsInit::RzComboBox1Change() {
  // The grids still hold the grade and period left; a refused save stays on them.
  if (ConfirmSaveChanges() == ui::kAnswerYes && !SaveSettings()) {
    loading_ = true;
    ui_->RzComboBox1->setCurrentIndex(LayoutGrade);
    ui_->RzComboBox2->setCurrentIndex(LayoutPeriod);
    loading_ = false;
    return;
  }
  LayoutGrade = ui_->RzComboBox1->currentIndex();
  LayoutPeriod = ui_->RzComboBox2->currentIndex();
  if (LayoutGrade < 0) LayoutGrade = 0;
  if (LayoutPeriod < 0) LayoutPeriod = 0;
  ShowSettings();
}

void TFormNsInit::AdvGrid1EditChange() { Work.Modified = 1; }

Qt::Alignment TFormNsInit::AdvGrid1GetAlignment(int row, int column) {
  if (row > 0 && column == 1) return Qt::AlignRight | Qt::AlignVCenter;
  if (row > 0 && column == 3) return Qt::AlignLeft | Qt::AlignVCenter;
  return Qt::AlignCenter;
}

QColor TFormNsInit::AdvGrid1GetCellColor(int, int column) { return column == 0 ? QColor(0, 128, 0) : QColor(); }

void TFormNsInit::AdvGlowButton2Click() {
  if (!SaveSettings()) return;
  ShowNotice("보관완료");
  Work.Modified = 0;
}

namespace {

// The save dialog's default extension.
std::string WithIniExtension(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).suffix().isEmpty() ? path + ".ini" : path;
}

}  // namespace

void TFormNsInit::AdvGlowButton6Click() {
  if (ConfirmSaveChanges() == ui::kAnswerYes && !SaveSettings()) return;
  const std::string chosen = ui::FileDialog("환경설정 내보내기", kIniFilter, Work.ProgramFolder, true);
  if (chosen.empty()) return;
  ExportCardLayout(WithIniExtension(chosen));
  Work.Modified = 0;
  ShowSettings();
  ShowNotice("환경설정 내보내기 완료");
}

void TFormNsInit::AdvGlowButton5Click() {
  const std::string chosen = ui::FileDialog("환경설정 불러오기", kIniFilter, Work.ProgramFolder, false);
  if (chosen.empty()) return;
  if (!ImportCardLayout(chosen)) return;
  Work.Modified = 0;
  ShowSettings();
  ShowNotice("환경설정 불러오기 완료");
}

void TFormNsInit::AdvGlowButton3Click() {
  if (testing_) return;
  if (ConfirmSaveChanges() == ui::kAnswerYes && !SaveSettings()) return;
  ScanTestCards(0);
}

void TFormNsInit::AdvGlowButton4Click() {
  if (testing_) return;
  if (ConfirmSaveChanges() == ui::kAnswerYes && !SaveSettings()) return;
  ScanTestCards(1);
}

void TFormNsInit::ScanTestCards(uint8_t setupFlag) {
  // Events run between pages: a second press must not start a test inside this one.
  if (testing_) return;
  testing_ = true;
  struct TestEnd {
    bool& testing;
    ~TestEnd() { testing = false; }
  } end{testing_};
  DisabledDuring busy{ui_->AdvGlowButton3, ui_->AdvGlowButton4};
  QCoreApplication::processEvents();
  AcquireImages(setupFlag, "omr1", this, [this](PageImage page, uint8_t& stop) {
    OnTestPage(std::move(page), stop, [this](const PageView& framed) { ShowTestPage(framed); });
  });
}

// Image1 keeps its own copy: the page images are freed after the callback.
void TFormNsInit::ShowTestPage(const PageView& page) {
  if (page.empty()) {
    ui_->Image1->clear();
    return;
  }
  const QImage image(page.bits, page.width, page.height, page.stride, QImage::Format_BGR888);
  ui_->Image1->setPixmap(QPixmap::fromImage(image.copy()));
  ui_->Image1->resize(page.width, page.height);
}
