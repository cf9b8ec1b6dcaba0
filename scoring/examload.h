#pragma once
// Loading one exam's stored data for a report run: answer keys, expected grade
// cuts, card records and roster, from the working context's paths. No widgets.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "scoring/score.h"

namespace scoring {

// Keys of "정답.dat": kCodeCount entries; a missing file is created blank and
// gives blank keys. A record past the end of the file is blank, and
// so is a torn last record; so is one whose points are beyond what a key can
// hold (told once, by code). A file that is there but cannot be opened has
// been reported and gives no keys (opened, when given, says which).
std::vector<ScoringKey> LoadAnswerKeys(const std::string& path, bool* opened = nullptr);

// The expected grade cuts of "등급컷.dat"; all zero when the file is missing.
// One that is there but cannot be read is reported ("<path> 파일을 열 수
// 없습니다") and gives all zero (opened, when given, says which).
std::vector<std::array<int, 10>> LoadGradeCutFile(const std::string& path, bool* opened = nullptr);

// Card-table housekeeping and read: a missing table is created empty; records
// whose period reads as 0 (and records already marked deleted) are removed in
// one rewrite (one that cannot be written is told and leaves the table as it
// was; those records are left out all the same); the rest come back in key
// order (period, class, number; equal keys in record order), fields as UTF-8
// at full width, except that MUNHANG keeps no more
// trailing blanks than an answer reads (kAnswerBytes + 1) and IMAGE1 none. A
// table that cannot be opened has been reported and gives no records (opened,
// when given, says which).
std::vector<CardRecord> LoadCards(const std::string& dbfPath, const std::string& cdxPath, bool* opened = nullptr);

// Roster records in class-and-number order (equal keys in record order); a
// missing table is created empty. The roster is opened once. A table that
// cannot be opened is reported as LoadCards does.
std::vector<RosterRecord> LoadRoster(const std::string& dbfPath, const std::string& cdxPath, bool* opened = nullptr);

// The date of the exam in the year's exam list (Work.ExamListPath, created when
// missing): that of the last slot named examName; empty when none is. A list
// that cannot be opened has been reported (opened, when given, says which).
std::string ExamDateOf(const std::string& examName, bool* opened = nullptr);

// Milliseconds spent in the two halves of a run.
struct RunTimes {
  double loadMs = 0;
  double scoreMs = 0;
  double writeMs = 0;  // the report writer, when the run has one
};

// What a report run reads besides the exam's scoring inputs.
struct ReportRun {
  std::string examName;  // its date is read from the year's exam list (Work.ExamListPath)
  std::string examDate;  // set: see ExamDateOf; empty when the list is new
  // The run's other inputs (the template of its mode): false once the user
  // has been told what is wrong.
  std::function<bool()> check;
};

// The whole run for the working context (Work): loads, marks and computes
// every statistic into d. koreanElective: the card layout of grade 3, period 1
// has an elective column. False, with d left as it was, when an input exists
// but could not be read (the answer keys, the grade cuts, the card table, the
// roster and, with run, the exam list and run->check's inputs; the user has
// been told which): a report without it would pass for a true one. Nothing is
// written or created before every input has been read (the tables are opened
// as they are): the missing exam list (with run), answer-key file, roster and
// card table are then created, and the card table's housekeeping runs last,
// dropping first what an append killed part-way left.
bool ScoreExam(ScoreData& d, bool koreanElective, RunTimes* times = nullptr, ReportRun* run = nullptr);

}  // namespace scoring
