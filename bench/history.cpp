// Undo history cost. Each benchmark reports its ratios with their goals beside them (the
// counters named *_goal) and says in its label whether each goal is met or missed.
//
// Edits on big maps, made as the user makes them (a pencil press and release on a cell, each
// its own undo step), against one map's bytes:
//   BM_HistoryFortyEdits, 1024 x 1024 x 8 and 2048 x 2048 x 8:
//     memory_ratio    resident growth from 40 edits / the map's record bytes   (goal 0.25)
//     resident_ratio  resident after the 40 edits / resident with the map made (goal 1.25)
//     time_ratio    the 40 edits' time / one memcpy of the map's records        (goal 1)
//     undo_ms, redo_ms  one step back or forward, the mean of 32 each way
//   BM_HistoryPressToPaint, 2048 x 2048 x 8, with 32 steps already on the undo stack:
//     press_ms      the press that takes the undo step and paints the first cell (goal 50)
//     press_ratio   press / one memcpy of the map's records, for scale
// The memcpy bound copies into memory allocated and touched beforehand, in the same run.
//
// Pushes and undo steps on the largest map the editor makes itself, 256 x 256 cells with 16
// layers, the whole map selected and copied on all layers (one snapshot then stands for three
// full grids: the map, the clipboard block and the selection's copy of the map), timed in the
// same iteration as one memcpy of those bytes, alternating which of the two goes first:
//   snapshot_push_ratio  push_undo on a full undo stack / memcpy   (goal 2)
//   undo_step_ratio      doUndo / memcpy                           (goal 2)
#include <allegro5/allegro.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/leveleditor.h"
#include "shell/general/general.h"

namespace {

constexpr int kSize = 256;
constexpr int kLayers = 16;
constexpr int kSheetTiles = 16;  // the sheet is 16 x 16 tiles of 16 pixels
constexpr int kSteps = 32;

double seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

size_t residentBytes() {
  long pages = 0;
  long resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Sets `name` and `name`_goal and adds "name value <= goal: met" (or MISSED) to the label.
void reportGoal(benchmark::State& state, std::string& label, const std::string& name,
                double value, double goal) {
  state.counters[name] = value;
  state.counters[name + "_goal"] = goal;
  char text[160];
  std::snprintf(text, sizeof text, "%s%s %.3g %s %.3g: %s", label.empty() ? "" : "; ",
                name.c_str(), value, value <= goal ? "<=" : ">", goal,
                value <= goal ? "goal met" : "GOAL MISSED");
  label += text;
}

// The settings an editor reads, set for the benchmark and given back afterwards, with one
// 16 x 16-tile sheet loaded.
struct Settings {
  int oldStartLayers = General::startLayers;
  int oldAreaSize = General::areaSize;
  int oldTileSize = General::tileSize;
  int oldScale = General::scale;

  Settings(int size, int layers) {
    General::tileSize = 16;
    General::scale = 1;
    General::startLayers = layers;
    General::areaSize = size;
    tileSheets.push_back(al_create_bitmap(kSheetTiles * 16, kSheetTiles * 16));
    blank.reset(kSheetTiles, kSheetTiles, 1);
  }
  ~Settings() {
    for (ALLEGRO_BITMAP* sheet : tileSheets) al_destroy_bitmap(sheet);
    tileSheets.clear();
    blank.reset(0, 0, 0);
    General::startLayers = oldStartLayers;
    General::areaSize = oldAreaSize;
    General::tileSize = oldTileSize;
    General::scale = oldScale;
  }
};

// An editor on an empty width x height map of `layers` layers, painting tile 1 of sheet 0
// with the pencil.
struct BigMap {
  Settings settings;
  std::unique_ptr<T_Leveleditor> editor;
  size_t mapBytes;

  BigMap(int side, int layers)
      : settings(side, layers),
        mapBytes(static_cast<size_t>(side) * side * layers * sizeof(MapTile)) {
    editor = std::make_unique<T_Leveleditor>(nullptr, layers, nullptr);
    editor->setSheet(0);
    editor->setTile(1);
  }
  // A pencil click on cell (column, row): one undo step.
  void click(int column, int row) {
    const int x = column * 16 + 8;
    const int y = row * 16 + 8;
    editor->mouseDown(x, y, 0, 0, 1);
    editor->mouseUp(x, y, 0, 0, 1);
  }
};

// A source and a destination of `bytes`, both touched, for the memcpy bound.
struct CopyBound {
  std::vector<uint8_t> from;
  std::vector<uint8_t> to;
  explicit CopyBound(size_t bytes) : from(bytes, 1), to(bytes, 2) {}
  double time() {
    auto start = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
    return seconds(start);
  }
  // The fastest of a few copies: the least a copy of these bytes costs here.
  double best() {
    double least = time();
    for (int i = 0; i < 4; i++) least = std::min(least, time());
    return least;
  }
};

void BM_HistoryFortyEdits(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  constexpr int kEdits = 40;
  std::string label;
  for (auto _ : state) {
    state.PauseTiming();
    double copy = 0;
    {
      CopyBound bound(static_cast<size_t>(side) * side * 8 * sizeof(MapTile));
      copy = bound.best();
    }
    BigMap map(side, 8);
    // Memory freed by earlier benchmarks can sit in the heap, already resident, and would be
    // handed out again without counting; give it back first.
    malloc_trim(0);
    const size_t before = residentBytes();
    state.ResumeTiming();

    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEdits; i++) map.click(i * 13 % side, i * 7 % side);
    const double edits = seconds(start);
    const size_t after = residentBytes();

    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; i++) map.editor->doUndo();
    const double undo = seconds(start);
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < kSteps; i++) map.editor->doRedo();
    const double redo = seconds(start);
    if (map.editor->undoCount() != kSteps) state.SkipWithError("the undo stack is not full");

