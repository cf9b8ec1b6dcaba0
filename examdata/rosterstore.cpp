/*
 * Converts between a grade's roster table and RosterEntry rows. ReadRosterEntries walks the table
 * in key order, and StoreRosterEntries seeks each entry's class-and-number key, then updates that
 * record or appends a new one. RosterEntriesFromSheet and FirstUnstorableName both pass sheet rows
 * through SheetRowEntry, so the name check and the import agree on which rows count.
 * RosterTableOpen opens the table through the shared RosterTableHandle and closes it when the
 * function returns, so each call opens the table anew. A name with bytes CP949 cannot decode
 * travels with those bytes, so reading it and storing it again leaves it unchanged.
 */
#include "examdata/rosterstore.h"

#include <algorithm>
#include <cstdio>

#include "core/cp949.h"
#include "core/fileutil.h"
#include "core/tables.h"
#include "core/textutil.h"

namespace {

// Field texts are taken at most this long before the table cuts them.
constexpr size_t kFieldTextBytes = 50;

// For a class and number that passed IsStorableEntry this always gives two digits: class 3 and
// number 7 form the key "0307".
std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

// Opens the roster table (creating it when missing) in key order; the handle
// closes on every way out.
class RosterTableOpen {
 public:
  RosterTableOpen(const std::string& dbfPath, const std::string& cdxPath) {
    // A result of 0 means the table opened. Only then is the tag selected, so that walking and
    // seeking follow key order; the destructor closes only an opened table.
    opened_ = OpenOrCreateRosterTable(dbfPath, cdxPath) == 0;
    if (opened_) dbf::TableSelectTag(RosterTableHandle, RosterTag);
  }
  ~RosterTableOpen() {
    if (opened_) CloseRosterTable();
  }
  RosterTableOpen(const RosterTableOpen&) = delete;
  RosterTableOpen& operator=(const RosterTableOpen&) = delete;
  bool opened() const { return opened_; }

 private:
  bool opened_ = false;
};

// Reads a field of the current record, converts it to UTF-8 and cuts it to 50 bytes.
std::string StoredText(int field) {
  return CopyTrimmed(FieldUtf8(dbf::TableField(RosterTableHandle, field)), kFieldTextBytes);
}

}  // namespace

int RosterTextValue(std::string_view text) {
  return ParseLeadingInt(text, static_cast<int>(std::min<size_t>(text.size(), 99)));
}

bool IsStorableEntry(const RosterEntry& entry) {
  const int ban = RosterTextValue(entry.ban);
  const int bunho = RosterTextValue(entry.bunho);
  // "3반" gives 3 and is stored; "", "0" and "100" are not, which drops the blank grid rows and
  // sheet headings.
  return ban >= 1 && ban <= 99 && bunho >= 1 && bunho <= 99;
}

std::vector<RosterEntry> ReadRosterEntries(const std::string& dbfPath, const std::string& cdxPath,
                                           int classFilter, bool* opened) {
  std::vector<RosterEntry> entries;
  RosterTableOpen table(dbfPath, cdxPath);
  // Set before the early return, so a caller can tell a table that did not open from an empty one.
  if (opened) *opened = table.opened();
  if (!table.opened()) return entries;
  dbf::Table* t = RosterTableHandle;
  for (int r = dbf::TableTop(t); r == dbf::kOk; r = dbf::TableSkip(t, 1)) {
    // Deleted records stay in the file until a pack, so the walk skips them.
    if (dbf::TableDeleted(t)) continue;
    RosterEntry e{StoredText(kRosterKye), StoredText(kRosterBan), StoredText(kRosterBunho), StoredText(kRosterIrum)};
    if (!cp949::Representable(e.irum)) {
      std::string bytes = dbf::FieldGetText(dbf::TableField(t, kRosterIrum));
      // An all-blank field makes find_last_not_of return npos; npos + 1 is 0, so everything is
      // erased.
      bytes.erase(bytes.find_last_not_of(' ') + 1);
      e.irumAsStored = std::move(bytes);
    }
    // The whole table is read and the filter applied afterwards: a stored class "03" matches
    // filter 3.
    if (classFilter == 0 || RosterTextValue(e.ban) == classFilter) entries.push_back(std::move(e));
  }
  return entries;
}

