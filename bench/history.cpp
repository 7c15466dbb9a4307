// Undo history cost on the largest map the editor makes: 256 x 256 cells with 16 layers, the
// whole map selected and copied on all layers, so that one snapshot holds three full grids
// (the map, the clipboard block and the selection's copy of the map).
//
// The lower bound is one memcpy of a snapshot's bytes into memory that was allocated and
// touched beforehand, timed in the same iteration as the operation, alternating which of the
// two goes first so that both see the same cache state. Counters:
//   snapshot_push_ratio  push_undo on a full undo stack / memcpy   (goal at most 2)
//   undo_step_ratio      doUndo / memcpy                           (goal at most 2)
//   history_memory_ratio resident growth from 32 undo + 32 redo steps / (64 x snapshot bytes)
//                        (goal at most 1.1)
#include <allegro5/allegro.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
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

// The editor with a painted map, everything selected and copied on all layers, and the
// settings it changed given back afterwards.
struct Fixture {
  int oldStartLayers = General::startLayers;
  int oldAreaSize = General::areaSize;
  int oldTileSize = General::tileSize;
  std::unique_ptr<T_Leveleditor> editor;
  size_t snapshotBytes = 0;

  Fixture() {
    General::tileSize = 16;
    General::startLayers = kLayers;
    General::areaSize = kSize;
    tileSheets.push_back(al_create_bitmap(kSheetTiles * 16, kSheetTiles * 16));
    blank.reset(kSheetTiles, kSheetTiles, 1);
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

  ~Fixture() {
    editor.reset();
    for (ALLEGRO_BITMAP* sheet : tileSheets) al_destroy_bitmap(sheet);
    tileSheets.clear();
    blank.reset(0, 0, 0);
    General::startLayers = oldStartLayers;
    General::areaSize = oldAreaSize;
    General::tileSize = oldTileSize;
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
  state.counters[counter] = ops / copies;
  state.counters["op_ms"] = 1000 * ops / n;
  state.counters["memcpy_ms"] = 1000 * copies / n;
  state.counters["snapshot_mb"] = static_cast<double>(fx.snapshotBytes) / (1 << 20);
}

void BM_HistoryPushUndo(benchmark::State& state) {
  Fixture fx;
  // Steady state: the stack is full, so every push takes over the oldest step's storage.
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

void BM_HistoryMemory(benchmark::State& state) {
  for (auto _ : state) {
    Fixture fx;
    // Memory freed by earlier benchmarks can sit in the heap, already resident, and would be
    // handed out again without counting; give it back first.
    malloc_trim(0);
    const size_t before = residentBytes();
    for (int i = 0; i < kSteps; i++) fx.editor->push_undo(false);
    for (int i = 0; i < kSteps; i++) fx.editor->push_redo();
    const size_t after = residentBytes();
    if (fx.editor->undoCount() != kSteps || fx.editor->redoCount() != kSteps)
      state.SkipWithError("history not full");
    state.counters["history_memory_ratio"] =
        static_cast<double>(after - before) / (2.0 * kSteps * static_cast<double>(fx.snapshotBytes));
    state.counters["history_mb"] = static_cast<double>(after - before) / (1 << 20);
  }
}

}  // namespace

// Fixed counts: an undo step takes far less than the memcpy it is compared with, so a time
// target would run the bound millions of times.
BENCHMARK(BM_HistoryPushUndo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(64);
BENCHMARK(BM_HistoryUndoStep)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(64);
BENCHMARK(BM_HistoryMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
