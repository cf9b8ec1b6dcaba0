// omr_cardgen OUT_DIR [--grade G] [--period P] [--count N] [--dpi 100|200]
//             [--seed S] [--setup omr_setup.ini] [--ini omr.ini] [--ext png|bmp]
// Draws N clean cards of random content per chosen grade and period (all by
// default) from the card layout and reader settings (the test fixture by
// default) and writes OUT_DIR/g<G>p<P>_<n>.<ext> with the truth beside each.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/cardgen.h"
#include "platform/safefile/filesizesignal.h"

int main(int argc, char** argv) {
  safefile::IgnoreFileSizeSignal();  // as the program: a write past the limit fails, told
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [--grade G] [--period P] [--count N] [--dpi 100|200] [--seed S] "
                 "[--setup FILE] [--ini FILE] [--ext png|bmp]\n", argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  int grade = 0, period = 0, count = 1, dpi = 100;
  unsigned seed = 1;
  std::string setup = cardgen::FixtureSetupIni(), ini = cardgen::FixtureOmrIni(), ext = "png";
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--grade") grade = std::atoi(value.c_str());
    else if (key == "--period") period = std::atoi(value.c_str());
    else if (key == "--count") count = std::atoi(value.c_str());
    else if (key == "--dpi") dpi = std::atoi(value.c_str());
    else if (key == "--seed") seed = unsigned(std::strtoul(value.c_str(), nullptr, 10));
    else if (key == "--setup") setup = value;
    else if (key == "--ini") ini = value;
    else if (key == "--ext") ext = value;
    else {
      std::fprintf(stderr, "unknown option %s\n", key.c_str());
      return 2;
    }
  }
  std::filesystem::create_directories(out);
  LoadReaderSettingsFrom(ini);
  LoadCardLayoutFrom(setup);
  int written = 0;
  for (int g = 1; g <= kGrades; ++g)
    for (int p = 1; p <= kPeriods; ++p) {
      if ((grade && g != grade) || (period && p != period)) continue;
      for (int n = 1; n <= count; ++n) {
        const auto card = cardgen::DrawCard(CardLayout, ReaderSettings, cardgen::RandomContent(g, p, seed++), dpi);
        const std::string path = out + "/g" + std::to_string(g) + "p" + std::to_string(p) + "_" + std::to_string(n) + "." + ext;
        if (!cardgen::WriteCard(card, path)) {
          std::fprintf(stderr, "cannot write %s\n", path.c_str());
          return 1;
        }
        ++written;
      }
    }
  std::printf("%d cards written to %s\n", written, out.c_str());
  return 0;
}
