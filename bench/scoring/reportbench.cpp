// Runs the report run on a program folder and prints the time of its parts:
//   omr_reportbench PROGRAM_FOLDER YEAR GRADE EXAM MODE [--repeat N] [--dump FILE]
// Every question is answered No and every message is printed, so the run
// never waits for anyone.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/scoring/context.h"
#include "bench/scoring/examgen.h"
#include "core/tables.h"
#include "core/uihooks.h"
#include "core/workcontext.h"
#include "reading/readersettings.h"
#include "scoring/ns_prt1.h"
#include "platform/safefile/filesizesignal.h"

int main(int argc, char** argv) {
  safefile::IgnoreFileSizeSignal();  // as the program: a write past the limit fails, told
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s PROGRAM_FOLDER YEAR GRADE EXAM MODE [--repeat N] [--dump FILE]\n", argv[0]);
    return 2;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  int repeat = 1;
  std::string dump;
  for (int i = 6; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--repeat")) repeat = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--dump")) dump = argv[i + 1];
  }
  ui::Hooks hooks;
  hooks.messageBox = [](const std::string& text, const std::string& caption, int flags) {
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    return flags == ui::kFlagQuestion ? ui::kAnswerNo : ui::kAnswerOk;
  };
  ui::Install(hooks);

  const std::string exam = argv[4];
  if (std::string e = examgen::UseExam(argv[1], std::atoi(argv[2]), std::atoi(argv[3]), exam); !e.empty()) {
    std::fprintf(stderr, "%s\n", e.c_str());
    return 1;
  }
  TableEngineStart();
  LoadCardLayoutFrom(Work.OmrSetupIniPath);
  examgen::FillPowersOfTwo();
  const int mode = std::atoi(argv[5]);
  double best[4] = {1e300, 1e300, 1e300, 1e300};
  int students = 0;
  for (int r = 0; r < repeat; ++r) {
    const auto start = std::chrono::steady_clock::now();
    TFormPrint1 form;
    form.ReportMode = mode;
    form.exec();
    const double total =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    best[0] = std::min(best[0], form.Times.loadMs);
    best[1] = std::min(best[1], form.Times.scoreMs);
    best[2] = std::min(best[2], form.Times.writeMs);
    best[3] = std::min(best[3], total);
    students = form.Scores.StudentCount();
    if (!dump.empty() && r == 0 && !examgen::DumpScores(form.Scores, dump)) {
      std::fprintf(stderr, "%s: cannot write\n", dump.c_str());
      return 1;
    }
  }
  TableEngineEnd();
  std::printf("students %d  mode %d  best of %d: loading %.1f ms  scoring %.1f ms  writing %.1f ms  run %.1f ms\n",
              students, mode, repeat, best[0], best[1], best[2], best[3]);
  return 0;
}
