#pragma once
// The last stage of reading one card: duplicate check in the card table,
// name look-up in the roster, the card record, the card's row on the reading
// screen and its JPEG image.
#include <cstdint>
#include <string>
#include <vector>

#include "reading/cardreader.h"

// One stored card as the reading screen lists it.
struct StoredCardRow {
  std::string imageName;  // file name in CardImageFolder
  std::string classText, numberText, electiveText, subject1Text, subject2Text;
  std::string studentName;           // empty when the roster has no such student
  std::vector<std::string> answers;  // questions 1 to QuestionCount
};

// What storing asks of the reading screen besides reading's own questions. The
// screen derives from it; tests script it. The dialog and storing operations of
// CardReadingHost are implemented here with the correction dialogs and
// StoreCard, so a screen only supplies its choices and its lists.
class CardStoreHost : public CardReadingHost {
 public:
  // Adds the card's row to the card list the way the list adds its own rows
  // (row ListedCardCount + 1, sequence number ListedCardCount + 1, the counter
  // then grows by 1), scrolls it into view and lets pending window messages
  // run once.
  virtual void ListStoredCard(const StoredCardRow& row) = 0;
  // Counts one more stored card of the class and redraws the class counts.
  virtual void CountClassCard(int classNumber) = 0;
  // Listed rows whose class and number read as oldClass and oldNumber take
  // the new texts (a stored card renumbered in the duplicate dialog).
  virtual void RenumberListedCards(int oldClass, int oldNumber, const std::string& newClass,
                                   const std::string& newNumber) = 0;

  // The correction dialogs (FormImEdit1, FormImEdit2, FormImEdit3), shown with
  // CurrentCard, DisplayBitmap and the members below; each returns its
  // CorrectionResult.
  int ShowFaultyCardDialog() override;
  int ShowTimingMarkDialog() override;
  virtual int ShowDuplicateCardDialog();
  // ::StoreCard(*this).
  int StoreCard() override;

  // Cards stored since the current scan run started: 0 at the start of a run.
  int32_t RunCardCount = 0;
  // The stored card that holds the key of the card being stored: its class
  // and number (the duplicate dialog edits them) and its image file.
  std::string StoredClassText;
  std::string StoredNumberText;
  std::string StoredImagePath;
};

// Stores CurrentCard, which has passed its checks: 0 when stored or skipped
// by the operator, -2 when the operator stopped the run (or the card table
// cannot take the card, so no further card could be stored either).
int StoreCard(CardStoreHost& form);

// "%d%d%s%s_%s.jpg" of grade, period (1 to 5), class text, number text and
// the time as "MMdd_hhmmzzz", with every blank removed.
std::string CardImageName(int grade, int period, const std::string& classText, const std::string& numberText,
                          int month, int day, int hour, int minute, int millisecond);

// Writes DisplayBitmap as a JPEG file at quality 75; false when it cannot.
bool SaveCardImage(const std::string& path);
