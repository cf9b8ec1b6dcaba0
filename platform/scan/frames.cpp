/*
 * Converts the frames a scanner or PNM reader delivers into one 24-bit page in blue, green, red
 * byte order. Each frame runs Begin, then Feed any number of times, then End. Begin checks the
 * frame's format against the limits and, for a three-pass page, against the frames already seen.
 * Feed gathers bytes into whole rows and converts each row into the page as it completes, and End
 * checks the row count and fixes the page height. channelsSeen_ is a bit set (red 1, green 2, blue
 * 4) that carries a three-pass page across frames until it reaches 7, and Take then hands the page
 * over and empties the assembler.
 */
#include "platform/scan/frames.h"

#include <cstring>

namespace scan {
namespace {

int Channels(FrameKind kind) { return kind == FrameKind::Rgb ? 3 : 1; }

unsigned ChannelBit(FrameKind kind) {
  switch (kind) {
    case FrameKind::Red: return 1;
    case FrameKind::Green: return 2;
    case FrameKind::Blue: return 4;
    default: return 0;
  }
}

}  // namespace

Status FrameAssembler::Begin(const FrameFormat& f) {
  if (f.depth != 1 && f.depth != 8 && f.depth != 16)
    return Status::Fail("지원하지 않는 색 깊이입니다: " + std::to_string(f.depth) + "비트");
  if (f.pixelsPerLine <= 0 || f.lines == 0 || f.lines < -1) return Status::Fail("이미지 크기가 올바르지 않습니다.");
  if (img::TooLarge(f.pixelsPerLine, f.lines)) return Status::Fail(img::kTooLarge);
  // The bytes one row's pixels need, rounded up to a whole byte: a 1-bit grey row of 1001 pixels
  // needs (1001 + 7) / 8 = 126, and a 16-bit RGB row of 100 pixels needs 100 * 3 * 16 / 8 = 600. A
  // line may carry up to 65536 bytes of padding beyond that.
  const int64_t needed = (int64_t(f.pixelsPerLine) * Channels(f.kind) * f.depth + 7) / 8;
  if (f.bytesPerLine < needed || f.bytesPerLine > needed + 65536)
    return Status::Fail("이미지 한 줄의 길이가 올바르지 않습니다.");

  const unsigned bit = ChannelBit(f.kind);
  // A grey or RGB frame, or the first colour plane, starts a fresh page. A later plane must have
  // the same width, a colour not yet seen and, when both are known, the same line count.
  if (bit == 0 || channelsSeen_ == 0) {
    image_ = Image{};
    image_.width = f.pixelsPerLine;
    channelsSeen_ = 0;
    expectedRows_ = -1;
  } else if (f.pixelsPerLine != image_.width || (channelsSeen_ & bit) ||
             (f.lines > 0 && expectedRows_ > 0 && f.lines != expectedRows_)) {
    // Clearing the seen planes makes the next Begin start a new page rather than join this one.
    channelsSeen_ = 0;
    return Status::Fail("색 면의 크기가 서로 다릅니다.");
  }
  format_ = f;
  pending_.clear();
  pending_.reserve(f.bytesPerLine);
  rowsThisFrame_ = 0;
  complete_ = false;
  return {};
}

// Rows are taken as they arrive, not for the lines a frame announces: a
// source that stops short has cost the rows it sent.
void FrameAssembler::EnsureRows(int rows) {
  const int declared = format_.lines > 0 ? format_.lines : img::kMaxHeight;
  while (image_.height < rows) img::AppendRow(image_, declared);
}

void FrameAssembler::Feed(const uint8_t* data, size_t size) {
  while (size > 0) {
    // Takes only what completes the current row, so a chunk that spans rows is split: with 600
    // bytes per line, 500 pending and a chunk of 250, 100 bytes finish the row and the other 150
    // start the next one.
    const size_t take = std::min(size, size_t(format_.bytesPerLine) - pending_.size());
    pending_.insert(pending_.end(), data, data + take);
    data += take;
    size -= take;
    if (pending_.size() < size_t(format_.bytesPerLine)) return;
    // Rows beyond the announced lines, or beyond img::kMaxHeight when the count is unknown, are
    // read and dropped, so the byte stream stays aligned to rows.
    const bool fits = format_.lines > 0 ? rowsThisFrame_ < format_.lines
                                        : rowsThisFrame_ < img::kMaxHeight;
    if (fits) ConvertRow(pending_.data(), rowsThisFrame_++);
    pending_.clear();
  }
}

void FrameAssembler::ConvertRow(const uint8_t* row, int y) {
  const int depth = format_.depth;
  auto sample = [&](int i) -> uint8_t {
    if (depth == 8) return row[i];
    if (depth == 16) {
      // Big-endian samples keep their first byte. Host-order samples are copied into a uint16 and
      // keep the top 8 bits, so 0xABCD becomes 0xAB either way.
      if (format_.bigEndian) return row[2 * i];
      uint16_t v;
      std::memcpy(&v, row + 2 * i, 2);
      return uint8_t(v >> 8);
    }
    // A 1-bit sample i is bit 7 - (i & 7) of byte i >> 3, most significant bit first: i = 10 reads
    // bit 5 of byte 1.
    return ((row[i >> 3] >> (7 - (i & 7))) & 1) ? 255 : 0;
  };
  EnsureRows(y + 1);
  uint8_t* out = image_.Row(y);
  const int w = image_.width;
  switch (format_.kind) {
    case FrameKind::Gray:
      for (int x = 0; x < w; ++x) {
        uint8_t v = sample(x);
        // A set bit of a 1-bit grey frame is black.
        if (depth == 1 && !format_.oneIsWhite) v = 255 - v;
        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
      }
      break;
    case FrameKind::Rgb:
      for (int x = 0; x < w; ++x) {
        // The frame's R, G, B samples are stored reversed, as the page's blue, green, red bytes.
        out[3 * x + 2] = sample(3 * x);
        out[3 * x + 1] = sample(3 * x + 1);
        out[3 * x] = sample(3 * x + 2);
      }
      break;
    case FrameKind::Red:
    case FrameKind::Green:
    case FrameKind::Blue: {
      // Each plane fills only its own byte of every pixel: red at offset 2, green at 1 and blue at
      // 0.
      const int offset = format_.kind == FrameKind::Red ? 2 : format_.kind == FrameKind::Green ? 1 : 0;
      for (int x = 0; x < w; ++x) out[3 * x + offset] = sample(x);
      break;
    }
  }
}

Status FrameAssembler::End() {
  pending_.clear();
  const bool threePass = ChannelBit(format_.kind) != 0;
  // With a known line count, fewer rows than announced fail. With an unknown count, at least one
  // row is needed.
  if (format_.lines > 0 ? rowsThisFrame_ < format_.lines : rowsThisFrame_ == 0) {
    channelsSeen_ = 0;
    return Status::Fail("스캐너가 이미지를 끝까지 보내지 않았습니다.");
  }
  if (!threePass) {
    // A single-pass page takes the rows it actually received as its height.
    image_.height = rowsThisFrame_;
    image_.bgr.resize(size_t(image_.height) * image_.width * 3);
    complete_ = true;
    return {};
  }
  if (channelsSeen_ == 0) {
    // The first plane sets the row count that the other two planes must match.
    expectedRows_ = rowsThisFrame_;
    image_.height = rowsThisFrame_;
    image_.bgr.resize(size_t(image_.height) * image_.width * 3);
  } else if (rowsThisFrame_ != expectedRows_) {
    channelsSeen_ = 0;
    return Status::Fail("색 면의 크기가 서로 다릅니다.");
  }
  channelsSeen_ |= ChannelBit(format_.kind);
  complete_ = channelsSeen_ == 7;
  // A frame marked last that leaves a colour missing fails, and the partial page is dropped.
  if (!complete_ && format_.lastFrame) {
    channelsSeen_ = 0;
    return Status::Fail("스캐너가 색 면을 모두 보내지 않았습니다.");
  }
  return {};
}

Image FrameAssembler::Take() {
  // The move leaves image_ in an unspecified state, so it is reset explicitly.
  Image out = std::move(image_);
  image_ = Image{};
  channelsSeen_ = 0;
  complete_ = false;
  return out;
}

}  // namespace scan
