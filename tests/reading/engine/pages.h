#pragma once
// Small hand-made pages for the engine's tests.
#include <QString>
#include <QStringList>

#include "reading/engine/engine.h"

inline const Rgb kInk{0, 0, 0};
inline const Rgb kWhite{255, 255, 255};

// Fills the rectangle of columns x0..x1 and rows y0..y1 (inclusive).
inline void Fill(PageImage& img, int x0, int y0, int x1, int y1, Rgb c = kInk) {
  PageView v = img.view();
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (v.contains(x, y)) v.setPixel(x, y, c);
}

// The engine's settings and tables as at start-up.
inline void ResetEngine() {
  ReaderSettings = ReaderSettingsRecord{};
  LineCount = 100;
  for (auto& level : SensitivityTable) level = SensitivityLevel{};
  ClearTimingErrors();
}

// Marks found by the last search as "left-right" pairs from the right edge.
inline QString FoundMarks() {
  QStringList out;
  for (int i = 0; i < MarkGrid.markCount; ++i)
    out << QStringLiteral("%1-%2").arg(MarkGrid.markLeft[i]).arg(MarkGrid.markRight[i]);
  return out.join(',');
}

// Runs the search over a page (no display copy).
inline void Locate(PageImage& page, int threshold = 143, int left = 1, int right = 1) {
  ScopedPage scope(page.view(), {});
  LocateTimingMarks(threshold, left, right, 1);
}
