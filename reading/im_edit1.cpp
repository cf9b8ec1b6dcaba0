#include "reading/im_edit1.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include "core/cp949.h"
#include "core/messages.h"
#include "core/textutil.h"
#include "reading/dialogsupport.h"
#include "reading/engine/state.h"
#include "reading/readingcommands.h"
#include "ui_im_edit1.h"

TFormImEdit1* FormImEdit1 = nullptr;

namespace {

constexpr int kInquiryPeriod = 4;
constexpr size_t kAnswerBytes = 9;  // an answer slot of CurrentCard
constexpr int kZoomStep = 10, kZoomMin = 10, kZoomMax = 200;

const QColor kSeveralMarks(255, 128, 128);
const QColor kNoMark(255, 255, 0);

// An answer cell takes no more than its slot in CurrentCard holds.
class AnswerDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setMaxLength(int(kAnswerBytes));
      line->setAlignment(Qt::AlignCenter);
    }
    return editor;
  }
};

QString QuestionLabel(int period, int c) {
  if (period == kInquiryPeriod) return QString("%1선%2").arg(c <= 20 ? 1 : 2).arg(c <= 20 ? c : c - 20);
  return QString::number(c);
}

int EditValue(const QLineEdit& edit) {
  const std::string text = edit.text().toStdString();
  return ParseLeadingInt(text, int(std::min<size_t>(text.size(), 99)));
}

}  // namespace

TFormImEdit1::TFormImEdit1(QWidget* parent) : QDialog(parent), ui(new Ui::TFormImEdit1) {
  ui->setupUi(this);
  connect(ui->AdvGlowButton2, &QPushButton::clicked, this, [this] { RunGuarded([this] { AdvGlowButton2Click(); }); });
  connect(ui->AdvGlowButton3, &QPushButton::clicked, this, [this] { RunGuarded([this] { AdvGlowButton3Click(); }); });
  connect(ui->AdvGlowButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { AdvGlowButton1Click(); }); });
  connect(ui->RzButton2, &QPushButton::clicked, this, [this] { RunGuarded([this] { RzButton2Click(); }); });
  connect(ui->RzButton1, &QPushButton::clicked, this, [this] { RunGuarded([this] { RzButton1Click(); }); });
  connect(ui->Edit99, &QLineEdit::textChanged, this, [this] { ShowZoomedPage(); });
  connect(ui->AdvGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { ColourCell(item); });

  QTableWidget* grid = ui->AdvGrid1;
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
  auto* cornerLabel = new QLabel("문항", corner ? static_cast<QWidget*>(corner) : grid);
  cornerLabel->setObjectName("AdvGrid1Corner");
  cornerLabel->setAlignment(Qt::AlignCenter);
  auto* cornerLayout = new QHBoxLayout(cornerLabel->parentWidget());
  cornerLayout->setContentsMargins(0, 0, 0, 0);
  cornerLayout->addWidget(cornerLabel);
}

TFormImEdit1::~TFormImEdit1() { delete ui; }

void TFormImEdit1::SetUpGrid() {
  QTableWidget* grid = ui->AdvGrid1;
  const QSignalBlocker quiet(grid);
  grid->setUpdatesEnabled(false);
  const QFont cellFont("굴림", 10);
  QFont headerFont("굴림", 10);
  headerFont.setBold(false);
  grid->clear();
  grid->setRowCount(1);
  grid->setColumnCount(Questions);
  grid->setFont(cellFont);
  grid->horizontalHeader()->setFont(headerFont);
  grid->verticalHeader()->setFont(headerFont);
  grid->findChild<QLabel*>("AdvGrid1Corner")->setFont(headerFont);
  grid->verticalHeader()->setDefaultSectionSize(30);
  grid->horizontalHeader()->setFixedHeight(30);
  grid->verticalHeader()->setFixedWidth(60);
  grid->setVerticalHeaderItem(0, new QTableWidgetItem("마킹내용"));
  grid->horizontalHeader()->setDefaultSectionSize(40);
  grid->horizontalHeader()->setMinimumSectionSize(10);
  for (int c = 1; c <= Questions; ++c) {
    grid->setHorizontalHeaderItem(c - 1, new QTableWidgetItem(QuestionLabel(Period, c)));
    grid->setColumnWidth(c - 1, 40);
    auto* item = new QTableWidgetItem;
    item->setTextAlignment(Qt::AlignCenter);
    grid->setItem(0, c - 1, item);
  }
  if (Questions > 0) {
    grid->setCurrentCell(0, 0);
    grid->scrollToItem(grid->item(0, 0));
  }
  grid->setUpdatesEnabled(true);
}

