#pragma once
// The roster table of a grade as rows of texts: read in class-and-number order,
// written back key by key, and taken from an import sheet. No widgets.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xl/xl.h"

// One student as the roster screen shows it (UTF-8).
struct RosterEntry {
  std::string kye;    // track code
  std::string ban;    // class
  std::string bunho;  // number in the class
  std::string irum;   // name
  // The name's bytes as the table holds them (trailing blanks off), when the
  // code page gives no character for some of them: a name read so and not
  // changed since goes back as it was read.
  std::optional<std::string> irumAsStored;
};

// The integer a text starts with: leading blanks, an optional sign, then digits
// up to the first other character; 0 without digits ("03" and "3반" give 3).
int RosterTextValue(std::string_view text);

// True when class and number are both 1 to 99, the rows that are stored.
bool IsStorableEntry(const RosterEntry& entry);

// The records of the table in class-and-number order, each text trimmed, only
// those of classFilter (1 to 99; 0 takes every class). A missing table is
// created empty first. opened (when given) tells whether the table could be
// opened; a failed open has shown its own box and gives no rows.
std::vector<RosterEntry> ReadRosterEntries(const std::string& dbfPath, const std::string& cdxPath,
                                           int classFilter, bool* opened = nullptr);

struct RosterStoreResult {
  int written = 0;      // rows stored, new and updated alike
  bool opened = false;  // the table could be opened
  bool failed = false;  // a write did not reach the file
};

// Stores every storable entry under the key "%02d%02d" (class, number): the
// record of that key is updated in place, or a new one appended. Track, class
// and number are stored as "%02d" of their values, the name as given (cut to
// the field), or its bytes as stored when it carries them. Nothing is ever removed. assigned, when given, is told each
// field's text after its assignment, in field order. A missing table is
// created empty first.
RosterStoreResult StoreRosterEntries(const std::vector<RosterEntry>& entries, const std::string& dbfPath,
                                     const std::string& cdxPath,
                                     const std::function<void(const std::string&)>& assigned = {});

// The sheet column an import column letter names: "A" the first column of the
// used range, "B" the second, ... (small letters alike); -1 for a text that
// does not start with a letter.
int ImportColumnOfLetter(std::string_view letter);

// The students of an import sheet: every row whose class and number cells
// hold values from 1 to 99 (headings and blank rows fall out), with the track
// "01", class and number as "%02d" and the name on one line (OneLineText)
// trimmed to 50 bytes.
std::vector<RosterEntry> RosterEntriesFromSheet(const xl::SheetText& sheet, int classColumn, int numberColumn,
                                                int nameColumn);

// The index of the first sheet row RosterEntriesFromSheet takes whose name has
// a character the table's code page lacks; nullopt when every name fits.
std::optional<size_t> FirstUnstorableName(const xl::SheetText& sheet, int classColumn, int numberColumn,
                                          int nameColumn);
