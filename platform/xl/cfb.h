#pragma once
// Compound files (OLE2 structured storage), the container of .xls workbooks:
// the whole tree is read into memory and written back as a version-3 file with
// 512-byte sectors, its FAT extended through DIFAT sectors as far as needed.
#include <array>
#include <string>
#include <vector>

#include "platform/xl/bytes.h"

namespace xl::cfb {

struct Entry {
  std::u16string name;
  bool storage = false;  // a storage holds children, a stream holds data
  Bytes data;
  std::array<uint8_t, 16> clsid{};
  uint32_t stateBits = 0;
  std::array<uint8_t, 16> times{};  // creation and modification, kept as read
  std::vector<Entry> children;
};

// Root storage of the file; its children are the top-level entries.
struct File {
  Entry root;
  Entry* find(std::u16string_view name);  // top-level, case-insensitive as the format compares
  const Entry* find(std::u16string_view name) const;
};

// Parses a compound file held in memory. Empty on success, else an error text.
// Damaged chains, loops and sizes beyond the file give an error, never a hang
// or an allocation far beyond the file's size.
std::string Read(const uint8_t* data, size_t size, File& out);

// Writes the tree to out. Empty on success.
std::string Write(const File& file, ReplacingFile& out);
std::string Write(const File& file, std::string& out);

}  // namespace xl::cfb
