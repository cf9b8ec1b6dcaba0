/*
 * Builds synthetic answer cards and what a reader should report for them. CardFields turns the
 * card layout for a grade and period into named bubble groups. MarkedChoices and ExpectedRead
 * derive from CardContent which bubbles in a group are marked and the expected single value or bit
 * mask. RandomContent makes seeded content. DrawCard paints timing marks, printed bubbles,
 * erasures, marks, strays and noise onto a page, and attaches a truth text listing the content and
 * every expected read. WriteCard saves the image with the truth text beside it, and LoadFixture
 * loads reader settings and card layout from the fixture files under the source tree.
 */
#include "tests/support/cardgen.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <random>

namespace cardgen {
namespace {

// The 1-based questions that take three-digit short answers. CardFields lays them out as "short.N"
// groups for period 2, and RandomContent fills them with three digits.
constexpr int kShortQuestions[kShortAnswers] = {16, 17, 18, 19, 20, 21, 22, 29, 30};

// Builds a single-choice group, whose read is one choice rather than a mask.
FieldGroup Single(std::string name, int column, int line, int count, int step) {
  return {std::move(name), true, column, line, count, step};
}

// The step of skip + 1 bubbles, in the direction of the layout's value even
// where that value is the end of the int range.
int StepOf(int64_t v) { return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Digits of a two-digit field (class, number, short answer, subject code).
void AddDigits(std::vector<FieldGroup>& out, const std::string& name, int column, int line, int digits,
               int skipColumn, int skipLine) {
  // Each further digit sits skip + 1 columns lower: with column 20 and skip 0, digit 0 is at 20
  // and digit 1 at 19. The arithmetic is 64-bit so extreme layout values do not overflow.
  int64_t c = column;
  for (int d = 0; d < digits; ++d) {
    out.push_back(Single(name + "." + std::to_string(d), GridPosition(c), line, 10, StepOf(int64_t{skipLine} + 1)));
    c -= int64_t{skipColumn} + 1;
  }
}

void AddSubject(std::vector<FieldGroup>& out, const PeriodLayout& l, const std::string& name, int column, int line) {
  // With gwa_pos 2 the subject code is two digit columns. Otherwise it is one group of
  // gwa_mark_num bubbles, where code "05" marks choice 4.
  if (l.gwa_pos == 2)
    AddDigits(out, name, column, line, 2, l.skip_gwa_col, l.skip_gwa_lin);
  else
    out.push_back(Single(name, column, line, l.gwa_mark_num, StepOf(int64_t{l.skip_gwa_lin} + 1)));
}

void AddAnswerBlocks(std::vector<FieldGroup>& out, const PeriodLayout& l, int period) {
  const int blocks[3][3] = {{l.munhang1_num, l.munhang1_col, l.munhang1_lin},
                            {l.munhang2_num, l.munhang2_col, l.munhang2_lin},
                            {l.munhang3_num, l.munhang3_col, l.munhang3_lin}};
  // Answers number on across blocks, except in period 2 where blocks start at answers 1, 11 and
  // 23.
  const int periodTwoStarts[3] = {0, 10, 22};
  int slot = 0;
  for (int b = 0; b < 3; ++b) {
    if (period == 2) slot = periodTwoStarts[b];
    const auto [count, column, first] = std::tuple(blocks[b][0], blocks[b][1], blocks[b][2]);
    // A block with column 0 is skipped, and numbering stops at 60 answers.
    if (column == 0) continue;
    // A question off the card takes no number and leaves the line where it
    // is, so no later question of the block is read either.
    int64_t line = first;
    for (int j = 0; j < count && slot < 60; ++j) {
      if (column <= 0 || line <= 0) break;
      ++slot;
      out.push_back({"answer." + std::to_string(slot), false, column, GridPosition(line), 5,
                     StepOf(-(int64_t{l.skip_munhang_col} + 1))});
      line += int64_t{l.skip_munhang_lin} + 1;
    }
  }
}

// Anything but a digit gives −1, which the range filter in MarkedChoices discards.
int ChoiceOfDigit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

// Name pieces: "answer.12" -> ("answer", 12, -1); "short.16.2" -> ("short", 16, 2).
struct GroupName {
  std::string kind;
  int a = -1, b = -1;
};

// A name without a dot, such as "elective", keeps a and b at −1. That is how MarkedChoices tells a
// one-column subject group from a digit column.
GroupName Parse(const std::string& name) {
  GroupName g;
  const size_t dot = name.find('.');
  g.kind = name.substr(0, dot);
  if (dot == std::string::npos) return g;
  const std::string rest = name.substr(dot + 1);
  const size_t dot2 = rest.find('.');
  g.a = std::stoi(rest.substr(0, dot2));
  if (dot2 != std::string::npos) g.b = std::stoi(rest.substr(dot2 + 1));
  return g;
}

// Out-of-range positions read as a blank, so a missing digit marks nothing.
char CharAt(const std::string& s, int i) { return i >= 0 && i < int(s.size()) ? s[i] : ' '; }

}  // namespace

// grade is 1-based. Groups come out as class and number digits, the elective for periods 1 and 2
// when its column is set, two subjects in period 5, the answer blocks, and three-digit short
// answers in period 2.
std::vector<FieldGroup> CardFields(const CardLayoutRecord& layout, int grade, int period) {
  const PeriodLayout& l = layout.at(grade, period);
  const GradeLayout& g = layout.grades[grade - 1];
  std::vector<FieldGroup> out;
  AddDigits(out, "class", l.ban_col, l.ban_lin, 2, l.skip_ban_col, l.skip_ban_lin);
  AddDigits(out, "number", l.bun_col, l.bun_lin, 2, l.skip_bun_col, l.skip_bun_lin);
  if ((period == 1 || period == 2) && l.yh_col != 0)
    out.push_back(Single("elective", l.yh_col, l.yh_lin, 2, StepOf(int64_t{l.skip_yh_lin} + 1)));
  if (period == 5) {
    AddSubject(out, l, "subject1", l.gwa1_col, l.gwa1_lin);
    AddSubject(out, l, "subject2", l.gwa2_col, l.gwa2_lin);
  }
  AddAnswerBlocks(out, l, period);
  if (period == 2)
    for (int n = 0; n < kShortAnswers; ++n)
      AddDigits(out, "short." + std::to_string(kShortQuestions[n]), g.ju_col[n], g.ju_lin[n], 3, g.skip_ju_col,
                g.skip_ju_lin);
  return out;
}

std::vector<int> MarkedChoices(const CardContent& c, const FieldGroup& group) {
  std::vector<int> marked;
  const GroupName n = Parse(group.name);
  // Digit groups take the character at the digit's index: class "07" marks 0 in digit 0 and 7 in
  // digit 1.
  if (n.kind == "class") marked.push_back(ChoiceOfDigit(CharAt(c.classText, n.a)));
  if (n.kind == "number") marked.push_back(ChoiceOfDigit(CharAt(c.numberText, n.a)));
  if (n.kind == "elective") marked.push_back(c.elective == '1' ? 0 : c.elective == '2' ? 1 : -1);
  if (n.kind == "subject1" || n.kind == "subject2") {
    const std::string& code = n.kind == "subject1" ? c.subject1 : c.subject2;
    if (n.a >= 0)
      marked.push_back(ChoiceOfDigit(CharAt(code, n.a)));
    else if (code.find_first_not_of(' ') != std::string::npos)
      marked.push_back(std::atoi(code.c_str()) - 1);
  }
  // Each digit 1 to 5 in the answer text marks a choice, so "24" marks choices 1 and 3. Short
  // groups instead take character b of the answer as a digit.
  if (n.kind == "answer" && n.a >= 1 && n.a <= 60)
    for (char ch : c.answers[n.a - 1])
      if (ch >= '1' && ch <= '5') marked.push_back(ch - '1');
  if (n.kind == "short" && n.a >= 1 && n.a <= 60) marked.push_back(ChoiceOfDigit(CharAt(c.answers[n.a - 1], n.b)));
  for (const auto& [name, choice] : c.extraMarks)
    if (name == group.name) marked.push_back(choice);
  // Choices outside the group are dropped, then sorted and deduplicated, so the same mark from the
  // content and from extraMarks counts once.
  std::erase_if(marked, [&](int i) { return i < 0 || i >= group.count; });
  std::sort(marked.begin(), marked.end());
  marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
  return marked;
}

int32_t ExpectedRead(const CardContent& content, const FieldGroup& group) {
  const std::vector<int> marked = MarkedChoices(content, group);
  // A single group reads −1 for no mark and −2 for more than one. Other groups set bit i per
  // choice, so answer "24" reads 2 + 8 = 10.
  if (group.single) return marked.empty() ? -1 : marked.size() == 1 ? marked[0] : -2;
  int32_t mask = 0;
  for (int i : marked) mask |= 1 << i;
  return mask;
}

// The same seed gives the same card. Class is 01 to 15 and number 01 to 45. Subject 1 is 01 to 09
// and subject 2 is 10 to 17. Each answer is one digit from 1 to 5, except period-2 short answers
// of three digits from 0 to 9.
CardContent RandomContent(int grade, int period, uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto two = [](int v) { return std::string{char('0' + v / 10), char('0' + v % 10)}; };
  CardContent c;
  c.grade = grade;
  c.period = period;
  c.classText = two(pick(1, 15));
  c.numberText = two(pick(1, 45));
  c.elective = period <= 2 ? char('0' + pick(1, 2)) : ' ';
  if (period == 5) {
    c.subject1 = two(pick(1, 9));
    c.subject2 = two(pick(10, 17));
  }
  for (auto& a : c.answers) a = std::string(1, char('0' + pick(1, 5)));
  if (period == 2)
    for (int q : kShortQuestions) c.answers[q - 1] = {char('0' + pick(0, 9)), char('0' + pick(0, 9)), char('0' + pick(0, 9))};
  return c;
}

namespace {

const Rgb kInk{50, 50, 50};
const Rgb kDropOut{255, 150, 150};

// Drawing in 100-dpi coordinates onto a page of `scale` pixels per unit.
struct Painter {
  PageView page;
  int scale;

