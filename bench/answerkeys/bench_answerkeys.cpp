// Times what a teacher waits on when importing the answer keys of a whole exam
// (28 subjects x 45 questions, 1,260 rows): reading the workbook's active
// sheet, checking its cells, writing the keys into "정답.dat", and fetching
// the workbook from the update server (probe and download, as the screen
// does, over loopback).
// Usage: bench_answerkeys [folder] [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/answerkey.h"
#include "core/inifile.h"
#include "core/subjects.h"
#include "core/workcontext.h"
#include "examdata/download.h"
#include "examdata/ns_jungdap.h"
#include "platform/xl/xl.h"
#include "tests/support/filebytes.h"
#include "tests/support/httpserver.h"
#include "bench/timing.h"
#include "platform/safefile/filesizesignal.h"

int main(int argc, char** argv) {
  safefile::IgnoreFileSizeSignal();  // as the program: a write past the limit fails, told
  namespace fs = std::filesystem;
  const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "bench_answerkeys";
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
  fs::create_directories(folder);
  Work.ProgramFolder = folder.string() + "/";
  Work.OmrIniPath = Work.ProgramFolder + "omr.ini";
  Work.AnswerKeyPath = Work.ProgramFolder + "정답.dat";

  const std::string sheetPath = Work.ProgramFolder + "keys.xls";
  auto book = xl::Book::create(xl::Kind::Xls);
  if (!book->load(OMR_SOURCE_DIR "/tests/platform/xl/fixtures/fixture.xls")) return 1;
  xl::Sheet* sheet = book->getSheet(book->activeSheet());
  int row = 3;
  for (const SubjectEntry& e : SubjectTable())
    for (int q = 1; q <= 45; ++q, ++row) {
      sheet->writeStr(row, 0, e.name);
      sheet->writeNum(row, 1, q);
      sheet->writeStr(row, 2, std::to_string(q % 5 + 1));
      sheet->writeNum(row, 3, q % 2 ? 2 : 2.5);
    }
  if (!book->save(sheetPath)) return 1;
  book.reset();

  std::size_t rows = 0;
  const double read = MeanMillis(rounds, [&] { rows = xl::ReadActiveSheet(sheetPath).rows.size(); });
  const xl::SheetText text = xl::ReadActiveSheet(sheetPath);
  OpenAnswerKeyFile();
  CloseAnswerKeyFile();
  // The look over every row for a cell the import cannot take, before a write.
  const double check = MeanMillis(rounds, [&] { (void)FirstImportFault(text.rows); });
  const double write = MeanMillis(rounds, [&] {
    OpenAnswerKeyFile();
    WriteImportedKeys(text.rows);
    CloseAnswerKeyFile();
  });

  // Its own address: the grade-cut test serves on 141, and a shared one would
  // split that test's requests when both run.
  TestHttpServer server(151);
  double fetch = -1;
  if (server.ok()) {
    server.serve(kUpdatePrefix + "jungdap1.xls", ReadBytes(sheetPath));
    WriteConfigString(Work.OmrIniPath, "update_host", server.host());
    OmrLogState log;
    UpdateDownload d(log);
    fetch = MeanMillis(rounds, [&] {
      d.Prepare("jungdap1.xls", "jungdap1.xls", true);
      if (d.CheckServer() == 1) d.DownloadFile();
    });
  }
  std::printf("sheet rows %zu, workbook %ju bytes, %d rounds\n", rows,
              static_cast<std::uintmax_t>(fs::file_size(sheetPath)), rounds);
  std::printf("read active sheet   %8.2f ms\n", read);
  std::printf("check 1,260 rows    %8.2f ms\n", check);
  std::printf("write 1,260 keys    %8.2f ms\n", write);
  std::printf("probe + download    %8.2f ms\n", fetch);
  return 0;
}
