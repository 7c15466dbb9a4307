#pragma once
// Timing a piece of the editor against its lower bound in the same run.
#include <algorithm>
#include <chrono>
#include <vector>

namespace bench_measure {

inline double secondsSince(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs `a` and `b` (each returning its time) back to back, in the order `aFirst` says, so that
// both see the same cache state; their times go to `ta` and `tb`.
template <typename A, typename B>
void timePair(bool aFirst, A a, B b, std::vector<double>& ta, std::vector<double>& tb) {
  if (aFirst) {
    ta.push_back(a());
    tb.push_back(b());
  } else {
    tb.push_back(b());
    ta.push_back(a());
  }
}

}  // namespace bench_measure
