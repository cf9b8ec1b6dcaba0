// "학생 답안지 리딩": reads the exam's answer cards and edits the list of stored cards (delete, reset).
#include "reading/im_reading.h"

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>

#include "core/shared.h"
#include "core/tables.h"
#include "core/workcontext.h"
#include "reading/currentcard.h"
#include "reading/im_edit5.h"
#include "reading/readersettings.h"
#include "reading/scanacquire.h"
#include "ui_im_reading.h"

TFormImReading* FormImReading = nullptr;

namespace {

// The reading screen's log state, kept for the whole run.
OmrLogState ReadingLog;

// The card grid's columns: 0 to 7 describe the card, and column 8 + q holds the answer to question
// q + 1; the image column is hidden by its width of 0.
constexpr int kImageColumn = 0;
constexpr int kSequenceColumn = 1;
constexpr int kClassColumn = 2;
constexpr int kNumberColumn = 3;
constexpr int kElectiveColumn = 4;
constexpr int kSubject1Column = 5;
constexpr int kSubject2Column = 6;
constexpr int kNameColumn = 7;
constexpr int kFirstAnswerColumn = 8;
constexpr int kAnswerWidth = 40;

// Backgrounds of answer cells that AnswerCellColour marks; Plain cells keep the style's
// background.
const QColor kLightRed(255, 128, 128);
const QColor kYellow(255, 255, 0);

// Class and number are compared as integers read from the start of the text, with the limit capped
// at 99.
int IntValue(const std::string& text) { return ParseLeadingInt(text, static_cast<int>(std::min<size_t>(text.size(), 99))); }
int IntValue(const QString& text) { return IntValue(text.toStdString()); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Every cell centred; the card grid's answer cells coloured by what they hold.
class ReadingCellDelegate : public QStyledItemDelegate {
 public:
  // A null colour function only centres the cells; the class grid uses it that way.
  ReadingCellDelegate(QObject* parent, std::function<QColor(const QModelIndex&)> colour)
      : QStyledItemDelegate(parent), colour_(std::move(colour)) {}

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
    // Only a valid colour replaces the background, so an invalid QColor keeps the style's own.
    if (colour_) {
      const QColor c = colour_(index);
      if (c.isValid()) option->backgroundBrush = c;
    }
  }

 private:
  std::function<QColor(const QModelIndex&)> colour_;
};

// Reuses an existing item so its font stays; a missing cell gets a new item, which the grid then
// owns.
void SetText(QTableWidget* grid, int row, int column, const QString& text) {
  if (QTableWidgetItem* item = grid->item(row, column)) {
    item->setText(text);
    return;
  }
  grid->setItem(row, column, new QTableWidgetItem(text));
}

// Shared by both grids: one font and row height, single selection, no in-place editing.
void SetUpGrid(QTableWidget* grid, int rowHeight) {
  grid->setWordWrap(false);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setTabKeyNavigation(true);
  grid->setFont(QFont("NanumGothic", 10));
  grid->verticalHeader()->setDefaultSectionSize(rowHeight);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

}  // namespace

// Keeps the first columns of a grid in place while the others scroll: a view
// over the same model and selection lies on the grid's left part, showing
// only those columns, and follows the grid's rows, widths and header.
class FrozenColumns : public QObject {
 public:
  // Parented to the grid; the screen's destructor deletes it before the grid so that the model's
  // last signals find no follower.
  FrozenColumns(QTableWidget* grid, int columns) : QObject(grid), grid_(grid), columns_(columns) {
    view_ = new QTableView(grid);
    view_->setObjectName(grid->objectName() + "Fixed");
    // Sharing the model and the selection model makes both views show the same cells and the same
    // current row; sharing the delegate keeps the centring and colours alike.
    view_->setModel(grid->model());
    view_->setSelectionModel(grid->selectionModel());
    view_->setItemDelegate(grid->itemDelegate());
    view_->setFocusPolicy(Qt::NoFocus);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setStyleSheet("QTableView { border: none; }");
    // Puts the grid's viewport under the view, so the view covers the left part of the grid's
    // cells and its header.
    grid->viewport()->stackUnder(view_);
    // Each scroll bar drives the other, so the rows line up whichever view is scrolled; setting a
    // value it already holds emits no signal, which ends the round trip.
    connect(grid->verticalScrollBar(), &QScrollBar::valueChanged, view_->verticalScrollBar(), &QScrollBar::setValue);
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, grid->verticalScrollBar(), &QScrollBar::setValue);
    // Width changes, inserted columns and a model reset all re-lay the fixed view.
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { Follow(); });
    connect(grid->model(), &QAbstractItemModel::columnsInserted, this, [this] { Follow(); });
    connect(grid->model(), &QAbstractItemModel::modelReset, this, [this] { Follow(); });
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    view_->show();
  }
  QTableView* view() const { return view_; }

  // Widths, hidden columns, row heights and the place follow the grid.
  void Follow() {
    int width = 0;
    // Only columns below columns_ that the grid shows are kept, and their widths are summed: for
    // period 0, sequence, class, number, elective and name give 50+50+50+50+100 = 300 px.
    for (int c = 0; c < grid_->columnCount(); ++c) {
      const bool frozen = c < columns_ && !grid_->isColumnHidden(c);
      view_->setColumnHidden(c, !frozen);
      if (frozen) {
        view_->setColumnWidth(c, grid_->columnWidth(c));
        width += grid_->columnWidth(c);
      }
    }
    view_->verticalHeader()->setDefaultSectionSize(grid_->verticalHeader()->defaultSectionSize());
    view_->horizontalHeader()->setFixedHeight(grid_->horizontalHeader()->height());
    view_->horizontalHeader()->setFont(grid_->horizontalHeader()->font());
    view_->setFont(grid_->font());
    // Placed just inside the grid's frame and made tall enough to cover both the header and the
    // viewport.
    view_->setGeometry(grid_->frameWidth(), grid_->frameWidth(), width,
                       grid_->viewport()->height() + grid_->horizontalHeader()->height());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((watched == grid_ || watched == grid_->viewport()) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show))
      Follow();
    // Returns false, so the grid still handles its own resize and show events.
    return false;
  }

 private:
  QTableWidget* grid_;
  QTableView* view_;
  int columns_;
};

