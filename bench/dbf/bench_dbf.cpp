// Times the card table the way the program uses it: a table of 10,000 cards
// (5 periods x 25 classes x 80 numbers) is written, opened, and every key is
// sought as storing and scoring do; then a period is deleted and packed.
// Usage: bench_dbf [folder]   (default: the temporary folder; pass a folder on
// the real disk to include its flush cost)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/tables.h"
#include "core/uihooks.h"
#include "platform/safefile/filesizesignal.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string Key(int period, int cls, int number) {
  char key[16];
  std::snprintf(key, sizeof key, "%d%02d%02d", period, cls, number);
  return key;
}

// Appends a card with its key, 45 answers and an image name, as storing does.
void AppendCard(const std::string& key) {
  static const std::string answers = [] {
    std::string a;
    for (int q = 0; q < 45; ++q) a += std::to_string(q % 5 + 1) + ",";
    return a;
  }();
  dbf::TableAppendPrepare(CardTableHandle);
  dbf::TableAppendStart(CardTableHandle, 0);
  dbf::TableBlank(CardTableHandle);
  dbf::FieldAssign(dbf::TableField(CardTableHandle, kCardKyosi), key.substr(0, 1));
  dbf::FieldAssign(dbf::TableField(CardTableHandle, kCardBan), key.substr(1, 2));
  dbf::FieldAssign(dbf::TableField(CardTableHandle, kCardBunho), key.substr(3, 2));
  dbf::FieldAssign(dbf::TableField(CardTableHandle, kCardMunhang), answers);
  dbf::FieldAssign(dbf::TableField(CardTableHandle, kCardImage1), key + ".jpg");
  dbf::TableAppend(CardTableHandle);
}

}  // namespace

int main(int argc, char** argv) {
  safefile::IgnoreFileSizeSignal();  // as the program: a write past the limit fails, told
  auto base = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
  auto dir = base / ("bench_dbf_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string dbf = (dir / "omr.dbf").string(), cdx = (dir / "omr.cdx").string();
  const int periods = 5, classes = 25, numbers = 80, cards = periods * classes * numbers;
  TableEngineStart();

  // Written in scanning order (period by period, classes shuffled within it),
  // with one flush at the end; the flush per card is timed apart below.
  auto t0 = Clock::now();
  CreateCardTable(dbf, cdx);
  OpenCardTable(dbf);
  dbf::TableSelectTag(CardTableHandle, CardKeyTag);
  for (int p = 1; p <= periods; ++p)
    for (int i = 0; i < classes * numbers; ++i) {
      int cls = (i * 7) % classes + 1, number = i / classes + 1;
      AppendCard(Key(p, cls, number));
    }
  CloseCardTable();
  auto t1 = Clock::now();

  if (OpenCardTable(dbf) != 0) return 1;
  auto t2 = Clock::now();
  dbf::TableSelectTag(CardTableHandle, CardKeyTag);
  int found = 0;
  for (int p = 1; p <= periods; ++p)
    for (int c = 1; c <= classes; ++c)
      for (int n = 1; n <= numbers; ++n) found += dbf::TableSeek(CardTableHandle, Key(p, c, n)) == 0;
  auto t3 = Clock::now();
  int walked = 0;
  for (int rc = dbf::TableTop(CardTableHandle); rc == 0; rc = dbf::TableSkip(CardTableHandle, 1))
    walked += CardFieldText(kCardKyosi)[0] != ' ';
  auto t4 = Clock::now();
  dbf::TableSelectTag(CardTableHandle, CardImageTag);
  int images = 0;
  for (int p = 1; p <= periods; ++p)
    for (int c = 1; c <= classes; ++c)
      for (int n = 1; n <= numbers; ++n) images += TableSeekUtf8(CardTableHandle, Key(p, c, n) + ".jpg") == 0;
  auto t5 = Clock::now();
  CloseCardTable();

  // The reset of one period: walk in key order, mark, pack.
  auto t6 = Clock::now();
  OpenCardTable(dbf);
  dbf::TableSelectTag(CardTableHandle, CardKeyTag);
  for (int rc = dbf::TableTop(CardTableHandle); rc == 0; rc = dbf::TableSkip(CardTableHandle, 1))
    if (CardFieldText(kCardKyosi) == "2") dbf::TableDelete(CardTableHandle);
  dbf::TablePack(CardTableHandle);
  long left = dbf::TableRecordCount(CardTableHandle);
  CloseCardTable();
  auto t7 = Clock::now();

  // Storing one card as card reading does: open, seek, append, flush, close.
  const int stored = 200;
  auto t8 = Clock::now();
  for (int i = 0; i < stored; ++i) {
    OpenCardTable(dbf);
    dbf::TableSelectTag(CardTableHandle, CardKeyTag);
    std::string key = Key(2, i / numbers + 1, i % numbers + 1);
    if (dbf::TableSeek(CardTableHandle, key) != 0) AppendCard(key);
    dbf::TableFlush(CardTableHandle);
    CloseCardTable();
  }
  auto t9 = Clock::now();

  std::printf("card table: %d cards, %ju bytes, in %s\n", cards,
              static_cast<uintmax_t>(std::filesystem::file_size(dbf)), dir.c_str());
  std::printf("write %d cards, one flush:        %8.1f ms (%.4f ms/card)\n", cards, Ms(t1 - t0), Ms(t1 - t0) / cards);
  std::printf("open (read, build both tags):     %8.1f ms\n", Ms(t2 - t1));
  std::printf("seek every key (TAG_HAKBUN):      %8.1f ms (%.4f ms/seek), %d found\n", Ms(t3 - t2),
              Ms(t3 - t2) / cards, found);
  std::printf("walk in key order, read a field:  %8.1f ms, %d records\n", Ms(t4 - t3), walked);
  std::printf("seek every image name (TAG_IMAGE):%8.1f ms (%.4f ms/seek), %d found\n", Ms(t5 - t4),
              Ms(t5 - t4) / cards, images);
  std::printf("reset one period (mark, pack):    %8.1f ms, %ld left\n", Ms(t7 - t6), left);
  std::printf("store one card (open..close):     %8.3f ms per card, over %d cards\n", Ms(t9 - t8) / stored, stored);
  TableEngineEnd();
  std::filesystem::remove_all(dir);
  return found == cards && images == cards && left == cards - cards / periods ? 0 : 1;
}
