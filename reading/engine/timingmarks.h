#pragma once
#include <cstdint>

// Finds the timing marks in the band rows of PageBitmap and rebuilds MarkGrid:
// marks numbered from the right edge, their smoothed bottoms and the boxes of
// every bubble line under them. With draw 1 frames each mark in blue on
// DisplayBitmap. Margins below 1 count as 1; the band is clamped into the page
// and the tables. A page wider than the column table, or one showing more
// marks than the tables hold, yields no marks.
void LocateTimingMarks(int32_t threshold, int32_t leftLimit, int32_t rightMargin, uint8_t draw);
