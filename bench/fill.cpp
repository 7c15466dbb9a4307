// Flood fill and magic wand speed over one whole layer: the contiguous fill (use_tool with the
// fill tool, as a press makes it) and a wand press making a new contiguous selection, both
// from one cell, each against one linear pass that compares and writes the same cells: the
// non-contiguous fill and wand, which look at every cell once in row order and on these
// layouts find exactly the cells of the connected region.
//
// Layouts: "open" (every cell holds the same tile) and "maze" (a perfect maze of one-cell
// corridors between one-cell walls, every corridor cell connected). Sizes: 256 x 256 painted
// in memory, and 1024 x 1024 saved by the editor as a wide-format file in a temporary folder
// and loaded back. Each iteration times the search and its linear pass back to back, in
// alternating order, so that both see the same cache state. Counters per size and layout:
//   fill_<layout>_ratio, wand_<layout>_ratio   search / linear pass (goal at most 3)
//   fill_<layout>_ns_per_cell, wand_<layout>_ns_per_cell   search time per cell written,
//       flat across the sizes when the cost grows with the area
//   fill_<layout>_peak_stack, wand_<layout>_peak_stack   largest work stack of one search
#include <allegro5/allegro.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stack>
#include <string>
#include <utility>
#include <vector>

#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/general/native_ui.h"
#include "shell/settings.h"

namespace {

constexpr int kSheetTiles = 16;  // the sheet is 16 x 16 tiles of 16 pixels
constexpr int kWall = 15;

double seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// True for the corridor cells of a size x size perfect maze: cells at odd (column, row) joined
// by a randomised depth-first walk (fixed seed) that opens the wall cell between two of them.
std::vector<uint8_t> makeMaze(int size) {
  std::vector<uint8_t> open(static_cast<size_t>(size) * size, 0);
  auto at = [&](int c, int r) -> uint8_t& { return open[static_cast<size_t>(r) * size + c]; };
  uint32_t seed = 2024;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  std::vector<std::pair<int, int>> walk = {{1, 1}};
  at(1, 1) = 1;
  const int dx[4] = {2, -2, 0, 0};
  const int dy[4] = {0, 0, 2, -2};
  while (!walk.empty()) {
    const auto [c, r] = walk.back();
    int choices[4];
    int count = 0;
    for (int i = 0; i < 4; ++i) {
      const int nc = c + dx[i];
      const int nr = r + dy[i];
      if (nc > 0 && nr > 0 && nc < size && nr < size && !at(nc, nr)) choices[count++] = i;
    }
    if (count == 0) {
      walk.pop_back();
      continue;
    }
    const int i = choices[next() % count];
    at(c + dx[i] / 2, r + dy[i] / 2) = 1;
    at(c + dx[i], r + dy[i]) = 1;
    walk.emplace_back(c + dx[i], r + dy[i]);
  }
  return open;
}

// One editor with a size x size map whose layer 0 holds tile 1 in the searched cells and the
// wall tile elsewhere, and the settings it changes, given back when it goes.
struct Scene {
  native::SilentUi ui{1};  // every box answered with its first button
  std::unique_ptr<T_Leveleditor> editor;
  std::filesystem::path folder;
  int size;
  int startX, startY;
  int cells = 0;  // cells of the searched region
  int region = 1;  // the tile the region holds now

  int savedTileSize = General::tileSize;
  int savedMyTileSize = my_tile_size;
  bool savedFilenameTypes = use_filename_based_level_types;
  int savedCommandLineType = command_line_level_type;
  bool savedOneSolidsLayer = one_solids_layer;
  bool savedLayerEdits = General::can_add_and_delete_layers;
  BlankTable savedBlank = blank;
  std::vector<bool> savedDrawSolids = draw_solids;
  std::vector<ALLEGRO_BITMAP*> savedSheets = tileSheets;

  // The bench entry has installed the library with memory bitmaps as the default.
  Scene(int mapSize, bool maze, bool viaFile) : size(mapSize) {
    native::setUi(&ui);
    General::tileSize = 16;
    my_tile_size = 16;
    use_filename_based_level_types = false;
    command_line_level_type = LEVEL_TYPE_WIDE;
    tileSheets = {al_create_bitmap(kSheetTiles * 16, kSheetTiles * 16)};
    blank.reset(kSheetTiles, kSheetTiles, 1);

    editor = std::make_unique<T_Leveleditor>(nullptr, General::startLayers, nullptr);
    editor->size(size, size);
    editor->setSheet(0);
    editor->keyDown(ALLEGRO_KEY_W);  // the magic wand, for the timed presses
    const std::vector<uint8_t> open =
        maze ? makeMaze(size) : std::vector<uint8_t>(static_cast<size_t>(size) * size, 1);
    for (int r = 0; r < size; ++r) {
      for (int c = 0; c < size; ++c) {
        const bool inRegion = open[static_cast<size_t>(r) * size + c] != 0;
        cells += inRegion ? 1 : 0;
        editor->use_tool(TOOL_PENCIL, c, r, 0, inRegion ? 1 : kWall, 0, 0, 0, 1, 1);
      }
    }
    startX = maze ? 1 : size / 2;
    startY = maze ? 1 : size / 2;

    if (viaFile) {
      char pattern[] = "/tmp/tilvane-bench-fill-XXXXXX";
      folder = mkdtemp(pattern);
      const std::string path = (folder / "area").string();
      editor->save(path, LEVEL_TYPE_WIDE);
      editor = std::make_unique<T_Leveleditor>(nullptr, General::startLayers, nullptr);
      editor->setSheet(0);
      editor->keyDown(ALLEGRO_KEY_W);
      editor->load(path);
    }
  }

