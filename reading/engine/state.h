#pragma once
// Application-wide engine state: one page at a time, fixed-size tables.
#include <cstdint>
#include <string>

#include "reading/engine/pageimage.h"

constexpr int kSensitivityLevels = 5;
constexpr int kMaxMarks = 200;      // timing marks a page may hold
constexpr int kMaxColumns = 10000;  // pixel columns a page may hold
constexpr int kMaxLines = 200;      // line 0 (the mark itself) and bubble lines 1 to 199
constexpr int kMarkHeight = 8;      // a timing mark's box spans its bottom row and 8 above
constexpr int kBoxHeight = 11;      // a bubble box spans its top row and 11 below
constexpr size_t kMaxTimingErrorBytes = 10000;

struct SensitivityLevel {
  int32_t threshold = 159;   // a pixel is dark when blue, green and red are all below it
  int32_t minDarkPixels = 5; // a box is marked at this many dark pixels
  int32_t marginX = 0;       // widening of boxes and mark frames, left and right
  int32_t marginY = 0;       // widening of boxes, up and down
};

extern SensitivityLevel SensitivityTable[kSensitivityLevels];

struct MarkGridTables {
  int32_t markCount = 0;
  // Index 0 is mark 1, the rightmost mark. markLeft is the first dark column,
  // markRight the column just right of the last one.
  int32_t markLeft[kMaxMarks] = {};
  int32_t markRight[kMaxMarks] = {};
  int32_t markBottom[kMaxMarks] = {};  // before smoothing
  int32_t columnBottom[kMaxColumns] = {};
  int32_t lineTop[kMaxMarks][kMaxLines] = {};
  int32_t lineBottom[kMaxMarks][kMaxLines] = {};
};

extern MarkGridTables MarkGrid;

struct TimingErrorList {
  int32_t count = 0;
  std::string text;  // entries joined by ", "
};

extern TimingErrorList TimingErrorText;

// The page being read and its display copy, set by whoever hands the engine a
// page (see ScopedPage); the engine never allocates or frees them. An empty
// display copy means nothing is drawn.
extern PageView PageBitmap;
extern PageView DisplayBitmap;

// Binds a page and its display copy for the lifetime of the object.
class ScopedPage {
 public:
  ScopedPage(PageView page, PageView display) {
    PageBitmap = page;
    DisplayBitmap = display;
  }
  ~ScopedPage() {
    PageBitmap = {};
    DisplayBitmap = {};
  }
  ScopedPage(const ScopedPage&) = delete;
  ScopedPage& operator=(const ScopedPage&) = delete;
};

// Stores the four values at the level; a level outside 0 to 4 is ignored.
void SetSensitivityLevel(int32_t level, int32_t threshold, int32_t minDarkPixels, int32_t marginX, int32_t marginY);

void ClearTimingErrors();
// Appends an entry (", " between entries); the text stops growing at 10,000
// bytes, never inside a character.
void AddTimingError(const std::string& text);

// Line numbers the grid holds: LineCount, bounded by the tables.
int32_t GridLineCount();
