// Times what a teacher waits on in the roster and grade-cut screens: a grade's
// roster (classes x 40 students) read from a workbook, stored into a new table,
// stored again over itself (every key found), and loaded; and "등급컷.dat"
// written and read back.
// Usage: bench_roster [folder] [classes] [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/fileutil.h"
#include "core/tables.h"
#include "examdata/gradecutfile.h"
#include "examdata/rosterstore.h"
#include "platform/xl/xl.h"
#include "bench/timing.h"
#include "platform/safefile/filesizesignal.h"

int main(int argc, char** argv) {
  safefile::IgnoreFileSizeSignal();  // as the program: a write past the limit fails, told
  namespace fs = std::filesystem;
  // Defaults are a temporary folder, 15 classes and 10 rounds; an argument that is not a number
  // turns into 0.
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "bench_roster";
  const int classes = argc > 2 ? std::atoi(argv[2]) : 15;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 10;
  fs::create_directories(folder);
  const std::string base = folder.string() + "/";
  const std::string dbf = base + "Name1.dbf", cdx = base + "Name1.cdx";
  TableEngineStart();

  const std::string sheetPath = base + "roster.xls";
  // The roster sheet starts from the fixture workbook, and its rows from row 3 hold class, number
  // and name in columns 0 to 2. Class 3, number 7 gets the name "학생307".
  auto book = xl::Book::create(xl::Kind::Xls);
  // The run exits with 1 when the fixture workbook cannot be loaded or the new one cannot be
  // saved.
  if (!book->load(OMR_SOURCE_DIR "/tests/platform/xl/fixtures/fixture.xls")) return 1;
  xl::Sheet* sheet = book->getSheet(book->activeSheet());
  int row = 3;
  for (int ban = 1; ban <= classes; ++ban)
    for (int bunho = 1; bunho <= 40; ++bunho, ++row) {
      sheet->writeNum(row, 0, ban);
      sheet->writeNum(row, 1, bunho);
      sheet->writeStr(row, 2, "학생" + std::to_string(ban * 100 + bunho));
    }
  if (!book->save(sheetPath)) return 1;
  // The workbook is released before timing, so the timed reads load the file from the disk.
  book.reset();

  std::vector<RosterEntry> entries;
  const double read = MeanMillis(rounds, [&] {
    const xl::SheetText text = xl::ReadActiveSheet(sheetPath);
    entries = RosterEntriesFromSheet(text, 0, 1, 2);
  });
  // Both table files are deleted in each round, so every store builds a new table.
  const double storeNew = MeanMillis(rounds, [&] {
    DeleteFileForced(dbf);
    DeleteFileForced(cdx);
    StoreRosterEntries(entries, dbf, cdx);
  });
  // Storing into the table the last round left behind means every key is already there.
  const double storeAgain = MeanMillis(rounds, [&] { StoreRosterEntries(entries, dbf, cdx); });
  size_t loaded = 0;
  const double load = MeanMillis(rounds, [&] { loaded = ReadRosterEntries(dbf, cdx, 0).size(); });

  // Rows from 1 get cuts for grades 2 to 10 set to 100 minus 9 times the grade, plus ".5": grade 2
  // gives "82.5" and grade 10 gives "10.5". Row 0 stays blank.
  GradeCutRows cuts = BlankGradeCutRows();
  for (size_t k = 1; k < cuts.size(); ++k)
    for (int g = 2; g <= 10; ++g) cuts[k][g] = std::to_string(100 - 9 * g) + ".5";
  const std::string cutPath = base + "등급컷.dat";
  const double cutWrite = MeanMillis(rounds, [&] { WriteGradeCutFile(cutPath, cuts); });
  const double cutRead = MeanMillis(rounds, [&] { ReadGradeCutFile(cutPath); });
  TableEngineEnd();

  // The counts printed here are the ones left by the last round of each timed step.
  std::printf("roster: %zu students from the sheet, %zu loaded\n", entries.size(), loaded);
  std::printf("  sheet read and rows taken   %8.2f ms\n", read);
  std::printf("  stored into a new table     %8.2f ms\n", storeNew);
  std::printf("  stored again (keys found)   %8.2f ms\n", storeAgain);
  std::printf("  loaded for the grid         %8.2f ms\n", load);
  std::printf("grade cuts: 28 subjects x 9 cuts\n");
  std::printf("  written                     %8.3f ms\n", cutWrite);
  std::printf("  read back                   %8.3f ms\n", cutRead);
  return 0;
}
