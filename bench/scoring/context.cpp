/*
 * Points the global Work context at one exam inside a program folder and fills shared data that
 * other code reads. UseExam resets Work and builds its paths, so it has to run before ListExam,
 * which opens the exam list at Work.ExamListPath. Failures come back as message strings, and an
 * empty string means success.
 */
#include "bench/scoring/context.h"

#include <filesystem>

#include "core/examlist.h"
#include "core/recordfile.h"
#include "core/workcontext.h"

namespace examgen {

// An error from create_directories is kept in ec and not returned. A missing trailing slash is
// added, so "a/b" gives "a/b/omr.ini", and an empty folder stays empty.
std::string UseExam(const std::string& programFolder, int year, int grade, const std::string& exam) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::u8path(programFolder), ec);
  Work = WorkContext();
  Work.ProgramFolder = programFolder;
  if (!Work.ProgramFolder.empty() && Work.ProgramFolder.back() != '/') Work.ProgramFolder += '/';
  Work.OmrIniPath = Work.ProgramFolder + "omr.ini";
  Work.OmrSetupIniPath = Work.ProgramFolder + "omr_setup.ini";
  Work.SchoolYear = year;
  Work.Grade = grade;
  Work.ExamName = exam;
  Work.ContextReady = 1;
  try {
    // An exception from BuildWorkPaths is caught here and its text is returned as the message.
    if (BuildWorkPaths() != 0) return "고사 폴더를 만들 수 없습니다: " + exam;
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

// Each entry doubles the one before it, so PowersOfTwo[i] is 2 to the power i: 1, 2, 4, 8 and so
// on.
void FillPowersOfTwo() {
  PowersOfTwo[0] = 1;
  for (size_t i = 1; i < PowersOfTwo.size(); ++i) PowersOfTwo[i] = PowersOfTwo[i - 1] * 2;
}

// Record 1 is read first, so only the name and date in slot 0 change; the write counts as done
// only when RecordFileWrite returns 1.
std::string ListExam(const std::string& exam, const std::string& date) {
  if (!OpenExamListFile()) return Work.ExamListPath + " 파일을 열 수 없습니다";
  RecordFileRead(ExamListFile, 1);
  SetExamSlotName(ExamListRecord, 0, exam);
  SetExamSlotDate(ExamListRecord, 0, date);
  const bool ok = RecordFileWrite(ExamListFile, 1) == 1;
  CloseExamListFile();
  return ok ? "" : Work.ExamListPath + " 파일을 쓸 수 없습니다";
}

}  // namespace examgen
