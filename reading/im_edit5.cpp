// "답안지 조회": shows a stored card with its image and edits its number, elective, subjects and answers.
#include "reading/im_edit5.h"

#include <QLineEdit>
#include <QPixmap>
#include <algorithm>

#include "core/fileutil.h"
#include "core/messages.h"
#include "core/tables.h"
#include "core/textutil.h"
#include "core/workcontext.h"
#include "platform/jpeg/jpeg.h"
#include "reading/answergrid.h"
#include "reading/currentcard.h"
#include "reading/dialogsupport.h"
#include "reading/readersettings.h"
#include "reading/readingcommands.h"
#include "ui_im_edit5.h"

// Set by WriteBackViewedCard before the viewer is shown; FormShow loads the page image from this
// name.
std::string ViewedImageName;
TFormImEdit5* FormImEdit5 = nullptr;

namespace {

// The viewer zooms down to 1%, unlike the faulty-card dialog; Edit99Change ignores any value
// outside 1 to 200.
constexpr int kZoomMin = 1, kZoomMax = 200;

// The stored card's image at its natural size; null when the file cannot be
// read or decoded (the viewer then shows no page).
QImage LoadCardImage(const std::string& name) {
  // A name that IsPlainImageName refuses is never joined to the folder path and gives the null
  // image.
  if (!IsPlainImageName(name)) return {};
  return ReadJpegImage(Work.CardImageFolder + name);
}

// The record of the card being viewed while the double click holds the card
// table open; 0 otherwise.
long ViewedRecord = 0;

// Class and number are compared as integers read from the start of the text, with the limit capped
// at 99, rather than as raw strings.
int IntValue(const std::string& text) { return ParseLeadingInt(text, static_cast<int>(std::min<size_t>(text.size(), 99))); }

// True when the edits give the viewed card a class and number that another
// stored card of the period holds. Leaves the viewed record current.
bool KeyHeldByAnotherCard(int period, const AnswerCard& edited) {
  // With no open table or no viewed record there is nothing to compare against, so the save is not
  // blocked.
  if (!CardTableHandle || ViewedRecord <= 0) return false;
  // Moves to the viewed record so CardFieldText reads that card's stored class and number, not
  // wherever the table was left.
  dbf::TableGo(CardTableHandle, ViewedRecord);
  const bool unchanged = IntValue(CardFieldText(kCardBan)) == IntValue(edited.classText) &&
                         IntValue(CardFieldText(kCardBunho)) == IntValue(edited.numberText);
  // An unchanged key would be found by the seek on the viewed card itself, so only a changed key
  // is sought.
  if (unchanged) return false;
  const bool held =
      TableSeekUtf8(CardTableHandle, CardKey(period, edited.classText, edited.numberText)) == dbf::kOk;
  // The seek moves the table; going back leaves the viewed record current for WriteViewedRecord.
  dbf::TableGo(CardTableHandle, ViewedRecord);
  return held;
}

// The edits into the viewed record; false when the table did not take them.
bool WriteViewedRecord(const AnswerCard& card) {
  dbf::Table* t = CardTableHandle;
  // Writes to the record by number, never by key, because two cards may share a key.
  if (dbf::TableGo(t, ViewedRecord) != dbf::kOk) return false;
  const std::pair<int, std::string> fields[] = {{kCardBan, card.classText},
                                                {kCardBunho, card.numberText},
                                                {kCardYhyung, card.electiveText},
                                                {kCardGwa1, card.subject1Text},
                                                {kCardGwa2, card.subject2Text},
                                                {kCardMunhang, JoinAnswers(card, QuestionCount)}};
  // The first field the table refuses ends the write with false, before any flush.
  for (const auto& [field, text] : fields)
    if (FieldAssignUtf8(dbf::TableField(t, field), text) != dbf::kOk) return false;
  // The record counts as written only when the flush succeeds.
  return dbf::TableFlush(t) == dbf::kOk;
}

}  // namespace

bool ViewedCardStorable(int period, const AnswerCard& edited) {
  // The key is checked first, so an empty class or number is reported by kKeyDigitsRule before any
  // answer check runs.
  if (KeyDigits(edited.classText).empty() || KeyDigits(edited.numberText).empty()) {
    ShowNotice(kKeyDigitsRule);
    return false;
  }
  if (!AnswersStorable(edited, period, QuestionCount)) return false;
  // Runs last: of the three checks, only this one touches the card table.
  if (KeyHeldByAnotherCard(period, edited)) {
    ShowNotice("이미 리딩한 반(" + edited.classText + ")/번호(" + edited.numberText + ")입니다.");
    return false;
  }
  return true;
}

bool WriteBackViewedCard(int period, const std::string& imageName, const std::function<int()>& show) {
  // The guard runs on every return, including a closed viewer and a failed write, clearing
  // ViewedRecord and closing both tables.
  struct Close {
    ~Close() {
      ViewedRecord = 0;
      CloseCardTable();
      CloseRosterTable();
    }
  } close;
  // The roster is opened for the RosterNameOf lookup made after a successful write.
  OpenRosterTableCreating();
  if (!OpenCardTableCreating() || imageName.empty()) return false;
  // The image tag finds the row's own record by its image name; the key tag is selected again
  // afterwards because KeyHeldByAnotherCard seeks by CardKey.
  dbf::TableSelectTag(CardTableHandle, CardImageTag);
  if (TableSeekUtf8(CardTableHandle, imageName) != dbf::kOk) return false;
  ViewedRecord = dbf::TableRecordNumber(CardTableHandle);
  dbf::TableSelectTag(CardTableHandle, CardKeyTag);
  ViewedImageName = imageName;
  // The viewer edits CurrentCard in place; a close (1), or edits that ViewedCardStorable refuses,
  // end the call before anything is written.
  if (show() != 0 || !ViewedCardStorable(period, CurrentCard)) return false;
  if (!WriteViewedRecord(CurrentCard)) {
    ReportCardTableFailure(" 파일에 수정한 답안지를 저장할 수 없습니다.");
    return false;
  }
  // The name follows the saved class and number, which may have changed.
  CurrentCard.studentName = RosterNameOf(CurrentCard.classText, CurrentCard.numberText);
  return true;
}

