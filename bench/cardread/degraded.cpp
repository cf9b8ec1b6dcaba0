// Reads generated cards, clean and degraded, through the page reading of the
// reading screen and counts per degradation how many decode to their truth,
// how many a check flags, and how many decode wrongly without any flag.
// With --write DIR it also writes sample pages (PNG, with their truth) for the
// cardread harness. See README.md.
#include <QDir>

#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/workcontext.h"
#include "reading/cardreader.h"
#include "reading/currentcard.h"
#include "reading/engine/engine.h"
#include "reading/readersettings.h"
#include "tests/support/cardgen.h"
#include "platform/safefile/filesizesignal.h"

namespace {

// Questions per period, indexed by period minus one: Compare checks questions 1 to this count, and
// main copies the same value into QuestionCount before each read.
constexpr int kQuestions[5] = {45, 30, 45, 20, 40};

// Stands in for the reading screen. Every dialog answers 1 and records that it appeared and what
// text it showed, so main can tell a flagged card from a silent one. One switch, checks, drives
// both SpaceChecked and DoubleChecked. StoreCard returns 0 and keeps nothing.
class CountingHost : public CardReadingHost {
 public:
  // period is the zero-based index (main sets period - 1), while selectedClass is the class as a
  // plain number.
  int period = 0, selectedClass = 1;
  bool checks = true;
  bool flagged = false;
  std::string shown;
  int PeriodIndex() const override { return period; }
  int SelectedClass() const override { return selectedClass; }
  bool SpaceChecked() const override { return checks; }
  bool DoubleChecked() const override { return checks; }
  // Both dialogs go through Flag. The faulty-card one passes CurrentCard.errorText and the
  // timing-mark one passes TimingErrorText.text, and that text is what main searches to tell them
  // apart.
  int ShowFaultyCardDialog() override { return Flag(CurrentCard.errorText); }
  int ShowTimingMarkDialog() override { return Flag(TimingErrorText.text); }
  int StoreCard() override { return 0; }

