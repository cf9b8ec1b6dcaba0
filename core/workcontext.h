#pragma once
// The application-wide working state: which year, grade and exam the user works
// on, and every path derived from them. Texts are UTF-8; folder paths end in '/'.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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
  std::string CardImageFolder;   // exam folder + "/" + name + "_답안지/" (separator doubled)
  std::string ReportCardFolder;  // exam folder + "/" + name + "_성적표/" (separator doubled)
};

extern WorkContext Work;

// 1, 2, 4, ... 2^19; filled when the main window is created, read by the item
// analysis.
extern std::array<int32_t, 20> PowersOfTwo;

// Lowers ContextReady while a screen sets its controls (their change events then
// build no path and load no list) and raises it again on every way out.
class ContextPause {
 public:
  ContextPause() { Work.ContextReady = 0; }
  ~ContextPause() { Work.ContextReady = 1; }
  ContextPause(const ContextPause&) = delete;
  ContextPause& operator=(const ContextPause&) = delete;
};

// Folder names of the grades, indexed by Grade; index 0 is no grade.
inline constexpr std::array<std::string_view, 4> GradeNames = {"", "1학년", "2학년", "3학년"};

// Longest exam name, in CP949 bytes.
inline constexpr size_t kExamNameBytes = 50;

// False for a name that cannot name the exam folder safely: empty, "." or "..",
// or holding '/', '\' or a control character. Such a name counts as no exam.
bool IsUsableExamName(std::string_view name);

// Writes the working context to omr.ini (menu_year, menu_hak, menu_gosa,
// menu_gosa_text), then builds the paths of the year, the grade and, when there
// is a usable exam name, the exam, creating missing folders one level at a time.
// Returns 0 when the exam-level paths were built; -1 when ContextReady is 0
// (nothing done) or there is no usable exam (exam-level paths left as they were).
// An omr.ini that cannot be written is told (TellFailureOnce) after the paths
// were built all the same.
int BuildWorkPaths();

// Removes what killed writes left under the program's temporary mark in the
// program folder and in every year and grade folder below it. Exam folders are
// the report run's to clear, and card images are put in place by the reading
// run, so neither is touched here. Run once the program holds its folder.
void RemoveFolderTreeLeftovers(const std::string& programFolder);
