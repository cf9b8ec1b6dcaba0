#include "reading/cardstore.h"

#include <algorithm>
#include <cstdio>

#include "core/fileutil.h"
#include "core/messages.h"
#include "core/tables.h"
#include "core/textutil.h"
#include "core/workcontext.h"
#include "platform/jpeg/jpeg.h"
#include "reading/currentcard.h"
#include "reading/engine/state.h"
#include "reading/im_edit1.h"
#include "reading/im_edit2.h"
#include "reading/im_edit3.h"
#include "reading/readingcommands.h"

std::function<QDateTime()> CardImageClock = [] { return QDateTime::currentDateTime(); };

namespace {

constexpr int kJpegQuality = 75;
constexpr int kLastKeyValue = 99;  // class and number are two-digit fields of the table

const char kKeyOutOfRange[] = "반과 번호는 0부터 99까지의 숫자로 입력하세요.";

int Value(const std::string& text) { return ParseLeadingInt(text, static_cast<int>(text.size())); }

std::string TwoDigits(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", value);
  return buf;
}

bool FitsKey(const std::string& classText, const std::string& numberText) {
  const int c = Value(classText), n = Value(numberText);
  return c >= 0 && c <= kLastKeyValue && n >= 0 && n <= kLastKeyValue;
}

enum class Outcome { kGoOn, kSkip, kStop };

// While a stored card holds the current card's key (tag TAG_HAKBUN), the
// duplicate dialog decides. Leaves the card table closed.
Outcome ResolveDuplicates(CardStoreHost& form, int periodIndex) {
  AnswerCard& card = CurrentCard;
  // The open reports its own failure; a table it refuses takes no card.
  if (!OpenCardTableCreating()) return Outcome::kStop;
  Outcome outcome = Outcome::kGoOn;
  while (TableSeekUtf8(CardTableHandle, CardKey(periodIndex, card.classText, card.numberText)) == dbf::kOk) {
    ClearCardErrors(form);
    AddCardError(form, "이미 리딩 한 답안지입니다(반(" + card.classText + ")/번호(" + card.numberText + ")중복).");
    form.StoredClassText = CopyTrimmed(CardFieldText(kCardBan), 2);
    form.StoredNumberText = CopyTrimmed(CardFieldText(kCardBunho), 2);
    const int oldClass = Value(form.StoredClassText), oldNumber = Value(form.StoredNumberText);
    // A stored name reaching outside the image folder names no image.
    const std::string storedImage = CopyTrimmed(CardFieldText(kCardImage1), 50);
    form.StoredImagePath = IsPlainImageName(storedImage) ? Work.CardImageFolder + storedImage : std::string();
    const std::string keptClass = card.classText, keptNumber = card.numberText;

    const int result = form.ShowDuplicateCardDialog();
    if (result == 3) {
      // A class or number the table cannot hold would be cut on storing and
      // land on another student's key.
      if (!FitsKey(form.StoredClassText, form.StoredNumberText)) {
        ShowNotice(kKeyOutOfRange);
        continue;
      }
      const long storedRecord = dbf::TableRecordNumber(CardTableHandle);
      if (TableSeekUtf8(CardTableHandle, CardKey(periodIndex, form.StoredClassText, form.StoredNumberText)) == dbf::kOk) {
        ShowNotice("이미 리딩한 반(" + form.StoredClassText + ")/번호(" + form.StoredNumberText + ")입니다.");
        continue;
      }
      dbf::TableGo(CardTableHandle, storedRecord);
      FieldAssignUtf8(dbf::TableField(CardTableHandle, kCardBan), form.StoredClassText);
      FieldAssignUtf8(dbf::TableField(CardTableHandle, kCardBunho), form.StoredNumberText);
      dbf::TableFlush(CardTableHandle);
      form.RenumberCardRows(oldClass, oldNumber, form.StoredClassText, form.StoredNumberText);
      break;
    }
    if (result == 4) {
      if (!FitsKey(card.classText, card.numberText)) {
        ShowNotice(kKeyOutOfRange);
        card.classText = keptClass;
        card.numberText = keptNumber;
      }
      continue;
    }
    outcome = result == 2 ? Outcome::kStop : Outcome::kSkip;
    break;
  }
  CloseCardTable();
  return outcome;
}

// The student's name from the roster into CurrentCard; a student missing from it goes
// through the faulty-card dialog. kGoOn with keyChanged set when the operator
// gave the card another class or number there.
Outcome LookUpStudent(CardStoreHost& form, bool& keyChanged) {
  AnswerCard& card = CurrentCard;
  keyChanged = false;
  OpenRosterTable(Work.RosterDbfPath);
  dbf::TableSelectTag(RosterTableHandle, RosterTag);
  card.studentName.clear();
  Outcome outcome = Outcome::kGoOn;
  if (TableSeekUtf8(RosterTableHandle, RosterKey(card.classText, card.numberText)) == dbf::kOk) {
    card.studentName = CopyTrimmed(FieldUtf8(dbf::TableField(RosterTableHandle, kRosterIrum)), 20);
  } else {
    ClearCardErrors(form);
    AddCardError(form, "명단에 등록이 안된 반(" + card.classText + ")/번호(" + card.numberText + ").");
    const std::string keptClass = card.classText, keptNumber = card.numberText;
    const int result = form.ShowFaultyCardDialog();
    if (result == 0) {
      keyChanged = Value(card.classText) != Value(keptClass) || Value(card.numberText) != Value(keptNumber);
      if (keyChanged && !FitsKey(card.classText, card.numberText)) {
        ShowNotice(kKeyOutOfRange);
        card.classText = keptClass;
        card.numberText = keptNumber;
      }
    } else {
      outcome = result == 2 ? Outcome::kStop : Outcome::kSkip;
    }
  }
  CloseRosterTable();
  return outcome;
}

// True when a stored card or a file already bears the image name.
bool ImageNameTaken(const std::string& name) {
  if (CanReadFile(Work.CardImageFolder + name)) return true;
  dbf::TableSelectTag(CardTableHandle, CardImageTag);
  const bool stored = TableSeekUtf8(CardTableHandle, name) == dbf::kOk;
  dbf::TableSelectTag(CardTableHandle, CardKeyTag);
  return stored;
}

// Appends the card record. False when the table cannot take it.
bool AppendCardRecord(int period, const std::string& imageName) {
  const AnswerCard& card = CurrentCard;
  dbf::Table* t = CardTableHandle;
  bool ok = dbf::TableAppendPrepare(t) == dbf::kOk && dbf::TableAppendStart(t, 0) == dbf::kOk &&
            dbf::TableBlank(t) == dbf::kOk;
  const std::string fields[] = {std::to_string(period), card.classText,    card.numberText,
                                card.electiveText,      card.subject1Text, card.subject2Text,
                                JoinAnswers(card, QuestionCount)};
  for (int j = kCardKyosi; ok && j <= kCardMunhang; ++j)
    ok = FieldAssignUtf8(dbf::TableField(t, j), fields[j - 1]) == dbf::kOk;
  ok = ok && FieldAssignUtf8(dbf::TableField(t, kCardImage1), imageName) == dbf::kOk;
  ok = ok && dbf::TableAppend(t) == dbf::kOk && dbf::TableFlush(t) == dbf::kOk;
  return ok;
}

}  // namespace