TFormImEdit5::TFormImEdit5(QWidget* parent) : QDialog(parent), ui_(new Ui::TFormImEdit5) {
  ui_->setupUi(this);
  grid_ = std::make_unique<AnswerGrid>(ui_->AdvGrid1);
  ui_->AdvGlowButton2->hide();  // made visible on every show
  // Image3 stays hidden: it only carries the page at its natural size, and Image2 shows the scaled
  // copy.
  ui_->Image3->hide();
  connect(ui_->AdvGlowButton2, &QPushButton::clicked, this, Guarded(this, &TFormImEdit5::AdvGlowButton2Click));
  connect(ui_->AdvGlowButton3, &QPushButton::clicked, this, Guarded(this, &TFormImEdit5::AdvGlowButton3Click));
  connect(ui_->RzButton2, &QPushButton::clicked, this, Guarded(this, &TFormImEdit5::RzButton2Click));
  connect(ui_->RzButton1, &QPushButton::clicked, this, Guarded(this, &TFormImEdit5::RzButton1Click));
  connect(ui_->Edit99, &QLineEdit::textChanged, this, Guarded(this, &TFormImEdit5::Edit99Change));
}

TFormImEdit5::~TFormImEdit5() { delete ui_; }

CardFieldEdits TFormImEdit5::FieldEdits() const {
  return {ui_->RzEdit2, ui_->RzEdit3, ui_->RzEdit4, ui_->RzEdit5, ui_->RzEdit6};
}

void TFormImEdit5::FormShow() {
  AnswerGrid& grid = *grid_;
  grid.SetUp(Period, QuestionCount);
  ShowFieldPanels(ui_->RzPanel8, ui_->RzPanel9, ui_->RzPanel10, Period);
  // Reset on each show so that the close box reports 1 (not saved) whatever the last view chose.
  CorrectionResult = 1;

  FieldEdits().Show(CurrentCard);
  grid.ShowAnswers(CurrentCard);

  // Reloaded on every show, so the previous card's page never stays on screen; a null image clears
  // Image3, and StretchImage then clears Image2.
  page_ = LoadCardImage(ViewedImageName);
  if (page_.isNull())
    ui_->Image3->clear();
  else
    ui_->Image3->setPixmap(QPixmap::fromImage(page_));

  ui_->RzPanel1->setVisible(true);
  ui_->AdvGlowButton2->setVisible(true);
  ui_->AdvGlowButton3->setFocus();
  // Always rescales: the text may already read 100.
  {
    const QSignalBlocker quiet(ui_->Edit99);
    ui_->Edit99->setText("100");
  }
  StretchImage();
}

void TFormImEdit5::AdvGlowButton2Click() {
  // Edits go into a copy: when any check refuses, CurrentCard is unchanged and the viewer stays
  // open.
  AnswerCard edited = CurrentCard;
  if (!FieldEdits().Take(edited)) return;
  grid_->TakeAnswers(edited);
  if (!ViewedCardStorable(Period, edited)) return;
  CurrentCard = edited;
  CorrectionResult = 0;
  accept();
}

void TFormImEdit5::AdvGlowButton3Click() {
  CorrectionResult = 1;
  reject();
}

void TFormImEdit5::RzButton2Click() { ZoomOut(*ui_->Edit99); }

void TFormImEdit5::RzButton1Click() { ZoomIn(*ui_->Edit99); }

void TFormImEdit5::Edit99Change() {
  const int percent = PercentValue(*ui_->Edit99);
  // A value that does not parse or lies outside 1 to 200 leaves the last picture shown; the zoom
  // buttons change the text and arrive here too.
  if (percent >= kZoomMin && percent <= kZoomMax) StretchImage();
}

void TFormImEdit5::StretchImage() {
  // The percentage is read as a real number: at 150, a 600×800 page becomes 900×1200, and
  // fractional sizes are truncated toward zero.
  const double z = ParseRealText(ui_->Edit99->text().toStdString());
  const int width = static_cast<int>(page_.width() * z * 0.01);
  const int height = static_cast<int>(page_.height() * z * 0.01);
  // A null page has width 0 and also lands here; shrinking the label to 0×0 keeps it from holding
  // its old size.
  if (page_.isNull() || width <= 0 || height <= 0) {
    ui_->Image2->clear();
    ui_->Image2->resize(0, 0);
    return;
  }
  // At 100% the page is shown as it is, with no smooth rescale.
  const QImage scaled = width == page_.width() && height == page_.height()
                            ? page_
                            : page_.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  ui_->Image2->setPixmap(QPixmap::fromImage(scaled));
  ui_->Image2->resize(scaled.size());
}

// The viewer works directly on CurrentCard as the caller left it, with no copy of its own.
int ViewStoredCard(int period) {
  if (!FormImEdit5) FormImEdit5 = new TFormImEdit5;
  TFormImEdit5& viewer = *FormImEdit5;
  viewer.Period = period;
  viewer.FormShow();
  RunModalMaximized(viewer);
  return viewer.CorrectionResult;
}
