/*
 * Maps each report mode (1 to 4) to its writer and its template check, gives mode 2's archive step
 * separately, and clears temporary leftovers before a run. ReportWriterFor and
 * ReportTemplateUsable switch on the same four modes. Any other mode gets a null writer and counts
 * as having a usable template. The report-card template is checked as xlsx; the other three are
 * checked as xls.
 */
#include "scoring/reportwriters.h"

#include <filesystem>

#include "core/workcontext.h"
#include "platform/safefile/safefile.h"

#include "scoring/gradecutbook.h"
#include "scoring/itemanalysis.h"
#include "scoring/reportcards.h"
#include "scoring/scorelist.h"
#include "scoring/writerframe.h"

// Each writer joins its mode here when it is built.
ReportWriter ReportWriterFor(int mode) {
  switch (mode) {
    case 1:
      return WriteScoreList;
    case 2:
      return WriteReportCards;
    case 3:
      return WriteItemAnalysis;
    case 4:
      return WriteGradeCuts;
    default:
      return nullptr;
  }
}

ReportWriter ReportArchiver() { return ZipReportCards; }

bool ReportTemplateUsable(int mode) {
  using namespace scoring;
  const std::string& folder = Work.ProgramFolder;
  switch (mode) {
    case 1:
      return TemplateUsable(folder + kScoreListTemplate, xl::Kind::Xls);
    case 2:
      return TemplateUsable(folder + kReportCardTemplate, xl::Kind::Xlsx);
    case 3:
      return TemplateUsable(folder + kItemAnalysisTemplate, xl::Kind::Xls);
    case 4:
      return TemplateUsable(folder + kGradeCutTemplate, xl::Kind::Xls);
    default:
      return true;
  }
}

void RemoveReportLeftovers() {
  namespace fs = std::filesystem;
  for (const std::string* folder : {&Work.WorkFolder, &Work.ReportCardFolder}) {
    std::error_code ec;
    // fs::equivalent reports false when it fails, for example when a path is missing, so a folder
    // is skipped only when it is empty or resolves to the card-image folder itself.
    if (folder->empty() || fs::equivalent(fs::u8path(*folder), fs::u8path(Work.CardImageFolder), ec)) continue;
    safefile::RemoveLeftovers(*folder);
  }
}