TFormImReading::TFormImReading(QWidget* parent)
    : QDialog(parent), Download(ReadingLog), ui_(new Ui::TFormImReading) {
  ui_->setupUi(this);
  setWindowState(Qt::WindowMaximized);
  ui_->AdvGrid1->setItemDelegate(new ReadingCellDelegate(
      this, [this](const QModelIndex& index) { return AdvGrid1GetCellColor(index.row() + 1, index.column()); }));
  ui_->AdvGrid2->setItemDelegate(new ReadingCellDelegate(this, nullptr));
  // The image, sequence, class, number, elective, subject and name columns stay in place while the
  // answers scroll.
  frozen_ = new FrozenColumns(ui_->AdvGrid1, kFirstAnswerColumn);
  // The range edits lie over the blanks of "순번          부터           까지".
  QFont textFont("NanumGothic");
  textFont.setPixelSize(16);  // the style sheet's font, applied only when shown
  const QFontMetrics metrics(textFont);
  const QRect label = ui_->RzLabel5->geometry();
  // The width of ten spaces: each edit starts 2 px after the text before it and is 4 px narrower
  // than the blanks, but never narrower than 30 px.
  const int blanks = metrics.horizontalAdvance("          ");
  for (auto [edit, before] : {std::pair{ui_->RzEdit3, "순번"}, {ui_->RzEdit4, "순번          부터"}}) {
    const int left = label.x() + metrics.horizontalAdvance(QString::fromUtf8(before));
    edit->setGeometry(left + 2, edit->y(), std::max(blanks - 4, 30), edit->height());
  }

  // Only the user's choice: setting the index while showing loads nothing twice.
  connect(ui_->KyosiCombo, &QComboBox::activated, this, Guarded(this, &TFormImReading::KyosiComboChange));
  // Both combos lead to the same reload, since the listed cards depend on the period and the class
  // together.
  connect(ui_->BanCombo, &QComboBox::activated, this, Guarded(this, &TFormImReading::KyosiComboChange));
  connect(ui_->AdvGlowButton2, &QPushButton::clicked, this, Guarded(this, &TFormImReading::AdvGlowButton2Click));
  connect(ui_->AdvGlowButton3, &QPushButton::clicked, this, Guarded(this, &TFormImReading::AdvGlowButton3Click));
  connect(ui_->AdvGlowButton6, &QPushButton::clicked, this, Guarded(this, &TFormImReading::AdvGlowButton6Click));
  connect(ui_->AdvGlowButton1, &QPushButton::clicked, this, Guarded(this, &TFormImReading::AdvGlowButton1Click));
  connect(ui_->AdvGlowButton4, &QPushButton::clicked, this, Guarded(this, &TFormImReading::AdvGlowButton4Click));
  connect(ui_->AdvGrid1, &QTableWidget::cellClicked, this, Guarded(this, &TFormImReading::AdvGrid1Click));
  connect(ui_->AdvGrid1, &QTableWidget::cellDoubleClicked, this, Guarded(this, &TFormImReading::AdvGrid1DblClick));
  // The fixed columns answer clicks as the grid does.
  connect(frozen_->view(), &QTableView::clicked, this, Guarded(this, &TFormImReading::AdvGrid1Click));
  connect(frozen_->view(), &QTableView::doubleClicked, this, Guarded(this, &TFormImReading::AdvGrid1DblClick));
}

