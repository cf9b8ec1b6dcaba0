#include "core/examlist.h"


#include "core/recordtext.h"
#include "core/workcontext.h"

ExamListData ExamListRecord;
RecordFile ExamListFile(sizeof(ExamListData), &ExamListRecord);

std::string ExamSlotName(const ExamListData& rec, int slot) {
  return ReadFieldText(rec.ExamNames[slot], sizeof rec.ExamNames[slot], kExamSlotNameBytes);
}

std::string ExamSlotDate(const ExamListData& rec, int slot) {
  return ReadFieldText(rec.ExamDates[slot], sizeof rec.ExamDates[slot], kExamSlotDateBytes);
}

void SetExamSlotName(ExamListData& rec, int slot, std::string_view utf8) {
  WriteFieldText(rec.ExamNames[slot], kExamSlotNameBytes, utf8);
}

void SetExamSlotDate(ExamListData& rec, int slot, std::string_view utf8) {
  WriteFieldText(rec.ExamDates[slot], kExamSlotDateBytes, utf8);
}

bool OpenExamListFile() { return OpenOrCreateRecordFile(ExamListFile, Work.ExamListPath, kExamListRecords); }

int CloseExamListFile() { return RecordFileClose(ExamListFile); }

ExamChoices ListExamNames(const ExamListData& rec, const std::string& current) {
  ExamChoices c;
  for (int slot = 0; slot < kExamSlots; ++slot) {
    std::string name = ExamSlotName(rec, slot);
    if (name.empty()) continue;
    if (name == current) c.place = static_cast<int>(c.names.size());
    c.names.push_back(std::move(name));
  }
  return c;
}

std::string ExamNameProblem(std::string_view utf8) {
  if (utf8 == "." || utf8 == "..") return "\".\" 이나 \"..\" 은 시험 이름으로 쓸 수 없습니다";
  for (unsigned char c : utf8) {
    if (c == '/' || c == '\\') return "시험 이름에 / 나 \\ 를 쓸 수 없습니다";
    if (c < 0x20 || c == 0x7F) return "시험 이름에 제어 문자를 쓸 수 없습니다";
  }
  return {};
}