    label.clear();
    reportGoal(state, label, "memory_ratio",
               static_cast<double>(after - before) / static_cast<double>(map.mapBytes), 0.25);
    reportGoal(state, label, "resident_ratio",
               static_cast<double>(after) / static_cast<double>(before), 1.25);
    reportGoal(state, label, "time_ratio", edits / copy, 1.0);
    state.counters["edit_ms"] = 1000 * edits / kEdits;
    state.counters["memcpy_ms"] = 1000 * copy;
    state.counters["undo_ms"] = 1000 * undo / kSteps;
    state.counters["redo_ms"] = 1000 * redo / kSteps;
    state.counters["growth_mb"] = static_cast<double>(after - before) / (1 << 20);
    state.counters["map_mb"] = static_cast<double>(map.mapBytes) / (1 << 20);
    state.PauseTiming();
    map.editor.reset();
    state.ResumeTiming();
  }
  state.SetLabel(label);
}

void BM_HistoryPressToPaint(benchmark::State& state) {
  constexpr int kSide = 2048;
  double copy = 0;
  {
    CopyBound bound(static_cast<size_t>(kSide) * kSide * 8 * sizeof(MapTile));
    copy = bound.best();
  }
  BigMap map(kSide, 8);
  // Steady state: the undo stack is full, as after a while of painting.
  for (int i = 0; i < 40; i++) map.click(i, 0);
  double presses = 0;
  int n = 0;
  for (auto _ : state) {
    const int x = (n * 37 % kSide) * 16 + 8;
    const int y = (n * 11 % kSide) * 16 + 8;
    auto start = std::chrono::steady_clock::now();
    map.editor->mouseDown(x, y, 0, 0, 1);
    const double press = seconds(start);
    map.editor->mouseUp(x, y, 0, 0, 1);
    state.SetIterationTime(press);
    presses += press;
    n++;
  }
  std::string label;
  reportGoal(state, label, "press_ms", 1000 * presses / n, 50);
  state.counters["press_ratio"] = presses / n / copy;
  state.counters["memcpy_ms"] = 1000 * copy;
  state.SetLabel(label);
}

