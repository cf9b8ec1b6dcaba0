#include "reading/cardstore.h"

#include <algorithm>
#include <cstdio>

#include "core/fileutil.h"
#include "core/messages.h"
#include "core/tables.h"
#include "core/textutil.h"
#include "core/workcontext.h"
#include "platform/jpeg/jpeg.h"
#include "platform/safefile/safefile.h"
#include "reading/currentcard.h"
#include "reading/dialogsupport.h"
#include "reading/engine/state.h"
#include "reading/im_edit1.h"
#include "reading/im_edit2.h"
#include "reading/im_edit3.h"
#include "reading/readingcommands.h"

std::function<QDateTime()> CardImageClock = [] { return QDateTime::currentDateTime(); };

namespace {

constexpr int kJpegQuality = 75;

int Value(const std::string& text) { return ParseLeadingInt(text, static_cast<int>(text.size())); }

std::string TwoDigits(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", value);
  return buf;
}

// A class and number the reading screen lists: each 01 to 99.
bool FitsKey(const std::string& classText, const std::string& numberText) {
  return !KeyDigits(classText).empty() && !KeyDigits(numberText).empty();
}

enum class Outcome { kGoOn, kSkip, kStop };

enum class Seek { kFound, kFree, kFailed };

// Seeks the key in the open card table's selected tag.
Seek SeekCard(const std::string& key) {
  switch (TableSeekUtf8(CardTableHandle, key)) {
    case dbf::kOk:
      return Seek::kFound;
    case dbf::kNotFound:
    case dbf::kEnd:
      return Seek::kFree;
    default:
      return Seek::kFailed;
  }
}

// Gives the stored card at the record its new class and number.
bool RenumberStoredRecord(long record, const std::string& classText, const std::string& numberText) {
  dbf::Table* t = CardTableHandle;
  return dbf::TableGo(t, record) == dbf::kOk && FieldAssignUtf8(dbf::TableField(t, kCardBan), classText) == dbf::kOk &&
         FieldAssignUtf8(dbf::TableField(t, kCardBunho), numberText) == dbf::kOk && dbf::TableFlush(t) == dbf::kOk;
}

// While a stored card holds the current card's key (tag TAG_HAKBUN), the
// duplicate dialog decides. Leaves the card table closed. A table that cannot
// be opened, sought or written stops the run: no card could be stored.
Outcome ResolveDuplicates(CardStoreHost& form, int periodIndex) {
  AnswerCard& card = CurrentCard;
  struct Close {
    ~Close() { CloseCardTable(); }
  } close;
  if (!OpenCardTableCreating()) return Outcome::kStop;  // the open told the operator
  for (;;) {
    const Seek current = SeekCard(CardKey(periodIndex, card.classText, card.numberText));
    if (current == Seek::kFree) return Outcome::kGoOn;
    if (current == Seek::kFailed) {
      ReportCardTableFailure();
      return Outcome::kStop;
    }
    ClearCardErrors(form);
    AddCardError(form, "이미 리딩 한 답안지입니다(반(" + card.classText + ")/번호(" + card.numberText + ")중복).");
    form.StoredClassText = CopyTrimmed(CardFieldText(kCardBan), 2);
    form.StoredNumberText = CopyTrimmed(CardFieldText(kCardBunho), 2);
    // A stored name reaching outside the image folder names no image.
    const std::string storedImage = CopyTrimmed(CardFieldText(kCardImage1), 50);
    form.StoredImagePath = IsPlainImageName(storedImage) ? Work.CardImageFolder + storedImage : std::string();
    const std::string keptClass = card.classText, keptNumber = card.numberText;

    const int result = form.ShowDuplicateCardDialog();
    if (result == 3) {
      // A class or number the table cannot hold would be cut on storing and
      // land on another student's key.
      if (!FitsKey(form.StoredClassText, form.StoredNumberText)) {
        ShowNotice(kKeyDigitsRule);
        continue;
      }
      const long storedRecord = dbf::TableRecordNumber(CardTableHandle);
      const Seek renumbered = SeekCard(CardKey(periodIndex, form.StoredClassText, form.StoredNumberText));
      if (renumbered == Seek::kFound) {
        ShowNotice("이미 리딩한 반(" + form.StoredClassText + ")/번호(" + form.StoredNumberText + ")입니다.");
        continue;
      }
      if (renumbered == Seek::kFailed ||
          !RenumberStoredRecord(storedRecord, form.StoredClassText, form.StoredNumberText)) {
        ReportCardTableFailure();
        return Outcome::kStop;
      }
      form.RenumberCardRow(storedImage, form.StoredClassText, form.StoredNumberText);
      // Another stored card may hold the current key as well: seek it again.
      continue;
    }
    if (result == 4) {
      if (!FitsKey(card.classText, card.numberText)) {
        ShowNotice(kKeyDigitsRule);
        card.classText = keptClass;
        card.numberText = keptNumber;
      }
      continue;
    }
    return result == 2 ? Outcome::kStop : Outcome::kSkip;
  }
}

// The student's name from the roster into CurrentCard; a student missing from it goes
// through the faulty-card dialog. kGoOn with keyChanged set when the operator
// gave the card another class or number there. A roster that cannot be opened
// stops the run: every further card would miss it alike.
Outcome LookUpStudent(CardStoreHost& form, bool& keyChanged) {
  AnswerCard& card = CurrentCard;
  keyChanged = false;
  if (!OpenRosterTableCreating()) return Outcome::kStop;  // the open told the operator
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
        ShowNotice(kKeyDigitsRule);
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

// Whether a stored card or a file already bears the image name.
Seek SeekImageName(const std::string& name) {
  if (CanReadFile(Work.CardImageFolder + name)) return Seek::kFound;
  dbf::TableSelectTag(CardTableHandle, CardImageTag);
  const Seek stored = SeekCard(name);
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

namespace {

// DisplayBitmap as a JPEG file at quality 75, written and synced under the
// file's temporary name; empty on success, else the error text.
std::string PrepareCardImage(safefile::ReplacingFile& file, const std::string& path) {
  const PageView page = DisplayBitmap;
  std::vector<uint8_t> bytes;
  if (const jpeg::Status s = jpeg::Encode({page.bits, page.width, page.height, page.stride}, kJpegQuality, bytes);
      !s.ok())
    return path + ": " + s.error;
  if (std::string error = file.open(); !error.empty()) return error;
  file.write(bytes.data(), bytes.size());
  return file.prepare();
}

}  // namespace

std::string SaveCardImage(const std::string& path) {
  safefile::ReplacingFile file(path);
  if (std::string error = PrepareCardImage(file, path); !error.empty()) return error;
  return file.commit();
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
  Seek taken;
  while ((taken = SeekImageName(imageName)) == Seek::kFound) {
    now = now.addMSecs(1);
    imageName = CardImageName(Work.Grade, period, card.classText, card.numberText, now);
  }
  if (taken != Seek::kFree) {
    CloseCardTable();
    ReportCardTableFailure();
    return -2;
  }
  // The image is whole on the disk, under its temporary name, before the
  // record that names it is appended, and takes its name after: a store
  // killed anywhere leaves no record without its image, for the next run
  // puts a whole leftover whose record was stored in place.
  const std::string imagePath = Work.CardImageFolder + imageName;
  safefile::ReplacingFile image(imagePath);
  if (const std::string error = PrepareCardImage(image, imagePath); !error.empty()) {
    CloseCardTable();
    // Every further image would fail alike: the operator is told once.
    ui::MessageBox(error + "\n\n답안지를 저장하지 않았습니다. 카드 읽기를 멈춥니다.", "오류", ui::kFlagError);
    return -2;
  }
  const bool appended = AppendCardRecord(period, imageName);
  CloseCardTable();
  if (!appended) {
    ReportCardTableFailure();
    return -2;  // the image's temporary file goes with `image`
  }
  const std::string placed = safefile::PutInPlace(image.release(), imagePath);

  form.AddCardRow(imageName, card);
  ++form.RunCardCount;
  ++form.ListedCardCount;
  form.CountClassCard(Value(card.classText));

  if (!placed.empty()) {
    ui::MessageBox(placed + "\n\n답안지는 저장되었고 이미지는 임시 이름으로 남아 있어, 다음 카드 읽기를 시작할 때 "
                            "제자리에 놓입니다. 카드 읽기를 멈춥니다.",
                   "오류", ui::kFlagError);
    return -2;
  }
  return 0;
}

void ReportCardTableFailure() { ReportCardTableFailure(" 파일에 답안지를 저장할 수 없습니다.\n\n카드 읽기를 멈춥니다."); }

int CardStoreHost::ShowFaultyCardDialog() { return ::ShowFaultyCardDialog(PeriodIndex(), RunCardCount); }

int CardStoreHost::ShowTimingMarkDialog() { return ::ShowTimingMarkDialog(); }

int CardStoreHost::ShowDuplicateCardDialog() {
  return ::ShowDuplicateCardDialog(RunCardCount, StoredClassText, StoredNumberText, StoredImagePath);
}

int CardStoreHost::StoreCard() { return ::StoreCard(*this); }
