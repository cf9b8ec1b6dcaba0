#pragma once
// The application-wide working state: which year, grade and exam the user works
// on, and every path derived from them. Texts are UTF-8; folder paths end in '/'.
#include <cstdint>
#include <string>

struct WorkContext {
  std::string ProgramFolder;    // folder of the executable, ending in '/'
  std::string OmrIniPath;       // ProgramFolder + "omr.ini"
  std::string OmrSetupIniPath;  // ProgramFolder + "omr_setup.ini"
  int32_t SchoolYear = 0;
  int32_t Grade = 0;  // 1 to 3
  int32_t ExamIndex = 0;
  std::string ExamName;  // at most 50 CP949 bytes, right-trimmed; empty: no exam
  int32_t ContextReady = 0;
  uint8_t Modified = 0;
  int32_t SubjectCode = 0;
  std::string WorkFolder;  // the folder last built
  std::string ExamListPath;
  std::string RosterDbfPath;
  std::string RosterCdxPath;
  std::string AnswerKeyPath;
  std::string GradeCutPath;
  std::string CardDbfPath;
  std::string CardCdxPath;
  std::string CardImageFolder;
  std::string ReportCardFolder;
};

extern WorkContext Work;