TFormImReading::~TFormImReading() {
  // Before the grid goes: its model's last signals must find no follower.
  delete frozen_;
  delete ui_;
}

void TFormImReading::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system; only the program's own show runs FormShow, once
  // per opening.
  if (event->spontaneous()) return;
  RunGuarded([this] { FormShow(); });
}

void TFormImReading::done(int result) {
  // A scan runs inside this screen's loop: the screen stays until it ends.
  if (scanning_) return;
  // closed_ makes FormClose run once per opening even when done is reached more than once;
  // FormShow clears it.
  if (!closed_) {
    closed_ = true;
    RunGuarded([this] { FormClose(); });
  }
  QDialog::done(result);
}

void TFormImReading::FormShow() {
  closed_ = false;
  // An omr.ini that cannot be read is told, and the stored cards are listed
  // all the same, under the defaults.
  IniSnapshot options;
  try {
    options = IniSnapshot(Work.OmrIniPath);
  } catch (const std::exception& e) {
    TellFailureOnce(e.what());
  }
  // A missing key reads "0", so both boxes start unchecked.
  ui_->SpaceCheck->setChecked(IntValue(options.Read("imcard_space", "0")) != 0);
  ui_->DoubleCheck->setChecked(IntValue(options.Read("imcard_double", "0")) != 0);
  {
    ContextPause pause;
    const int period = IntValue(options.Read("menu_kyosi", "0"));
    // A period outside the list leaves none chosen.
    ui_->KyosiCombo->setCurrentIndex(period >= 0 && period < ui_->KyosiCombo->count() ? period : -1);
    // A period with no positive question count keeps the previous QuestionCount.
    if (const int count = QuestionCountOfPeriod(PeriodIndex()); count > 0) QuestionCount = count;
    ui_->BanCombo->clear();
    // Class choices run from "01 반" to "99 반"; SelectedClass reads the two leading digits back, so
    // "07 반" gives 7.
    for (int c = 1; c <= 99; ++c) ui_->BanCombo->addItem(QString::asprintf("%02d 반", c));
    ui_->BanCombo->setCurrentIndex(0);
    LoadReadCards();
  }
  UpdateCardLayout();
}

void TFormImReading::FormClose() {
  // The same omr.ini failing as when the screen opened is not told twice.
  try {
    // The period is saved as the combo's index, -1 when none is chosen; at the next opening, -1
    // fails the range check and again leaves none chosen.
    WriteConfigStrings(Work.OmrIniPath, {{"menu_kyosi", std::to_string(ui_->KyosiCombo->currentIndex())},
                                         {"imcard_space", ui_->SpaceCheck->isChecked() ? "1" : "0"},
                                         {"imcard_double", ui_->DoubleCheck->isChecked() ? "1" : "0"}});
  } catch (const std::exception& e) {
    TellFailureOnce(e.what());
  }
}