 private:
  // Keeps only the latest text, so if both dialogs came up for one card, the second one's text is
  // the one left.
  int Flag(const std::string& text) {
    flagged = true;
    shown = text;
    return 1;
  }
};

struct Difference {
  std::string kind;    // empty when the decoded card agrees with the page
  // Holds "'read' for 'truth'", prefixed with the question number for answers.
  std::string detail;
};

// What went wrong in one text: a choice or digit read that is not there, or
// one that is there and was not read.
std::string KindOf(const std::string& read, const std::string& truth, bool digits) {
  // Digit texts are compared position by position over the shorter length, and the first '*' or
  // blank-for-a-digit decides. For example, read "1 " against truth "12" gives "a marked digit not
  // read". If neither appears, the result is "a digit read as another".
  if (digits) {
    for (size_t i = 0; i < read.size() && i < truth.size(); ++i) {
      if (read[i] == '*') return "a digit read as marked twice";
      if (read[i] == ' ' && truth[i] != ' ') return "a marked digit not read";
    }
    return "a digit read as another";
  }
  // Choice texts are compared as sets of characters. For example, read "13" against truth "1" is
  // extra but not lost, so it is an unmarked choice read as marked. When both or neither side
  // differs, it counts as a choice read as another.
  const bool extra = std::any_of(read.begin(), read.end(), [&](char c) { return truth.find(c) == std::string::npos; });
  const bool lost = std::any_of(truth.begin(), truth.end(), [&](char c) { return read.find(c) == std::string::npos; });
  if (extra && !lost) return "an unmarked choice read as marked";
  if (lost && !extra) return "a marked choice not read";
  return "a choice read as another";
}

// The first difference between the decoded card and what the page shows.
Difference Compare(const cardgen::GeneratedCard& card) {
  const cardgen::CardContent& c = card.content;
  const PeriodLayout& L = CardLayout.at(c.grade, c.period);
  // Expected elective: a blank for periods 3 to 5; for periods 1 and 2, "1" when the layout's
  // yh_col is 0, else the generated elective character.
  const std::string elective = c.period > 2 ? " " : L.yh_col == 0 ? "1" : std::string(1, c.elective);
  const AnswerCard& r = CurrentCard;
  // An equal text gives an empty kind; otherwise the kind is prefixed with the field name, e.g.
  // "class: a digit read as another".
  auto field = [](const char* name, const std::string& read, const std::string& truth, bool digits) -> Difference {
    if (read == truth) return {};
    return {std::string(name) + ": " + KindOf(read, truth, digits), "'" + read + "' for '" + truth + "'"};
  };
  // All five fields are compared before the loop, but only the first difference in this order is
  // returned. The subjects must be two blanks except in period 5.
  for (const Difference& d : {field("class", r.classText, c.classText, true),
                              field("number", r.numberText, c.numberText, true),
                              field("elective", r.electiveText, elective, false),
                              field("subject1", r.subject1Text, c.period == 5 ? c.subject1 : "  ", true),
                              field("subject2", r.subject2Text, c.period == 5 ? c.subject2 : "  ", true)})
    if (!d.kind.empty()) return d;
  // truth stays empty unless the card has a group named "answer.q" or one starting "short.q."; a
  // short group makes the comparison digit-wise.
  for (int q = 1; q <= kQuestions[c.period - 1]; ++q) {
    std::string truth;
    bool shortAnswer = false;
    // The trailing dot keeps "short.1." from matching the groups of question 12.
    const std::string name = "answer." + std::to_string(q), shortName = "short." + std::to_string(q) + ".";
    for (const auto& g : card.fields) {
      if (g.name == name) truth = c.answers[q - 1];
      if (g.name.starts_with(shortName)) truth = c.answers[q - 1], shortAnswer = true;
    }
    // The first question whose read differs from its truth ends the comparison.
    const std::string& read = r.answers[q - 1];
    if (read != truth)
      return {(shortAnswer ? "short answer: " : "multiple choice: ") + KindOf(read, truth, shortAnswer),
              "question " + std::to_string(q) + " '" + read + "' for '" + truth + "'"};
  }
  // An empty kind means the decoded card agrees with the page in every field and question.
  return {};
}

// name labels the output row, dpi is the resolution the card is drawn at, and degrade runs on the
// undegraded card so it can pick among its real bubbles.
struct Case {
  const char* name;
  int dpi;
  // Fills the degradation for one card (its groups and marks are known).
  std::function<void(cardgen::Degradation&, const cardgen::GeneratedCard&, std::mt19937&)> degrade;
};

// A marked answer bubble of the card, picked at random.
cardgen::Bubble MarkedAnswerBubble(const cardgen::GeneratedCard& card, std::mt19937& rng) {
  // Collects the marked bubbles of answer and short-answer groups and picks one uniformly; this
  // needs at least one marked bubble.
  std::vector<cardgen::Bubble> all;
  for (const auto& g : card.fields)
    if (g.name.starts_with("answer.") || g.name.starts_with("short."))
      for (int i : cardgen::MarkedChoices(card.content, g)) all.push_back(g.bubble(i));
  return all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng)];
}

// An unmarked choice of a multiple-choice question.
cardgen::Bubble UnmarkedAnswerBubble(const cardgen::GeneratedCard& card, std::mt19937& rng) {
  // Only multiple-choice groups count here. Each call picks independently, so the five erasures
  // can land on the same bubble more than once.
  std::vector<cardgen::Bubble> all;
  for (const auto& g : card.fields) {
    if (!g.name.starts_with("answer.")) continue;
    const auto marked = cardgen::MarkedChoices(card.content, g);
    for (int i = 0; i < g.count; ++i)
      if (std::find(marked.begin(), marked.end(), i) == marked.end()) all.push_back(g.bubble(i));
  }
  return all[std::uniform_int_distribution<size_t>(0, all.size() - 1)(rng)];
}

// Unlike MarkedAnswerBubble, this takes every group, so class, number, elective and subject marks
// are included too.
std::vector<cardgen::Bubble> AllMarked(const cardgen::GeneratedCard& card) {
  std::vector<cardgen::Bubble> all;
  for (const auto& g : card.fields)
    for (int i : cardgen::MarkedChoices(card.content, g)) all.push_back(g.bubble(i));
  return all;
}

// Pixel centre of a bubble on the default sheet (100 dpi).
std::array<int, 2> Centre(const cardgen::Bubble& b) {
  const cardgen::SheetGeometry s;
  const int left = s.firstMarkLeft - (b.column - 1) * s.markPitch;
  const int v = int(std::trunc((b.line - 1) * ReaderSettings.line_height + 0.5));
  const int top = int(std::trunc(s.markBottom + ReaderSettings.start_line + v));
  return {left + (s.markWidth - 1) / 2, top + 5};
}

