// Times the score list's pattern on the test template: per student the row is
// copied one down cell by cell (copyCell) and then written.
//   bench_xl [students=1000] [out-dir=/tmp]
// Prints, for one 95-column sheet and for the whole score list (a 50-column
// list sheet and six 95-column data sheets), the time to fill and to save and
// the file's size.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/xl/xl.h"
#include "platform/safefile/filesizesignal.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

bool Fill(xl::Sheet* s, int students, int cols, long& copies) {
  // Widen the template's formatted row 2 to the sheet's width first.
  for (int c = 7; c < cols; ++c)
    if (!s->copyCell(2, c % 7, 2, c)) return false;
  int r = 1;
  for (int i = 0; i < students; ++i) {
    ++r;
    for (int c = 0; c < cols; ++c) {
      if (!s->copyCell(r, c, r + 1, c)) return false;
      ++copies;
    }
    s->writeStr(r, 0, "3" + std::to_string(i % 10) + "0101_" + std::to_string(i) + ".jpg");
    s->writeNum(r, 1, i / 30 + 1);
    s->writeNum(r, 2, i % 30 + 1);
    s->writeStr(r, 3, "홍길동");
    for (int c = 4; c < cols; ++c) {
      if (c % 2) s->writeStr(r, c, std::to_string(c % 5 + 1));
      else s->writeNum(r, c, (i * 7 + c) % 100 * 0.5);
    }
  }
  return true;
}

long FileSize(const std::string& p) {
  struct stat st {};
  return stat(p.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

int Run(const char* label, int students, bool whole, const std::string& out) {
  auto t0 = Clock::now();
  auto book = xl::Book::create(xl::Kind::Xls);
  if (auto st = book->load(OMR_SOURCE_DIR "/tests/platform/xl/fixtures/fixture.xls"); !st) {
    std::fprintf(stderr, "%s\n", st.error.c_str());
    return 1;
  }
  auto t1 = Clock::now();
  long copies = 0;
  if (whole) {
    const char* names[] = {"2교시데이타", "3교시데이타", "4교시_한국사", "4교시_선택1", "4교시_선택2"};
    for (const char* n : names) book->addSheet(n, 1);
    if (!Fill(book->getSheet(0), students, 50, copies)) return 1;
    for (int k = 1; k <= 6; ++k)
      if (!Fill(book->getSheet(k), students, 95, copies)) return 1;
  } else if (!Fill(book->getSheet(1), students, 95, copies)) {
    return 1;
  }
  auto t2 = Clock::now();
  if (auto st = book->save(out); !st) {
    std::fprintf(stderr, "%s\n", st.error.c_str());
    return 1;
  }
  auto t3 = Clock::now();
  book.reset();
  auto t4 = Clock::now();
  std::printf("%-28s students %6d  copyCell %9ld  load %7.1f ms  fill %8.1f ms  save %8.1f ms  release %6.1f ms  file %6.1f MB\n",
              label, students, copies, Ms(t0, t1), Ms(t1, t2), Ms(t2, t3), Ms(t3, t4), FileSize(out) / 1048576.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  safefile::IgnoreFileSizeSignal();  // as the program: a write past the limit fails, told
  int students = argc > 1 ? std::atoi(argv[1]) : 1000;
  std::string dir = argc > 2 ? argv[2] : "/tmp";
  if (Run("one sheet, 95 columns", students, false, dir + "/bench_xl_sheet.xls")) return 1;
  if (Run("score list, 7 sheets", students, true, dir + "/bench_xl_list.xls")) return 1;
  return 0;
}
