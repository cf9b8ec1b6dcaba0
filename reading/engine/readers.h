#pragma once
// The choice readers the card reading calls: the built-in box counts when the
// scaner setting is 1, else the external mark reader.
#include <cstdint>
#include <string>

int32_t ReadSingleMark(int32_t mark, int32_t line, int32_t count, int32_t step);
int32_t ReadMarkMask(int32_t mark, int32_t line, int32_t count, int32_t step);

// Empty when the readers can answer; otherwise the message that reading must
// stop with (the external reader is asked for and cannot be loaded). Call it
// before reading a page: without the library the readers answer every group
// as multiply marked.
std::string ExternalReaderProblem();

// An external answer outside the meanings of the built-in readers counts as
// several marks: -2 for a single-choice group, every choice for a multi-mark
// group.
int32_t CheckedSingleResult(int32_t result, int32_t count);
int32_t CheckedMaskResult(int32_t result, int32_t count);
