#pragma once
// BIFF8 workbook streams: records split and joined, the shared string table,
// cell records decoded. Used by the .xls book and by the active-sheet reader.
#include <string>
#include <vector>

#include "platform/xl/bytes.h"

namespace xl::biff {

enum : uint16_t {
  kFormula = 0x0006, kEof = 0x000A, kExternSheet = 0x0017, kName = 0x0018, kFilePass = 0x002F,
  kContinue = 0x003C, kWindow1 = 0x003D, kColInfo = 0x007D, kBoundSheet = 0x0085, kMulRk = 0x00BD,
  kMulBlank = 0x00BE, kRString = 0x00D6, kDbCell = 0x00D7, kMergedCells = 0x00E5, kMsoDrawing = 0x00EC,
  kSst = 0x00FC, kLabelSst = 0x00FD, kExtSst = 0x00FF, kObj = 0x005D, kSupBook = 0x01AE,
  kDimensions = 0x0200, kBlank = 0x0201, kNumber = 0x0203, kLabel = 0x0204, kBoolErr = 0x0205,
  kString = 0x0207, kRow = 0x0208, kIndex = 0x020B, kArray = 0x0221, kTable = 0x0236,
  kWindow2 = 0x023E, kRk = 0x027E, kBof = 0x0809, kShrFmla = 0x04BC, kFormat = 0x041E, kXf = 0x00E0,
  kSelection = 0x001D, kPane = 0x0041, kScl = 0x00A0, kPlv = 0x088B, kRrTabId = 0x013D,
  kTxo = 0x01B6, kNote = 0x001C, kMsoDrawingSelection = 0x00ED,
};

constexpr size_t kMaxRecordData = 8224;

struct Record {
  uint16_t type = 0;
  Bytes data;
};

// Splits a stream into records; a record longer than the rest of the stream
// is an error.
// offsets (when given) receives each record's position in the stream.
std::string SplitRecords(const Bytes& stream, std::vector<Record>& out, std::vector<size_t>* offsets = nullptr);

// A string of the shared string table with what it carries beside its text
// (formatting runs and phonetic data), so that it is written back unchanged.
struct RichString {
  std::u16string text;
  Bytes runs;  // 4 bytes per run
  Bytes ext;
};

// Reads the SST (record index i, followed by its CONTINUE records).
std::string ReadSst(const std::vector<Record>& recs, size_t i, std::vector<RichString>& out);

// Decodes an RK number.
double DecodeRk(uint32_t rk);
// Encodes v as RK when that keeps it exactly.
bool EncodeRk(double v, uint32_t& rk);

// Reads an XLUnicodeString (16-bit count) or ShortXLUnicodeString (8-bit
// count) from p..end; false when it does not fit.
bool ReadUnicodeString(const uint8_t* p, const uint8_t* end, bool shortCount, std::u16string& out, size_t* used = nullptr);

// Appends one record, splitting data beyond the limit into CONTINUE records.
void AppendRecord(Bytes& out, uint16_t type, const uint8_t* data, size_t n);
inline void AppendRecord(Bytes& out, uint16_t type, const Bytes& data) {
  AppendRecord(out, type, data.data(), data.size());
}

}  // namespace xl::biff