// The editor with a painted map, everything selected and copied on all layers.
struct Fixture {
  Settings settings{kSize, kLayers};
  std::unique_ptr<T_Leveleditor> editor;
  size_t snapshotBytes = 0;

  Fixture() {
    General::scale = 3;
    editor = std::make_unique<T_Leveleditor>(nullptr, kLayers, nullptr);
    editor->setSheet(0);
    for (int r = 0; r < kSize; r++)
      for (int c = 0; c < kSize; c++)
        for (int k = 0; k < kLayers; k++)
          editor->use_tool(TOOL_PENCIL, c, r, k, (c * 7 + r * 3 + k) % (kSheetTiles * kSheetTiles),
                           0, 0, 0, 1, 1);
    editor->selectAll();
    editor->copy_cut(ALLEGRO_KEY_C, true);
    editor->clear_undoes_redoes();

    // Map, clipboard entries and the selection's copy of the map; the clipboard's cell flags;
    // the per-layer and per-row/column lists.
    const size_t records = static_cast<size_t>(kSize) * kSize * kLayers;
    snapshotBytes = 3 * records * sizeof(MapTile) + static_cast<size_t>(kSize) * kSize +
                    2 * kSize * sizeof(int32_t) + 2 * kLayers / 8;
  }
};

// Times `op` against the memcpy bound, alternating their order; reports the ratio.
template <class Op, class Between>
void againstMemcpy(benchmark::State& state, Fixture& fx, const char* counter, Op op,
                   Between between) {
  CopyBound bound(fx.snapshotBytes);
  double ops = 0;
  double copies = 0;
  bool opFirst = true;
  for (auto _ : state) {
    double opTime = 0;
    double copyTime = 0;
    auto timeOp = [&] {
      auto start = std::chrono::steady_clock::now();
      op();
      opTime = seconds(start);
    };
    if (opFirst) {
      timeOp();
      copyTime = bound.time();
    } else {
      copyTime = bound.time();
      timeOp();
    }
    opFirst = !opFirst;
    between();
    ops += opTime;
    copies += copyTime;
    state.SetIterationTime(opTime);
  }
  const double n = static_cast<double>(state.iterations());
  std::string label;
  reportGoal(state, label, counter, ops / copies, 2.0);
  state.counters["op_ms"] = 1000 * ops / n;
  state.counters["memcpy_ms"] = 1000 * copies / n;
  state.counters["snapshot_mb"] = static_cast<double>(fx.snapshotBytes) / (1 << 20);
  state.SetLabel(label);
}

void BM_HistoryPushUndo(benchmark::State& state) {
  Fixture fx;
  // Steady state: the stack is full, so every push drops the oldest step.
  for (int i = 0; i < kSteps; i++) fx.editor->push_undo(true);
  againstMemcpy(
      state, fx, "snapshot_push_ratio", [&] { fx.editor->push_undo(true); }, [] {});
}

void BM_HistoryUndoStep(benchmark::State& state) {
  Fixture fx;
  for (int i = 0; i < kSteps; i++) fx.editor->push_undo(true);
  // Each undone step is redone untimed, so every timed undo starts from the same stacks.
  againstMemcpy(
      state, fx, "undo_step_ratio", [&] { fx.editor->doUndo(); },
      [&] { fx.editor->doRedo(); });
}

}  // namespace

// Fixed counts: an undo step takes far less than the memcpy it is compared with, so a time
// target would run the bound millions of times.
BENCHMARK(BM_HistoryFortyEdits)
    ->Arg(1024)
    ->Arg(2048)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryPressToPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);
BENCHMARK(BM_HistoryPushUndo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(64);
BENCHMARK(BM_HistoryUndoStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(64);
