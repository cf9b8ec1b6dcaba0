// Timing-mark search: column bottoms -> bridged holes -> marks -> mark bottoms
// -> smoothed bottoms -> bubble-line boxes.
#include "reading/engine/timingmarks.h"

#include <algorithm>
#include <cmath>

#include "reading/engine/settings.h"
#include "reading/engine/state.h"

namespace {

constexpr int kHistogramBins = 200;

struct Band {
  int32_t first = 0, last = -1;  // rows, both included; empty when last < first
};

// The settings' band, kept inside the page and the histogram's rows.
Band ClampedBand(int32_t height) {
  Band b;
  b.first = std::max(ReaderSettings.time_start, 0);
  b.last = std::min({ReaderSettings.time_last, height - 1, kHistogramBins - 1});
  return b;
}

inline bool IsDark(const uint8_t* p, int32_t threshold) {
  return p[0] < threshold && p[1] < threshold && p[2] < threshold;
}

// Row at which the longest dark run of column x inside the band ends (the
// upper run on equal lengths), 0 when no run is longer than the mark height.
int32_t ColumnBottom(const PageView& page, int32_t x, const Band& band, int32_t threshold) {
  bool dark[kHistogramBins];
  int32_t run[kHistogramBins];
  const int32_t n = band.last - band.first + 1;
  for (int32_t i = 0; i < n; ++i) dark[i] = IsDark(page.row(band.first + i) + 3 * x, threshold);
  // One-row holes, top to bottom; rows outside the band count as not dark.
  for (int32_t i = 0; i < n; ++i)
    if (!dark[i] && i > 0 && i + 1 < n && dark[i - 1] && dark[i + 1]) dark[i] = true;
  for (int32_t i = 0; i < n; ++i) {
    run[i] = 0;
    if (!dark[i]) continue;
    run[i] = 1;
    if (i > 0 && run[i - 1] > 0) {
      run[i] += run[i - 1];
      run[i - 1] = 0;
    }
  }
  int32_t best = 0, bottom = 0;
  for (int32_t i = 0; i < n; ++i)
    if (run[i] > best) {
      best = run[i];
      bottom = band.first + i;
    }
  return best > kMarkHeight ? bottom : 0;
}

// A single column without a bottom between two columns with one takes the
// bottom of its right neighbour.
void BridgeColumnHoles(int32_t width) {
  int32_t* b = MarkGrid.columnBottom;
  for (int32_t x = 2; x < width - 2; ++x)
    if (b[x] == 0 && b[x - 1] > 0 && b[x + 1] > 0) b[x] = b[x + 1];
}

// Runs of 3 or more columns with a bottom, from the right; false when there
// are more than the tables hold.
bool CollectMarks(int32_t from, int32_t leftLimit) {
  const int32_t* b = MarkGrid.columnBottom;
  int32_t runLength = 0, runRight = 0;
  for (int32_t x = from; x >= leftLimit; --x) {
    if (b[x] != 0) {
      if (runLength == 0) runRight = x;
      ++runLength;
      continue;
    }
    if (runLength >= 3) {
      if (MarkGrid.markCount == kMaxMarks) return false;
      MarkGrid.markLeft[MarkGrid.markCount] = x + 1;
      MarkGrid.markRight[MarkGrid.markCount] = runRight + 1;
      ++MarkGrid.markCount;
    }
    runLength = 0;
  }
  return true;
}

// Lowest row among the most frequent column bottoms of a mark, its right
// neighbour column included.
int32_t MostFrequentBottom(int32_t left, int32_t right) {
  int32_t histogram[kHistogramBins] = {};
  for (int32_t x = left; x <= right; ++x) ++histogram[MarkGrid.columnBottom[x]];
  int32_t best = 0;
  for (int32_t bin = 1; bin < kHistogramBins; ++bin)
    if (histogram[bin] > histogram[best]) best = bin;
  return best;
}

// Median of the bottoms of three neighbouring marks; the ends use the three
// marks at their end.
int32_t SmoothedBottom(int32_t i, int32_t n) {
  int32_t a, b, c;
  if (i == 0) {
    a = 0;
    b = 1;
    c = 2;
    if (b > n - 1) b = i;
    if (c > n - 1) c = b;
  } else if (i == n - 1) {
    a = n - 3;
    b = n - 2;
    c = n - 1;
    if (a < 0) a = b;
  } else {
    a = i - 1;
    b = i;
    c = i + 1;
  }
  const int32_t* m = MarkGrid.markBottom;
  return m[a] + m[b] + m[c] - std::min({m[a], m[b], m[c]}) - std::max({m[a], m[b], m[c]});
}

// trunc toward zero, saturated so that any setting stays a sane row.
int32_t TruncRow(double v) {
  constexpr double kLimit = 1e9;
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -kLimit, kLimit));
}

void ComputeLines(int32_t i, int32_t bottom) {
  MarkGrid.lineTop[i][0] = bottom - kMarkHeight;
  MarkGrid.lineBottom[i][0] = bottom;
  const int32_t lines = GridLineCount();
  for (int32_t u = 1; u <= lines; ++u) {
    const int32_t v = TruncRow((u - 1) * ReaderSettings.line_height + 0.5);
    const int32_t top = TruncRow(bottom + ReaderSettings.start_line + v);
    MarkGrid.lineTop[i][u] = top;
    MarkGrid.lineBottom[i][u] = top + kBoxHeight;
  }
}

}  // namespace

void LocateTimingMarks(int32_t threshold, int32_t leftLimit, int32_t rightMargin, uint8_t draw) {
  MarkGrid.markCount = 0;
  const PageView page = PageBitmap;
  if (page.empty() || page.width > kMaxColumns) return;
  const int32_t width = page.width;
  leftLimit = std::max(leftLimit, 1);
  rightMargin = std::max(rightMargin, 1);
  const Band band = ClampedBand(page.height);

  std::fill_n(MarkGrid.columnBottom, width, 0);
  if (band.last >= band.first)
    for (int32_t x = leftLimit; x < width - rightMargin; ++x)
      MarkGrid.columnBottom[x] = ColumnBottom(page, x, band, threshold);
  BridgeColumnHoles(width);
  // The scan starts at the first column that is never examined, so every mark
  // is closed on its right by a column without a bottom.
  const int64_t from = static_cast<int64_t>(width) - rightMargin;
  if (from >= leftLimit && !CollectMarks(static_cast<int32_t>(from), leftLimit)) {
    MarkGrid.markCount = 0;
    return;
  }

  const int32_t n = MarkGrid.markCount;
  for (int32_t i = 0; i < n; ++i) MarkGrid.markBottom[i] = MostFrequentBottom(MarkGrid.markLeft[i], MarkGrid.markRight[i]);
  for (int32_t i = 0; i < n; ++i) ComputeLines(i, SmoothedBottom(i, n));

  if (draw != 1) return;
  const int64_t mx = SensitivityTable[0].marginX;
  for (int32_t i = 0; i < n; ++i)
    FrameRect(DisplayBitmap, MarkGrid.markLeft[i] - mx, MarkGrid.lineTop[i][0], MarkGrid.markRight[i] + mx,
              MarkGrid.lineBottom[i][0], Rgb{0, 0, 255});
}
