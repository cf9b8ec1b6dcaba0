/*
 * Works out the statistics of a marked ScoreData in one fixed order inside ComputeStatistics: card
 * flags and RankedCount, subject ranks, means from the SumRaw and Takers already in Stats, squared
 * deviations, standard deviations, then each scored slot's standard score, share, percentile,
 * grades and grade floors, and last ClassOrder. Ranks must come before shares, and means before
 * squared deviations. Both sorts share one partition sort that moves an entries array along with
 * the keys.
 */
#include "scoring/stats.h"

#include <cmath>
#include <utility>

namespace scoring {

namespace {

// The partition sort both orders use: middle pivot, i and j closing in, then
// the first i and the last n - i elements the same way. Below `insertionBelow`
// elements an insertion sort that moves an element past every earlier one not
// before it. The result, ties included, depends only on these steps.
template <class Key, class Before>
void PartitionSort(Key* keys, int* entries, int n, Before before, int insertionBelow) {
  while (n >= 2) {
    // SortDescending passes 0, so it never takes this branch; SortByText passes 10.
    if (n < insertionBelow) {
      for (int k = 1; k < n; ++k) {
        Key key = std::move(keys[k]);
        int entry = entries[k];
        int j = k;
        // An element moves past equal ones too, so equal keys end in reverse order of arrival.
        for (; j > 0 && !before(keys[j - 1], key); --j) {
          keys[j] = std::move(keys[j - 1]);
          entries[j] = entries[j - 1];
        }
        keys[j] = std::move(key);
        entries[j] = entry;
      }
      return;
    }
    // The pivot is copied because the swaps below move the element it came from.
    const Key pivot = keys[n / 2];
    int i = -1, j = n;
    for (;;) {
      // Each scan stops at an element equal to the pivot, so neither runs past the range.
      do ++i;
      while (before(keys[i], pivot));
      do --j;
      while (before(pivot, keys[j]));
      if (i >= j) break;
      std::swap(keys[i], keys[j]);
      std::swap(entries[i], entries[j]);
    }
    // Recurse into the smaller part and loop on the larger: same result, bounded stack.
    if (i < n - i) {
      PartitionSort(keys, entries, i, before, insertionBelow);
      keys += i;
      entries += i;
      n -= i;
    } else {
      PartitionSort(keys + i, entries + i, n - i, before, insertionBelow);
      n = i;
    }
  }
}

void UpdateFloor(GradeFloorTable& floor, int code, int grade, int raw, int standard, int percentile) {
  FloorEntry& f = floor[code][grade];
  // The lowest raw holds the floor: 80 then 75 leaves 75, but 75 then 80 keeps 75.
  if (f.Raw >= raw) f = {raw, standard, percentile};  // an equal raw replaces the earlier holder
}

// Ranks the takers of every subject of the table: one entry per student (its
// last slot with the code), sorted descending, runs of equal raw scores sharing
// the best rank of the run.
void RankSubjects(ScoreData& d) {
  std::vector<std::vector<std::pair<int, int>>> listed(kCodeCount);  // (student, slot)
  for (int i = 0; i < d.StudentCount(); ++i) {
    const StudentResult& s = d.Students[i];
    for (int slot = 0; slot < kSlots; ++slot) {
      const int c = s.SlotCode[slot];
      if (c <= 0 || c >= kCodeCount || !IsTableSubject(c)) continue;
      auto& l = listed[c];
      // Students are visited in order, so a matching last entry means the same student had this
      // code in an earlier slot; overwriting keeps the last slot.
      if (!l.empty() && l.back().first == i)
        l.back().second = slot;
      else
        l.emplace_back(i, slot);
    }
  }
  std::vector<int> keys, entries;
  for (const SubjectEntry& e : SubjectTable()) {
    const auto& l = listed[e.code];
    const int n = static_cast<int>(l.size());
    if (n == 0) continue;
    keys.resize(n);
    entries.resize(n);
    for (int k = 0; k < n; ++k) {
      // entries holds indices into l, so the sort's result maps back to (student, slot).
      keys[k] = d.Students[l[k].first].Raw[l[k].second];
      entries[k] = k;
    }
    SortDescending(keys.data(), entries.data(), n);
    // Keys 90, 90, 85 give ranks 1, 1, 3 with ties 2, 2, 1.
    for (int p = 0; p < n;) {
      int end = p;
      while (end < n && keys[end] == keys[p]) ++end;
      for (int k = p; k < end; ++k) {
        auto [student, slot] = l[entries[k]];
        d.Students[student].SubjectRank[slot] = p + 1;
        d.Students[student].SubjectTies[slot] = end - p;
      }
      p = end;
    }
  }
}

}  // namespace

int RoundDivReal(double x, int n) {
  if (n == 0) return 0;
  // For x = 7 and n = 2: 35 + 5 = 40, times 0.1 gives 4.
  return static_cast<int>(std::trunc((10.0 * x / n + 5) * 0.1));
}

int StandardScore(int raw, int mean, int stdDev, int code) {
  if (raw < 0) return 0;
  double z = 0;
  // The scores are in hundredths, so z is computed in points.
  if (stdDev != 0) z = (raw / 100.0 - mean / 100.0) / (stdDev / 100.0);
  const double s = code >= 410 ? 50 + 10 * z : 100 + 20 * z;
  // Mean 6000, stdDev 1000 and raw 7000 give z = 1 and s = 120, so 120000 / 10 = 12000.
  return RoundDiv(static_cast<int64_t>(std::floor(s * 1000)), 10);
}

int StdDevFromSquares(int64_t squares, int n) {
  if (n < 2) return 0;
  // The variance is cut to a whole number before the root, which is then rounded half up.
  const double v = std::trunc(static_cast<double>(squares) / (n - 1));
  return static_cast<int>(std::trunc(std::sqrt(v) + 0.5));
}

int StanineGrade(int share) {
  for (int g = 1; g <= 9; ++g)
    if (kStanineBounds[g - 1] < share && share <= kStanineBounds[g]) return g;
  return 0;
}

int AbsoluteGrade(int raw) {
  for (int g = 1; g <= 9; ++g)
    if (kAbsoluteBounds[g - 1] > raw && raw >= kAbsoluteBounds[g]) return g;
  return 0;
}

int CutGradeOf(const std::array<int, 10>& cuts, int raw) {
  int grade = 0;
  for (int g = 1; g <= 9; ++g)
    if (cuts[g - 1] > raw && raw >= cuts[g]) grade = g;
  return grade;
}

int ShareOf(int rank, int ties, int takers) {
  // With rank 1, ties 2 and 100 takers, w = 5000 and p = 15000 / 100 = 150.
  const int w = ties >= 2 ? RoundDivReal((ties - 1) * 10000.0, 2) : 0;
  const int p = RoundDivReal(rank * 10000.0 + w, takers);
  return p > 10000 ? 10000 : p;
}

void SortDescending(int* keys, int* entries, int n) {
  PartitionSort(keys, entries, n, [](int a, int b) { return a > b; }, 0);
}

void SortByText(std::string* texts, int* entries, int n) {
  PartitionSort(texts, entries, n, [](const std::string& a, const std::string& b) { return a < b; }, 10);
}

void ComputeStatistics(ScoreData& d) {
  d.RankedCount = 0;
  for (StudentResult& s : d.Students) {
    bool any = false;
    for (int slot = 0; slot < kSlots; ++slot) any = any || s.Scored[slot] == 1;
    s.NoCard = any ? 0 : 1;
    if (any) ++d.RankedCount;
  }

  RankSubjects(d);

  for (SubjectStats& st : d.Stats)
    if (st.Takers > 0) st.Mean = RoundDivReal(static_cast<double>(st.SumRaw), st.Takers);

  std::vector<int64_t> squares(kCodeCount, 0);
  for (const StudentResult& s : d.Students)
    for (int slot = 0; slot < kSlots; ++slot) {
      const int c = s.SlotCode[slot];
      if (s.Scored[slot] != 1 || c <= 0 || c >= kCodeCount) continue;
      // The deviation is taken from the rounded mean, in 64 bits so the square cannot overflow.
      const int64_t dev = int64_t{s.Raw[slot]} - d.Stats[c].Mean;
      squares[c] += dev * dev;
    }
  for (int c = 0; c < kCodeCount; ++c) d.Stats[c].StdDev = StdDevFromSquares(squares[c], d.Stats[c].Takers);

  for (StudentResult& s : d.Students) {
    for (int slot = 0; slot < kSlots; ++slot) {
      // An unscored slot gets standard 0, while its other fields keep their values.
      if (s.Scored[slot] != 1) {
        s.Standard[slot] = 0;
        continue;
      }
      const int c = s.SlotCode[slot];
      if (c <= 0 || c >= kCodeCount) continue;
      const SubjectStats& st = d.Stats[c];
      const int raw = s.Raw[slot];
      int standard = st.StdDev != 0 ? StandardScore(raw, st.Mean, st.StdDev, c) : 0;
      s.Standard[slot] = standard > 0 ? standard : 0;
      const int share = ShareOf(s.SubjectRank[slot], s.SubjectTies[slot], st.Takers);
      // Slots 2 and 3 are graded by raw bands, and the others by their share of takers.
      s.ScoreGrade[slot] = (slot == 2 || slot == 3) ? AbsoluteGrade(raw) : StanineGrade(share);
      s.Percentile[slot] = 10000 - share;
      if (int g = s.ScoreGrade[slot]; g != 0)
        UpdateFloor(d.DistributionFloor, c, g, raw, s.Standard[slot], s.Percentile[slot]);
      s.CutGrade[slot] = CutGradeOf(d.GradeCutTable[c], raw);
      if (int g = s.CutGrade[slot]; g != 0) UpdateFloor(d.CutFloor, c, g, raw, s.Standard[slot], s.Percentile[slot]);
    }
  }

  const int n = d.StudentCount();
  std::vector<std::string> texts(n);
  d.ClassOrder.resize(n);
  for (int k = 0; k < n; ++k) {
    d.ClassOrder[k] = k;
    texts[k] = d.Students[k].Key();
  }
  // ClassOrder ends as student indices ordered by their Key texts.
  SortByText(texts.data(), d.ClassOrder.data(), n);
}

}  // namespace scoring