const std::vector<Case>& Cases() {
  using D = cardgen::Degradation;
  using G = cardgen::GeneratedCard;
  // Built once on first call; the two clean cases give the baseline at each resolution.
  static const std::vector<Case> cases = {
      {"clean", 100, [](D&, const G&, std::mt19937&) {}},
      {"clean, 200 dpi", 200, [](D&, const G&, std::mt19937&) {}},
      {"noise 2%", 100, [](D& d, const G&, std::mt19937&) { d.noise = 0.02; }},
      {"noise 5%", 100, [](D& d, const G&, std::mt19937&) { d.noise = 0.05; }},
      {"noise 10%", 100, [](D& d, const G&, std::mt19937&) { d.noise = 0.10; }},
      {"noise 5%, 200 dpi", 200, [](D& d, const G&, std::mt19937&) { d.noise = 0.05; }},
      {"every mark light", 100,
       [](D& d, const G& c, std::mt19937&) {
         for (const auto& b : AllMarked(c)) d.strokes[b] = cardgen::Stroke::Light;
       }},
      {"one partial mark", 100,
       [](D& d, const G& c, std::mt19937& rng) { d.strokes[MarkedAnswerBubble(c, rng)] = cardgen::Stroke::Partial; }},
      {"one tick instead of a mark", 100,
       [](D& d, const G& c, std::mt19937& rng) { d.strokes[MarkedAnswerBubble(c, rng)] = cardgen::Stroke::Tick; }},
      {"five erasures", 100,
       [](D& d, const G& c, std::mt19937& rng) {
         for (int i = 0; i < 5; ++i) d.erased.push_back(UnmarkedAnswerBubble(c, rng));
       }},
      {"stray stroke over a choice", 100,
       [](D& d, const G& c, std::mt19937& rng) {
         // The stroke spans from 4 px left to 4 px right of the centre and from 1 px above to 1 px
         // below it, across an unmarked choice.
         const auto [x, y] = Centre(UnmarkedAnswerBubble(c, rng));
         d.strays.push_back({x - 4, y - 1, x + 4, y + 1});
       }},
      {"shifted 3 px down", 100, [](D& d, const G&, std::mt19937&) { d.shiftY = 3; }},
      {"shifted 3 px up", 100, [](D& d, const G&, std::mt19937&) { d.shiftY = -3; }},
      {"shifted 6 px down", 100, [](D& d, const G&, std::mt19937&) { d.shiftY = 6; }},
      {"timing mark with a white row", 100,
       [](D& d, const G&, std::mt19937& rng) {
         // The broken timing mark's column is drawn from 1 to 40 inclusive.
         d.brokenMarkColumn = std::uniform_int_distribution<int>(1, 40)(rng);
         d.broken = cardgen::BrokenMark::LightRow;
       }},
      {"timing mark split", 100,
       [](D& d, const G&, std::mt19937& rng) {
         d.brokenMarkColumn = std::uniform_int_distribution<int>(1, 40)(rng);
         d.broken = cardgen::BrokenMark::Split;
       }},
  };
  return cases;
}

}  // namespace

