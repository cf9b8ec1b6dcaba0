#pragma once
// An archive held in memory, opened to read its entries or to change them and
// pack it again (the .xlsx packages of the workbooks).
//
// libzip is handed its own copy of the bytes and frees it: when it rewrites an
// archive whose first entries stay, it keeps the head of the buffer it was
// given as the start of the new one and later frees it, so a buffer the caller
// still owned would be freed twice. Sources of new entry contents stay the
// caller's and must live until pack().
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zipkit {

class MemoryArchive {
 public:
  MemoryArchive(const void* data, size_t size, bool readOnly);
  ~MemoryArchive();
  MemoryArchive(const MemoryArchive&) = delete;
  MemoryArchive& operator=(const MemoryArchive&) = delete;

  explicit operator bool() const { return za_ != nullptr; }
  zip_t* get() const { return za_; }

  // Writes the changes and gives the whole archive back in out. The archive
  // is closed afterwards, whatever the outcome.
  bool pack(std::string& out);
  bool pack(std::vector<uint8_t>& out);

 private:
  // Closes the archive and reads the packed bytes into the buffer that
  // sized(size) returns.
  bool packInto(const std::function<void*(size_t)>& sized);

  zip_source_t* src_ = nullptr;
  zip_t* za_ = nullptr;
};

}  // namespace zipkit
