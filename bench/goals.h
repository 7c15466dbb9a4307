#pragma once
// Goals beside ratios. A benchmark that measures a ratio against its lower bound reports it
// with reportGoal: the counters <name>_ratio and <name>_goal, a label that says for each ratio
// whether its goal is met or MISSED, and an entry in the summary that the bench entry prints
// after the last benchmark (the entry of a benchmark run more than once is its last run's).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace bench_goals {

struct Goal {
  double ratio;
  double goal;  // the ratio may be at most this
};

// By name, in name order.
inline std::map<std::string, Goal>& all() {
  static std::map<std::string, Goal> goals;
  return goals;
}

inline bool met(const Goal& g) { return g.ratio <= g.goal; }

inline std::string describe(const std::string& name, const Goal& g) {
  char text[160];
  std::snprintf(text, sizeof text, "%s %.2fx (goal at most %gx: %s)", name.c_str(), g.ratio,
                g.goal, met(g) ? "met" : "MISSED");
  return text;
}

// Prints every goal reported, one line each, then how many were missed.
inline void printSummary(std::FILE* out) {
  if (all().empty()) return;
  int missed = 0;
  std::fprintf(out, "\nGoals (ratio to the lower bound measured in the same run):\n");
  for (const auto& [name, g] : all()) {
    std::fprintf(out, "  %s\n", describe(name, g).c_str());
    missed += met(g) ? 0 : 1;
  }
  if (missed == 0)
    std::fprintf(out, "All %zu goals met.\n", all().size());
  else
    std::fprintf(out, "%d of %zu goals MISSED.\n", missed, all().size());
}

}  // namespace bench_goals

// Reports `ratio` against `goal` for this benchmark run (see above); the label lists every
// ratio the run reported.
inline void reportGoal(benchmark::State& state, const std::string& name, double ratio,
                       double goal) {
  const bench_goals::Goal g{ratio, goal};
  bench_goals::all()[name] = g;
  state.counters[name + "_ratio"] = ratio;
  state.counters[name + "_goal"] = goal;
  // The label names every ratio of this run that has a goal.
  std::string label;
  for (const auto& [counter, value] : state.counters) {
    const std::string suffix = "_ratio";
    if (counter.size() <= suffix.size() ||
        counter.compare(counter.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string base = counter.substr(0, counter.size() - suffix.size());
    const auto goalCounter = state.counters.find(base + "_goal");
    if (goalCounter == state.counters.end()) continue;
    if (!label.empty()) label += "; ";
    label += bench_goals::describe(base, bench_goals::Goal{value.value, goalCounter->second.value});
  }
  state.SetLabel(label);
}
