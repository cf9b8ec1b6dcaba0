#include "scoring/reportwriters.h"

#include "scoring/gradecutbook.h"
#include "scoring/itemanalysis.h"
#include "scoring/reportcards.h"
#include "scoring/scorelist.h"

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
