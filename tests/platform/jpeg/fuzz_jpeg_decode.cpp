// Any bytes handed to the decoder come back as an image or an error: no exit,
// no crash, no read outside the buffer.
#include <cstddef>
#include <cstdint>

#include "platform/jpeg/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  jpeg::Image image;
  jpeg::Decode(data, size, image);
  return 0;
}
