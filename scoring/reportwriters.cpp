#include "scoring/reportwriters.h"

#include "scoring/scorelist.h"

// Each writer joins its mode here when it is built.
ReportWriter ReportWriterFor(int mode) {
  switch (mode) {
    case 1:
      return WriteScoreList;
    default:
      return nullptr;
  }
}

ReportWriter ReportArchiver() { return nullptr; }
