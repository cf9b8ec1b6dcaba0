// "학생 답안지 리딩": reads the exam's answer cards and edits the list of stored cards (delete, reset).
#pragma once
// The card-reading screen: reads the answer cards of the current exam one
// period and one class at a time, lists the stored cards with a count per
// class, and deletes or resets stored cards.
#include <QColor>
#include <QDialog>
#include <cstdint>
#include <string>

#include "examdata/download.h"
#include "reading/cardstore.h"
#include "reading/readingcommands.h"

struct AnswerCard;
class FrozenColumns;

namespace Ui {
class TFormImReading;
}

class TFormImReading : public QDialog, public CardStoreHost {
  Q_OBJECT

 public:
  explicit TFormImReading(QWidget* parent = nullptr);
  ~TFormImReading() override;

  // Form events and commands; public so tests drive them without a display.
  void FormShow();
  void FormClose();
  void InitReadingGrids();
  void LoadReadCards();
  void KyosiComboChange();
  void CountClassCard(int classNumber) override;
  // Background of a cell of the card grid (row 0 the header); invalid for the
  // default colour.
  QColor AdvGrid1GetCellColor(int row, int column) const;
  void AdvGrid1Click();
  void AdvGrid1DblClick();
  void ScanCards(uint8_t setupFlag);
  void AdvGlowButton2Click();  // "카드 읽기"
  void AdvGlowButton3Click();  // "설정 + 읽기"
  void AdvGlowButton6Click();  // "줄삭제"
  void AdvGlowButton1Click();  // "현재교시 초기화"
  void AdvGlowButton4Click();  // "전체교시 초기화"
  // Brings omr_setup.ini up to date from the update server, reloads the card
  // layout and shows its date.
  void UpdateCardLayout();

  // Adds a card row at row ListedCardCount + 1 (row 1 of an empty list is the
  // empty row the set-up leaves) with the sequence number ListedCardCount + 1,
  // scrolls it into view and lets pending events run once. The caller counts
  // the card (ListedCardCount, RunCardCount, CountClassCard).
  void AddCardRow(const std::string& imageName, const AnswerCard& card) override;
  // The row of the card whose image is imageName takes the new texts in its
  // class and number columns.
  void RenumberCardRow(const std::string& imageName, const std::string& classText,
                       const std::string& numberText) override;

  // The card grid in its own coordinates: row 0 the header, cards from row 1.
  int CardGridRows() const;
  std::string CardGridText(int row, int column) const;
  int CardGridCurrentRow() const;
  void SetCardGridCurrentRow(int row);
  bool Scanning() const { return scanning_; }

  // What reading one card asks of the screen.
  int PeriodIndex() const override;
  int SelectedClass() const override;
  bool SpaceChecked() const override;
  bool DoubleChecked() const override;
  // The stored-card viewer over CurrentCard: 0 saved, 1 closed.
  virtual int ShowStoredCardViewer();

  Ui::TFormImReading* ui() const { return ui_; }

  ClassCounts ClassCardCounts;
  // The card layout's download: DownloadUrl the server's omr_setup.ini,
  // DownloadPath ProgramFolder + "omr_setup_temp.ini".
  UpdateDownload Download;
  // RunCardCount, ListedCardCount and the stored card holding the key of the
  // card being read (StoredClassText, StoredNumberText, StoredImagePath) come
  // with CardStoreHost, as do the correction dialogs and StoreCard.

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ShowClassGrid(bool withSuffix);
  void ShowListedCount();
  // Both read buttons, the three delete buttons, both combos and the range
  // boxes: a scan disables them for its run.
  void SetCommandsEnabled(bool enabled);
  void SetCardRow(int row, const std::string& imageName, const StoredCardRow& card);

  Ui::TFormImReading* ui_;
  FrozenColumns* frozen_ = nullptr;
  bool scanning_ = false;
  // The period and class the running scan reads and stores under.
  int runPeriod_ = -1, runClass_ = -1;
  bool closed_ = false;
  // Column widths of the elective and subject columns; kept when no period is chosen.
  int electiveWidth_ = 50, subject1Width_ = 50, subject2Width_ = 50;
};

// The reading screen while it is open.
extern TFormImReading* FormImReading;
