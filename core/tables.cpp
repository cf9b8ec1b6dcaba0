/*
 * Defines the roster and card schemas, the engine context and the program-wide table handles and
 * tag pointers. The create and open functions of both tables go through the shared Create and Open
 * helpers, and each helper first closes any handle still open. After an open, the tag pointers are
 * looked up by name on the new handle. They are nulled whenever their table is closed, reopened or
 * created. Create only builds a missing table and closes it again, so the OpenOrCreate functions
 * open the table after it. The UTF-8 wrappers convert through the cp949 helpers on each call to
 * the engine.
 */
#include "core/tables.h"

#include <sys/stat.h>

#include "core/cp949.h"
#include "core/fileutil.h"
#include "core/uihooks.h"

dbf::Engine EngineContext;

// Entry order must follow RosterField, which numbers KYE as 1, BAN as 2 and so on; a null-named
// entry ends each array.
const dbf::FieldInfo RosterFields[] = {
    {"KYE", 'C', 2, 0, 0},   {"BAN", 'C', 2, 0, 0},  {"BUNHO", 'C', 2, 0, 0},
    {"IRUM", 'C', 20, 0, 0}, {"BIGO", 'C', 50, 0, 0}, {nullptr, 0, 0, 0, 0},
};
const dbf::TagInfo RosterTags[] = {
    {"TAG_HAKBUN", "BAN+BUNHO", nullptr, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};
// Same for CardField: KYOSI is field 1 and IMAGE1 is field 9.
const dbf::FieldInfo CardFields[] = {
    {"KYOSI", 'C', 1, 0, 0},     {"BAN", 'C', 2, 0, 0},     {"BUNHO", 'C', 2, 0, 0},
    {"YHYUNG", 'C', 2, 0, 0},    {"GWA1", 'C', 2, 0, 0},    {"GWA2", 'C', 2, 0, 0},
    {"MUNHANG", 'C', 300, 0, 0}, {"JUGWAN", 'C', 50, 0, 0}, {"IMAGE1", 'C', 50, 0, 0},
    {nullptr, 0, 0, 0, 0},
};
const dbf::TagInfo CardTags[] = {
    {"TAG_HAKBUN", "KYOSI+BAN+BUNHO", nullptr, 0, 0},
    {"TAG_IMAGE", "IMAGE1", nullptr, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0},
};

dbf::Table* RosterTableHandle = nullptr;
dbf::Tag* RosterTag = nullptr;
dbf::Table* CardTableHandle = nullptr;
dbf::Tag* CardKeyTag = nullptr;
dbf::Tag* CardImageTag = nullptr;
std::array<std::string, 10> FieldText;

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Takes the handle by reference so that the caller's pointer is nulled after the flush and close.
void Close(dbf::Table*& table) {
  dbf::TableFlush(table);
  dbf::TableClose(table);
  table = nullptr;
}

// Creation starts from nothing, but only where there is nothing: a table that
// exists and merely cannot be read stays for the open to report. A creation
// that fails (a full disk) leaves no file and is told at once, naming it.
int Create(const std::string& tablePath, const std::string& indexPath, const dbf::FieldInfo* fields,
           const dbf::TagInfo* tags, dbf::Table*& handle) {
  if (handle) Close(handle);
  if (Exists(tablePath)) return 0;
  // Removed so that the new empty table does not meet an index built for earlier records.
  DeleteFileForced(indexPath);
  handle = dbf::TableCreate(&EngineContext, tablePath, fields, tags);
  // kExists means the table appeared between the existence test and the create; it is then left
  // for the open and not reported here.
  if (!handle && EngineContext.lastError != dbf::Error::kExists) {
    WarnFileFailure(tablePath, true);
    return -1;
  }
  // The created table is not kept open and callers reach it through Open; when the create found
  // the table already there, the handle is already null.
  Close(handle);
  return 0;
}

// An open handle is closed first: two handles on one file would each keep
// their own copy of the records. A table whose fields are not the schema's
// is refused untouched: read with other widths every field would shift, and
// the callers write what they read.
int Open(const std::string& tablePath, const dbf::FieldInfo* fields, const dbf::TagInfo* tags, dbf::Table*& handle,
         dbf::OpenMode mode) {
  if (handle) Close(handle);
  // The engine's open takes the tags before the fields, the reverse of TableCreate.
  handle = dbf::TableOpen(&EngineContext, tablePath, tags, fields, mode);
  if (handle) return 0;
  ui::MessageBox(tablePath + " 파일을 열 수 없습니다", "오류", ui::kFlagError);
  return -1;
}

}  // namespace

