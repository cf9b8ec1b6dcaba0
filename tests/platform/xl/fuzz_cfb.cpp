// Compound-file reader on arbitrary bytes: an error or a tree, never a crash.
#include <cstddef>
#include <cstdint>

#include "platform/xl/cfb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  xl::cfb::File f;
  xl::cfb::Read(data, size, f);
  return 0;
}
