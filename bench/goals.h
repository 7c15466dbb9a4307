#pragma once
// Goals beside ratios. A benchmark reports each ratio against its lower bound with
// reportGoal: the counters <name>_ratio and <name>_goal, the run's label naming every ratio it
// reported with "met" or "MISSED", and a line in the summary that the bench entry prints after
// the last benchmark.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace bench_goals {

// "<name> <ratio>x (goal at most <goal>x: met)", or MISSED.
inline std::string describe(const std::string& name, double ratio, double goal) {
  char text[160];
  std::snprintf(text, sizeof text, "%s %.2fx (goal at most %gx: %s)", name.c_str(), ratio, goal,
                ratio <= goal ? "met" : "MISSED");
  return text;
}

// Every goal reported, by name: its text and whether it was missed.
inline std::map<std::string, std::pair<std::string, bool>>& all() {
  static std::map<std::string, std::pair<std::string, bool>> goals;
  return goals;
}

inline void printSummary(std::FILE* out) {
  if (all().empty()) return;
  int missed = 0;
  std::fprintf(out, "\nGoals (ratio to the lower bound measured in the same run):\n");
  for (const auto& [name, goal] : all()) {
    std::fprintf(out, "  %s\n", goal.first.c_str());
    missed += goal.second ? 1 : 0;
  }
  if (missed == 0)
    std::fprintf(out, "All %zu goals met.\n", all().size());
  else
    std::fprintf(out, "%d of %zu goals MISSED.\n", missed, all().size());
}

}  // namespace bench_goals

inline void reportGoal(benchmark::State& state, const std::string& name, double ratio,
                       double goal) {
  const std::string text = bench_goals::describe(name, ratio, goal);
  bench_goals::all()[name] = {text, ratio > goal};
  state.counters[name + "_ratio"] = ratio;
  state.counters[name + "_goal"] = goal;
  // One label a run: the texts of all its goals so far.
  std::string label;
  for (const auto& [other, entry] : bench_goals::all())
    if (state.counters.count(other + "_ratio")) label += (label.empty() ? "" : "; ") + entry.first;
  state.SetLabel(label);
}
