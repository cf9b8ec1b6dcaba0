/*
 * Holds the engine's shared tables and page views, and keeps sensitivity levels and timing-error
 * text within their bounds.
 */
#include "reading/engine/state.h"

#include <algorithm>

#include "reading/engine/settings.h"

SensitivityLevel SensitivityTable[kSensitivityLevels];
MarkGridTables MarkGrid;
TimingErrorList TimingErrorText;
PageView PageBitmap;
PageView DisplayBitmap;

void SetSensitivityLevel(int32_t level, int32_t threshold, int32_t minDarkPixels, int32_t marginX, int32_t marginY) {
  if (level < 0 || level >= kSensitivityLevels) return;
  SensitivityTable[level] = {threshold, minDarkPixels, marginX, marginY};
}

void ClearTimingErrors() {
  TimingErrorText.count = 0;
  TimingErrorText.text.clear();
}

void AddTimingError(const std::string& text) {
  ++TimingErrorText.count;
  std::string& out = TimingErrorText.text;
  std::string entry = TimingErrorText.count > 1 ? ", " + text : text;
  if (out.size() + entry.size() > kMaxTimingErrorBytes) {
    // Room left, moved back while it points at a UTF-8 continuation byte so the cut falls on a
    // character start; the count still grows when the entry is cut or dropped.
    size_t keep = kMaxTimingErrorBytes - std::min(out.size(), kMaxTimingErrorBytes);
    while (keep > 0 && keep < entry.size() && (static_cast<unsigned char>(entry[keep]) & 0xC0) == 0x80) --keep;
    entry.resize(keep);
  }
  out += entry;
}

// A LineCount of 250 gives 199, the last line the tables hold.
int32_t GridLineCount() { return std::clamp<int32_t>(LineCount, 0, kMaxLines - 1); }