void TFormImReading::UpdateCardLayout() {
  // The reading screen keeps the log of the data screens' downloads.
  Download.Prepare("omr_setup.ini", "omr_setup_temp.ini", false);
  // A copy left by an earlier run is no answer of the server now.
  DeleteFileForced(Download.DownloadPath);
  // A file is downloaded only when CheckServer answers 1; otherwise the path holds no file, since
  // it was deleted above.
  if (Download.CheckServer() == 1) Download.DownloadFile();
  // A refused layout is only logged; the local layout file is then loaded as it stands.
  if (const LayoutUpdate update = ApplyDownloadedLayout(Download.DownloadPath, Work.OmrSetupIniPath,
                                                             Download.LengthConfirmed);
      !update.refused.empty())
    Download.Log(update.refused);
  LoadCardLayoutFrom(Work.OmrSetupIniPath);
  // Shows the layout's date, or kNoLayoutDate when the file has no time_dap.
  ui_->RzLabel6->setText(Q(ReadConfigString(Work.OmrSetupIniPath, "time_dap", kNoLayoutDate)));
}

void TFormImReading::KyosiComboChange() {
  if (scanning_) {
    // The run reads and stores every card under the period and class it began with.
    ui_->KyosiCombo->setCurrentIndex(runPeriod_);
    ui_->BanCombo->setCurrentIndex(runClass_);
    return;
  }
  if (const int count = QuestionCountOfPeriod(PeriodIndex()); count > 0) QuestionCount = count;
  LoadReadCards();
}

void TFormImReading::InitReadingGrids() {
  // Chooses which card fields the period shows: periods 0 and 1 show the elective, period 4 shows
  // two subjects, periods 2 and 3 show neither; a width of 0 hides the column.
  switch (PeriodIndex()) {
    case 0:
    case 1:
      electiveWidth_ = 50, subject1Width_ = 0, subject2Width_ = 0;
      break;
    case 2:
    case 3:
      electiveWidth_ = 0, subject1Width_ = 0, subject2Width_ = 0;
      break;
    case 4:
      electiveWidth_ = 0, subject1Width_ = 50, subject2Width_ = 50;
      break;
    default:
      break;  // no period chosen: the widths of the last set-up stay
  }
  // The image column's width of 0 only hides it; CardGridText still reads its names for deletion
  // and viewing.
  const int widths[kFirstAnswerColumn] = {0, 50, 50, 50, electiveWidth_, subject1Width_, subject2Width_, 100};
  const char* headers[kFirstAnswerColumn] = {"이미지", "순번", "반", "번호", "선택과목", "과목1", "과목2", "이름"};

  QTableWidget* grid = ui_->AdvGrid1;
  grid->setUpdatesEnabled(false);
  SetUpGrid(grid, 22);
  grid->verticalHeader()->hide();
  // clear drops the items and the header items; one empty row is left for SetCardRow to fill with
  // the first card.
  grid->clear();
  grid->setRowCount(1);
  // With 45 questions, the grid has 53 columns.
  grid->setColumnCount(QuestionCount + kFirstAnswerColumn);
  QFont headerFont("NanumGothic", 10);
  headerFont.setBold(false);
  grid->horizontalHeader()->setFont(headerFont);
  grid->horizontalHeader()->setHighlightSections(false);
  grid->horizontalHeader()->setMinimumSectionSize(0);
  const std::vector<std::string> answerHeaders = AnswerHeaders(PeriodIndex(), QuestionCount);
  for (int c = 0; c < grid->columnCount(); ++c) {
    const bool answer = c >= kFirstAnswerColumn;
    // Answer headers are indexed from column 8: column 8 takes answerHeaders[0].
    const QString header = answer ? Q(answerHeaders[size_t(c - kFirstAnswerColumn)]) : QString::fromUtf8(headers[c]);
    const int width = answer ? kAnswerWidth : widths[c];
    grid->setHorizontalHeaderItem(c, new QTableWidgetItem(header));
    grid->setColumnHidden(c, width == 0);
    if (width > 0) grid->setColumnWidth(c, width);
  }
  if (grid->columnCount() > kFirstAnswerColumn) {
    grid->setCurrentCell(0, kFirstAnswerColumn);
    grid->scrollToItem(grid->currentItem());
  }
  // The grid would bring the first answer to its left edge, under the fixed
  // columns: the answers start again from the first question instead.
  grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->minimum());
  grid->setUpdatesEnabled(true);
  // Brings the fixed view to the new columns, widths and hidden columns.
  frozen_->Follow();

  QTableWidget* classes = ui_->AdvGrid2;
  classes->setUpdatesEnabled(false);
  SetUpGrid(classes, 30);
  classes->verticalHeader()->hide();
  classes->horizontalHeader()->hide();
  classes->clear();
  // Row 0 holds the class labels and row 1 the counts, with the captions in column 0;
  // ShowClassGrid adds one column per class.
  classes->setRowCount(2);
  classes->setColumnCount(2);
  QFont labelFont("NanumGothic", 12);
  labelFont.setBold(false);
  SetText(classes, 0, 0, "입력된반");
  SetText(classes, 1, 0, "읽은매수");
  classes->item(0, 0)->setFont(labelFont);
  classes->item(1, 0)->setFont(labelFont);
  classes->setColumnWidth(0, 100);
  classes->setCurrentCell(1, 1);
  classes->setUpdatesEnabled(true);
}

