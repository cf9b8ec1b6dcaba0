/*
 * Drives a one-row QTableWidget of card answers and gathers the card-screen helpers around it. The
 * constructor styles the grid once and ties itemChanged to Colour. SetUp rebuilds the columns for
 * a period, and after that ShowAnswers and TakeAnswers move text between the card's answer slots
 * and row 1. CellText addresses cells 1-based with 0 for the labels, so (3, 1) is item(0, 2). The
 * free functions check card fields and answers before storing, pick the visible panels and step
 * the zoom text.
 */
#include "reading/answergrid.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <algorithm>

#include "core/cp949.h"
#include "core/messages.h"
#include "core/tables.h"
#include "core/textutil.h"
#include "examdata/datascreen.h"
#include "reading/dialogsupport.h"
#include "reading/readersettings.h"
#include "reading/readingcommands.h"

namespace {

// setMaxLength counts characters, not bytes, so TakeAnswers still cuts each answer to this many
// bytes with cp949::CutUtf8.
constexpr size_t kAnswerBytes = 9;  // an answer slot of CurrentCard
constexpr int kZoomStep = 10, kZoomMin = 10, kZoomMax = 200;
const QColor kSeveralMarks(255, 128, 128);
const QColor kNoMark(255, 255, 0);
const char* const kCornerName = "AnswerGridCorner";

// An answer cell takes no more than its slot in CurrentCard holds.
class AnswerDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setMaxLength(int(kAnswerBytes));
      line->setAlignment(Qt::AlignCenter);
      KeepOneLine(line);
    }
    return editor;
  }
};

// Finds the label by the object name the constructor gives it; SetUp and CellText dereference the
// result without a check, so they rely on that constructor having run on this grid.
QLabel* Corner(const QTableWidget* grid) { return grid->findChild<QLabel*>(kCornerName); }

}  // namespace

AnswerGrid::AnswerGrid(QTableWidget* grid) : grid_(grid) {
  grid->setItemDelegate(new AnswerDelegate(grid));
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setTabKeyNavigation(true);
  grid->setWordWrap(false);
  grid->horizontalHeader()->setHighlightSections(false);
  grid->verticalHeader()->setHighlightSections(false);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // The corner cell of the label row and the label column.
  auto* corner = grid->findChild<QAbstractButton*>();
  // The label goes onto the table's corner button when one is found, else onto the grid itself;
  // the layout below stretches it over that parent.
  auto* cornerLabel = new QLabel("문항", corner ? static_cast<QWidget*>(corner) : grid);
  cornerLabel->setObjectName(kCornerName);
  cornerLabel->setAlignment(Qt::AlignCenter);
  auto* cornerLayout = new QHBoxLayout(cornerLabel->parentWidget());
  cornerLayout->setContentsMargins(0, 0, 0, 0);
  cornerLayout->addWidget(cornerLabel);
  // Colours follow the operator's edits.
  colouring_ =
      QObject::connect(grid, &QTableWidget::itemChanged, grid, [this](QTableWidgetItem* item) { Colour(item); });
}

AnswerGrid::~AnswerGrid() { QObject::disconnect(colouring_); }

void AnswerGrid::SetUp(int period, int questions) {
  period_ = period;
  // Clamping keeps every card.answers index below kAnswerSlots; a negative count gives an empty
  // grid.
  questions_ = std::clamp(questions, 0, kAnswerSlots);
  QTableWidget* grid = grid_;
  // itemChanged is silenced during the rebuild, so each new item is coloured by the explicit
  // Colour call in the loop instead.
  const QSignalBlocker quiet(grid);
  grid->setUpdatesEnabled(false);
  const QFont cellFont("NanumGothic", 10);
  QFont headerFont("NanumGothic", 10);
  headerFont.setBold(false);
  grid->clear();
  grid->setRowCount(1);
  grid->setColumnCount(questions_);
  grid->setFont(cellFont);
  grid->horizontalHeader()->setFont(headerFont);
  grid->verticalHeader()->setFont(headerFont);
  Corner(grid)->setFont(headerFont);
  grid->verticalHeader()->setDefaultSectionSize(30);
  grid->horizontalHeader()->setFixedHeight(30);
  grid->verticalHeader()->setFixedWidth(60);
  grid->setVerticalHeaderItem(0, new QTableWidgetItem("마킹내용"));
  grid->horizontalHeader()->setMinimumSectionSize(10);
  grid->horizontalHeader()->setDefaultSectionSize(40);
  // Indexed by c - 1 below, so AnswerHeaders must return at least questions_ labels.
  const std::vector<std::string> labels = AnswerHeaders(period, questions_);
  for (int c = 1; c <= questions_; ++c) {
    grid->setHorizontalHeaderItem(c - 1, new QTableWidgetItem(QString::fromStdString(labels[size_t(c - 1)])));
    grid->setColumnWidth(c - 1, 40);
    auto* item = new QTableWidgetItem;
    item->setTextAlignment(Qt::AlignCenter);
    grid->setItem(0, c - 1, item);
    // The empty cell gets its colour at once, since the blocker kept itemChanged from doing it.
    Colour(item);
  }
  // With no questions there is no item (0, 0) to select or scroll to.
  if (questions_ > 0) {
    grid->setCurrentCell(0, 0);
    grid->scrollToItem(grid->item(0, 0));
  }
  grid->setUpdatesEnabled(true);
}