std::string CardImageName(int grade, int period, const std::string& classText, const std::string& numberText,
                          const QDateTime& time) {
  std::string name = std::to_string(grade) + std::to_string(period) + classText + numberText + "_" +
                     time.toString("MMdd_hhmmzzz").toStdString() + ".jpg";
  return RemoveChar(name, ' ');
}

std::string SaveCardImage(const std::string& path) {
  const PageView page = DisplayBitmap;
  const jpeg::Status s = jpeg::WriteFile(path, {page.bits, page.width, page.height, page.stride}, kJpegQuality);
  return s.error;
}

int StoreCard(CardStoreHost& form) {
  const int periodIndex = form.PeriodIndex();
  const int period = periodIndex + 1;  // as the records and image names hold it
  AnswerCard& card = CurrentCard;
  for (;;) {
    const Outcome duplicates = ResolveDuplicates(form, periodIndex);
    if (duplicates != Outcome::kGoOn) return duplicates == Outcome::kStop ? -2 : 0;
    bool keyChanged = false;
    const Outcome student = LookUpStudent(form, keyChanged);
    if (student != Outcome::kGoOn) return student == Outcome::kStop ? -2 : 0;
    // A class or number corrected after a roster miss is checked again like
    // any other key: it may belong to a card stored already.
    if (!keyChanged) break;
  }

  card.classText = TwoDigits(Value(card.classText));
  card.numberText = TwoDigits(Value(card.numberText));
  QDateTime now = CardImageClock();
  std::string imageName = CardImageName(Work.Grade, period, card.classText, card.numberText, now);

  // The open reports its own failure; without the table no card can be stored.
  if (!OpenCardTableCreating()) return -2;
  // Two cards of one key read within a minute (after a stored card was
  // renumbered) would share a name: the later takes the next free millisecond.
  while (ImageNameTaken(imageName)) {
    now = now.addMSecs(1);
    imageName = CardImageName(Work.Grade, period, card.classText, card.numberText, now);
  }
  const bool appended = AppendCardRecord(period, imageName);
  CloseCardTable();
  if (!appended) {
    ui::MessageBox(Work.CardDbfPath + " 파일에 답안지를 저장할 수 없습니다.", "오류", ui::kFlagError);
    return -2;
  }

  form.AddCardRow(imageName, card);
  ++form.RunCardCount;
  ++form.ListedCardCount;
  form.CountClassCard(Value(card.classText));

  // The record stays: the operator learns that its image is missing.
  if (const std::string error = SaveCardImage(Work.CardImageFolder + imageName); !error.empty())
    ui::MessageBox(error, "오류", ui::kFlagError);
  return 0;
}

int CardStoreHost::ShowFaultyCardDialog() { return ::ShowFaultyCardDialog(PeriodIndex(), RunCardCount); }

int CardStoreHost::ShowTimingMarkDialog() { return ::ShowTimingMarkDialog(); }

int CardStoreHost::ShowDuplicateCardDialog() {
  return ::ShowDuplicateCardDialog(RunCardCount, StoredClassText, StoredNumberText, StoredImagePath);
}

int CardStoreHost::StoreCard() { return ::StoreCard(*this); }
