/*
 * Keeps the exam list in ExamListRecord, bound to ExamListFile, and moves each slot's fixed CP949
 * name and date fields to and from UTF-8 through the record-text helpers; ListExamNames turns a
 * record into the exam combo's content.
 */
#include "core/examlist.h"


#include "core/recordtext.h"
#include "core/workcontext.h"

ExamListData ExamListRecord;
RecordFile ExamListFile(sizeof(ExamListData), &ExamListRecord);

std::string ExamSlotName(const ExamListData& rec, int slot) {
  // The whole array size, one byte over the limit to hold the NUL, bounds the read, while the
  // limit bounds the text.
  return ReadFieldText(rec.ExamNames[slot], sizeof rec.ExamNames[slot], kExamNameBytes);
}

std::string ExamSlotDate(const ExamListData& rec, int slot) {
  return ReadFieldText(rec.ExamDates[slot], sizeof rec.ExamDates[slot], kExamDateBytes);
}

void SetExamSlotName(ExamListData& rec, int slot, std::string_view utf8) {
  WriteFieldText(rec.ExamNames[slot], kExamNameBytes, utf8);
}

void SetExamSlotDate(ExamListData& rec, int slot, std::string_view utf8) {
  WriteFieldText(rec.ExamDates[slot], kExamDateBytes, utf8);
}

bool OpenExamListFile() { return OpenOrCreateRecordFile(ExamListFile, Work.ExamListPath, kExamListRecords); }

int CloseExamListFile() { return RecordFileClose(ExamListFile); }

ExamChoices ListExamNames(const ExamListData& rec, const std::string& current) {
  ExamChoices c;
  for (int slot = 0; slot < kExamSlots; ++slot) {
    std::string name = ExamSlotName(rec, slot);
    if (name.empty()) continue;
    // Place counts entries in names, not slots, and a later match overwrites it: with slot 0 empty
    // and slots 1 and 2 holding "A" and "B", current "B" gives place 1.
    if (name == current) c.place = static_cast<int>(c.names.size());
    c.names.push_back(std::move(name));
  }
  return c;
}