void AnswerGrid::ShowAnswers(const AnswerCard& card) {
  // Column c shows slot c - 1; SetCellText recolours each cell itself rather than relying on the
  // itemChanged connection.
  for (int c = 1; c <= questions_; ++c) SetCellText(c, 1, QString::fromStdString(card.answers[size_t(c - 1)]));
}

void AnswerGrid::TakeAnswers(AnswerCard& card) const {
  for (int c = 1; c <= questions_; ++c)
    card.answers[size_t(c - 1)] = cp949::CutUtf8(CellText(c, 1).toStdString(), kAnswerBytes);
}

// (0, 0) is the corner label, row 0 the column labels and column 0 the row label. Any other cell
// maps to item(row - 1, column - 1), so CellText(0, 1) gives "마킹내용".
QString AnswerGrid::CellText(int column, int row) const {
  const QTableWidget* grid = grid_;
  if (row == 0 && column == 0) return Corner(grid)->text();
  // A column with no header item, such as one past questions_, reads as empty.
  if (row == 0) return grid->horizontalHeaderItem(column - 1) ? grid->horizontalHeaderItem(column - 1)->text() : "";
  if (column == 0) return grid->verticalHeaderItem(row - 1) ? grid->verticalHeaderItem(row - 1)->text() : "";
  const QTableWidgetItem* item = grid->item(row - 1, column - 1);
  return item ? item->text() : QString();
}

void AnswerGrid::SetCellText(int column, int row, const QString& text) {
  // Only answer cells of row 1 within 1 to questions_ are written; label cells and out-of-range
  // columns are ignored.
  if (row != 1 || column < 1 || column > questions_) return;
  grid_->item(0, column - 1)->setText(text);
  Colour(grid_->item(0, column - 1));
}

// Column 0 or a column past the grid has no item and gives an invalid QColor, as does a cell
// Colour left with QBrush().
QColor AnswerGrid::CellColor(int column) const {
  const QTableWidgetItem* item = grid_->item(0, column - 1);
  if (!item || item->background().style() == Qt::NoBrush) return {};
  return item->background().color();
}

void AnswerGrid::Colour(QTableWidgetItem* item) const {
  // Items outside row 0 or past questions_ keep their background.
  if (!item || item->row() != 0 || item->column() >= questions_) return;
  // setBackground emits itemChanged; unblocked, the connected lambda would call Colour again on
  // the same item.
  const QSignalBlocker quiet(grid_);
  // item->column() is 0-based, so 1 is added to get the question number.
  switch (AnswerCellColour(period_, item->column() + 1, item->text().toStdString())) {
    case CellColour::LightRed:
      item->setBackground(kSeveralMarks);
      break;
    case CellColour::Yellow:
      item->setBackground(kNoMark);
      break;
    case CellColour::Plain:
      item->setBackground(QBrush());
      break;
  }
}

void CardFieldEdits::Show(const AnswerCard& card) const {
  classEdit->setText(QString::fromStdString(card.classText));
  numberEdit->setText(QString::fromStdString(card.numberText));
  electiveEdit->setText(QString::fromStdString(card.electiveText));
  subject1Edit->setText(QString::fromStdString(card.subject1Text));
  subject2Edit->setText(QString::fromStdString(card.subject2Text));
}