  void fill(double x0, double y0, double x1, double y1, Rgb c) const {
    // Bounds are inclusive in units: (x1 + 1) × scale is the first pixel past the right edge.
    // Pixels off the page are skipped.
    for (int64_t y = std::llround(y0 * scale); y < std::llround((y1 + 1) * scale); ++y)
      for (int64_t x = std::llround(x0 * scale); x < std::llround((x1 + 1) * scale); ++x)
        if (page.contains(x, y)) page.setPixel(int32_t(x), int32_t(y), c);
  }
  // Pixels whose centre lies inside the ellipse (outside `hole`, when given).
  template <typename ColourFn>
  void ellipse(double cx, double cy, double rx, double ry, double holeRx, double holeRy, ColourFn colour) const {
    // The box is widened by one unit before and two after, so rounding at either scale cannot clip
    // the ellipse.
    const int64_t y0 = std::llround((cy - ry - 1) * scale), y1 = std::llround((cy + ry + 2) * scale);
    const int64_t x0 = std::llround((cx - rx - 1) * scale), x1 = std::llround((cx + rx + 2) * scale);
    for (int64_t y = y0; y <= y1; ++y)
      for (int64_t x = x0; x <= x1; ++x) {
        // The pixel centre is taken back to units, offset by half a unit so a unit's own centre
        // sits on cx, cy.
        const double u = (x + 0.5) / scale - 0.5 - cx, v = (y + 0.5) / scale - 0.5 - cy;
        if ((u * u) / (rx * rx) + (v * v) / (ry * ry) > 1) continue;
        if (holeRx > 0 && (u * u) / (holeRx * holeRx) + (v * v) / (holeRy * holeRy) <= 1) continue;
        if (page.contains(x, y)) page.setPixel(int32_t(x), int32_t(y), colour());
      }
  }
};

struct Placement {
  const SheetGeometry& sheet;
  const ReaderSettingsRecord& settings;
  int shift;
  // Column 1 is at firstMarkLeft, and each later column lies markPitch further left.
  int markLeft(int column) const { return sheet.firstMarkLeft - (column - 1) * sheet.markPitch; }
  // Centre of a bubble, from the same line arithmetic the engine uses; none
  // for a bubble off the printed card or too far from it to draw.
  std::optional<std::pair<double, double>> centre(const Bubble& b) const {
    if (b.column < 1 || b.column > sheet.markCount || b.line < 1) return std::nullopt;
    // The line offset is rounded half up before being added to the mark bottom, shift and start
    // line.
    const double v = std::trunc((b.line - 1) * settings.line_height + 0.5);
    const double top = std::trunc(sheet.markBottom + shift + settings.start_line + v);
    // This also rejects NaN, since any comparison with NaN is false.
    if (!(std::abs(top) < 1e6)) return std::nullopt;
    return std::pair{markLeft(b.column) + (sheet.markWidth - 1) / 2.0, top + 5.5};
  }
};

void DrawTimingMarks(const Painter& p, const Placement& at, const Degradation& d) {
  const SheetGeometry& s = at.sheet;
  for (int k = 1; k <= s.markCount; ++k) {
    const int left = at.markLeft(k), right = left + s.markWidth - 1;
    int top = s.markTop + at.shift;
    const int bottom = s.markBottom + at.shift;
    const bool broken = k == d.brokenMarkColumn;
    // TooShort keeps only the bottom 8 rows of the broken mark. Split cuts a white gap two units
    // wide, and LightRow blanks one row.
    if (broken && d.broken == BrokenMark::TooShort) top = bottom - 7;
    p.fill(left, top, right, bottom, kInk);
    if (broken && d.broken == BrokenMark::Split) p.fill(left + 3, top, left + 4, bottom, Rgb{255, 255, 255});
    if (broken && d.broken == BrokenMark::LightRow) p.fill(left, top + 5, right, top + 5, Rgb{255, 255, 255});
  }
}

void DrawMark(const Painter& p, double cx, double cy, Stroke stroke, std::mt19937& rng) {
  switch (stroke) {
    case Stroke::Pencil: {
      // Pencil picks a fresh grey from 71 to 142 for each pixel. Partial draws only a small bar
      // left of the centre, and Tick a 2 × 2-unit dot.
      std::uniform_int_distribution<int> grey(71, 142);
      p.ellipse(cx, cy, 4.5, 4.5, 0, 0, [&] {
        const uint8_t g = uint8_t(grey(rng));
        return Rgb{g, g, g};
      });
      break;
    }
    case Stroke::Full:
      p.ellipse(cx, cy, 4.5, 4.5, 0, 0, [] { return kInk; });
      break;
    case Stroke::Light:
      p.ellipse(cx, cy, 4.5, 4.5, 0, 0, [] { return Rgb{125, 125, 125}; });
      break;
    case Stroke::Partial:
      p.fill(cx - 4, cy - 3, cx - 2, cy + 3, kInk);
      break;
    case Stroke::Tick:
      p.fill(cx, cy, cx + 1, cy + 1, kInk);
      break;
  }
}

}  // namespace

GeneratedCard DrawCard(const CardLayoutRecord& layout, const ReaderSettingsRecord& settings,
                       const CardContent& content, int dpi, const Degradation& d, const SheetGeometry& sheet) {
  // Pages drawn at 200 dpi or more use two pixels per unit, all others one.
  const int scale = dpi >= 200 ? 2 : 1;
  GeneratedCard card;
  card.content = content;
  card.fields = CardFields(layout, content.grade, content.period);
  card.page = PageImage(sheet.width * scale, sheet.height * scale);
  const Painter p{card.page.view(), scale};
  const Placement at{sheet, settings, d.shiftY};
  std::mt19937 rng(d.seed);

  // Layers are painted in order and each overwrites the last, so marks cover the printed outlines
  // and noise lands on top of everything. One generator feeds every random draw, so equal content
  // and degradation reproduce the same image.
  DrawTimingMarks(p, at, d);
  // Printed bubbles of every group, in the drop-out colour.
  for (const FieldGroup& g : card.fields)
    for (int i = 0; i < g.count && i < 60; ++i)
      if (const auto c = at.centre(g.bubble(i))) p.ellipse(c->first, c->second, 7, 6, 6, 5, [] { return kDropOut; });
  for (const Bubble& b : d.erased) {
    const auto c = at.centre(b);
    if (!c) continue;
    std::bernoulli_distribution speck(0.3);
    // About 30 % of the pixels of an erased bubble are the darker grey.
    p.ellipse(c->first, c->second, 4.5, 4.5, 0, 0,
              [&] { return speck(rng) ? Rgb{165, 165, 165} : Rgb{200, 200, 200}; });
  }
  for (const FieldGroup& g : card.fields)
    for (int i : MarkedChoices(content, g)) {
      const Bubble b = g.bubble(i);
      const auto c = at.centre(b);
      if (!c) continue;
      const auto it = d.strokes.find(b);
      // A stroke given for this bubble overrides the card-wide default.
      DrawMark(p, c->first, c->second, it == d.strokes.end() ? d.marks : it->second, rng);
    }
  for (const auto& r : d.strays) p.fill(r[0], r[1], r[2], r[3], kInk);
  if (d.noise > 0) {
    std::bernoulli_distribution hit(d.noise);
    std::uniform_int_distribution<int> grey(0, 120);
    const PageView v = card.page.view();
    for (int y = 0; y < v.height; ++y)
      for (int x = 0; x < v.width; ++x)
        if (hit(rng)) {
          const uint8_t g = uint8_t(grey(rng));
          v.setPixel(x, y, {g, g, g});
        }
  }
  card.truth = TruthText(content, card.fields);
  return card;
}

// One key=value line each for the identity fields, for each non-empty answer, and for the expected
// read of every group.
std::string TruthText(const CardContent& c, const std::vector<FieldGroup>& fields) {
  std::string t = "grade=" + std::to_string(c.grade) + "\nperiod=" + std::to_string(c.period) + "\nclass=" +
                  c.classText + "\nnumber=" + c.numberText + "\nelective=" + std::string(1, c.elective) +
                  "\nsubject1=" + c.subject1 + "\nsubject2=" + c.subject2 + "\n";
  for (int q = 1; q <= 60; ++q)
    if (!c.answers[q - 1].empty()) t += "answer." + std::to_string(q) + "=" + c.answers[q - 1] + "\n";
  for (const FieldGroup& g : fields) t += "read." + g.name + "=" + std::to_string(ExpectedRead(c, g)) + "\n";
  return t;
}

bool WriteCard(const GeneratedCard& card, const std::string& imagePath) {
  const PageView v = card.page.view();
  // The page bytes are wrapped in BGR order. The truth text goes to the image path plus ".txt",
  // and the result is false if either write fails.
  const QImage image(v.bits, v.width, v.height, v.stride, QImage::Format_BGR888);
  if (!image.save(QString::fromStdString(imagePath))) return false;
  std::ofstream out(imagePath + ".txt", std::ios::binary);
  out << card.truth;
  return bool(out.flush());
}

std::string FixtureSetupIni() { return std::string(OMR_SOURCE_DIR) + "/tests/support/fixtures/omr_setup.ini"; }
std::string FixtureOmrIni() { return std::string(OMR_SOURCE_DIR) + "/tests/support/fixtures/omr.ini"; }

void LoadFixture() {
  LoadReaderSettingsFrom(FixtureOmrIni());
  LoadCardLayoutFrom(FixtureSetupIni());
}

}  // namespace cardgen
