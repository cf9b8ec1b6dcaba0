#pragma once
// Statistics and ranking over marked results: ranks, means, standard
// deviations, standard scores, shares and percentiles, both grades, the grade
// floors and the class order. Integer hundredths throughout; the floating
// steps are named.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scoring/score.h"

namespace scoring {

// Cumulative shares of takers (hundredths of a percent) closing grades 1..9.
constexpr std::array<int, 10> kStanineBounds{0, 400, 1100, 2300, 4000, 6000, 7700, 8900, 9600, 10000};
// Raw-score bands of grades 1..9 for English and Korean history (10001: a raw
// score of exactly 100 points is grade 1).
constexpr std::array<int, 10> kAbsoluteBounds{10001, 9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 0};

// x / n rounded half up: trunc((10x/n + 5) * 0.1) in floating point. 0 when n is 0.
int RoundDivReal(double x, int n);

// Standard score in hundredths: 100 + 20z (codes below 410) or 50 + 10z
// (410 and above), cut to thousandths and rounded half up; 0 for a negative raw.
int StandardScore(int raw, int mean, int stdDev, int code);

// Sample standard deviation in hundredths from the sum of squared deviations
// (hundredths squared) of n takers; 0 below two takers.
int StdDevFromSquares(int64_t squares, int n);

// Grade 1..9 with bounds[g-1] < share <= bounds[g]; 0 when none fits.
int StanineGrade(int share);
// Grade 1..9 with bounds[g-1] > raw >= bounds[g]; 0 when none fits.
int AbsoluteGrade(int raw);
// Grade by an expected cut row (10100, then the lowest raw of grades 1..9):
// every fitting grade is taken, the last winning; 0 when none fits.
int CutGradeOf(const std::array<int, 10>& cuts, int raw);
// Share of takers down to the middle of the tie group, at most 10000.
int ShareOf(int rank, int ties, int takers);

// Sorts keys descending, moving entries along (a partition sort; equal keys
// end in no particular order).
void SortDescending(int* keys, int* entries, int n);
// Sorts texts ascending by bytes, moving entries along. Below ten elements an
// insertion sort that leaves equal texts in reverse order of arrival.
void SortByText(std::string* texts, int* entries, int n);

// The second half of the run, after marking: NoCard and RankedCount, ranks,
// means, standard deviations, standard scores, percentiles, grades, grade
// floors and ClassOrder.
void ComputeStatistics(ScoreData& d);

}  // namespace scoring
