#pragma once
// The last stage of reading one card: duplicate check in the card table,
// name look-up in the roster, the card record, the card's row on the reading
// screen and its JPEG image.
#include <QDateTime>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reading/cardreader.h"
#include "reading/currentcard.h"

// What storing asks of the reading screen besides reading's own questions. The
// screen derives from it; tests script it. The dialog and storing operations of
// CardReadingHost are implemented here with the correction dialogs and
// StoreCard, so a screen only supplies its choices and its lists.
class CardStoreHost : public CardReadingHost {
 public:
  // Adds the card's row to the card list at row ListedCardCount + 1 with the
  // sequence number ListedCardCount + 1 (the first card takes the empty row
  // the list leaves), scrolls it into view and lets pending window messages
  // run once. The caller counts the card.
  virtual void AddCardRow(const std::string& imageName, const AnswerCard& card) = 0;
  // Counts one more stored card of the class and redraws the class counts.
  virtual void CountClassCard(int classNumber) = 0;
  // The listed row of the stored card whose image is imageName takes the new
  // class and number (a stored card renumbered in the duplicate dialog); a
  // card not listed changes no row.
  virtual void RenumberCardRow(const std::string& imageName, const std::string& classText,
                               const std::string& numberText) = 0;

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
  // Card rows of the list; the next row's sequence number is ListedCardCount + 1.
  int32_t ListedCardCount = 0;
  // The stored card that holds the key of the card being stored: its class
  // and number (the duplicate dialog edits them) and its image file.
  std::string StoredClassText;
  std::string StoredNumberText;
  std::string StoredImagePath;
};

// Stores CurrentCard, which has passed its checks: 0 when stored or skipped
// by the operator, -2 when the operator stopped the run, or when the card
// table could not be opened, sought or written, the roster table could not be
// opened or the card's image could not be written (told once; no further card
// could be stored either). A missing roster table is created empty. The image
// is written whole before the record that names it, so a card whose image
// cannot be written is not stored.
int StoreCard(CardStoreHost& form);

// Tells the operator (caption "오류") that the card table did not take a card
// and that reading stops.
void ReportCardTableFailure();

// "%d%d%s%s_%s.jpg" of grade, period (1 to 5), class text, number text and
// the time as "MMdd_hhmmzzz" (month, day, "_", hour 0-23, minute,
// millisecond), with every blank removed.
std::string CardImageName(int grade, int period, const std::string& classText, const std::string& numberText,
                          const QDateTime& time);

// The local time that names card images; tests replace it.
extern std::function<QDateTime()> CardImageClock;

// Writes DisplayBitmap (the page with reading's frames) as a JPEG file at
// quality 75. Returns the error text, empty on success.
std::string SaveCardImage(const std::string& path);
