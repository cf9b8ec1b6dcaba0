#pragma once
// The roster and card tables over the dBASE engine (platform/dbf): their
// schemas and tags, the program-wide handles, and their create, open and close.
//
// The engine's own operations (TableTop, TableSkip, TableSeek, TableField,
// FieldGetText, FieldAssign, ...) take the handles below directly and find
// themselves by argument type; their texts are the CP949 bytes of the file.
// The functions here that give or take text (CardFieldText, FieldUtf8,
// FieldAssignUtf8, TableSeekUtf8) speak UTF-8.
#include <array>
#include <string>
#include <string_view>

#include "platform/dbf/dbf.h"

// The engine lives from the main window's creation to its destruction.
void TableEngineStart();
void TableEngineEnd();  // closes every table, then ends the engine

// The engine's context, handed to every create and open.
extern dbf::Engine EngineContext;

// Class roster of a grade ("Name%d.dbf"): KYE 2, BAN 2, BUNHO 2, IRUM 20,
// BIGO 50; tag TAG_HAKBUN on BAN+BUNHO.
extern const dbf::FieldInfo RosterFields[];
extern const dbf::TagInfo RosterTags[];
enum RosterField { kRosterKye = 1, kRosterBan, kRosterBunho, kRosterIrum, kRosterBigo };

// Read answer cards of an exam ("omr.dbf"): KYOSI 1, BAN 2, BUNHO 2, YHYUNG 2,
// GWA1 2, GWA2 2, MUNHANG 300, JUGWAN 50, IMAGE1 50; tags TAG_HAKBUN on
// KYOSI+BAN+BUNHO and TAG_IMAGE on IMAGE1.
extern const dbf::FieldInfo CardFields[];
extern const dbf::TagInfo CardTags[];
enum CardField {
  kCardKyosi = 1,
  kCardBan,
  kCardBunho,
  kCardYhyung,
  kCardGwa1,
  kCardGwa2,
  kCardMunhang,
  kCardJugwan,
  kCardImage1,
};

// Valid between an open and the next close; null otherwise (the engine's
// operations on a null handle do nothing and report failure).
extern dbf::Table* RosterTableHandle;
extern dbf::Tag* RosterTag;  // TAG_HAKBUN
extern dbf::Table* CardTableHandle;
extern dbf::Tag* CardKeyTag;    // TAG_HAKBUN
extern dbf::Tag* CardImageTag;  // TAG_IMAGE

// Shared scratch for the field texts of the record in hand (UTF-8, at most
// 100 CP949 bytes each by convention of the callers).
extern std::array<std::string, 10> FieldText;

// Creates the table empty when its file does not exist, deleting a leftover
// index file first. A table file that exists is never touched, also when it
// cannot be read: the open that follows reports it. 0, or -1 when the file
// could not be created: no file is left and the user has been told, naming it.
int CreateRosterTable(const std::string& tablePath, const std::string& indexPath);
// 0 with RosterTableHandle and RosterTag set; -1 after the box
// "<path> 파일을 열 수 없습니다" (caption "오류"), the handle null. A damaged
// table, or one whose field types and widths are not the schema's, gets the
// same box and is left as it is. kAsIs: the open writes nothing (see
// dbf::OpenMode).
int OpenRosterTable(const std::string& tablePath, dbf::OpenMode mode = dbf::OpenMode::kMend);
void CloseRosterTable();  // flushes and closes; the handles become null

int CreateCardTable(const std::string& tablePath, const std::string& indexPath);
// As OpenRosterTable, with CardKeyTag and CardImageTag. Without tags (a
// reader of every record in record order) they stay null and are not built.
int OpenCardTable(const std::string& tablePath, bool withTags = true, dbf::OpenMode mode = dbf::OpenMode::kMend);
void CloseCardTable();

// Create when missing, then open: 0, or -1 after one box (a table that could
// not be created is told by the creation, not again by the open).
int OpenOrCreateRosterTable(const std::string& tablePath, const std::string& indexPath);
int OpenOrCreateCardTable(const std::string& tablePath, const std::string& indexPath, bool withTags = true);

// Field j (1 to 9) of the current card record at its full width, blank padded.
std::string CardFieldText(int j);

// The field of the current record as UTF-8, blank padded as stored; a half
// character that a cut at the field's width left at its end reads as a blank.
std::string FieldUtf8(dbf::Field* field);
// Sets the field from UTF-8 (a character without a CP949 form becomes '?'),
// blank padded or cut to the width without splitting a character.
int FieldAssignUtf8(dbf::Field* field, std::string_view utf8);
// TableSeek with a UTF-8 key.
int TableSeekUtf8(dbf::Table* table, std::string_view utf8Key);
