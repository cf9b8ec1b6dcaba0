#pragma once
// A working context for tests and benchmarks: year 2026, grade 1 and the exam
// "3월 모의고사" below a temporary program folder, with its folders built.
#include <string>

#include "core/workcontext.h"

// Replaces Work; programFolder ends in '/'. Returns BuildWorkPaths' result.
inline int UseTemporaryExam(const std::string& programFolder, int grade = 1) {
  Work = WorkContext{};
  Work.ProgramFolder = programFolder;
  Work.OmrIniPath = programFolder + "omr.ini";
  Work.OmrSetupIniPath = programFolder + "omr_setup.ini";
  Work.SchoolYear = 2026;
  Work.Grade = grade;
  Work.ExamName = "3월 모의고사";
  Work.ContextReady = 1;
  return BuildWorkPaths();
}
