/*
 * Writes a run's ScoreData as tab-separated text, one record kind per leading letter. Each student
 * gets an S line and, per slot, L, A and V lines; then come T subject totals, Q question rates, F
 * grade floors from two tables, K key totals, G grade-cut rows, the R ranked count and the O class
 * order. Subjects, questions, floors and cut rows with nothing in them are left out. Returns false
 * when the file cannot be opened or its close fails.
 */
#include <cstdio>
#include <memory>

#include "bench/scoring/examgen.h"

namespace examgen {

using namespace scoring;

bool DumpScores(const ScoreData& d, const std::string& path) {
  // The unique_ptr closes the file on the early return; the function's last step releases it so
  // the fclose result, which also reports buffered writes failing at flush, becomes the return
  // value.
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!f) return false;
  FILE* o = f.get();
  for (int i = 0; i < d.StudentCount(); ++i) {
    const StudentResult& s = d.Students[i];
    std::fprintf(o, "S\t%d\t%d\t%d\t%d\t%s\t%d\n", i, s.ClassNo, s.StudentNo, s.Track, s.StudentName.c_str(), s.NoCard);
    for (int k = 0; k < kSlots; ++k) {
      std::fprintf(o, "L\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%s\n", i, k, s.SlotCode[k], s.Absent[k],
                   s.Scored[k], s.Raw[k], s.SubjectRank[k], s.SubjectTies[k], s.Standard[k], s.Percentile[k],
                   s.ScoreGrade[k], s.CutGrade[k], s.CardImage[k].c_str());
      std::string answers, verdicts;
      for (int q = 0; q < kQuestions; ++q) {
        // Bars separate the answers, so a blank answer still keeps its position in the A line.
        if (q) answers += '|';
        answers += s.AnswerText[k][q].view();
        // Each verdict becomes one character, '0' plus its value, so the V line has kQuestions
        // characters and no separators.
        verdicts += char('0' + s.Verdict[k][q]);
      }
      std::fprintf(o, "A\t%d\t%d\t%s\nV\t%d\t%d\t%s\n", i, k, answers.c_str(), i, k, verdicts.c_str());
    }
  }
  for (int c = 0; c < kCodeCount; ++c) {
    const SubjectStats& t = d.Stats[c];
    if (t.Takers)
      std::fprintf(o, "T\t%d\t%d\t%lld\t%d\t%d\n", c, t.Takers, static_cast<long long>(t.SumRaw), t.Mean, t.StdDev);
  }
  for (int c = 0; c < kCodeCount; ++c)
    for (int q = 0; q < kQuestions; ++q) {
      const QuestionStats& qs = d.Questions[c][q];
      if (qs.Responses) std::fprintf(o, "Q\t%d\t%d\t%d\t%d\t%d\n", c, q, qs.Responses, qs.Correct, qs.CorrectRate);
    }
  // D lines come from DistributionFloor and C lines from CutFloor; grades are indexed 1 to 9
  // directly, so entry 0 is never written.
  const std::pair<char, const GradeFloorTable*> floors[] = {{'D', &d.DistributionFloor}, {'C', &d.CutFloor}};
  for (auto [kind, table] : floors)
    for (int c = 0; c < kCodeCount; ++c)
      for (int g = 1; g <= 9; ++g) {
        const FloorEntry& e = (*table)[c][g];
        if (e.Raw != kNoFloor) std::fprintf(o, "F\t%c\t%d\t%d\t%d\t%d\t%d\n", kind, c, g, e.Raw, e.Standard, e.Percentile);
      }
  // Starts at code 1, so a key under code 0 is never dumped.
  for (int c = 1; c < kCodeCount; ++c)
    if (d.Keys[c].TotalPoints > 0) std::fprintf(o, "K\t%d\t%d\n", c, d.Keys[c].TotalPoints);
  for (int c = 0; c < kCodeCount; ++c) {
    const auto& row = d.GradeCutTable[c];
    // A row whose first value is 0 counts as empty.
    if (row[0] == 0) continue;
    std::fprintf(o, "G\t%d\t", c);
    // Only the first value has no leading space.
    for (int g = 0; g < 10; ++g) std::fprintf(o, g ? " %d" : "%d", row[g]);
    std::fputc('\n', o);
  }
  std::fprintf(o, "R\t%d\nO\t", d.RankedCount);
  for (size_t k = 0; k < d.ClassOrder.size(); ++k) std::fprintf(o, k ? " %d" : "%d", d.ClassOrder[k]);
  std::fputc('\n', o);
  return std::fclose(f.release()) == 0;
}

}  // namespace examgen