void TFormImReading::SetCardRow(int row, const std::string& imageName, const StoredCardRow& card) {
  QTableWidget* grid = ui_->AdvGrid1;
  // The first card takes the empty row the set-up leaves.
  if (ListedCardCount > 0) grid->setRowCount(grid->rowCount() + 1);
  const int r = row - 1;
  SetText(grid, r, kImageColumn, Q(imageName));
  // Sequence numbers run 1 to n in list order; the delete-by-range command reads them back.
  SetText(grid, r, kSequenceColumn, QString::number(ListedCardCount + 1));
  const std::string* texts[] = {&card.classText,    &card.numberText,   &card.electiveText,
                                &card.subject1Text, &card.subject2Text, &card.studentName};
  for (int c = kClassColumn; c <= kNameColumn; ++c) SetText(grid, r, c, Q(*texts[c - kClassColumn]));
  // Answers beyond the grid's columns are dropped; when there are fewer answers, the remaining
  // cells stay empty.
  for (size_t q = 0; q < card.answers.size() && int(q) + kFirstAnswerColumn < grid->columnCount(); ++q)
    SetText(grid, r, kFirstAnswerColumn + int(q), Q(card.answers[q]));
}

void TFormImReading::AddCardRow(const std::string& imageName, const AnswerCard& card) {
  StoredCardRow row{imageName,         card.classText,    card.numberText, card.electiveText,
                    card.subject1Text, card.subject2Text, card.studentName, {}};
  // Copies only the first QuestionCount answers, clamped to 0 to kAnswerSlots.
  row.answers.assign(card.answers.begin(), card.answers.begin() + std::clamp(QuestionCount, 0, kAnswerSlots));
  const int r = ListedCardCount + 1;
  SetCardRow(r, imageName, row);
  QTableWidget* grid = ui_->AdvGrid1;
  // Scrolls the new row into view in the current column, or in column 0 when no column is current.
  if (QTableWidgetItem* item = grid->item(r - 1, std::max(grid->currentColumn(), 0))) grid->scrollToItem(item);
  // Lets the grid repaint between scanned pages, since the scan runs inside this handler.
  QApplication::processEvents();
}

void TFormImReading::RenumberCardRow(const std::string& imageName, const std::string& classText,
                                     const std::string& numberText) {
  QTableWidget* grid = ui_->AdvGrid1;
  for (int r = 0; r < grid->rowCount(); ++r) {
    // The image name identifies the row; an empty name matches no row, even one whose image cell
    // is empty.
    if (imageName.empty() || CardGridText(r + 1, kImageColumn) != imageName) continue;
    SetText(grid, r, kClassColumn, Q(classText));
    SetText(grid, r, kNumberColumn, Q(numberText));
  }
  grid->viewport()->update();
}

