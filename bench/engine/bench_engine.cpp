// bench_engine [iterations]: times the display copy the page callback makes,
// the timing-mark search and the reads of every field of a card, per period of
// the test layout (grade 1), on generated 100-dpi cards.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "reading/engine/engine.h"
#include "tests/support/cardgen.h"
#include "platform/safefile/filesizesignal.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Takes the vector by value so sorting leaves the caller's samples alone. For an even count it
// returns the upper middle, e.g. index 1000 of 2000 samples.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  safefile::IgnoreFileSizeSignal();  // as the program: a write past the limit fails, told
  // The iteration count is at least 1, or 2000 when none is given.
  const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  cardgen::LoadFixture();
  const ReaderSettingsRecord& s = ReaderSettings;
  std::printf("%-8s %6s %10s %12s %12s %12s %8s\n", "period", "reads", "copy us", "search us", "reads us",
              "total us", "marks");
  int failures = 0;
  for (int period = 1; period <= kPeriods; ++period) {
    const cardgen::GeneratedCard card =
        cardgen::DrawCard(CardLayout, ReaderSettings, cardgen::RandomContent(1, period, period), 100);
    PageImage display = PageImage::CopyOf(card.page.view());
    // Binds the page and its display copy for the whole period's loop, as the page callback would.
    ScopedPage scope(card.page.view(), display.view());
    std::vector<double> copy, search, reads, total;
    long checksum = 0;
    for (int it = 0; it < iterations; ++it) {
      const Clock::time_point c0 = Clock::now();
      const PageImage copied = PageImage::CopyOf(card.page.view());
      // An equal copy adds 0 here, so the copy feeds the checksum without changing the expected
      // total.
      checksum += copied.view().bits[0] - card.page.view().bits[0];
      copy.push_back(Micros(Clock::now() - c0));
      const Clock::time_point t0 = Clock::now();
      // The threshold is set, then the timing marks are located before any field is read; the
      // search time covers both steps.
      SetSensitivityLevel(0, SensitivityThreshold(s.mark_sen), s.mark_num, s.mark_width, s.mark_height);
      LocateTimingMarks(SensitivityThreshold(s.time_sen), s.time_left, s.time_right, 1);
      const Clock::time_point t1 = Clock::now();
      // Single-mark groups go through ReadSingleMark and the rest through ReadMarkMask, and every
      // read is summed into the checksum.
      for (const cardgen::FieldGroup& g : card.fields)
        checksum += g.single ? ReadSingleMark(g.column, g.line, g.count, g.step)
                             : ReadMarkMask(g.column, g.line, g.count, g.step);
      const Clock::time_point t2 = Clock::now();
      search.push_back(Micros(t1 - t0));
      reads.push_back(Micros(t2 - t1));
      total.push_back(Micros(t2 - t0));
    }
    long expected = 0;
    for (const cardgen::FieldGroup& g : card.fields) expected += cardgen::ExpectedRead(card.content, g);
    // The checksum must equal one pass's expected reads times the iteration count; any mismatch
    // counts one failure for that period.
    failures += checksum != expected * iterations;
    // The marks column shows MarkGrid.markCount as the last timing-mark search left it.
    std::printf("%-8d %6zu %10.1f %12.1f %12.1f %12.1f %8d\n", period, card.fields.size(), Median(copy),
                Median(search), Median(reads), Median(total), MarkGrid.markCount);
  }
  std::printf("medians of %d runs per period%s\n", iterations, failures ? "; READS DIFFER FROM THE TRUTH" : "");
  return failures ? 1 : 0;
}
