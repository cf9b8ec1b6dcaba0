/*
 * Counts dark pixels in the bubble boxes of MarkGrid on PageBitmap and turns the counts into
 * answers: CountDarkPixels measures one box and frames it in red when marked,
 * ReadSingleMarkInternal walks boxes down one mark column for a single choice, and
 * ReadMarkMaskInternal walks across marks along one line for a bit mask. All of them use level 0
 * of SensitivityTable, so that level and LocateTimingMarks must be set up first.
 */
#include "reading/engine/boxes.h"

#include <algorithm>

#include "reading/engine/state.h"

namespace {

// A position past the int range becomes 0, which CountDarkPixels answers with 0 like any box off
// the grid.
int32_t Advance(int32_t start, int32_t i, int32_t step) {
  return GridPosition(static_cast<int64_t>(start) + static_cast<int64_t>(i) * step);
}

bool IsMarked(int32_t count) { return count >= SensitivityTable[0].minDarkPixels; }

// True when the position and every later one of the group lie outside 1 to
// limit, so the rest of a huge group need not be walked box by box.
bool RestOutside(int32_t start, int32_t i, int32_t step, int32_t limit) {
  const int64_t v = static_cast<int64_t>(start) + static_cast<int64_t>(i) * step;
  return (v > limit && step >= 0) || (v < 1 && step <= 0);
}

}  // namespace

int32_t CountDarkPixels(int32_t mark, int32_t line) {
  if (mark < 1 || mark > MarkGrid.markCount || line < 1 || line > GridLineCount()) return 0;
  const int32_t i = mark - 1;
  const SensitivityLevel& level = SensitivityTable[0];
  const PageView page = PageBitmap;
  if (page.empty()) return 0;
  int64_t left = int64_t(MarkGrid.markLeft[i]) - level.marginX;
  int64_t right = int64_t(MarkGrid.markRight[i]) + level.marginX;
  int64_t top = int64_t(MarkGrid.lineTop[i][line]) - level.marginY;
  int64_t bottom = int64_t(MarkGrid.lineBottom[i][line]) + level.marginY;
  left = std::max<int64_t>(left, 0);
  // Clamping keeps every pixel read inside the page; a box wholly off the page leaves left above
  // right or top above bottom, and the loops then count nothing.
  right = std::min<int64_t>(right, page.width - 1);
  top = std::max<int64_t>(top, 0);
  bottom = std::min<int64_t>(bottom, page.height - 1);

  int32_t count = 0;
  const int32_t t = level.threshold;
  for (int64_t y = top; y <= bottom; ++y) {
    const uint8_t* p = page.row(int32_t(y)) + 3 * left;
    for (int64_t x = left; x <= right; ++x, p += 3) count += p[0] < t && p[1] < t && p[2] < t;
  }
  if (IsMarked(count)) FrameRect(DisplayBitmap, left, top, right, bottom, Rgb{255, 0, 0});
  return count;
}

int32_t ReadSingleMarkInternal(int32_t mark, int32_t line, int32_t count, int32_t step) {
  int32_t result = -1;
  for (int32_t i = 0; i < count; ++i) {
    // A box off the grid reads 0 pixels, so the rest may be skipped only when 0 counts as
    // unmarked, that is when minDarkPixels is above 0.
    if (RestOutside(line, i, step, GridLineCount()) && !IsMarked(0)) break;
    if (step == 0 && i == 2) break;  // the same box again: the answer is settled
    if (!IsMarked(CountDarkPixels(mark, Advance(line, i, step)))) continue;
    if (result != -1) return -2;
    result = i;
  }
  return result;
}

int32_t ReadMarkMaskInternal(int32_t mark, int32_t line, int32_t count, int32_t step) {
  uint32_t mask = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Boxes from bit 32 on set no bit but are still counted so that marked ones get their red
    // frame; the walk stops there only when step 0 repeats the same box or the rest lies off the
    // grid.
    if (i >= 32 && (step == 0 || RestOutside(mark, i, step, MarkGrid.markCount))) break;
    if (IsMarked(CountDarkPixels(Advance(mark, i, step), line)) && i < 32) mask |= 1u << i;
  }
  return static_cast<int32_t>(mask);
}
