#include "examdata/ns_gosa.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <functional>

#include "core/cp949.h"
#include "core/examlist.h"
#include "core/shared.h"
#include "core/workcontext.h"
#include "ui_ns_gosa.h"

TFormNsGosa* FormNsGosa = nullptr;

namespace {

constexpr int kNameColumn = 1;
constexpr int kDateColumn = 2;
const QColor kSlotNumberColor(0, 128, 0);
const QColor kHeaderColor(0, 0, 255);

// Every cell centred, slot numbers green; and every keystroke in a cell editor
// reported, so an edit counts before the editor is closed.
class ExamCellDelegate : public QStyledItemDelegate {
 public:
  ExamCellDelegate(QObject* parent, std::function<void()> edited)
      : QStyledItemDelegate(parent), edited_(std::move(edited)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
      line->setAlignment(Qt::AlignCenter);
      connect(line, &QLineEdit::textEdited, this, [this] { edited_(); });
    }
    return editor;
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
    if (index.column() == 0) option->palette.setColor(QPalette::All, QPalette::Text, kSlotNumberColor);
  }

 private:
  std::function<void()> edited_;
};

void RefuseSlot(int slot, const std::string& why) {
  ui::MessageBox(std::to_string(slot + 1) + "번 " + why + "\n\n보관하지 않았습니다.", "알림", ui::kFlagWarning);
}

}  // namespace

TFormNsGosa::TFormNsGosa(QWidget* parent) : QDialog(parent), ui(new Ui::TFormNsGosa) {
  ui->setupUi(this);
  ui->AdvGrid1->setItemDelegate(new ExamCellDelegate(this, [this] { AdvGrid1EditChange(); }));
  // Also catches text that reaches a cell without a keystroke (an input
  // method's commit); loading sets cells without counting as an edit.
  connect(ui->AdvGrid1, &QTableWidget::itemChanged, this, [this] {
    if (!loading_) AdvGrid1EditChange();
  });
  connect(ui->AdvGlowButton2, &QPushButton::clicked, this, [this] { RunGuarded([this] { AdvGlowButton2Click(); }); });
  FormCreate();
}

TFormNsGosa::~TFormNsGosa() { delete ui; }

void TFormNsGosa::FormCreate() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int height = screen ? screen->geometry().height() - 70 : 675;
  setGeometry(2, 24, 466, height);
}

void TFormNsGosa::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A window restored by the system (from an icon, another desktop) is not
  // shown anew: reloading then would drop the unsaved edits.
  if (event->spontaneous()) return;
  RunGuarded([this] { FormShow(); });
}

void TFormNsGosa::FormShow() {
  {
    ContextPause pause;
    Work.Modified = 0;
    InitExamGrid();
  }
  BuildWorkPaths();
  LoadExamSchedule();
}

void TFormNsGosa::InitExamGrid() {
  QTableWidget* grid = ui->AdvGrid1;
  grid->setUpdatesEnabled(false);
  grid->setWordWrap(false);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setTabKeyNavigation(true);
  const QFont cellFont("NanumGothic", 10);
  grid->setFont(cellFont);
  grid->verticalHeader()->setDefaultSectionSize(25);
  grid->horizontalHeader()->setFixedHeight(25);  // the header row is a row of the grid too
  grid->verticalHeader()->hide();
  loading_ = true;
  grid->clear();
  grid->setRowCount(kExamSlots);
  grid->setColumnCount(3);
  QFont headerFont = cellFont;
  headerFont.setBold(false);
  grid->horizontalHeader()->setFont(headerFont);
  grid->horizontalHeader()->setHighlightSections(false);  // the header never turns bold
  const char* headers[] = {"순번", "고사이름", "시험일자"};
  const int widths[] = {80, 200, 100};
  for (int c = 0; c < 3; ++c) {
    auto* h = new QTableWidgetItem(QString::fromUtf8(headers[c]));
    h->setForeground(kHeaderColor);
    grid->setHorizontalHeaderItem(c, h);
    grid->setColumnWidth(c, widths[c]);
  }
  loading_ = false;
  grid->setCurrentCell(0, kNameColumn);
  grid->scrollToItem(grid->currentItem());
  grid->setUpdatesEnabled(true);
}

