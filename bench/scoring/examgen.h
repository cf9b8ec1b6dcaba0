#pragma once
// Exam data of a given size for the scoring benchmarks and tests: roster,
// answer keys, expected grade cuts and card table of one exam, drawn from a
// seed, with the awkward cases a real exam brings (ties, blank and duplicate
// electives, decimal and negative points, all three methods, absent periods,
// duplicate and unreadable cards, roster students without cards and cards
// without roster entry).
#include <cstdint>
#include <string>

#include "scoring/score.h"

namespace examgen {

struct ExamSpec {
  int students = 37;      // distinct class-and-number keys, at most 10,000
  int grade = 3;          // 1 to 3
  uint32_t seed = 1;
  bool koreanElective = true;  // grade 3 layout reads the Korean elective
  bool oddities = true;   // duplicate cards, blank periods, unmatched roster keys
};

struct ExamFiles {
  std::string examFolder;  // ends in '/'
  std::string rosterDbf, rosterCdx, cardDbf, cardCdx, answerKeys, gradeCuts, setupIni;
};

// Writes the exam into the working context's paths (Work must be built for
// an exam) and writes the card layout key into Work.OmrSetupIniPath. Returns
// an error text, empty on success.
std::string Generate(const ExamSpec& spec);

// Writes every number of the run as tab-separated lines (the format the
// independent checker prints). Returns false when the file cannot be written.
bool DumpScores(const scoring::ScoreData& d, const std::string& path);

}  // namespace examgen
