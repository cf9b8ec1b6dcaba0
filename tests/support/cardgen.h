#pragma once
// Synthetic answer cards drawn from the same card layout and reader settings
// the engine reads (fixtures/omr_setup.ini and fixtures/omr.ini by default),
// with their true content beside them, clean or degraded. See fixtures/README.md
// for the printed geometry.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "reading/engine/boxes.h"
#include "reading/engine/pageimage.h"
#include "reading/readersettings.h"

namespace cardgen {

// A bubble: timing-mark column (1 = rightmost mark) and line (1 = first line
// under the marks).
struct Bubble {
  int column = 0;
  int line = 0;
  friend auto operator<=>(const Bubble&, const Bubble&) = default;
};

// One group of choices, placed as card reading reads it.
struct FieldGroup {
  // "class.0" (tens), "class.1", "number.0", "number.1", "elective",
  // "subject1" / "subject2" (one column of gwa_mark_num choices) or
  // "subject1.0", "subject1.1", ... (two digits), "answer.<q>" (question q),
  // "short.<q>.<d>" (digit d of short-answer question q).
  std::string name;
  bool single = true;  // true: choices down one column (ReadSingleMark); false: across columns (ReadMarkMask)
  int column = 0, line = 0, count = 0, step = 0;
  // Off the grid (0) where the layout's values leave the int range.
  Bubble bubble(int choice) const {
    const int64_t moved = int64_t{single ? line : column} + int64_t{choice} * step;
    return single ? Bubble{column, GridPosition(moved)} : Bubble{GridPosition(moved), line};
  }
};

// The groups of one grade (1-3) and period (1-5) in reading order.
std::vector<FieldGroup> CardFields(const CardLayoutRecord& layout, int grade, int period);

// What is marked on a card, in the texts the card reading produces.
struct CardContent {
  int grade = 1;
  int period = 1;
  std::string classText = "01";   // per digit: '0'-'9' marks that choice, ' ' marks none
  std::string numberText = "01";
  char elective = '1';            // '1' or '2' marks that choice, ' ' none
  // Period 5. One-column codes: "%02d" marks choice code - 1 ("03": third
  // choice). Two-digit codes: per digit, '0'-'9' marks that choice. Blank: none.
  std::string subject1 = "  ";
  std::string subject2 = "  ";
  // answers[q - 1]: the marked choices 1-5 of question q ("24"), or the three
  // characters of a short answer (a digit marks that choice, ' ' none).
  std::array<std::string, 60> answers{};
  // Further marked choices (group name, choice index), e.g. double marks.
  std::vector<std::pair<std::string, int>> extraMarks;
};

// Choice indexes a group has marked under the content.
std::vector<int> MarkedChoices(const CardContent& content, const FieldGroup& group);
// What the engine's reader must answer for the group on a clean card: the
// choice index, -1 or -2 (single), the bit mask (across).
int32_t ExpectedRead(const CardContent& content, const FieldGroup& group);

// A card of valid single marks everywhere, chosen by the seed.
CardContent RandomContent(int grade, int period, uint32_t seed);

// How a pencil mark is drawn.
enum class Stroke {
  Full,     // dark pencil filling the bubble
  Light,    // light grey (125): dark from mark_sen 3 up, missed below
  Partial,  // a short stroke over the bubble's left part (about 20 dark pixels)
  Tick,     // a tiny tick (4 dark pixels): below mark_num
  Pencil,   // grey pencil filling the bubble, each pixel a grey from 71 to 142: dark at mark_sen 4, light when brightened
};

enum class BrokenMark {
  None,
  Split,     // two white columns through the middle: the mark falls in two
  TooShort,  // only 8 rows tall: the mark is lost
  LightRow,  // one white row: bridged, still read
};

struct Degradation {
  int shiftY = 0;                       // everything printed moves down (100-dpi pixels; may be negative)
  double noise = 0;                     // share of pixels turned to a random dark grey
  Stroke marks = Stroke::Full;          // how marks without an entry in strokes are drawn
  std::map<Bubble, Stroke> strokes;     // marks drawn otherwise
  std::vector<Bubble> erased;           // unmarked bubbles holding erasure residue
  std::vector<std::array<int, 4>> strays;  // dark strokes: left, top, right, bottom (100-dpi pixels, inclusive)
  int brokenMarkColumn = 0;             // timing mark drawn broken (1 = rightmost); 0 none
  BrokenMark broken = BrokenMark::None;
  uint32_t seed = 1;
};

// Printed geometry at 100 dpi (scaled for 200 dpi).
struct SheetGeometry {
  int width = 850;
  int height = 1169;
  int markPitch = 20;       // columns from one timing mark to the next
  int markWidth = 8;        // dark columns of a timing mark
  int firstMarkLeft = 812;  // first dark column of mark 1
  int markTop = 22;
  int markBottom = 33;      // bottom row: bubble lines hang from it
  int markCount = 40;
};

struct GeneratedCard {
  PageImage page;
  CardContent content;
  std::vector<FieldGroup> fields;
  std::string truth;  // key=value lines (see WriteTruth)
};

// Draws the card at 100 or 200 dpi.
GeneratedCard DrawCard(const CardLayoutRecord& layout, const ReaderSettingsRecord& settings,
                       const CardContent& content, int dpi = 100, const Degradation& degradation = {},
                       const SheetGeometry& sheet = {});

// The truth text: grade, period, the content's texts, and per group the read
// it must give ("read.<group>=<result>").
std::string TruthText(const CardContent& content, const std::vector<FieldGroup>& fields);

// Writes the page (format by extension: .bmp, .png) and the truth text
// beside it as <imagePath>.txt; false when either cannot be written.
bool WriteCard(const GeneratedCard& card, const std::string& imagePath);

// Paths of the test layout fixture.
std::string FixtureSetupIni();  // fixtures/omr_setup.ini
std::string FixtureOmrIni();    // fixtures/omr.ini

// Loads the fixture into the application-wide ReaderSettings and CardLayout.
void LoadFixture();

}  // namespace cardgen
