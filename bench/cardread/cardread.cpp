// Reads answer-card images (PNG, JPEG or PNM) through the page callback of the
// reading screen, every dialog answered "skip", and prints one JSON line per
// page. See README.md.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/inifile.h"
#include "core/textutil.h"
#include "core/workcontext.h"
#include "platform/scan/decode.h"
#include "reading/cardreader.h"
#include "reading/currentcard.h"
#include "reading/engine/engine.h"
#include "reading/readersettings.h"
#include "platform/safefile/filesizesignal.h"

namespace {

// Question count for each period index 0 to 4. Main sets QuestionCount from it only when --period
// is 1 to 5; for example --period 4 is index 3, so 20 questions.
constexpr std::array<int, 5> kPeriodQuestions = {45, 30, 45, 20, 40};

// The screen's choices, and the dialogs answering "skip" after noting what
// they were shown.
class SkippingHost : public CardReadingHost {
 public:
  // Zero-based period index. Main stores --period minus one, so a missing or zero --period leaves
  // -1.
  int period = 0;
  int selectedClass = 1;
  bool space = false;
  bool doubled = false;
  std::string dialog;  // which dialog the page ended in: "timing", "faulty" or empty
  std::string shownError;
  bool stored = false;

  int PeriodIndex() const override { return period; }
  int SelectedClass() const override { return selectedClass; }
  bool SpaceChecked() const override { return space; }
  bool DoubleChecked() const override { return doubled; }
  int ShowFaultyCardDialog() override {
    dialog = "faulty";
    shownError = CurrentCard.errorText;
    return 1;
  }
  int ShowTimingMarkDialog() override {
    dialog = "timing";
    shownError = TimingErrorText.text;
    return 1;
  }
  // Only notes that the page got as far as storing, and returns 0 without writing any record.
  int StoreCard() override {
    stored = true;
    return 0;
  }
};

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// Milliseconds as a double, keeping the fraction that the timings below print to three places.
double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Main returns this status 2 for an unknown "--" option, or when the ini paths or the image list
// are missing.
int Usage() {
  std::fprintf(stderr,
               "usage: cardread --omr-ini FILE --setup-ini FILE --grade 1-3 --period 1-5 --class N\n"
               "                [--space] [--double] [--dpi 100|200] [--repeat N] IMAGE...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  safefile::IgnoreFileSizeSignal();  // as the program: a write past the limit fails, told
  std::string omrIni, setupIni;
  SkippingHost host;
  int grade = 0, period = 0, dpi = 0, repeat = 1;
  bool spaceGiven = false, doubleGiven = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument. At the end of argv it yields an empty string, so a trailing --grade
    // becomes 0 and a trailing --omr-ini leaves the path empty, which ends in Usage.
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--omr-ini") omrIni = value();
    else if (a == "--setup-ini") setupIni = value();
    else if (a == "--grade") grade = std::atoi(value().c_str());
    else if (a == "--period") period = std::atoi(value().c_str());
    else if (a == "--class") host.selectedClass = std::atoi(value().c_str());
    else if (a == "--space") spaceGiven = host.space = true;
    else if (a == "--double") doubleGiven = host.doubled = true;
    else if (a == "--dpi") dpi = std::atoi(value().c_str());
    else if (a == "--repeat") repeat = std::max(1, std::atoi(value().c_str()));
    else if (a.starts_with("--")) return Usage();
    else files.push_back(a);
  }
  if (omrIni.empty() || setupIni.empty() || files.empty()) return Usage();

  Work.Grade = grade;
  host.period = period - 1;
  LoadReaderSettingsFrom(omrIni);
  LoadCardLayoutFrom(setupIni);
  // ReaderSettings.dpi holds an index, not a resolution: 200 or more picks 1, anything lower picks
  // 0, so --dpi 150 reads at 100 dpi.
  if (dpi != 0) ReaderSettings.dpi = dpi >= 200 ? 1 : 0;
  // The check boxes as the reading screen restores them, unless given.
  if (!spaceGiven) host.space = ParseLeadingInt(ReadConfigString(omrIni, "imcard_space", "0"), 99) != 0;
  if (!doubleGiven) host.doubled = ParseLeadingInt(ReadConfigString(omrIni, "imcard_double", "0"), 99) != 0;
  if (host.period >= 0 && host.period < 5) QuestionCount = kPeriodQuestions[host.period];

  int failures = 0;
  for (const std::string& file : files) {
    scan::Image scanned;
    if (const scan::Status st = scan::DecodeImageFile(file, scanned); !st.ok()) {
      std::printf("{\"file\":%s,\"load_error\":%s}\n", Json(file).c_str(), Json(st.error).c_str());
      ++failures;
      continue;
    }
    // Rows of the decoded image are packed BGR, three bytes per pixel, so the stride is the width
    // times 3.
    const PageView view{scanned.bgr.data(), scanned.width, scanned.height, static_cast<ptrdiff_t>(scanned.width) * 3};
    const bool halve = ReaderSettings.dpi > 0;
    // The whole page as the callback reads it, then its halving and its reading
    // alone; the best of the repeats.
    double pageMs = 1e9, halveMs = 0, readMs = 1e9;
    int result = 0;
    for (int k = 0; k < repeat; ++k) {
      // Each repeat starts from a blank card and blank host notes, so the printed values come from
      // the last round alone.
      CurrentCard = AnswerCard{};
      host.dialog.clear();
      host.shownError.clear();
      host.stored = false;
      const auto t0 = std::chrono::steady_clock::now();
      result = ReadPage(host, view);
      pageMs = std::min(pageMs, Ms(std::chrono::steady_clock::now() - t0));
    }
    // Kept before the reads below, which work on the same shared card and mark state.
    const AnswerCard card = CurrentCard;
    const int marks = MarkGrid.markCount;
    PageImage halved;
    if (halve) {
      halveMs = 1e9;
      for (int k = 0; k < repeat; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        halved = HalvePage(view);
        halveMs = std::min(halveMs, Ms(std::chrono::steady_clock::now() - t0));
      }
    }
    {
      const PageView readable = halve ? halved.view() : view;
      PageImage display = PageImage::CopyOf(readable);
      // Given the readable page (halved at 200 dpi) and a separate display copy for this block,
      // ReadCard runs without the callback's halving and is timed alone.
      ScopedPage scope(readable, display.view());
      // A copy, so the timed reads cannot change the dialog, error or stored flag that were
      // printed from the ReadPage run.
      SkippingHost quiet = host;
      for (int k = 0; k < repeat; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        ReadCard(quiet);
        readMs = std::min(readMs, Ms(std::chrono::steady_clock::now() - t0));
      }
    }

    std::string answers;
    // A page that ended in the timing-mark dialog prints empty field texts and no answers; the
    // name still comes from the card.
    const bool decoded = host.dialog != "timing";
    // At most kAnswerSlots answers, even if QuestionCount is larger.
    for (int q = 0; q < (decoded ? QuestionCount : 0) && q < kAnswerSlots; ++q)
      answers += (q ? "," : "") + Json(card.answers[q]);
    std::printf(
        "{\"file\":%s,\"dpi\":%d,\"width\":%d,\"height\":%d,\"marks\":%d,\"class\":%s,\"number\":%s,"
        "\"elective\":%s,\"subject1\":%s,\"subject2\":%s,\"name\":%s,\"answers\":[%s],\"dialog\":%s,"
        "\"error\":%s,\"result\":%d,\"stored\":%s,\"page_ms\":%.3f,\"halve_ms\":%.3f,\"read_ms\":%.3f}\n",
        Json(file).c_str(), halve ? 200 : 100, scanned.width, scanned.height, marks,
        Json(decoded ? card.classText : "").c_str(), Json(decoded ? card.numberText : "").c_str(),
        Json(decoded ? card.electiveText : "").c_str(), Json(decoded ? card.subject1Text : "").c_str(),
        Json(decoded ? card.subject2Text : "").c_str(), Json(card.studentName).c_str(), answers.c_str(),
        Json(host.dialog).c_str(), Json(host.shownError).c_str(), result, host.stored ? "true" : "false", pageMs,
        halveMs, readMs);
    // Only a negative page result counts as a failure, as load errors do; any failure makes the
    // exit status 1.
    if (result < 0) ++failures;
  }
  return failures == 0 ? 0 : 1;
}
