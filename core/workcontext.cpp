#include "core/workcontext.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>

#include "core/fileutil.h"
#include "core/inifile.h"
#include "core/messages.h"
#include "platform/safefile/safefile.h"

WorkContext Work;
std::array<int32_t, 20> PowersOfTwo{};

bool IsUsableExamName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
  return true;
}

namespace {

// One level; a failure shows later, when a file below it is opened.
void MakeFolder(const std::string& path) {
  if (!FolderExists(path)) ::mkdir(path.c_str(), 0777);
}

// The year, grade and exam paths of the context, folders made as needed.
int BuildPaths() {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", Work.SchoolYear);
  std::string gradeName(Work.Grade >= 0 && Work.Grade < 4 ? GradeNames[Work.Grade] : "");

  Work.WorkFolder = Work.ProgramFolder + year + "/";
  MakeFolder(Work.WorkFolder);
  Work.ExamListPath = Work.WorkFolder + "고사명.Dat";

  Work.WorkFolder = Work.ProgramFolder + year + "/" + gradeName + "/";
  MakeFolder(Work.WorkFolder);
  Work.RosterDbfPath = Work.WorkFolder + "Name" + std::to_string(Work.Grade) + ".dbf";
  Work.RosterCdxPath = Work.WorkFolder + "Name" + std::to_string(Work.Grade) + ".cdx";

  if (!IsUsableExamName(Work.ExamName)) return -1;

  Work.WorkFolder = Work.ProgramFolder + year + "/" + gradeName + "/" + Work.ExamName + "/";
  MakeFolder(Work.WorkFolder);
  Work.AnswerKeyPath = Work.WorkFolder + "정답.dat";
  Work.GradeCutPath = Work.WorkFolder + "등급컷.dat";
  Work.CardDbfPath = Work.WorkFolder + "omr.dbf";
  Work.CardCdxPath = Work.WorkFolder + "omr.cdx";
  // The doubled separator is kept as the paths have always been stored.
  Work.CardImageFolder = Work.WorkFolder + "/" + Work.ExamName + "_답안지/";
  MakeFolder(Work.CardImageFolder);
  Work.ReportCardFolder = Work.WorkFolder + "/" + Work.ExamName + "_성적표/";
  MakeFolder(Work.ReportCardFolder);
  return 0;
}

}  // namespace

int BuildWorkPaths() {
  if (Work.ContextReady == 0) return -1;
  // An omr.ini that cannot take the context (a full disk) must not hide the
  // data on disk: the paths are built all the same, then the failure is told.
  std::string unwritten;
  try {
    WriteConfigStrings(Work.OmrIniPath, {{"menu_year", std::to_string(Work.SchoolYear)},
                                         {"menu_hak", std::to_string(Work.Grade - 1)},
                                         {"menu_gosa", std::to_string(Work.ExamIndex)},
                                         {"menu_gosa_text", Work.ExamName}});
  } catch (const std::exception& e) {
    unwritten = e.what();
  }
  const int result = BuildPaths();
  if (!unwritten.empty()) TellFailureOnce(unwritten);
  return result;
}

void RemoveFolderTreeLeftovers(const std::string& programFolder) {
  safefile::RemoveLeftovers(programFolder);
  DIR* dir = ::opendir(programFolder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() != 4 || name.find_first_not_of("0123456789") != std::string_view::npos) continue;
    const std::string year = programFolder + std::string(name) + "/";
    if (!FolderExists(year)) continue;
    safefile::RemoveLeftovers(year);
    for (size_t grade = 1; grade < GradeNames.size(); ++grade)
      safefile::RemoveLeftovers(year + std::string(GradeNames[grade]) + "/");
  }
  ::closedir(dir);
}
