#pragma once
// The exam list of a school year, "고사명.Dat" in the year folder: one used
// record of 100 exam names and 100 dates, CP949 on disk. A new file holds 100
// blank records; only record 1 is read or written.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/recordfile.h"
#include "core/workcontext.h"

constexpr int kExamSlots = 100;
constexpr size_t kExamDateBytes = 20;  // names: kExamNameBytes
constexpr int32_t kExamListRecords = 100;

struct ExamListData {
  char ExamNames[kExamSlots][kExamNameBytes + 1];
  char ExamDates[kExamSlots][kExamDateBytes + 1];
};
static_assert(sizeof(ExamListData) == 7200);

extern ExamListData ExamListRecord;
extern RecordFile ExamListFile;

// Slots are numbered 0 to 99 here (slot r of the screen is index r - 1).
// The stored text up to its NUL, cut to the field's limit at a character
// boundary and right-trimmed, as UTF-8.
std::string ExamSlotName(const ExamListData& rec, int slot);
std::string ExamSlotDate(const ExamListData& rec, int slot);
// Stores the UTF-8 text cut to the field's limit (never inside a character),
// right-trimmed, with its NUL; the bytes after the NUL keep what they held.
void SetExamSlotName(ExamListData& rec, int slot, std::string_view utf8);
void SetExamSlotDate(ExamListData& rec, int slot, std::string_view utf8);

// Opens ExamListFile at Work.ExamListPath, creating the file with 100 blank
// records when it is missing. True when open.
bool OpenExamListFile();
int CloseExamListFile();

// The exam combo's content for a list: the non-empty names in slot order and
// the place of the last one equal to `current` (0 when none is).
struct ExamChoices {
  std::vector<std::string> names;
  int place = 0;
};
ExamChoices ListExamNames(const ExamListData& rec, const std::string& current);