RosterStoreResult StoreRosterEntries(const std::vector<RosterEntry>& entries, const std::string& dbfPath,
                                     const std::string& cdxPath,
                                     const std::function<void(const std::string&)>& assigned) {
  RosterStoreResult result;
  RosterTableOpen table(dbfPath, cdxPath);
  result.opened = table.opened();
  if (!table.opened()) return result;
  dbf::Table* t = RosterTableHandle;
  for (const RosterEntry& entry : entries) {
    // Rows skipped here are not counted in written.
    if (!IsStorableEntry(entry)) continue;
    const int ban = RosterTextValue(entry.ban);
    const int bunho = RosterTextValue(entry.bunho);
    // When the key is found, its record is overwritten in place. Otherwise a blank record is
    // prepared and the fields are assigned into it before the append.
    const bool found = dbf::TableSeek(t, TwoDigits(ban) + TwoDigits(bunho)) == dbf::kOk;
    bool ok = true;
    if (!found) {
      ok = dbf::TableAppendPrepare(t) == dbf::kOk && dbf::TableAppendStart(t, 0) == dbf::kOk &&
           dbf::TableBlank(t) == dbf::kOk;
    }
    // The loop takes the fields as consecutive numbers from kRosterKye to kRosterIrum, in this
    // array's order. The track goes through "%02d", so "1" becomes "01" and an empty track becomes
    // "00".
    const std::string texts[] = {TwoDigits(RosterTextValue(entry.kye)), TwoDigits(ban), TwoDigits(bunho),
                                 CopyTrimmed(entry.irum, kFieldTextBytes)};
    for (int field = kRosterKye; ok && field <= kRosterIrum; ++field) {
      const std::string& text = texts[field - kRosterKye];
      dbf::Field* f = dbf::TableField(t, field);
      // A name that carries its stored bytes is assigned them raw. Any other name is converted
      // from UTF-8.
      ok = (field == kRosterIrum && entry.irumAsStored ? dbf::FieldAssign(f, *entry.irumAsStored)
                                                        : FieldAssignUtf8(f, text)) == dbf::kOk;
      if (assigned) assigned(text);
    }
    // Each record is appended only after all its fields are assigned, and is flushed before the
    // next one. The first failure stops the loop, so later rows are not stored.
    if (ok && !found) ok = dbf::TableAppend(t) == dbf::kOk;
    if (ok) ok = dbf::TableFlush(t) == dbf::kOk;
    if (!ok) {
      result.failed = true;
      break;
    }
    ++result.written;
  }
  return result;
}

int ImportColumnOfLetter(std::string_view letter) {
  // Only the first character counts: "AB" gives 0, as "A" does.
  if (letter.empty()) return -1;
  const char c = letter.front();
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  return -1;
}

namespace {

// The student of a sheet row, when its class and number cells hold values
// from 1 to 99.
std::optional<RosterEntry> SheetRowEntry(const std::vector<std::string>& row, int classColumn, int numberColumn,
                                         int nameColumn) {
  auto cell = [&row](int column) -> std::string {
    // A column of -1, or one past the row's end, reads as empty, so a short row has no class or
    // number and is dropped.
    return column >= 0 && static_cast<size_t>(column) < row.size() ? row[column] : std::string();
  };
  // A name keeps to one line, as a typed one does: "김\n철수" is "김 철수".
  RosterEntry e{"01", cell(classColumn), cell(numberColumn),
                CopyTrimmed(OneLineText(cell(nameColumn)), kFieldTextBytes)};
  if (!IsStorableEntry(e)) return std::nullopt;
  // "3" becomes "03", the form the store writes and the grid shows.
  e.ban = TwoDigits(RosterTextValue(e.ban));
  e.bunho = TwoDigits(RosterTextValue(e.bunho));
  return e;
}

}  // namespace

std::vector<RosterEntry> RosterEntriesFromSheet(const xl::SheetText& sheet, int classColumn, int numberColumn,
                                                int nameColumn) {
  std::vector<RosterEntry> entries;
  for (const std::vector<std::string>& row : sheet.rows)
    if (auto e = SheetRowEntry(row, classColumn, numberColumn, nameColumn)) entries.push_back(std::move(*e));
  return entries;
}

std::optional<size_t> FirstUnstorableName(const xl::SheetText& sheet, int classColumn, int numberColumn,
                                          int nameColumn) {
  // The same filter as the import, and r counts every sheet row, skipped ones too, so the caller
  // can add it to sheet.firstRow.
  for (size_t r = 0; r < sheet.rows.size(); ++r) {
    const auto e = SheetRowEntry(sheet.rows[r], classColumn, numberColumn, nameColumn);
    if (e && !cp949::Representable(e->irum)) return r;
  }
  return std::nullopt;
}
