#pragma once
// What the settings form does that needs no widget: the rows of its reader and
// layout grids and their texts, writing the settings of one grade and period,
// the card layout's export and import, and the scanner test's page.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/textutil.h"
#include "reading/engine/pageimage.h"
#include "reading/readersettings.h"

constexpr int kReaderRows = 9;   // reader grid rows 1 to 9
constexpr int kLayoutRows = 52;  // layout grid rows 1 to 52

struct ReaderRow {
  const char* label;   // column 1
  const char* remark;  // column 3
};
// Rows 1 to 9 of the reader grid (index = row - 1).
extern const std::array<ReaderRow, kReaderRows> kReaderRowTable;

// Column 2 of reader grid row 1 to 9: integers in decimal, start_line and
// line_height in the general number format (16.68, 6).
std::string ReaderRowText(const ReaderSettingsRecord& s, int row);
// The form the text of reader grid row 1 to 9 takes: the two reals are
// decimals, the other settings whole numbers.
NumberForm ReaderRowForm(int row);
// What a value cell of either grid can hold: a 32-bit integer, and for the
// two reals a whole part within the same range (the rows the engine works
// out of them are 32-bit).
inline constexpr int64_t kLowestSetting = INT32_MIN;
inline constexpr int64_t kHighestSetting = INT32_MAX;
// Takes the text of reader grid row 1 to 9 like atol (the two reals like strtod).
void SetReaderRow(ReaderSettingsRecord& s, int row, std::string_view text);

// Label of layout grid row 1 to 52.
std::string LayoutRowLabel(int row);
// The field that layout grid row 1 to 52 edits, for grade index 0 to 2 and
// period index 0 to 4; rows 33 to 52 are the grade's short-answer fields.
int32_t& LayoutRowField(CardLayoutRecord& layout, int gradeIndex, int periodIndex, int row);

// The ini key of the value that layout grid row 1 to 52 edits.
std::string LayoutRowKey(int gradeIndex, int periodIndex, int row);

// The message refusing a save whose layout holds fault: the row of the grade
// and period shown that edits it (its key where no row does), the usable
// range and the value.
std::string LayoutSaveRefusal(const LayoutFault& fault, int gradeIndex, int periodIndex);

// Rows of the layout grid that the period (index 0 to 4) does not use.
bool LayoutRowHidden(int periodIndex, int row);

// Up to 15 significant digits, no trailing zeros ("16.68", "6").
std::string GeneralNumberText(double value);

// The settings in memory to omr.ini (every reader key but scaner) and to
// setupPath (the 32 keys of the grade and period, then the grade's
// short-answer keys). Throws std::runtime_error when a file cannot be written.
void WriteSettings(const std::string& setupPath, int gradeIndex, int periodIndex);

// Every grade and period of the card layout in memory into the ini file at
// path (540 keys, no time_dap; its other content stays); the reader keys go to
// omr.ini again, unchanged.
void ExportCardLayout(const std::string& path);

// Loads the card layout from the ini file at path (a key it lacks becomes 0)
// and writes it whole into omr_setup.ini, whose time_dap stays. A file that
// cannot be read, holds no card-layout key at all or a value the layout check
// refuses (NewCardLayoutFault against the layout in use) changes nothing: the
// user is told and false is returned.
bool ImportCardLayout(const std::string& path);

// The scanner test on the page bound to the engine: the timing-mark search
// with the settings in memory, then every bubble box of the marks found
// framed on the display copy (red when marked, silver otherwise). Returns 0.
int32_t DrawTestFrames();

// The scanner test's page callback: brings the page to the reading scale,
// frames it, hands the framed copy to show, asks for the next page and counts
// the page. Decodes nothing and stores nothing.
void OnTestPage(PageImage page, uint8_t& stop, const std::function<void(const PageView& framed)>& show);
