#pragma once
// Wall-clock timing shared by the benches.
#include <chrono>

// Mean milliseconds of one call of work over rounds calls.
template <class F>
double MeanMillis(int rounds, F&& work) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < rounds; ++i) work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / rounds;
}
