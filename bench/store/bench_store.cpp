// bench_store [cards]: times the card image's JPEG encoding and StoreCard for
// cards of 30 classes of up to 40 students (default 1200 cards), in a
// temporary folder.
#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/store/cardlikepage.h"
#include "core/tables.h"
#include "core/workcontext.h"
#include "platform/jpeg/jpeg.h"
#include "reading/cardstore.h"
#include "reading/currentcard.h"
#include "reading/engine/state.h"
#include "platform/safefile/filesizesignal.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A fixed host: period index 0, class 1, both checks off. The row and count callbacks do nothing,
// so the timing covers the storing alone.
struct Host : CardStoreHost {
  int PeriodIndex() const override { return 0; }
  int SelectedClass() const override { return 1; }
  bool SpaceChecked() const override { return false; }
  bool DoubleChecked() const override { return false; }
  void AddCardRow(const std::string&, const AnswerCard&) override {}
  void CountClassCard(int) override {}
  void RenumberCardRow(const std::string&, const std::string&, const std::string&) override {}
  int ShowFaultyCardDialog() override { return 0; }  // never reached: every student is listed
  // Returns 1 on every duplicate. Keys repeat from card 3,960 on, because the class wraps after
  // 99.
  int ShowDuplicateCardDialog() override { return 1; }
};

std::string TwoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  safefile::IgnoreFileSizeSignal();  // as the program: a write past the limit fails, told
  QApplication app(argc, argv);
  const int cards = argc > 1 ? std::atoi(argv[1]) : 1200;
  QTemporaryDir dir;
  // Every path points into the temporary folder, which is removed when dir goes out of scope.
  Work.Grade = 1;
  Work.RosterDbfPath = dir.filePath("Name1.dbf").toStdString();
  Work.RosterCdxPath = dir.filePath("Name1.cdx").toStdString();
  Work.CardDbfPath = dir.filePath("omr.dbf").toStdString();
  Work.CardCdxPath = dir.filePath("omr.cdx").toStdString();
  Work.CardImageFolder = dir.filePath("images/").toStdString();
  QDir().mkpath(dir.filePath("images"));
  TableEngineStart();
  CreateRosterTable(Work.RosterDbfPath, Work.RosterCdxPath);
  CreateCardTable(Work.CardDbfPath, Work.CardCdxPath);
  OpenRosterTable(Work.RosterDbfPath);
  for (int i = 0; i < cards; ++i) {
    dbf::TableAppendPrepare(RosterTableHandle);
    dbf::TableAppendStart(RosterTableHandle, 0);
    dbf::TableBlank(RosterTableHandle);
    // Each class holds 40 students and the class wraps after 99: i = 85 gives class 03, number 06.
    // The cards below use the same formula, so each card's class and number match a roster entry.
    FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterBan), TwoDigits(i / 40 % 99 + 1));
    FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterBunho), TwoDigits(i % 40 + 1));
    FieldAssignUtf8(dbf::TableField(RosterTableHandle, kRosterIrum), "학생" + std::to_string(i));
    dbf::TableAppend(RosterTableHandle);
  }
  CloseRosterTable();

  PageImage page = CardLikePage();
  ScopedPage bound(page.view(), page.view());

  const int encodes = 50;
  std::vector<uint8_t> bytes;
  auto t0 = Clock::now();
  // The mean is taken over 50 encodes at quality 75; bytes keeps the last output, whose size is
  // printed.
  for (int i = 0; i < encodes; ++i) jpeg::Encode({page.view().bits, 850, 1169, page.stride()}, 75, bytes);
  const double encodeMs = Ms(Clock::now() - t0) / encodes;

  Host host;
  // Matches the 45 answers filled on each card.
  QuestionCount = 45;
  int stored = 0;
  t0 = Clock::now();
  for (int i = 0; i < cards; ++i) {
    CurrentCard = AnswerCard{};
    CurrentCard.classText = TwoDigits(i / 40 % 99 + 1);
    CurrentCard.numberText = TwoDigits(i % 40 + 1);
    CurrentCard.electiveText = "1";
    // Answers cycle through 1 to 5.
    for (int q = 0; q < 45; ++q) CurrentCard.answers[q] = std::to_string(q % 5 + 1);
    // Counts only the calls that return 0. The time per card below still divides by every card.
    stored += StoreCard(host) == 0;
  }
  const double storeMs = Ms(Clock::now() - t0) / cards;
  TableEngineEnd();
  std::printf("jpeg encode 850x1169 q75: %.2f ms, %zu bytes\n", encodeMs, bytes.size());
  std::printf("StoreCard: %d cards, %.2f ms a card (stored %d)\n", cards, storeMs, stored);
  return 0;
}
