#pragma once
// A small xBase table engine: genuine dBASE III+ tables (code page byte 0x79,
// Korean 949) with index tags kept in memory and rebuilt when a table opens.
// Tables here hold thousands of records, so a table is read whole at open and
// every change is written through to its file at once.
//
// Field texts are raw bytes as stored (CP949 for the program's tables), blank
// padded to the field width. Errors are values: no operation throws, shows
// anything or exits, and every operation on a null handle does nothing and
// reports failure.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dbf {

// Results of the positioning and writing operations.
enum Status : int {
  kOk = 0,
  kEnd = 1,       // no record there: before the first, past the last, or an empty table
  kNotFound = 2,  // TableSeek: no record has exactly this key
  kFailed = -1,   // null handle, bad argument, or the file could not be written
};

// Why the last TableOpen or TableCreate of an engine failed.
enum class Error {
  kNone,
  kNotStarted,   // the engine was not started
  kMissing,      // the file does not exist
  kCannotOpen,   // the file exists but cannot be opened for reading and writing
  kAlreadyOpen,  // this engine has the file open already
  kNotATable,    // the file is not a dBASE table
  kDamaged,      // the header or the field descriptors contradict each other or the file
  kWrongFields,  // TableOpen: the fields' types or widths are not the ones asked for
  kBadTag,       // a tag names a field the table does not have
  kBadField,     // a field description cannot be stored
  kExists,       // TableCreate: the file exists already
  kWriteFailed,  // the file could not be written
};
const char* ErrorText(Error e);

// One field of TableCreate's description; a list ends with a null name.
struct FieldInfo {
  const char* name;  // at most 10 characters
  char type;         // 'C'
  int width;         // 1 to 65535 for 'C'
  int decimals;
  int nulls;  // null support; not kept
};

// One index tag; a list ends with a null name. The expression joins fields with
// '+' ("BAN+BUNHO"); keys are ascending and may repeat.
struct TagInfo {
  const char* name;
  const char* expression;
  const char* filter;  // not supported: must be null or empty
  int unique;          // not supported: must be 0
  int descending;      // not supported: must be 0
};

class Table;
class Tag;
class Field;

// The engine's context: the tables it has open.
class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Error lastError = Error::kNone;
  bool started = false;
  std::vector<std::unique_ptr<Table>> tables;
};

int EngineStart(Engine* engine);
int EngineCloseAll(Engine* engine);  // flushes and closes every open table
int EngineEnd(Engine* engine);       // closes every table; the engine is no longer started

// Creates the table file (which must not exist yet) with the fields and tags
// and returns it open and empty; null on failure (see engine->lastError).
Table* TableCreate(Engine* engine, const std::string& path, const FieldInfo* fields, const TagInfo* tags);
// What an open may write. A killed append can leave the remains of a record
// past the counted ones, or a counted record without its deletion flag; both
// read as they should at once. kMend sets the file right at the open; kAsIs
// writes nothing (an open that only looks), and the file is set right by the
// table's first change or by TableMend.
enum class OpenMode { kMend, kAsIs };

// Opens an existing table and builds the given tags over it (tags may be null);
// null on failure (see engine->lastError). With fields, the table must have
// exactly those fields' types and widths in that order (names are not
// compared). A table refused for any reason is left as it is.
Table* TableOpen(Engine* engine, const std::string& path, const TagInfo* tags, const FieldInfo* fields = nullptr,
                 OpenMode mode = OpenMode::kMend);
// Sets right what a kAsIs open left as it found it (nothing to do otherwise).
int TableMend(Table* table);
int TableClose(Table* table);  // flushes, closes and frees the table
int TableFlush(Table* table);  // pending changes reach the disk

Tag* TableTag(Table* table, std::string_view name);  // null when there is no such tag
int TableSelectTag(Table* table, Tag* tag);          // null tag: record order

int TableTop(Table* table);              // kOk: first record current; kEnd: none
int TableSkip(Table* table, long count); // kOk: moved; kEnd: moved past the last (or first)
// kOk: the first record (in the selected tag's order) whose key is exactly key
// is current. A key shorter than the tag is blank padded; without a selected
// tag nothing is found.
int TableSeek(Table* table, std::string_view key);
long TableRecordNumber(Table* table);  // 1-based; 0 when no record is current; -1 on a null table
int TableGo(Table* table, long number);
long TableRecordCount(Table* table);  // records in the file, deleted ones included; -1 on a null table
bool TableDeleted(Table* table);      // the current record is marked deleted

int TableFieldCount(Table* table);
Field* TableField(Table* table, int j);  // j from 1; null when out of range
std::string FieldName(Field* field);
int FieldWidth(Field* field);
// The current record's field at its full width, blank padded; empty on a null
// field, blanks when no record is current.
std::string FieldGetText(Field* field);
// Sets the field of the current record (or of the record being appended),
// blank padded or cut to the width; a cut never leaves half of a two-byte
// character. An existing record is written through and its tag keys follow.
int FieldAssign(Field* field, std::string_view text);

int TableAppendPrepare(Table* table);
int TableAppendStart(Table* table, int memoFlag);  // begins a new record from the current one
int TableBlank(Table* table);                      // blanks the record being appended
int TableAppend(Table* table);                     // adds it to the file and the tags; current
int TableDelete(Table* table);                     // marks the current record deleted
// Removes the marked records (the file is rewritten beside itself and renamed
// over) and rebuilds the tags; the first record becomes current.
int TablePack(Table* table);
// Removes the records of the given numbers, and any marked deleted, in one
// step, without marking anything first: as TablePack, the table without them
// is written beside the file and renamed over it, so a failure (a full disk)
// leaves the file and the table in memory as they were. A number out of range
// fails the same way.
int TableDeleteRecords(Table* table, const std::vector<long>& numbers);

}  // namespace dbf
