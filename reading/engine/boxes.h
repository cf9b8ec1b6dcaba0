#pragma once
#include <algorithm>
#include <cstdint>

// A mark or line number computed from layout values, which may leave the int
// range: such a position lies off the grid (0).
constexpr int32_t GridPosition(int64_t v) { return v < INT32_MIN || v > INT32_MAX ? 0 : static_cast<int32_t>(v); }
// A step between boxes computed from layout values, held in the int range; it
// keeps its direction.
constexpr int32_t GridStep(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Dark pixels of the bubble box (mark 1-based from the right, line 1 to
// LineCount) with level 0's threshold and margins, the box clamped to the
// page; 0 for a box outside the grid. A marked box is framed in red.
int32_t CountDarkPixels(int32_t mark, int32_t line);

// Index of the only marked choice among count boxes down one mark column at
// line + i * step; -1 none, -2 two or more (stops at the second).
int32_t ReadSingleMarkInternal(int32_t mark, int32_t line, int32_t count, int32_t step);

// Bit i set when the box at (mark + i * step, line) is marked, i < count.
int32_t ReadMarkMaskInternal(int32_t mark, int32_t line, int32_t count, int32_t step);
