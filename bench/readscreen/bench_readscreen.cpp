// Times the card-reading screen over one exam of a large school: 15 classes of
// 35 students, every period read (2,625 stored cards). Run offscreen:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_readscreen [classes] [students]
#include <QApplication>
#include <QComboBox>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>

#include "core/inifile.h"
#include "core/tables.h"
#include "core/workcontext.h"
#include "reading/currentcard.h"
#include "reading/im_reading.h"
#include "reading/readingcommands.h"
#include "tests/support/examfolder.h"
#include "ui_im_reading.h"
#include "platform/safefile/filesizesignal.h"

namespace {

// Elapsed milliseconds since the given point, measured on the steady clock so that changes to the
// wall clock do not bend the timings.
double Millis(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Writes UTF-8 text into one field of the table's current record, the record being built between
// the append calls below.
void Assign(dbf::Table* table, int field, const std::string& text) { FieldAssignUtf8(dbf::TableField(table, field), text); }

// Zero-pads to two digits, e.g. 7 gives "07" and 15 gives "15", so that the class and number
// written to the roster and to the cards have the same form.
std::string Two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  safefile::IgnoreFileSizeSignal();  // as the program: a write past the limit fails, told
  QApplication app(argc, argv);
  // Class and student counts come from the arguments; an argument that is not a number turns into
  // 0, and then no records are made.
  const int classes = argc > 1 ? std::atoi(argv[1]) : 15;
  const int students = argc > 2 ? std::atoi(argv[2]) : 35;
  QTemporaryDir dir;
  // The temporary exam must be set up before the table paths in Work are used, and the table
  // engine must be started before any table is created or opened.
  UseTemporaryExam(dir.path().toStdString() + "/", 3);
  TableEngineStart();

  CreateRosterTable(Work.RosterDbfPath, Work.RosterCdxPath);
  OpenRosterTable(Work.RosterDbfPath);
  CreateCardTable(Work.CardDbfPath, Work.CardCdxPath);
  OpenCardTable(Work.CardDbfPath);
  // The answer string holds 45 answers that cycle 1 to 5, each followed by a comma:
  // "1,2,3,4,5,1,2,...".
  const std::string answers = [] {
    std::string a;
    for (int q = 0; q < 45; ++q) a += std::to_string(q % 5 + 1) + ",";
    return a;
  }();
  // Each student gets one roster record and five card records, one per period in kCardKyosi; the
  // defaults give 525 roster rows and 2,625 cards.
  for (int c = 1; c <= classes; ++c)
    for (int n = 1; n <= students; ++n) {
      dbf::TableAppendPrepare(RosterTableHandle);
      dbf::TableAppendStart(RosterTableHandle, 0);
      dbf::TableBlank(RosterTableHandle);
      Assign(RosterTableHandle, kRosterBan, Two(c));
      Assign(RosterTableHandle, kRosterBunho, Two(n));
      Assign(RosterTableHandle, kRosterIrum, "학생" + std::to_string(n));
      dbf::TableAppend(RosterTableHandle);
      for (int p = 1; p <= 5; ++p) {
        dbf::TableAppendPrepare(CardTableHandle);
        dbf::TableAppendStart(CardTableHandle, 0);
        dbf::TableBlank(CardTableHandle);
        Assign(CardTableHandle, kCardKyosi, std::to_string(p));
        Assign(CardTableHandle, kCardBan, Two(c));
        Assign(CardTableHandle, kCardBunho, Two(n));
        Assign(CardTableHandle, kCardMunhang, answers);
        // The image name joins period, class and number: period 2, class 3, student 7 gives
        // "20307.jpg".
        Assign(CardTableHandle, kCardImage1, std::to_string(p) + Two(c) + Two(n) + ".jpg");
        dbf::TableAppend(CardTableHandle);
      }
    }
  // Both tables are closed before any timing starts, so the timed calls begin with no table left
  // open by the setup.
  CloseRosterTable();
  CloseCardTable();
  const int total = classes * students * 5;

  // QuestionCount is set to 45, the same count as the answers stored above.
  QuestionCount = 45;
  auto t = std::chrono::steady_clock::now();
  const StoredCardList list = ListStoredCards(0, 1, 45);
  std::printf("list one class of %d stored cards: %.1f ms (%zu rows, %zu classes)\n", total, Millis(t),
              list.rows.size(), list.counts.classes.size());

  TFormImReading form;
  // The combos are filled before LoadReadCards is called, and the printed row count comes from
  // ListedCardCount.
  form.ui()->KyosiCombo->setCurrentIndex(0);
  form.ui()->BanCombo->addItem("01 반");
  t = std::chrono::steady_clock::now();
  form.LoadReadCards();
  std::printf("screen refresh (LoadReadCards): %.1f ms (%d rows)\n", Millis(t), form.ListedCardCount);

  t = std::chrono::steady_clock::now();
  const int deleted = DeleteCardsOfPeriod(2);
  std::printf("reset of one period: %.1f ms (%d records)\n", Millis(t), deleted);
  // The table engine is shut down after all table work, and the temporary folder goes away when
  // dir is destroyed at the end of main.
  TableEngineEnd();
  return 0;
}