bool CardFieldEdits::Take(AnswerCard& card) const {
  // Both texts are checked before any field is written, so a rejected entry leaves the card
  // unchanged.
  const std::string classText = KeyDigits(classEdit->text().toStdString());
  const std::string numberText = KeyDigits(numberEdit->text().toStdString());
  if (classText.empty() || numberText.empty()) {
    ShowNotice(kKeyDigitsRule);
    return false;
  }
  card.classText = classText;
  card.numberText = numberText;
  card.electiveText = electiveEdit->text().toStdString();
  card.subject1Text = subject1Edit->text().toStdString();
  card.subject2Text = subject2Edit->text().toStdString();
  return true;
}

namespace {

// Each character must be 1 to 5 and greater than the one before, so "135" passes while "31" and
// "11" fail. The empty string (no mark) passes.
bool IsMarkedChoices(const std::string& a) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] < '1' || a[i] > '5' || (i > 0 && a[i] <= a[i - 1])) return false;
  return true;
}

// Exactly three characters from digits, blank and '*', so "1 *" passes and "12" fails.
bool IsShortAnswer(const std::string& a) {
  return a.size() == 3 && a.find_first_not_of("0123456789 *") == std::string::npos;
}

}  // namespace

bool AnswersStorable(const AnswerCard& card, int period, int questions) {
  questions = std::clamp(questions, 0, kAnswerSlots);
  const std::vector<std::string> labels = AnswerHeaders(period, questions);
  for (int q = 1; q <= questions; ++q) {
    const std::string& a = card.answers[size_t(q - 1)];
    // A short answer is one only in kSecondPeriod and for a question IsShortAnswerQuestion
    // accepts; every other answer is checked as marked choices.
    const bool shortAnswer = period == kSecondPeriod && IsShortAnswerQuestion(q);
    if (shortAnswer ? IsShortAnswer(a) : IsMarkedChoices(a)) continue;
    // Returns at the first bad answer, so the notice names only that question's label.
    ShowNotice(labels[size_t(q - 1)] + "번 답안(" + a + ")을 보관할 수 없습니다.\n\n" +
               (shortAnswer ? "주관식 답안은 숫자, 공백(마킹 없음), *(중복 마킹)로 세 글자를 입력하세요."
                            : "객관식 답안은 1부터 5까지의 숫자를 작은 것부터 한 번씩만 입력하세요."));
    return false;
  }
  // kCardMunhang is 1-based, hence the - 1; the width of that card field is the byte limit.
  const size_t limit = size_t(CardFields[kCardMunhang - 1].width);
  if (cp949::ByteLength(JoinAnswers(card, questions)) <= limit) return true;
  ShowNotice("답안 내용이 너무 길어 보관할 수 없습니다.\n\n문항별 답안을 모두 합쳐 (쉼표 포함) " + std::to_string(limit) +
             "바이트까지 보관할 수 있습니다.");
  return false;
}

void ShowFieldPanels(QWidget* elective, QWidget* subject1, QWidget* subject2, int period) {
  // Index 0 or 1 shows the elective panel, index 4 the two subject panels, and 2 or 3 shows none.
  const bool withElective = period == 0 || period == 1;
  const bool withSubjects = period == 4;
  elective->setVisible(withElective);
  subject1->setVisible(withSubjects);
  subject2->setVisible(withSubjects);
}

int PercentValue(const QLineEdit& percent) {
  const std::string text = percent.text().toStdString();
  // At most 99 characters of the text are handed to ParseLeadingInt.
  return ParseLeadingInt(text, int(std::min<size_t>(text.size(), 99)));
}

void ZoomOut(QLineEdit& percent) {
  percent.setText(QString::number(PercentValue(percent) - kZoomStep));
  // "15" becomes "5" and stays, "10" becomes "0" and then "10", and text without leading digits
  // reads 0, so it goes to "-10" and then "10".
  if (PercentValue(percent) <= 0) percent.setText(QString::number(kZoomMin));
}

void ZoomIn(QLineEdit& percent) {
  percent.setText(QString::number(PercentValue(percent) + kZoomStep));
  // "195" becomes "205" and then "200"; "200" becomes "210" and then "200" again.
  if (PercentValue(percent) >= kZoomMax) percent.setText(QString::number(kZoomMax));
}
