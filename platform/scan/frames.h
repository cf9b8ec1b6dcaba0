#pragma once
// Builds a 24-bit page from the frames a scanner (or a PNM file) delivers:
// grey or RGB frames, or one red, green and blue frame each (three-pass),
// with 1, 8 or 16 bits per sample. Rows may arrive in pieces of any size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/scan/image.h"

namespace scan {

enum class FrameKind { Gray, Rgb, Red, Green, Blue };

struct FrameFormat {
  FrameKind kind = FrameKind::Gray;
  int depth = 8;          // bits per sample: 1, 8 or 16
  int pixelsPerLine = 0;
  int bytesPerLine = 0;   // may exceed what the pixels need
  int lines = -1;         // -1: not known before the end (hand scanners)
  bool lastFrame = true;
  bool bigEndian = false; // 16-bit samples: false is host order (SANE), true for PNM
  bool oneIsWhite = false;  // 1-bit grey: SANE and PBM give 1 for black
};

class FrameAssembler {
 public:
  // Starts a frame; an error when the format cannot be held or does not match
  // the frames before it.
  Status Begin(const FrameFormat& format);
  void Feed(const uint8_t* data, size_t size);
  // Ends the frame; an error when its rows are incomplete.
  Status End();
  // True once a frame that completes the page has ended.
  bool Complete() const { return complete_; }
  // Hands over the page; the assembler is empty afterwards.
  Image Take();

 private:
  void ConvertRow(const uint8_t* row, int y);
  void EnsureRows(int rows);

  FrameFormat format_;
  Image image_;
  std::vector<uint8_t> pending_;  // bytes of the row being filled
  int rowsThisFrame_ = 0;
  int expectedRows_ = -1;   // rows of the first frame of a three-pass page
  unsigned channelsSeen_ = 0;
  bool complete_ = false;
};

}  // namespace scan