void TableEngineStart() { dbf::EngineStart(&EngineContext); }

void TableEngineEnd() {
  dbf::EngineCloseAll(&EngineContext);
  dbf::EngineEnd(&EngineContext);
  // EngineCloseAll leaves these globals pointing at closed tables, so they are nulled to keep the
  // rule that a handle is null when its table is closed.
  RosterTableHandle = CardTableHandle = nullptr;
  RosterTag = CardKeyTag = CardImageTag = nullptr;
}

int CreateRosterTable(const std::string& tablePath, const std::string& indexPath) {
  RosterTag = nullptr;
  return Create(tablePath, indexPath, RosterFields, RosterTags, RosterTableHandle);
}

int OpenRosterTable(const std::string& tablePath, dbf::OpenMode mode) {
  // Nulled first so that a failed open leaves no tag of the table just closed.
  RosterTag = nullptr;
  if (Open(tablePath, RosterFields, RosterTags, RosterTableHandle, mode) != 0) return -1;
  RosterTag = dbf::TableTag(RosterTableHandle, "TAG_HAKBUN");
  return 0;
}

void CloseRosterTable() {
  Close(RosterTableHandle);
  RosterTag = nullptr;
}

int CreateCardTable(const std::string& tablePath, const std::string& indexPath) {
  CardKeyTag = CardImageTag = nullptr;
  return Create(tablePath, indexPath, CardFields, CardTags, CardTableHandle);
}

int OpenOrCreateRosterTable(const std::string& tablePath, const std::string& indexPath) {
  // An unreadable file that exists still goes through Create, which returns 0 without touching it,
  // so the open that follows shows the single box.
  if (!CanReadFile(tablePath) && CreateRosterTable(tablePath, indexPath) != 0) return -1;
  return OpenRosterTable(tablePath);
}

int OpenOrCreateCardTable(const std::string& tablePath, const std::string& indexPath, bool withTags) {
  if (!CanReadFile(tablePath) && CreateCardTable(tablePath, indexPath) != 0) return -1;
  return OpenCardTable(tablePath, withTags);
}

int OpenCardTable(const std::string& tablePath, bool withTags, dbf::OpenMode mode) {
  CardKeyTag = CardImageTag = nullptr;
  if (Open(tablePath, CardFields, withTags ? CardTags : nullptr, CardTableHandle, mode) != 0) return -1;
  if (!withTags) return 0;
  CardKeyTag = dbf::TableTag(CardTableHandle, "TAG_HAKBUN");
  CardImageTag = dbf::TableTag(CardTableHandle, "TAG_IMAGE");
  return 0;
}

void CloseCardTable() {
  Close(CardTableHandle);
  CardKeyTag = CardImageTag = nullptr;
}

// j is numbered as CardField numbers the fields: 1 for KYOSI through 9 for IMAGE1.
std::string CardFieldText(int j) { return FieldUtf8(dbf::TableField(CardTableHandle, j)); }

std::string FieldUtf8(dbf::Field* field) { return cp949::FieldToUtf8(dbf::FieldGetText(field)); }

int FieldAssignUtf8(dbf::Field* field, std::string_view utf8) {
  return dbf::FieldAssign(field, cp949::FromUtf8Lossy(utf8));
}

int TableSeekUtf8(dbf::Table* table, std::string_view utf8Key) {
  return dbf::TableSeek(table, cp949::FromUtf8Lossy(utf8Key));
}
