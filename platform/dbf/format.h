#pragma once
// The bytes of a dBASE table file: the 32-byte header, the 32-byte field
// descriptors ended by 0x0D, then fixed-length records (a deletion flag byte,
// then the fields), then the end-of-file byte 0x1A.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbf/dbf.h"

namespace dbf::format {

constexpr uint8_t kVersion = 0x03;      // dBASE III+ without memo
constexpr uint8_t kCodePage = 0x79;     // Korean, Windows code page 949
constexpr char kTerminator = 0x0D;      // ends the field descriptors
constexpr char kEndOfFile = 0x1A;       // follows the last record
constexpr char kLive = ' ';
constexpr char kDeleted = '*';
constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;

struct FieldDesc {
  std::string name;
  char type = 'C';
  int width = 0;
  int decimals = 0;
  int offset = 0;  // from the start of the record, after the deletion flag
};

struct Layout {
  uint8_t version = kVersion;
  uint8_t codePage = kCodePage;
  uint32_t headerCount = 0;  // the records the table holds
  uint32_t headerLength = 0;
  uint32_t recordLength = 0;
  std::vector<FieldDesc> fields;
};

// Reads the layout of a whole table file; kDamaged when the header, the
// descriptors and the file length contradict each other. What follows the
// counted records is no record: the end-of-file byte, or the remains of an
// append killed before its count was written (less than a record, or one
// whole record); anything longer is damage.
Error ParseTable(std::string_view file, Layout* layout);

// Checks a field list for TableCreate and lays it out; kBadField when a name,
// type or width cannot be stored.
Error LayOut(const FieldInfo* fields, Layout* layout);

// The header and descriptors (ended by 0x0D) of a layout, with the given count
// and the date of today.
std::string HeaderBytes(const Layout& layout, uint32_t count);
// Bytes 1 to 7 of the header: the date of today and the record count.
std::string DateAndCount(uint32_t count);

// Cuts text to at most width bytes without leaving the first byte of a
// two-byte CP949 character at the end.
size_t CutLength(std::string_view text, size_t width);

}  // namespace dbf::format
