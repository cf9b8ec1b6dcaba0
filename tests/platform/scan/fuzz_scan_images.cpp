// Image files of a folder source, and scanner frames of any format, must give
// a page or an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/scan/decode.h"
#include "platform/scan/frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  scan::Image page;
  scan::DecodeImage(data, size, page);

  // The first bytes choose a frame format, the rest is the frame's data.
  if (size < 8) return 0;
  scan::FrameFormat f;
  f.kind = scan::FrameKind(data[0] % 5);
  f.depth = data[1] % 3 == 0 ? 1 : data[1] % 3 == 1 ? 8 : 16;
  f.pixelsPerLine = data[2] % 64;
  f.bytesPerLine = data[3] % 200;
  f.lines = int(data[4] % 40) - 1;
  f.lastFrame = data[5] & 1;
  scan::FrameAssembler assembler;
  for (int frame = 0; frame < 3 && assembler.Begin(f).ok(); ++frame) {
    assembler.Feed(data + 8, size - 8);
    if (!assembler.End().ok() || assembler.Complete()) break;
    f.kind = scan::FrameKind(2 + (frame + 1 + data[6]) % 3);
  }
  if (assembler.Complete()) page = assembler.Take();
  return 0;
}
