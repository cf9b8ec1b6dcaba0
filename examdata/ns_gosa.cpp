// "시험일정 등록": edits the names and dates of the school year's 100 exam slots ("고사명.Dat").
#include "examdata/ns_gosa.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QShowEvent>
#include <cstring>
#include <functional>

#include "core/cp949.h"
#include "core/examlist.h"
#include "core/shared.h"
#include "core/workcontext.h"
#include "examdata/datascreen.h"
#include "ui_ns_gosa.h"

TFormNsGosa* FormNsGosa = nullptr;

namespace {

constexpr int kNameColumn = 1;
constexpr int kDateColumn = 2;
const QColor kSlotNumberColor(0, 128, 0);
const QColor kHeaderColor(0, 0, 255);

void RefuseSlot(int slot, const std::string& why) {
  ui::MessageBox(std::to_string(slot + 1) + "번 " + why + "\n\n보관하지 않았습니다.", "알림", ui::kFlagWarning);
}

}  // namespace

TFormNsGosa::TFormNsGosa(QWidget* parent) : QDialog(parent), ui(new Ui::TFormNsGosa) {
  ui->setupUi(this);
  ui->AdvGrid1->setItemDelegate(new CenteredCellDelegate(
      this, [](int column) { return column == 0 ? kSlotNumberColor : QColor(); },
      [this] { AdvGrid1EditChange(); }));
  EditCurrentCellOnTyping(ui->AdvGrid1);
  KeepOpenOnEscape(this);
  // Also catches text that reaches a cell without a keystroke (an input
  // method's commit); loading sets cells without counting as an edit.
  connect(ui->AdvGrid1, &QTableWidget::itemChanged, this, [this] {
    if (!loading_) AdvGrid1EditChange();
  });
  connect(ui->AdvGlowButton2, &QPushButton::clicked, this, [this] { RunGuarded([this] { AdvGlowButton2Click(); }); });
  FormCreate();
}

TFormNsGosa::~TFormNsGosa() {
  // An editor left open is committed while the grid goes: this screen, half
  // destroyed by then, must not hear of it.
  ui->AdvGrid1->disconnect(this);
  delete ui;
}

void TFormNsGosa::FormCreate() { PlaceDataScreen(this, 466); }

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
  FocusCurrentCell(ui->AdvGrid1);
}

void TFormNsGosa::InitExamGrid() {
  QTableWidget* grid = ui->AdvGrid1;
  loading_ = true;
  SetUpDataGrid(grid, kExamSlots,
                {{"순번", 80, kHeaderColor}, {"고사이름", 200, kHeaderColor}, {"시험일자", 100, kHeaderColor}}, 25);
  loading_ = false;
  grid->setCurrentCell(0, kNameColumn);
  grid->scrollToItem(grid->currentItem());
}

void TFormNsGosa::LoadExamSchedule() {
  QTableWidget* grid = ui->AdvGrid1;
  loading_ = true;
  listRead_ = OpenExamListFile();
  RecordFileRead(ExamListFile, 1);  // a failed read leaves the record blank
  readRecord_ = ExamListRecord;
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

bool TFormNsGosa::Typed(int slot, int column) const {
  const std::string text = CellText(slot, column);
  return text != (column == kNameColumn ? ExamSlotName(readRecord_, slot) : ExamSlotDate(readRecord_, slot));
}

// Every name typed must be able to name the exam's folder, and every text
// typed must have a form in the file's code page; the first one that cannot
// is shown. What was read and not changed goes back as it was.
bool TFormNsGosa::CheckSlotTexts() {
  for (int slot = 0; slot < kExamSlots; ++slot) {
    const std::string name = Typed(slot, kNameColumn) ? CellText(slot, kNameColumn) : std::string();
    const std::string date = Typed(slot, kDateColumn) ? CellText(slot, kDateColumn) : std::string();
    const int column = !cp949::Representable(name) ? kNameColumn : !cp949::Representable(date) ? kDateColumn : 0;
    if (column) {
      ui->AdvGrid1->setCurrentCell(slot, column);
      RefuseUnstorableText(std::to_string(slot + 1) + "번 " + (column == kNameColumn ? "고사이름" : "시험일자") + "에 ");
      return false;
    }
    const std::string stored = CopyTrimmed(name, kExamNameBytes);
    if (!stored.empty() && !IsUsableExamName(stored)) {
      ui->AdvGrid1->setCurrentCell(slot, kNameColumn);
      RefuseSlot(slot, "고사이름 \"" + stored +
                           "\"은(는) 쓸 수 없습니다.\n\n시험 이름은 폴더 이름이 되므로 \".\", \"..\" 와 "
                           "/ \\ 그리고 줄바꿈, 탭 같은 눈에 보이지 않는 특수 문자는 쓸 수 없습니다.");
      return false;
    }
  }
  return true;
}

bool TFormNsGosa::SaveExamSchedule() {
  CommitOpenEditor(ui->AdvGrid1);
  if (!listRead_) {
    // The grid does not hold the stored list; writing it would empty the slots.
    ui::MessageBox(Work.ExamListPath + " 파일을 읽지 못해 보관하지 않았습니다.", "오류", ui::kFlagError);
    return false;
  }
  if (!CheckSlotTexts()) return false;
  if (!OpenExamListFile()) return false;
  RecordFileRead(ExamListFile, 1);  // the bytes after each text keep what was stored
  for (int slot = 0; slot < kExamSlots; ++slot) {
    if (Typed(slot, kNameColumn))
      SetExamSlotName(ExamListRecord, slot, CellText(slot, kNameColumn));
    else
      std::memcpy(ExamListRecord.ExamNames[slot], readRecord_.ExamNames[slot], sizeof readRecord_.ExamNames[slot]);
    if (Typed(slot, kDateColumn))
      SetExamSlotDate(ExamListRecord, slot, CellText(slot, kDateColumn));
    else
      std::memcpy(ExamListRecord.ExamDates[slot], readRecord_.ExamDates[slot], sizeof readRecord_.ExamDates[slot]);
  }
  const bool written = RecordFileWrite(ExamListFile, 1) == 1;
  const ExamListData stored = ExamListRecord;
  const bool closed = CloseExamListFile() == 0;
  if (!written || !closed) return false;
  readRecord_ = stored;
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