void TFormImEdit1::FormShow() {
  Questions = std::clamp(Questions, 0, kAnswerSlots);
  SetUpGrid();

  ui->RzPanel8->setVisible(true);
  ui->RzPanel9->setVisible(true);
  ui->RzPanel10->setVisible(true);
  if (Period == 0 || Period == 1) {
    ui->RzPanel9->setVisible(false);
    ui->RzPanel10->setVisible(false);
  } else if (Period == 2 || Period == 3) {
    ui->RzPanel8->setVisible(false);
    ui->RzPanel9->setVisible(false);
    ui->RzPanel10->setVisible(false);
  } else if (Period == kInquiryPeriod) {
    ui->RzPanel8->setVisible(false);
  }

  CorrectionResult = 1;
  ui->RzPanel7->setText(QString("%1번째 답안지\n오류내용").arg(RunCardCount + 1));
  ui->RzMemo1->clear();
  ui->RzMemo1->appendPlainText(QString::fromStdString(Card.errorText));

  ui->RzEdit2->setText(QString::fromStdString(Card.classText));
  ui->RzEdit3->setText(QString::fromStdString(Card.numberText));
  ui->RzEdit4->setText(QString::fromStdString(Card.electiveText));
  ui->RzEdit5->setText(QString::fromStdString(Card.subject1Text));
  ui->RzEdit6->setText(QString::fromStdString(Card.subject2Text));

  for (int c = 1; c <= Questions; ++c) SetCellText(c, 1, QString::fromStdString(Card.answers[c - 1]));

  ui->AdvGlowButton2->setFocus();
  {
    const QSignalBlocker quiet(ui->Edit99);
    ui->Edit99->setText("100");
  }
  ShowZoomedPage();
}

void TFormImEdit1::AdvGlowButton2Click() {
  Card.classText = TwoDigitText(ui->RzEdit2->text());
  Card.numberText = TwoDigitText(ui->RzEdit3->text());
  Card.electiveText = ui->RzEdit4->text().toStdString();
  Card.subject1Text = ui->RzEdit5->text().toStdString();
  Card.subject2Text = ui->RzEdit6->text().toStdString();
  for (int c = 1; c <= Questions; ++c) Card.answers[c - 1] = cp949::CutUtf8(CellText(c, 1).toStdString(), kAnswerBytes);
  CorrectionResult = 0;
  accept();
}

void TFormImEdit1::AdvGlowButton3Click() {
  CorrectionResult = 1;
  reject();
}

void TFormImEdit1::AdvGlowButton1Click() {
  CorrectionResult = 2;
  reject();
}

void TFormImEdit1::RzButton2Click() {
  ui->Edit99->setText(QString::number(EditValue(*ui->Edit99) - kZoomStep));
  if (EditValue(*ui->Edit99) <= 0) ui->Edit99->setText(QString::number(kZoomMin));
}

void TFormImEdit1::RzButton1Click() {
  ui->Edit99->setText(QString::number(EditValue(*ui->Edit99) + kZoomStep));
  if (EditValue(*ui->Edit99) >= kZoomMax) ui->Edit99->setText(QString::number(kZoomMax));
}

// The page at the zoom percentage, from the untouched copy of the page.
void TFormImEdit1::ShowZoomedPage() {
  ShowImage(*ui->Image2, Page, std::clamp(EditValue(*ui->Edit99), kZoomMin, kZoomMax));
}

QString TFormImEdit1::CellText(int column, int row) const {
  const QTableWidget* grid = ui->AdvGrid1;
  if (row == 0 && column == 0) return grid->findChild<QLabel*>("AdvGrid1Corner")->text();
  if (row == 0) return grid->horizontalHeaderItem(column - 1) ? grid->horizontalHeaderItem(column - 1)->text() : "";
  if (column == 0) return grid->verticalHeaderItem(row - 1) ? grid->verticalHeaderItem(row - 1)->text() : "";
  const QTableWidgetItem* item = grid->item(row - 1, column - 1);
  return item ? item->text() : QString();
}

void TFormImEdit1::SetCellText(int column, int row, const QString& text) {
  if (row != 1 || column < 1 || column > Questions) return;
  ui->AdvGrid1->item(0, column - 1)->setText(text);
  ColourCell(ui->AdvGrid1->item(0, column - 1));
}

QColor TFormImEdit1::CellColor(int column) const {
  const QTableWidgetItem* item = ui->AdvGrid1->item(0, column - 1);
  if (!item || item->background().style() == Qt::NoBrush) return {};
  return item->background().color();
}

// Colours follow the text: several marks light red, no mark yellow.
void TFormImEdit1::ColourCell(QTableWidgetItem* item) {
  if (!item || item->row() != 0) return;
  const QSignalBlocker quiet(ui->AdvGrid1);
  switch (AnswerCellColour(Period, item->column() + 1, item->text().toStdString())) {
    case CellColour::LightRed: item->setBackground(kSeveralMarks); break;
    case CellColour::Yellow: item->setBackground(kNoMark); break;
    case CellColour::Plain: item->setBackground(QBrush()); break;
  }
}

int ShowFaultyCardDialog(int period, int32_t runCardCount) {
  if (!FormImEdit1) FormImEdit1 = new TFormImEdit1;
  TFormImEdit1& dialog = *FormImEdit1;
  dialog.Card = CurrentCard;
  dialog.Period = period;
  dialog.Questions = QuestionCount;
  dialog.RunCardCount = runCardCount;
  dialog.Page = PageToImage(DisplayBitmap);
  dialog.FormShow();
  dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
  RunModal(dialog);
  if (dialog.CorrectionResult == 0) CurrentCard = dialog.Card;
  dialog.Page = QImage();
  return dialog.CorrectionResult;
}