void TFormImReading::LoadReadCards() {
  // Counts and rows are reset before the table is read again, so a reload after a deletion shows
  // only what the table still holds.
  ClassCardCounts.Clear();
  ListedCardCount = 0;
  InitReadingGrids();
  StoredCardList list = ListStoredCards(PeriodIndex(), SelectedClass(), QuestionCount);
  for (const StoredCardRow& row : list.rows) {
    SetCardRow(ListedCardCount + 1, row.imageName, row);
    ++ListedCardCount;
  }
  ClassCardCounts = std::move(list.counts);
  QTableWidget* grid = ui_->AdvGrid1;
  // Scrolls to the last row, where the newest card is.
  if (QTableWidgetItem* item = grid->item(grid->rowCount() - 1, std::max(grid->currentColumn(), 0)))
    grid->scrollToItem(item);
  QApplication::processEvents();
  // A full reload labels classes as "N반"; a single count during a scan shows the bare number.
  ShowClassGrid(true);
  ShowListedCount();
}

void TFormImReading::CountClassCard(int classNumber) {
  ClassCardCounts.Count(classNumber);
  ShowClassGrid(false);
  ShowListedCount();
}

void TFormImReading::ShowClassGrid(bool withSuffix) {
  QTableWidget* classes = ui_->AdvGrid2;
  const int n = int(ClassCardCounts.classes.size());
  classes->setColumnCount(n + 1);
  for (int k = 1; k <= n; ++k) {
    const int number = ClassCardCounts.classes[size_t(k - 1)];
    // For example, class 3 with 12 cards shows "3반" above "12".
    SetText(classes, 0, k, withSuffix ? QString("%1반").arg(number) : QString::number(number));
    SetText(classes, 1, k, QString::number(ClassCardCounts.counts[size_t(k - 1)]));
    QFont labelFont("NanumGothic", 12);
    classes->item(0, k)->setFont(labelFont);
  }
}

void TFormImReading::ShowListedCount() { ui_->RzPanel4->setText(QString("총 %1매").arg(ListedCardCount)); }

QColor TFormImReading::AdvGrid1GetCellColor(int row, int column) const {
  // The header row and the card columns before the answers are never coloured.
  if (row < 1 || column < kFirstAnswerColumn) return {};
  // The answer number counts from 1: column 8 is question 1.
  switch (AnswerCellColour(PeriodIndex(), column - kFirstAnswerColumn + 1, CardGridText(row, column))) {
    case CellColour::LightRed:
      return kLightRed;
    case CellColour::Yellow:
      return kYellow;
    case CellColour::Plain:
      break;
  }
  return {};
}

// Counts rows in this screen's numbering, with row 0 as the header: 5 data rows give 6, so loops
// run from 1 to CardGridRows() - 1.
int TFormImReading::CardGridRows() const { return ui_->AdvGrid1->rowCount() + 1; }

// Row 0 reads the header; row r reads grid row r - 1; a missing item gives an empty string.
std::string TFormImReading::CardGridText(int row, int column) const {
  QTableWidget* grid = ui_->AdvGrid1;
  if (row == 0) {
    const QTableWidgetItem* h = grid->horizontalHeaderItem(column);
    return h ? h->text().toStdString() : std::string();
  }
  const QTableWidgetItem* item = grid->item(row - 1, column);
  return item ? item->text().toStdString() : std::string();
}

// A grid with no current row (-1) gives 0, which the callers treat as no card.
int TFormImReading::CardGridCurrentRow() const { return ui_->AdvGrid1->currentRow() + 1; }

void TFormImReading::SetCardGridCurrentRow(int row) {
  QTableWidget* grid = ui_->AdvGrid1;
  grid->setCurrentCell(row - 1, std::max(grid->currentColumn(), 0));
}

