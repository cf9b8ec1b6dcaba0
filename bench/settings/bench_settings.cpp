// Times the settings form's file work on the test layout: the start-up's load
// of the reader settings and the card layout, the save of the reader settings
// alone and of one grade and period's layout alone, the form's save of both,
// an export of the whole layout and its import back.
//   build/bench/bench_settings [rounds] [padding KB]
// The padding (comment lines before the section) shows how the load grows with
// the size of omr_setup.ini.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/inifile.h"
#include "core/workcontext.h"
#include "reading/readersettings.h"
#include "reading/settingsgrids.h"
#include "tests/support/cardgen.h"
#include "tests/support/filebytes.h"
#include "bench/timing.h"
#include "platform/safefile/filesizesignal.h"

int main(int argc, char** argv) {
  safefile::IgnoreFileSizeSignal();  // as the program: a write past the limit fails, told
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  QTemporaryDir dir;
  Work.ProgramFolder = dir.path().toStdString() + "/";
  Work.OmrIniPath = Work.ProgramFolder + "omr.ini";
  Work.OmrSetupIniPath = Work.ProgramFolder + "omr_setup.ini";
  WriteBytes(Work.OmrIniPath, ReadBytes(cardgen::FixtureOmrIni()));
  const size_t padKb = argc > 2 ? size_t(std::max(0, std::atoi(argv[2]))) : 0;
  std::string padding;
  while (padding.size() < padKb * 1024) padding += "; " + std::string(60, '-') + "\r\n";
  WriteBytes(Work.OmrSetupIniPath, padding + ReadBytes(cardgen::FixtureSetupIni()));
  LoadReaderSettings();
  LoadCardLayoutFrom(Work.OmrSetupIniPath);
  const std::string exported = Work.ProgramFolder + "export.ini";

  const double load = MeanMillis(rounds, [] {
    LoadReaderSettings();
    LoadCardLayoutFrom(Work.OmrSetupIniPath);
  });
  std::printf("load reader settings and card layout (554 keys): %.2f ms\n", load);
  if (padding.size() > kMaxIniBytes) {
    std::printf("omr_setup.ini over %zu bytes: refused, nothing written\n", kMaxIniBytes);
    return 0;
  }
  const double reader = MeanMillis(rounds, [] { SaveReaderSettingsTo(Work.OmrIniPath); });
  const double layout = MeanMillis(rounds, [] { SaveCardLayoutTo(Work.OmrSetupIniPath, 2, 2); });
  const double save = MeanMillis(rounds, [] { WriteSettings(Work.OmrSetupIniPath, 1, 1); });
  const double exportMs = MeanMillis(rounds, [&] { ExportCardLayout(exported); });
  const double importMs = MeanMillis(rounds, [&] { ImportCardLayout(exported); });
  std::printf("save reader settings (13 keys): %.1f ms\n", reader);
  std::printf("save one grade and period's layout (52 keys): %.1f ms\n", layout);
  std::printf("save one grade and period (65 keys): %.1f ms\n", save);
  std::printf("export whole layout (780 key writes, one file replace): %.1f ms\n", exportMs);
  std::printf("import whole layout (540 reads, 793 key writes): %.1f ms\n", importMs);
  return 0;
}
