#pragma once
// The reader settings the engine works with (kept in omr.ini; loaded and
// saved by reading/readersettings). Pixel values are those of a 100-dpi page.
#include <algorithm>
#include <cstdint>

struct ReaderSettingsRecord {
  int32_t scaner = 1;  // 1: built-in bubble readers; else the external mark reader
  int32_t side = 0;
  int32_t dpi = 0;  // above 0: pages are halved before they are read
  int32_t time_sen = 4;
  int32_t mark_sen = 4;
  int32_t time_start = 20;  // timing band, first row
  int32_t time_last = 34;   // timing band, last row (included)
  int32_t time_left = 10;
  int32_t time_right = 10;
  double start_line = 6.0;     // mark bottom to the top of line 1
  double line_height = 16.68;  // pitch of the bubble lines
  int32_t mark_width = 3;
  int32_t mark_height = 1;
  int32_t mark_num = 10;
  friend bool operator==(const ReaderSettingsRecord&, const ReaderSettingsRecord&) = default;
};

extern ReaderSettingsRecord ReaderSettings;

// Bubble lines computed under every timing mark; set once at start-up.
extern int32_t LineCount;

// Dark threshold of a sensitivity setting 0 to 9: 79 to 223 in steps of 16. A
// stored value outside the form's list counts as its nearest end, so no value
// of omr.ini leaves every bubble unread or overflows.
constexpr int32_t kLeastSensitivity = 0;
constexpr int32_t kMostSensitivity = 9;
constexpr int32_t SensitivityThreshold(int32_t sensitivity) {
  return 16 * (std::clamp(sensitivity, kLeastSensitivity, kMostSensitivity) + 4) + 15;
}