  ~Scene() {
    editor.reset();
    for (ALLEGRO_BITMAP* sheet : tileSheets) al_destroy_bitmap(sheet);
    tileSheets = savedSheets;
    blank = savedBlank;
    General::tileSize = savedTileSize;
    my_tile_size = savedMyTileSize;
    use_filename_based_level_types = savedFilenameTypes;
    command_line_level_type = savedCommandLineType;
    one_solids_layer = savedOneSolidsLayer;
    General::can_add_and_delete_layers = savedLayerEdits;
    draw_solids = savedDrawSolids;
    recent_files.clear();
    native::setUi(nullptr);
    if (!folder.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  }

  int other() const { return region == 1 ? 2 : 1; }

  // The contiguous fill as a press makes it, turning the region into the other tile.
  double timeFill() {
    const auto start = std::chrono::steady_clock::now();
    editor->use_tool(TOOL_FILL, startX, startY, 0, 0, 0, other(), 0, 1, 1);
    const double elapsed = seconds(start);
    region = other();
    return elapsed;
  }
  double timeLinearFill() {
    const auto start = std::chrono::steady_clock::now();
    editor->fill_non_contiguous(startX, startY, 0, region, 0, false, false, other(), 0, 1, 1);
    const double elapsed = seconds(start);
    region = other();
    return elapsed;
  }

  // The walk of a contiguous fill or wand search run step by step as the editor runs it
  // (a cell already stepped on is not stepped on again), from marks that no fill or wand has
  // set yet: the work stack's largest size.
  template <typename Step>
  size_t walkPeak(Step step) {
    std::vector<uint8_t> stepped(static_cast<size_t>(size) * size, 0);
    std::stack<TLV_Point> stack;
    stack.push(mkpoint(startX, startY));
    size_t peak = 1;
    while (!stack.empty()) {
      const TLV_Point p = stack.top();
      stack.pop();
      const int px = static_cast<int>(p.x);
      const int py = static_cast<int>(p.y);
      uint8_t& done = stepped[static_cast<size_t>(py) * size + px];
      if (done) continue;
      done = 1;
      step(px, py, stack);
      peak = std::max(peak, stack.size());
    }
    return peak;
  }
  size_t fillPeak() {
    const size_t peak = walkPeak([this](int px, int py, std::stack<TLV_Point>& stack) {
      editor->fill(startX, startY, 0, px, py, region, 0, stack, false, false, other(), 0, 1, 1);
    });
    region = other();
    return peak;
  }
  size_t wandPeak() {
    editor->selectNone();
    return walkPeak([this](int px, int py, std::stack<TLV_Point>& stack) {
      editor->magic(startX, startY, 0, px, py, region, 0, stack, false, false);
    });
  }

  // A wand press on the start cell making a new selection, as the pointer makes it (its undo
  // step included; the history is emptied afterwards, untimed).
  double timeWand() {
    const int t = General::tileSize * General::scale;
    const auto start = std::chrono::steady_clock::now();
    editor->mouseDown(startX * t + 1, startY * t + 1, 0, 0, 1);
    const double elapsed = seconds(start);
    editor->mouseUp(0, 0, 0, 0, 1);
    editor->empty_undoes();
    return elapsed;
  }
  double timeLinearWand() {
    editor->selectNone();
    const auto start = std::chrono::steady_clock::now();
    editor->magic_non_contiguous(startX, startY, 0, region, 0, false, false);
    return seconds(start);
  }
};

struct Totals {
  double fill = 0, linearFill = 0, wand = 0, linearWand = 0;
  size_t fillPeak = 0, wandPeak = 0;
};

void BM_FillAndWand(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const bool viaFile = size > 256;
  Scene open(size, false, viaFile);
  Scene maze(size, true, viaFile);
  Scene* scenes[2] = {&open, &maze};
  Totals totals[2];
  for (int i = 0; i < 2; ++i) {
    totals[i].fillPeak = scenes[i]->fillPeak();
    totals[i].wandPeak = scenes[i]->wandPeak();
  }

  int64_t runs = 0;
  for (auto _ : state) {
    const bool searchFirst = runs % 2 == 0;
    for (int i = 0; i < 2; ++i) {
      Scene& scene = *scenes[i];
      Totals& t = totals[i];
      if (searchFirst) {
        t.fill += scene.timeFill();
        t.linearFill += scene.timeLinearFill();
        t.wand += scene.timeWand();
        t.linearWand += scene.timeLinearWand();
      } else {
        t.linearFill += scene.timeLinearFill();
        t.fill += scene.timeFill();
        t.linearWand += scene.timeLinearWand();
        t.wand += scene.timeWand();
      }
    }
    ++runs;
  }
  for (int i = 0; i < 2; ++i) {
    const std::string name = i == 0 ? "open" : "maze";
    const Totals& t = totals[i];
    const double perCell = 1e9 / static_cast<double>(runs) / scenes[i]->cells;
    state.counters["fill_" + name + "_ratio"] = t.fill / t.linearFill;
    state.counters["wand_" + name + "_ratio"] = t.wand / t.linearWand;
    state.counters["fill_" + name + "_ns_per_cell"] = t.fill * perCell;
    state.counters["wand_" + name + "_ns_per_cell"] = t.wand * perCell;
    state.counters["fill_" + name + "_peak_stack"] = static_cast<double>(t.fillPeak);
    state.counters["wand_" + name + "_peak_stack"] = static_cast<double>(t.wandPeak);
    state.counters[name + "_cells"] = scenes[i]->cells;
  }
}

}  // namespace

// 256 painted in memory; 1024 read from a wide-format file written by the editor's save.
BENCHMARK(BM_FillAndWand)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(8);