int TFormImReading::PeriodIndex() const { return ui_->KyosiCombo->currentIndex(); }

// Reads up to the combo text's first two characters: "07 반" gives 7.
int TFormImReading::SelectedClass() const { return ParseLeadingInt(ui_->BanCombo->currentText().toStdString(), 2); }

bool TFormImReading::SpaceChecked() const { return ui_->SpaceCheck->isChecked(); }

bool TFormImReading::DoubleChecked() const { return ui_->DoubleCheck->isChecked(); }

int TFormImReading::ShowStoredCardViewer() { return ViewStoredCard(PeriodIndex()); }

// ---- Commands ----

void TFormImReading::SetCommandsEnabled(bool enabled) {
  // Every widget that reloads or changes the list is in this set, and scanning disables them all.
  const std::initializer_list<QWidget*> commands = {ui_->AdvGlowButton2, ui_->AdvGlowButton3, ui_->AdvGlowButton6,
                                                    ui_->AdvGlowButton1, ui_->AdvGlowButton4, ui_->KyosiCombo,
                                                    ui_->BanCombo,       ui_->RzEdit3,        ui_->RzEdit4};
  for (QWidget* w : commands) w->setEnabled(enabled);
}

void TFormImReading::ScanCards(uint8_t setupFlag) {
  // Events run between pages: a second press must not start a scan inside this one.
  if (scanning_) return;
  // Without a layout every card would go to the timing-mark dialog.
  if (const std::string missing = MissingLayoutText(Work.Grade, PeriodIndex()); !missing.empty()) {
    ShowNotice(missing);
    return;
  }
  // Reset at the start of each run; the dialogs number the card they show as RunCardCount + 1.
  RunCardCount = 0;
  scanning_ = true;
  // Remembered so that KyosiComboChange can put the combos back while the run lasts.
  runPeriod_ = ui_->KyosiCombo->currentIndex();
  runClass_ = ui_->BanCombo->currentIndex();
  // The guard clears scanning_ and enables the commands again on every exit from this method,
  // including by an exception.
  struct RunEnd {
    TFormImReading* form;
    ~RunEnd() {
      form->scanning_ = false;
      form->SetCommandsEnabled(true);
    }
  } end{this};
  SetCommandsEnabled(false);
  SettleUnfinishedCardImages();
  // Lets the disabled buttons repaint before acquisition starts.
  QApplication::processEvents();
  // Each page goes to OnScannedPage, which receives the stop flag by reference.
  AcquireImages(setupFlag, "omr1", this,
                [this](PageImage page, uint8_t& stop) { OnScannedPage(*this, std::move(page), stop); });
}

void TFormImReading::AdvGlowButton2Click() { ScanCards(0); }

void TFormImReading::AdvGlowButton3Click() { ScanCards(1); }

void TFormImReading::AdvGrid1Click() {
  if (scanning_) return;
  const int row = CardGridCurrentRow();
  // Both range edits take the clicked row's sequence, so deleting a single card needs one click;
  // with no row they read 0.
  const int n = row >= 1 ? IntValue(CardGridText(row, kSequenceColumn)) : 0;
  ui_->RzEdit3->setText(QString::number(n));
  ui_->RzEdit4->setText(QString::number(n));
}

void TFormImReading::AdvGlowButton6Click() {
  if (scanning_) return;  // the run owns the card table and the list
  if (ListedCardCount == 0) return;
  // A range of 3 to 5 collects the image names of sequences 3, 4 and 5; a first above the last
  // collects none.
  const int first = IntValue(ui_->RzEdit3->text());
  const int last = IntValue(ui_->RzEdit4->text());
  std::vector<std::string> names;
  for (int row = 1; row < CardGridRows(); ++row) {
    const int sequence = IntValue(CardGridText(row, kSequenceColumn));
    if (first <= sequence && sequence <= last) names.push_back(CardGridText(row, kImageColumn));
  }
  // A table that could not be opened is told and unchanged; after a refused
  // deletion the list shows what the table still holds.
  if (DeleteCardsByImage(names) == -1) return;
  // The reload numbers the remaining cards from 1 again.
  LoadReadCards();
  // A range before the first card leaves the first row current.
  SetCardGridCurrentRow(std::clamp(first, 1, CardGridRows() - 1));
}

