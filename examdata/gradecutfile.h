#pragma once
// The expected grade cuts of an exam, "등급컷.dat": comma-separated CP949 text,
// one line per row of the grade-cut grid (a header, then per subject its code,
// name and the cuts of grades 1 to 9, as typed), every line ending in CR LF.
// Scoring reads the same file (scoring::ParseGradeCuts). No widgets.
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

// The whole file's text (UTF-8): the fields of each row joined by ",", every
// line ending in CR LF.
std::string GradeCutText(const GradeCutRows& rows);

// Rows of a file's text, from its first line on, at most maxLines lines. The
// separator is found from the first two lines (a comma, else a semicolon, else
// a tab); enclosing double quotes are removed, doubled ones made single, and
// 0x0B turned back into CR LF. No rows for a text without any line.
GradeCutRows ParseGradeCutText(std::string_view text, int maxLines = kGradeCutFileLines);

// The file's rows; nullopt when it cannot be read.
std::optional<GradeCutRows> ReadGradeCutFile(const std::string& path);

// Scoring reads a line as a subject's cuts when its first field is a code
// from 1 to 999, splits it at every comma and counts the whole part of each
// cut. These keep what the screen writes readable that way.

// A cut as scoring can read it and as it was typed: empty, or a number of at
// most three whole digits with an optional decimal part ("85", "85.5"),
// nothing else (no blanks), at most 20 characters (a computed cut may carry
// many decimals).
bool IsGradeCutNumber(std::string_view text);

// The first cut (row, column; columns 2 to 10) of a subject line that is not
// a number, or nullopt.
std::optional<std::pair<size_t, size_t>> FirstCutNotANumber(const GradeCutRows& rows);

// The rows as they are written: the names of subject lines lose their commas,
// which would move every cut after them into the next grade.
GradeCutRows RowsForScoring(GradeCutRows rows);

// Replaces the file through a temporary file beside it. Empty on success, else
// the reason to show (Korean). Every cell must have a CP949 form.
std::string WriteGradeCutFile(const std::string& path, const GradeCutRows& rows);
