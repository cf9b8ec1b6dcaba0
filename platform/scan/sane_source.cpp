/*
 * Wraps SANE's C interface as sources. Options translates SANE's option descriptors into
 * OptionDesc. Value and SetValue move option values through word buffers, converting SANE
 * fixed-point numbers to and from doubles. NextPage runs sane_start, sane_get_parameters and
 * sane_read for each frame and feeds the bytes to a FrameAssembler until the page is complete. The
 * free functions keep a count of users around sane_init and sane_exit, list devices and open
 * handles; each SaneSource owns its handle and closes it in Close or its destructor.
 */
#include "platform/scan/sane_source.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/scan/frames.h"

namespace scan {
namespace {

// Each byte goes through unsigned char first, since std::tolower needs a value representable as
// unsigned char.
std::string Lower(std::string s) {
  for (auto& ch : s) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

std::string Unit(SANE_Unit unit) {
  switch (unit) {
    case SANE_UNIT_PIXEL: return "px";
    case SANE_UNIT_BIT: return "bit";
    case SANE_UNIT_MM: return "mm";
    case SANE_UNIT_DPI: return "dpi";
    case SANE_UNIT_PERCENT: return "%";
    case SANE_UNIT_MICROSECOND: return "µs";
    default: return "";
  }
}

class SaneSource : public Source {
 public:
  SaneSource(SaneDevice device, SANE_Handle handle) : device_(std::move(device)), handle_(handle) {}
  ~SaneSource() override { Close(); }

  std::string Name() const override { return device_.name; }
  std::string Model() const override { return device_.model; }

  std::vector<OptionDesc> Options() override {
    std::vector<OptionDesc> out;
    if (!handle_) return out;
    SANE_Int count = 0;
    // Option 0 holds the number of options, itself included, so the descriptors are read from 1.
    if (sane_control_option(handle_, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return out;
    for (SANE_Int i = 1; i < count; ++i) {
      const SANE_Option_Descriptor* s = sane_get_option_descriptor(handle_, i);
      if (!s) continue;
      OptionDesc d;
      d.index = i;
      d.name = s->name ? s->name : "";
      d.title = s->title ? s->title : d.name;
      d.description = s->desc ? s->desc : "";
      d.unit = Unit(s->unit);
      d.active = SANE_OPTION_IS_ACTIVE(s->cap);
      // Settable also requires soft-detect, so every option that is saved can be read back for the
      // settings file.
      d.settable = SANE_OPTION_IS_SETTABLE(s->cap) && (s->cap & SANE_CAP_SOFT_DETECT);
      d.advanced = s->cap & SANE_CAP_ADVANCED;
      switch (s->type) {
        case SANE_TYPE_BOOL: d.type = OptionType::Bool; break;
        case SANE_TYPE_INT: d.type = OptionType::Int; break;
        case SANE_TYPE_FIXED: d.type = OptionType::Fixed; break;
        case SANE_TYPE_STRING: d.type = OptionType::String; break;
        case SANE_TYPE_BUTTON: d.type = OptionType::Button; break;
        default: d.type = OptionType::Group; break;
      }
      const bool fixed = s->type == SANE_TYPE_FIXED;
      // Fixed values are 16.16 fixed-point numbers: SANE_UNFIX turns 0x00190000 into 25.0.
      auto number = [fixed](SANE_Word w) { return fixed ? SANE_UNFIX(w) : double(w); };
      // size is in bytes, so an option of 12 bytes holds 3 words. A size below one word still
      // counts as one.
      if (s->type == SANE_TYPE_INT || s->type == SANE_TYPE_FIXED)
        d.count = std::max<int>(1, s->size / int(sizeof(SANE_Word)));
      if (s->constraint_type == SANE_CONSTRAINT_RANGE && s->constraint.range) {
        d.constraint = OptionConstraint::Range;
        d.min = number(s->constraint.range->min);
        d.max = number(s->constraint.range->max);
        d.step = number(s->constraint.range->quant);
      } else if (s->constraint_type == SANE_CONSTRAINT_WORD_LIST && s->constraint.word_list) {
        d.constraint = OptionConstraint::NumberList;
        // word_list[0] is the number of entries that follow it.
        for (SANE_Int k = 1; k <= s->constraint.word_list[0]; ++k)
          d.numbers.push_back(number(s->constraint.word_list[k]));
      } else if (s->constraint_type == SANE_CONSTRAINT_STRING_LIST && s->constraint.string_list) {
        d.constraint = OptionConstraint::StringList;
        // The string list ends at a null pointer.
        for (const SANE_String_Const* p = s->constraint.string_list; *p; ++p) d.strings.push_back(*p);
      }
      out.push_back(std::move(d));
    }
    return out;
  }

  OptionValue Value(int index) override {
    OptionValue v;
    const SANE_Option_Descriptor* s = handle_ ? sane_get_option_descriptor(handle_, index) : nullptr;
    // Inactive, unreadable, empty, button and group options all give an empty value.
    if (!s || !SANE_OPTION_IS_ACTIVE(s->cap) || !(s->cap & SANE_CAP_SOFT_DETECT) || s->size <= 0 ||
        s->type == SANE_TYPE_BUTTON || s->type == SANE_TYPE_GROUP)
      return v;
    std::vector<SANE_Word> buffer(size_t(s->size) / sizeof(SANE_Word) + 2, 0);
    if (sane_control_option(handle_, index, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) != SANE_STATUS_GOOD)
      return v;
    if (s->type == SANE_TYPE_STRING) {
      const char* text = reinterpret_cast<const char*>(buffer.data());
      // strnlen is bounded by the option size, so a string with no terminator stops at the size.
      v.text.assign(text, strnlen(text, size_t(s->size)));
      return v;
    }
    const size_t count = std::max<size_t>(1, size_t(s->size) / sizeof(SANE_Word));
    for (size_t k = 0; k < count; ++k)
      v.numbers.push_back(s->type == SANE_TYPE_FIXED ? SANE_UNFIX(buffer[k]) : double(buffer[k]));
    return v;
  }

  SetOutcome SetValue(int index, const OptionValue& value) override {
    SetOutcome outcome;
    const SANE_Option_Descriptor* s = handle_ ? sane_get_option_descriptor(handle_, index) : nullptr;
    if (!s || !SANE_OPTION_IS_SETTABLE(s->cap) || !SANE_OPTION_IS_ACTIVE(s->cap)) {
      outcome.status = Status::Fail("바꿀 수 없는 설정 항목입니다.");
      return outcome;
    }
    // The buffer is zero-filled and at least two words long, so a string shorter than the option
    // ends with a zero.
    std::vector<SANE_Word> buffer(size_t(std::max<SANE_Int>(s->size, 1)) / sizeof(SANE_Word) + 2, 0);
    if (s->type == SANE_TYPE_STRING) {
      if (s->size <= 0) return outcome;
      // At most size - 1 bytes are copied, so a terminating zero always remains: with size 8,
      // "abcdefghij" is sent as "abcdefg".
      const size_t n = std::min(value.text.size(), size_t(s->size) - 1);
      std::memcpy(buffer.data(), value.text.data(), n);
    } else if (s->type != SANE_TYPE_BUTTON) {
      const size_t count = std::max<size_t>(1, size_t(s->size) / sizeof(SANE_Word));
      // Words beyond the numbers given stay zero.
      for (size_t k = 0; k < count && k < value.numbers.size(); ++k) {
        // Fixed values are scaled by 2^16 and rounded, so 25.4 becomes 1664614. Integers are
        // rounded half away from zero, so 2.5 becomes 3.
        const double x = value.numbers[k];
        buffer[k] = s->type == SANE_TYPE_FIXED ? SANE_Word(std::lround(x * (1 << SANE_FIXED_SCALE_SHIFT)))
                                               : SANE_Word(std::lround(x));
      }
    }
    SANE_Int info = 0;
    // A button is pressed by a SET_VALUE call with no value.
    const SANE_Status st = sane_control_option(handle_, index, SANE_ACTION_SET_VALUE,
                                               s->type == SANE_TYPE_BUTTON ? nullptr : buffer.data(), &info);
    if (st != SANE_STATUS_GOOD) outcome.status = Status::Fail(SaneStatusText(st));
    // The device asks for its descriptors to be read again, for example after a mode change.
    outcome.reloadOptions = info & SANE_INFO_RELOAD_OPTIONS;
    return outcome;
  }

  PageOutcome NextPage(Image& page, std::string& error, const IdleFn& idle) override {
    if (!handle_) {
      error = "스캐너가 열려 있지 않습니다.";
      return PageOutcome::Failed;
    }
    // Whether a feeder is in use is judged anew for each page, from the current scan-source value.
    feeder_ = FeederSelected();
    FrameAssembler assembler;
    std::vector<uint8_t> buffer(64 * 1024);
    // Each frame starts with its own sane_start: a three-pass device sends its red, green and blue
    // frames this way.
    for (bool firstFrame = true;; firstFrame = false) {
      SANE_Status st = sane_start(handle_);
      scanning_ = true;
      // No documents on the first frame after at least one page means the feeder has run empty.
      // Before any page, the same status is a failure carrying the no-paper text.
      if (st == SANE_STATUS_NO_DOCS && firstFrame && pages_ > 0) return PageOutcome::NoMorePages;
      if (st == SANE_STATUS_CANCELLED) return PageOutcome::NoMorePages;
      if (st != SANE_STATUS_GOOD) return Fail(error, SaneStatusText(st));
      SANE_Parameters p;
      st = sane_get_parameters(handle_, &p);
      if (st != SANE_STATUS_GOOD) return Fail(error, SaneStatusText(st));
      FrameFormat f;
      switch (p.format) {
        case SANE_FRAME_GRAY: f.kind = FrameKind::Gray; break;
        case SANE_FRAME_RGB: f.kind = FrameKind::Rgb; break;
        case SANE_FRAME_RED: f.kind = FrameKind::Red; break;
        case SANE_FRAME_GREEN: f.kind = FrameKind::Green; break;
        case SANE_FRAME_BLUE: f.kind = FrameKind::Blue; break;
        default: return Fail(error, "지원하지 않는 이미지 형식입니다.");
      }
      f.depth = p.depth;
      f.pixelsPerLine = p.pixels_per_line;
      f.bytesPerLine = p.bytes_per_line;
      f.lines = p.lines;
      f.lastFrame = p.last_frame;
      if (Status s = assembler.Begin(f); !s.ok()) return Fail(error, s.error);
      for (;;) {
        SANE_Int len = 0;
        // Reads in chunks of up to 64 KiB until EOF. A negative length is fed as zero bytes.
        st = sane_read(handle_, buffer.data(), SANE_Int(buffer.size()), &len);
        if (st == SANE_STATUS_EOF) break;
        if (st != SANE_STATUS_GOOD) return Fail(error, SaneStatusText(st));
        assembler.Feed(buffer.data(), size_t(std::max<SANE_Int>(len, 0)));
        // The idle callback runs after each chunk, so the caller stays responsive during a long
        // scan.
        if (idle) idle();
      }
      if (Status s = assembler.End(); !s.ok()) return Fail(error, s.error);
      // An unfinished three-pass page loops back for its next colour frame.
      if (assembler.Complete()) break;
    }
    page = assembler.Take();
    // Counts the pages this source has delivered; the count feeds the no-documents test above.
    ++pages_;
    return PageOutcome::Page;
  }

  // Without a feeder, every page ends the batch.
  bool BatchOver() const override { return !feeder_; }

  void Close() override {
    if (!handle_) return;
    // A cancel is sent only after a sane_start, before the handle is closed.
    if (scanning_) sane_cancel(handle_);
    sane_close(handle_);
    handle_ = nullptr;
    scanning_ = false;
  }

 private:
  PageOutcome Fail(std::string& error, const std::string& text) {
    // The operation is cancelled before the failure is reported, so the next sane_start begins
    // fresh.
    sane_cancel(handle_);
    scanning_ = false;
    error = text;
    return PageOutcome::Failed;
  }

  // A feeder delivers pages until it is empty; any other source gives one
  // page per run.
  bool FeederSelected() {
    for (const OptionDesc& d : Options()) {
      // Only an active string option with the standard scan-source name counts, and the first one
      // found decides.
      if (d.name != SANE_NAME_SCAN_SOURCE || d.type != OptionType::String || !d.active) continue;
      // Lower-casing makes the match case-insensitive: "ADF Duplex" and "Automatic Document
      // Feeder" both count as a feeder.
      const std::string v = Lower(Value(d.index).text);
      return v.find("feeder") != std::string::npos || v.find("adf") != std::string::npos ||
             v.find("duplex") != std::string::npos;
    }
    return false;
  }

  SaneDevice device_;
  SANE_Handle handle_ = nullptr;
  bool scanning_ = false;
  bool feeder_ = false;
  int pages_ = 0;
};

}  // namespace

namespace {
// The number of StartSane calls not yet matched by a StopSane.
int saneUsers = 0;
}  // namespace

Status StartSane() {
  // Only the first user calls sane_init. If it fails, the count stays unchanged.
  if (saneUsers == 0 && sane_init(nullptr, nullptr) != SANE_STATUS_GOOD)
    return Status::Fail("스캐너 라이브러리(SANE)를 시작할 수 없습니다.");
  ++saneUsers;
  return {};
}

void StopSane() {
  // A stop without a matching start is ignored, and the last stop calls sane_exit.
  if (saneUsers > 0 && --saneUsers == 0) sane_exit();
}

std::vector<SaneDevice> ListSaneDevices() {
  std::vector<SaneDevice> out;
  const SANE_Device** list = nullptr;
  // SANE_FALSE asks for network devices as well as local ones.
  if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list) return out;
  for (const SANE_Device** d = list; *d; ++d) {
    // A missing vendor or model is written as empty, with the space between them kept.
    std::string model = std::string((*d)->vendor ? (*d)->vendor : "") + " " + ((*d)->model ? (*d)->model : "");
    out.push_back({(*d)->name ? (*d)->name : "", model});
  }
  return out;
}

std::unique_ptr<Source> OpenSaneSource(const SaneDevice& device, Status& status) {
  status = {};
  SANE_Handle handle = nullptr;
  // Both the status and the handle are checked before the handle is owned.
  const SANE_Status st = sane_open(device.name.c_str(), &handle);
  if (st != SANE_STATUS_GOOD || !handle) {
    status = Status::Fail("스캐너(" + device.name + ")를 열 수 없습니다. " + SaneStatusText(st));
    return nullptr;
  }
  return std::make_unique<SaneSource>(device, handle);
}

std::string SaneStatusText(int status) {
  const char* text = "스캐너 오류입니다.";
  switch (status) {
    case SANE_STATUS_UNSUPPORTED: text = "스캐너가 지원하지 않는 작업입니다."; break;
    case SANE_STATUS_CANCELLED: text = "스캔이 취소되었습니다."; break;
    case SANE_STATUS_DEVICE_BUSY: text = "스캐너가 사용 중입니다."; break;
    case SANE_STATUS_INVAL: text = "스캐너 설정 값이 올바르지 않습니다."; break;
    case SANE_STATUS_EOF: text = "스캐너가 이미지를 끝까지 보내지 않았습니다."; break;
    case SANE_STATUS_JAMMED: text = "급지대에 용지가 걸렸습니다."; break;
    case SANE_STATUS_NO_DOCS: text = "급지대에 용지가 없습니다."; break;
    case SANE_STATUS_COVER_OPEN: text = "스캐너 덮개가 열려 있습니다."; break;
    case SANE_STATUS_IO_ERROR: text = "스캐너와 주고받는 중에 오류가 났습니다."; break;
    case SANE_STATUS_NO_MEM: text = "메모리가 부족합니다."; break;
    case SANE_STATUS_ACCESS_DENIED: text = "스캐너를 쓸 권한이 없습니다."; break;
    default: break;
  }
  // SANE's own status text follows in parentheses, and unknown codes get the generic message.
  return std::string(text) + " (" + sane_strstatus(SANE_Status(status)) + ")";
}

}  // namespace scan