void TFormImReading::AdvGlowButton1Click() {
  if (scanning_) return;  // the run owns the card table and the list
  // Grade is clamped to 0 to 3 before it indexes GradeNames.
  const std::string text = Work.ExamName + " " + std::string(GradeNames[size_t(std::clamp(Work.Grade, 0, 3))]) + " " +
                           ui_->KyosiCombo->currentText().toStdString() +
                           " 리딩된 자료를 삭제합니다\n\n정말 삭제할까요?";
  if (ui::MessageBox(text, "파일 삭제 확인", ui::kFlagWarningQuestion) != ui::kAnswerYes) return;
  // A negative result skips the notice; the list is reloaded either way.
  const int deleted = DeleteCardsOfPeriod(PeriodIndex());
  LoadReadCards();
  if (deleted >= 0) ShowNotice("삭제완료");
}

void TFormImReading::AdvGlowButton4Click() {
  if (scanning_) return;  // the run owns the card table and the list
  const std::string folder = ExamFolderPath();
  // With no exam folder, nothing is asked or deleted, but the grids are still reset below.
  if (!folder.empty() && FolderExists(folder)) {
    const std::string text = Work.ExamName + " " + std::string(GradeNames[size_t(Work.Grade)]) +
                             " 리딩된 전체교시 자료를 삭제합니다\n\n정말 삭제할까요?";
    if (ui::MessageBox(text, "파일 삭제 확인", ui::kFlagWarningQuestion) != ui::kAnswerYes) return;
    if (ClearExamFolder(folder))
      ShowNotice("삭제완료");
    else
      ui::MessageBox(folder + " 폴더의 파일을 모두 삭제하지 못했습니다.", "오류", ui::kFlagError);
  }
  InitReadingGrids();
  // A result of 0 lists the cards again; any other result leaves the grid empty with a count of 0.
  if (BuildWorkPaths() == 0) {
    LoadReadCards();
    return;
  }
  // No exam: nothing is listed.
  ClassCardCounts.Clear();
  ListedCardCount = 0;
  ShowListedCount();
}

void TFormImReading::AdvGrid1DblClick() {
  // While a scan runs, reading owns CurrentCard and the tables.
  if (scanning_) return;
  const int period = PeriodIndex();
  const int row = CardGridCurrentRow();
  // 0 means no current row, so there is no card to view.
  if (row < 1) return;
  AnswerCard& card = CurrentCard;
  const std::string imageName = CardGridText(row, kImageColumn);
  card.classText = CardGridText(row, kClassColumn);
  card.numberText = CardGridText(row, kNumberColumn);
  card.electiveText = CardGridText(row, kElectiveColumn);
  card.subject1Text = CardGridText(row, kSubject1Column);
  card.subject2Text = CardGridText(row, kSubject2Column);
  // Fills every slot from the grid; slots past the grid's last column read an empty string.
  for (int q = 0; q < kAnswerSlots; ++q) card.answers[size_t(q)] = CardGridText(row, kFirstAnswerColumn + q);

  // Returns when the viewer was closed, a check refused the edits or the record did not take them;
  // the grid row then keeps its texts.
  if (!WriteBackViewedCard(period, imageName, [this] { return ShowStoredCardViewer(); })) return;

  QTableWidget* grid = ui_->AdvGrid1;
  const std::string* texts[] = {&card.classText,    &card.numberText,   &card.electiveText,
                                &card.subject1Text, &card.subject2Text, &card.studentName};
  // Updates the row in place from CurrentCard, including the roster name found for a changed class
  // or number.
  for (int c = kClassColumn; c <= kNameColumn; ++c) SetText(grid, row - 1, c, Q(*texts[c - kClassColumn]));
  for (int q = 0; q < QuestionCount && kFirstAnswerColumn + q < grid->columnCount(); ++q)
    SetText(grid, row - 1, kFirstAnswerColumn + q, Q(card.answers[size_t(q)]));
}
