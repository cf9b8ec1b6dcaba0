#pragma once
// The expected grade cuts of an exam, "등급컷.dat": comma-separated CP949 text,
// one line per row of the grade-cut grid (a header, then per subject its code,
// name and the cuts of grades 1 to 9, as typed), every line ending in CR LF.
// Scoring reads the same file (scoring::ParseGradeCuts). No widgets.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Rows of cell texts (UTF-8), the header row first.
using GradeCutRows = std::vector<std::vector<std::string>>;

// Lines a load takes from the file at most.
inline constexpr int kGradeCutFileLines = 44;

// The rows as the grid is set up: the header "과목코드", "과목명", "1등급" to
// "9등급", then the 28 subjects with their codes and names and no cuts.
GradeCutRows BlankGradeCutRows();

// One field as the file holds it: an empty text is two double quotes; double
// quotes are doubled; a text holding a comma or a line break is enclosed in
// double quotes with each line break (CR LF, CR or LF) written as 0x0B; a text
// holding only a double quote is enclosed; any other text is written as it is.
std::string GradeCutField(std::string_view text);

// The whole file's text (UTF-8, or the CP949 bytes of each cell): the fields of each row joined by ",", every
// line ending in CR LF.
std::string GradeCutText(const GradeCutRows& rows);

// Rows of a file's text, from its first line on, at most maxLines lines. The
// separator is found from the first two lines (a comma, else a semicolon, else
// a tab); enclosing double quotes are removed, doubled ones made single, and
// 0x0B turned back into CR LF. No rows for a text without any line.
GradeCutRows ParseGradeCutText(std::string_view text, int maxLines = kGradeCutFileLines);

// What a load read: the file's rows, and the same cells as the file's bytes
// (CP949), so that a cell the code page gives no character for goes back as
// it was read.
struct GradeCutRead {
  GradeCutRows rows;
  GradeCutRows bytes;
};

// The file's rows; nullopt when it cannot be read.
std::optional<GradeCutRead> ReadGradeCutFile(const std::string& path);

// The first cell of rows that has no CP949 form and is not what read (when
// given) holds in the same place; nullopt when every cell can be written.
std::optional<std::pair<size_t, size_t>> FirstUnstorableCell(const GradeCutRows& rows,
                                                             const GradeCutRead* read = nullptr);

// Scoring reads a line as a subject's cuts when its first field is a code
// from 1 to 999, splits it at every comma and counts the whole part of each
// cut. These keep what the screen writes readable that way.

// A cut as scoring can read it: empty, or a number (blanks around it and a
// minus belong to it, a decimal part may follow) from kLowestCut to
// kHighestCut written in at most kCutChars characters (a computed cut may
// carry many decimals; nine of them keep a line within 254 bytes).
inline constexpr int64_t kLowestCut = 0;
inline constexpr int64_t kHighestCut = 999;
inline constexpr size_t kCutChars = 20;

// Why a cut cannot be stored.
enum class CutFault {
  kNone,
  kNotANumber,
  kOutOfRange,   // a number no cut can hold
  kTooLong,      // a number written in more than kCutChars characters
  kControlChar,  // a line break, a tab or another control character (in a workbook)
};
CutFault CheckCutText(std::string_view text);

// A cut cell: row and column (2 to 10) of a subject line.
struct CutCell {
  size_t row = 0, column = 0;
  CutFault fault = CutFault::kNone;
  friend bool operator==(const CutCell&, const CutCell&) = default;
};

// The first cut of a subject line that cannot be stored, or nullopt. A cell
// whose text is the same cell's of asRead (the rows as the file gave them),
// when given, is not judged: what the program read it takes back.
std::optional<CutCell> FirstRefusedCut(const GradeCutRows& rows, const GradeCutRows* asRead = nullptr);

// The rows with every cut that differs from asRead's (when given) written
// clean, without the blanks around it.
GradeCutRows TrimTypedCuts(GradeCutRows rows, const GradeCutRows* asRead = nullptr);

// A workbook's rows made fit for the grid: the first cut holding a control
// character (a line break, a tab, ...) is returned, and nothing changed;
// otherwise every other cell is brought onto one line (OneLineText), every
// cut written without the blanks around it, and nullopt returned.
std::optional<CutCell> CleanDownloadedCuts(GradeCutRows& rows);

// The rows as they are written: the names of subject lines lose their commas,
// which would move every cut after them into the next grade.
GradeCutRows RowsForScoring(GradeCutRows rows);

// Replaces the file through a temporary file beside it with the rows as
// RowsForScoring gives them. Empty on success, else the reason to show
// (Korean). A cell holding what read (when given) holds in the same place is
// written with the bytes it was read with; every other cell must have a CP949
// form.
std::string WriteGradeCutFile(const std::string& path, const GradeCutRows& rows,
                              const GradeCutRead* read = nullptr);