int main(int argc, char** argv) {
  safefile::IgnoreFileSizeSignal();  // as the program: a write past the limit fails, told
  int cards = 200;
  std::string writeDir;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A count that is not a number or is below 1 becomes 1.
    if (a == "--cards" && i + 1 < argc) cards = std::max(1, std::atoi(argv[++i]));
    else if (a == "--write" && i + 1 < argc) writeDir = argv[++i];
    else {
      // Any other argument, or an option without its value, prints the usage and exits with status
      // 2.
      std::fprintf(stderr, "usage: cardread_degraded [--cards N] [--write DIR]\n");
      return 2;
    }
  }
  cardgen::LoadFixture();

  // Write mode draws one grade-1 card per period at 100 and 200 dpi, seeded with the period, then
  // exits without running the cases. A failed write is only reported, and the exit status is still
  // 0.
  if (!writeDir.empty()) {
    QDir().mkpath(QString::fromStdString(writeDir));
    for (int period = 1; period <= 5; ++period)
      for (int dpi : {100, 200}) {
        const auto card = cardgen::DrawCard(CardLayout, ReaderSettings, cardgen::RandomContent(1, period, period), dpi);
        const std::string path = writeDir + "/card_g1_p" + std::to_string(period) + "_" + std::to_string(dpi) + ".png";
        if (!cardgen::WriteCard(card, path)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
      }
    return 0;
  }

  std::printf("%-30s %6s | %-34s | %-34s\n", "", "", "both checks on", "both checks off");
  std::printf("%-30s %6s | %6s %6s %6s %6s %6s | %6s %6s %6s %6s %6s\n", "degradation", "cards", "right", "flag",
              "(tm)", "(ok)", "wrong", "right", "flag", "(tm)", "(ok)", "wrong");
  // Per degradation and check setting: the kinds of wrong unflagged reads,
  // with a count and the first example.
  std::vector<std::string> explanations;
  for (const Case& k : Cases()) {
    // Index 0 holds checks on and index 1 checks off, since host.checks is true only when checks
    // == 0.
    int right[2] = {}, flagged[2] = {}, flaggedRight[2] = {}, timingFlags[2] = {}, wrong[2] = {};
    std::map<std::string, std::pair<int, std::string>> kinds[2];
    // Every case reseeds with the same value, and content uses 1000 + n, so all cases degrade the
    // same cards.
    std::mt19937 rng(12345);
    for (int n = 0; n < cards; ++n) {
      // Grade cycles 1 to 3 and period advances every three cards: cards 0 to 2 are period 1, card
      // 3 is grade 1 of period 2, and card 15 starts period 1 again.
      const int grade = 1 + n % 3, period = 1 + (n / 3) % 5;
      const cardgen::CardContent content = cardgen::RandomContent(grade, period, 1000 + n);
      // The plain card is drawn first so the degradation can pick among its known groups and
      // marks; the degraded card is then drawn from the same content.
      const auto plain = cardgen::DrawCard(CardLayout, ReaderSettings, content, k.dpi);
      cardgen::Degradation d;
      d.seed = 77 + n;
      k.degrade(d, plain, rng);
      const auto card = cardgen::DrawCard(CardLayout, ReaderSettings, content, k.dpi, d);
      for (int checks = 0; checks < 2; ++checks) {
        CountingHost host;
        host.checks = checks == 0;
        host.period = period - 1;
        // std::stoi throws if the class text does not start with a number.
        host.selectedClass = std::stoi(content.classText);
        Work.Grade = grade;
        QuestionCount = kQuestions[period - 1];
        // Shared reader state is reset before every read so nothing carries over from the previous
        // card or check setting; a dpi of 200 or more selects setting 1.
        ReaderSettings.dpi = k.dpi >= 200 ? 1 : 0;
        CurrentCard = AnswerCard{};
        ReadPage(host, card.page.view());
        // A flag counts as a timing flag when the dialog text contains this word. The decode is
        // then not compared, and the non-empty kind keeps it out of flaggedRight.
        const bool timing = host.flagged && host.shown.find("타이밍") != std::string::npos;
        const Difference diff = timing ? Difference{"timing", ""} : Compare(card);
        // Any dialog counts as a flag whatever was decoded; right and wrong count only cards that
        // raised no dialog.
        if (host.flagged) {
          ++flagged[checks];
          flaggedRight[checks] += diff.kind.empty();
          timingFlags[checks] += timing;
        } else if (diff.kind.empty()) {
          ++right[checks];
        } else {
          ++wrong[checks];
          // Kinds are keyed by text, so each kind keeps its count and only its first card as the
          // example.
          auto& [count, example] = kinds[checks][diff.kind];
          if (count++ == 0)
            example = "card " + std::to_string(n) + " (grade " + std::to_string(grade) + ", period " +
                      std::to_string(period) + "): " + diff.detail;
        }
      }
    }
    std::printf("%-30s %6d | %6d %6d %6d %6d %6d | %6d %6d %6d %6d %6d\n", k.name, cards, right[0], flagged[0],
                timingFlags[0], flaggedRight[0], wrong[0], right[1], flagged[1], timingFlags[1], flaggedRight[1],
                wrong[1]);
    // Explanations are printed after the legend, ordered by case, then checks on before off, then
    // by kind.
    for (int checks = 0; checks < 2; ++checks)
      for (const auto& [kind, found] : kinds[checks])
        explanations.push_back(std::string(k.name) + (checks == 0 ? " [checks on] " : " [checks off] ") + kind +
                               ": " + std::to_string(found.first) + " (e.g. " + found.second + ")");
  }
  std::printf("\nright: decoded to the truth, no dialog; flag: a check or the timing marks stopped the card "
              "(tm: by the timing-mark check; ok: of these, the decoded card was right); wrong: decoded wrongly and no dialog.\n");
  for (const std::string& e : explanations) std::printf("  %s\n", e.c_str());
  return 0;
}
