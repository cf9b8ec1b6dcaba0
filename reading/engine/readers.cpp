/*
 * Routes the choice readers to the built-in box counts or to the external reader, and brings
 * external answers back to the meanings of the built-in readers.
 */
#include "reading/engine/readers.h"

#include <algorithm>

#include "platform/omrapi/omrapi.h"
#include "reading/engine/boxes.h"
#include "reading/engine/settings.h"

namespace {
constexpr int32_t kSelector = 1;

bool External() { return ReaderSettings.scaner != 1; }

uint32_t AllChoices(int32_t count) {
  // At most 31 bits, so the mask stays a positive int32: count 3 gives 0b111, count 40 gives 2^31
  // - 1.
  const int32_t bits = std::clamp(count, 0, 31);
  return bits == 0 ? 0u : (1u << bits) - 1;
}
}  // namespace

int32_t CheckedSingleResult(int32_t result, int32_t count) {
  return result == -2 || result == -1 || (result >= 0 && result < count) ? result : -2;
}

int32_t CheckedMaskResult(int32_t result, int32_t count) {
  const uint32_t all = AllChoices(count);
  return result >= 0 && (static_cast<uint32_t>(result) & ~all) == 0 ? result : static_cast<int32_t>(all);
}

int32_t ReadSingleMark(int32_t mark, int32_t line, int32_t count, int32_t step) {
  if (!External()) return ReadSingleMarkInternal(mark, line, count, step);
  // An external call that yields no value becomes -3, which the check turns into -2.
  return CheckedSingleResult(omrapi::ReadSingle(kSelector, mark, line, count, step).value_or(-3), count);
}

int32_t ReadMarkMask(int32_t mark, int32_t line, int32_t count, int32_t step) {
  if (!External()) return ReadMarkMaskInternal(mark, line, count, step);
  // No value becomes -1, and any negative or out-of-range mask becomes every choice: count 3 with
  // answer 8 gives 7.
  return CheckedMaskResult(omrapi::ReadMask(kSelector, mark, line, count, step).value_or(-1), count);
}

std::string ExternalReaderProblem() {
  if (!External() || omrapi::LoadError().empty()) return {};
  return "외부 판독 모듈을 불러올 수 없어 읽기를 멈춥니다.\n(" + omrapi::LoadError() + ")";
}