void TFormNsGosa::LoadExamSchedule() {
  QTableWidget* grid = ui->AdvGrid1;
  loading_ = true;
  listRead_ = OpenExamListFile();
  RecordFileRead(ExamListFile, 1);  // a failed read leaves the record blank
  for (int slot = 0; slot < kExamSlots; ++slot) {
    auto* number = new QTableWidgetItem(QString::number(slot + 1));
    number->setFlags(Qt::NoItemFlags);  // neither edited nor reached by Tab
    grid->setItem(slot, 0, number);
    grid->setItem(slot, kNameColumn,
                  new QTableWidgetItem(QString::fromStdString(ExamSlotName(ExamListRecord, slot))));
    grid->setItem(slot, kDateColumn,
                  new QTableWidgetItem(QString::fromStdString(ExamSlotDate(ExamListRecord, slot))));
  }
  CloseExamListFile();
  loading_ = false;
  if (QTableWidgetItem* current = grid->currentItem()) grid->scrollToItem(current);
}

std::string TFormNsGosa::CellText(int slot, int column) const {
  const QTableWidgetItem* item = ui->AdvGrid1->item(slot, column);
  return item ? item->text().toStdString() : std::string();
}

void TFormNsGosa::CommitOpenEditor() {
  QTableWidget* grid = ui->AdvGrid1;
  const QModelIndex index = grid->currentIndex();
  if (QWidget* editor = grid->indexWidget(index)) grid->itemDelegate()->setModelData(editor, grid->model(), index);
}

// Every name must be able to name the exam's folder, and every text must have
// a form in the file's code page; the first one that cannot is shown.
bool TFormNsGosa::CheckSlotTexts() {
  for (int slot = 0; slot < kExamSlots; ++slot) {
    const std::string name = CellText(slot, kNameColumn);
    const std::string date = CellText(slot, kDateColumn);
    const int column = !cp949::Representable(name) ? kNameColumn : !cp949::Representable(date) ? kDateColumn : 0;
    if (column) {
      ui->AdvGrid1->setCurrentCell(slot, column);
      RefuseSlot(slot, std::string(column == kNameColumn ? "고사이름" : "시험일자") +
                           "에 저장할 수 없는 글자가 있습니다 (한글 완성형 코드에 없는 글자).");
      return false;
    }
    const std::string stored = CopyTrimmed(name, kExamNameBytes);
    if (!stored.empty() && !IsUsableExamName(stored)) {
      ui->AdvGrid1->setCurrentCell(slot, kNameColumn);
      RefuseSlot(slot, "고사이름 \"" + stored +
                           "\"은(는) 쓸 수 없습니다.\n\n시험 이름은 폴더 이름이 되므로 \".\", \"..\" 와 "
                           "/ \\ 및 제어 문자는 쓸 수 없습니다.");
      return false;
    }
  }
  return true;
}

bool TFormNsGosa::SaveExamSchedule() {
  CommitOpenEditor();
  if (!listRead_) {
    // The grid does not hold the stored list; writing it would empty the slots.
    ui::MessageBox(Work.ExamListPath + " 파일을 읽지 못해 보관하지 않았습니다.", "오류", ui::kFlagError);
    return false;
  }
  if (!CheckSlotTexts()) return false;
  if (!OpenExamListFile()) return false;
  RecordFileRead(ExamListFile, 1);  // the bytes after each text keep what was stored
  for (int slot = 0; slot < kExamSlots; ++slot) {
    SetExamSlotName(ExamListRecord, slot, CellText(slot, kNameColumn));
    SetExamSlotDate(ExamListRecord, slot, CellText(slot, kDateColumn));
  }
  const bool written = RecordFileWrite(ExamListFile, 1) == 1;
  const bool closed = CloseExamListFile() == 0;
  if (!written || !closed) return false;
  Work.Modified = 0;
  return true;
}

void TFormNsGosa::AdvGlowButton2Click() {
  if (SaveExamSchedule()) ShowNotice("보관완료");
}

void TFormNsGosa::AdvGrid1EditChange() { Work.Modified = 1; }

bool TFormNsGosa::FormClose() {
  if (ConfirmSaveChanges() == ui::kAnswerYes) return SaveExamSchedule();
  return true;
}

void TFormNsGosa::done(int result) {
  bool close = true;
  RunGuarded([&] { close = FormClose(); });
  if (close) QDialog::done(result);
}
