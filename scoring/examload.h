#pragma once
// Loading one exam's stored data for a report run: answer keys, expected grade
// cuts, card records and roster, from the working context's paths. No widgets.
#include <array>
#include <string>
#include <vector>

#include "scoring/score.h"

namespace scoring {

// Keys of "정답.dat": kCodeCount entries, or none when the file is missing
// (the file is not created). A record past the end of the file is blank; so is
// one whose points are beyond what a key can hold (told once, by code).
std::vector<ScoringKey> LoadAnswerKeys(const std::string& path);

// The expected grade cuts of "등급컷.dat"; all zero when the file is missing.
std::vector<std::array<int, 10>> LoadGradeCutFile(const std::string& path);

// Card-table housekeeping and read: a missing table is created empty; records
// whose period reads as 0 (and records already marked deleted) are removed;
// the rest come back in key order (period, class, number; equal keys in record
// order), fields as UTF-8 at full width. A table that cannot be opened has
// been reported and gives no records (opened, when given, says which).
std::vector<CardRecord> LoadCards(const std::string& dbfPath, const std::string& cdxPath, bool* opened = nullptr);

// Roster records in class-and-number order (equal keys in record order); a
// missing table is created empty. The roster is opened once. A table that
// cannot be opened is reported as LoadCards does.
std::vector<RosterRecord> LoadRoster(const std::string& dbfPath, const std::string& cdxPath, bool* opened = nullptr);

// The date of the exam in the year's exam list (Work.ExamListPath, created when
// missing): that of the last slot named examName; empty when none is.
std::string ExamDateOf(const std::string& examName);

// Milliseconds spent in the two halves of a run.
struct RunTimes {
  double loadMs = 0;
  double scoreMs = 0;
  double writeMs = 0;  // the report writer, when the run has one
};

// The whole run for the working context (Work): loads, marks and computes
// every statistic into d. koreanElective: the card layout of grade 3, period 1
// has an elective column. False, with d left as it was, when the card or roster
// table exists but could not be opened (the open has told the user): a report
// without those records would pass for a true one.
bool ScoreExam(ScoreData& d, bool koreanElective, RunTimes* times = nullptr);

}  // namespace scoring
