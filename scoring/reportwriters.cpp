#include "scoring/reportwriters.h"

// Each writer joins its mode here when it is built.
ReportWriter ReportWriterFor(int mode) {
  switch (mode) {
    default:
      return nullptr;
  }
}

ReportWriter ReportArchiver() { return nullptr; }
