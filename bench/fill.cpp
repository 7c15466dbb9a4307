// Flood fill and magic wand speed over one whole layer, each against the least the same work
// can cost, measured in the same run: a plain loop over the same cells of a map like the
// editor's (same size, layers and tiles) that compares each cell's tile with the region's and
// writes the cells that hold it (the fill's new tile and mark; the wand's selection mark).
//
// The fill and the wand are timed as the pointer makes them: a press (with the undo snapshot
// it takes before it changes anything) and its release, on the region's cell. The snapshot is
// timed on its own as well, against the wand's loop, to show its share. Each press makes the same
// change: the fill writes tile 0 of sheet 0 and of sheet 1 by turns; the wand makes a new
// selection, dropping the one before. The undo step is emptied after each press, untimed, so
// the next snapshot reuses its storage, as it does once the history is full.
//
// Layouts: "open" (every cell holds the same tile) and "maze" (a perfect maze of one-cell
// corridors between one-cell walls, every corridor cell connected, so the region is every cell
// holding the tile in both). Sizes: 256 x 256 painted in memory, and 1024 x 1024 saved by the
// editor as a wide-format file in a temporary folder and loaded back; 4 layers. Each iteration
// times the press and the loop back to back, in alternating order, so that both see the same
// cache state; the ratios are of the medians. Counters per size and layout:
//   fill_<layout>_<size>_ratio, wand_<layout>_<size>_ratio   press / plain loop (goal at most 3
//     at 1024 x 1024; at 256 x 256 the ratio is shown without a goal: the whole map stays in
//     the caches, the plain loop takes a fraction of a millisecond, and the press's undo step
//     (the copies of the written layers of the chunks the press writes) and its set-up weigh
//     as much as the search, the ratio varying by a third from run to run)
//   snapshot_<layout>_<size>   the press's undo snapshot alone / plain loop (no goal)
//   fill_search_<layout>_<size>   the fill without the snapshot (use_tool) / plain loop
//   fill_, wand_, plain_<layout>_<size>_ns_per_cell   time per cell of the region
// The undo snapshot is the history code as main has it: a stored copy that shares the map's
// records in chunks, so the snapshot itself is cheap and the press's writes into the shared map
// copy what they reach first: of each chunk, the layers written (here every chunk of the map).
#include <allegro5/allegro.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/goals.h"
#include "bench/measure.h"
#include "editor/formats/map_formats.h"
#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/general/native_ui.h"
#include "shell/settings.h"

namespace {

using bench_measure::median;
using bench_measure::timePair;
using bench_measure::secondsSince;

constexpr int kSheetTiles = 16;  // the sheet is 16 x 16 tiles of 16 pixels
constexpr int kWall = 15;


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

constexpr uint64_t kTileBits = tileBits(-1, -1, 0, 0, 0);  // number and sheet
constexpr uint64_t kKeptBits = tileBits(0, 0, 1, 0, 0, 0x7F);  // solid flag and marks

// The plain loop: every cell of `grid` whose layer-0 tile is `from` gets `to` and `mark` there
// (keeping its solid flag and other marks); with `toggle`, the mark is flipped instead and the
// tile kept. A cell the loop writes is written with one store.
void plainLoop(TileGrid& grid, MapTile from, MapTile to, uint64_t mark, bool toggle) {
  const uint64_t reference = bitsOf(from) & kTileBits;
  const uint64_t written = bitsOf(to) & ~kKeptBits;
  const size_t cells = static_cast<size_t>(grid.width()) * grid.height();
  const size_t layers = static_cast<size_t>(grid.layers());
  MapTile* cell = grid.records().data();
  for (size_t i = 0; i < cells; ++i, cell += layers) {
    const uint64_t v = bitsOf(*cell);
    if ((v & kTileBits) != reference) continue;
    *cell = tileFromBits(toggle ? v ^ mark : (v & kKeptBits) | written | mark);
  }
  benchmark::ClobberMemory();
}

// One editor with a size x size map whose layer 0 holds tile 1 in the searched cells and the
// wall tile elsewhere, the plain loop's map made the same way, and the settings the editor
// changes, given back when it goes.
struct Scene {
  native::SilentUi ui{1};  // every box answered with its first button
  std::unique_ptr<T_Leveleditor> editor;
  TileGrid plain;  // the plain loop's map
  std::filesystem::path folder;
  int size;
  int startX, startY;
  int cells = 0;                       // cells of the searched region
  MapTile plainRegion = tile(1, 0);    // the tile the region holds now in the plain loop's map
  int nextSheet = 1;                   // the sheet whose tile 0 the next fill writes

  int savedTileSize = General::tileSize;
  int savedMyTileSize = my_tile_size;
  bool savedFilenameTypes = use_filename_based_level_types;
  int savedCommandLineType = command_line_level_type;
  bool savedOneSolidsLayer = one_solids_layer;
  bool savedLayerEdits = General::can_add_and_delete_layers;
  BlankTable savedBlank = blank;
  std::vector<bool> savedDrawSolids = draw_solids;
  std::vector<ALLEGRO_BITMAP*> savedSheets = tileSheets;

  static MapTile tile(int number, int sheet) {
    return makeTile(number, sheet, 0, number % kSheetTiles, number / kSheetTiles);
  }

  // The bench entry has installed the library with memory bitmaps as the default.
  Scene(int mapSize, bool maze, bool viaFile)
      : plain(mapSize, mapSize, General::startLayers), size(mapSize) {
    native::setUi(&ui);
    General::tileSize = 16;
    my_tile_size = 16;
    use_filename_based_level_types = false;
    command_line_level_type = LEVEL_TYPE_WIDE;
    tileSheets = {al_create_bitmap(kSheetTiles * 16, kSheetTiles * 16),
                  al_create_bitmap(kSheetTiles * 16, kSheetTiles * 16)};
    blank.reset(kSheetTiles, kSheetTiles, 2);

    editor = std::make_unique<T_Leveleditor>(nullptr, General::startLayers, nullptr);
    editor->size(size, size);
    editor->setSheet(0);
    const std::vector<uint8_t> open =
        maze ? makeMaze(size) : std::vector<uint8_t>(static_cast<size_t>(size) * size, 1);
    for (int r = 0; r < size; ++r) {
      for (int c = 0; c < size; ++c) {
        const bool inRegion = open[static_cast<size_t>(r) * size + c] != 0;
        cells += inRegion ? 1 : 0;
        const int number = inRegion ? 1 : kWall;
        editor->use_tool(TOOL_PENCIL, c, r, 0, number, 0, 0, 0, 1, 1);
        plain.at(c, r, 0) = tile(number, 0);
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
      editor->load(path);
      // The file's empty records come back with sheet 255: the plain loop reads the same file.
      std::ifstream in(path, std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
      MapData map;
      std::string message;
      FormatContext context;
      context.tilesPerRow = kSheetTiles;
      readMap(LEVEL_TYPE_WIDE, bytes.data(), bytes.size(), context, map, message);
      plain = std::move(map.tiles);
    }
    checkSameTiles();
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

  // The plain loop's map holds the editor's tiles, or the comparison is void.
  void checkSameTiles() {
    for (int r = 0; r < size; ++r) {
      for (int c = 0; c < size; ++c) {
        for (int k = 0; k < plain.layers(); ++k) {
          int number = 0;
          int sheet = 0;
          bool solid = false;
          bool moved = false;
          editor->getTile(c, r, k, &number, &sheet, &solid, &moved);
          const MapTile& t = plain.at(c, r, k);
          if (number != t.number || sheet != t.sheet || solid != (t.solid != 0)) {
            std::fprintf(stderr, "bench/fill: the plain loop's map differs at (%d, %d)\n", c, r);
            std::abort();
          }
        }
      }
    }
  }

  // A press and release with the current tool on the start cell.
  double timePress() {
    const int t = General::tileSize * General::scale;
    const auto start = std::chrono::steady_clock::now();
    editor->mouseDown(startX * t + 1, startY * t + 1, 0, 0, 1);
    editor->mouseUp(0, 0, 0, 0, 1);
    const double elapsed = secondsSince(start);
    editor->empty_undoes();
    return elapsed;
  }

  double timeFill() {
    editor->keyDown(ALLEGRO_KEY_F);
    editor->setSheet(nextSheet);
    const double elapsed = timePress();
    nextSheet = 1 - nextSheet;
    return elapsed;
  }
  double timePlainFill() {
    const MapTile to = tile(0, plainRegion.sheet == 1 && plainRegion.number == 0 ? 0 : 1);
    const auto start = std::chrono::steady_clock::now();
    plainLoop(plain, plainRegion, to, tileBits(0, 0, 0, 0, 0, TILE_VISITED), false);
    const double elapsed = secondsSince(start);
    plainRegion = to;
    return elapsed;
  }

  // The fill as use_tool makes it after the press's snapshot.
  double timeFillSearch() {
    editor->setSheet(nextSheet);
    const auto start = std::chrono::steady_clock::now();
    editor->use_tool(TOOL_FILL, startX, startY, 0, 0, nextSheet, 0, 0, 1, 1);
    const double elapsed = secondsSince(start);
    nextSheet = 1 - nextSheet;
    return elapsed;
  }

  double timeWand() {
    editor->keyDown(ALLEGRO_KEY_W);
    return timePress();
  }
  double timePlainWand() {
    const auto start = std::chrono::steady_clock::now();
    plainLoop(plain, plainRegion, plainRegion, tileBits(0, 0, 0, 0, 0, TILE_SELECTED), true);
    return secondsSince(start);
  }

  double timeSnapshot() {
    const auto start = std::chrono::steady_clock::now();
    editor->push_undo(true);
    const double elapsed = secondsSince(start);
    editor->empty_undoes();
    return elapsed;
  }
};

struct Times {
  std::vector<double> fill, plainFill, wand, plainWand, snapshot, plainSnapshot, search,
      plainSearch;
};

void BM_FillAndWand(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const bool viaFile = size > 256;
  Scene open(size, false, viaFile);
  Scene maze(size, true, viaFile);
  Scene* scenes[2] = {&open, &maze};
  Times times[2];

  int64_t runs = 0;
  for (auto _ : state) {
    const bool editorFirst = runs % 2 == 0;
    for (int i = 0; i < 2; ++i) {
      Scene& s = *scenes[i];
      Times& t = times[i];
      timePair(editorFirst, [&] { return s.timeFill(); }, [&] { return s.timePlainFill(); }, t.fill,
           t.plainFill);
      timePair(editorFirst, [&] { return s.timeFillSearch(); }, [&] { return s.timePlainFill(); },
           t.search, t.plainSearch);
      // Against the wand's loop, which leaves the tiles alone.
      timePair(editorFirst, [&] { return s.timeSnapshot(); }, [&] { return s.timePlainWand(); },
           t.snapshot, t.plainSnapshot);
      timePair(editorFirst, [&] { return s.timeWand(); }, [&] { return s.timePlainWand(); }, t.wand,
           t.plainWand);
    }
    ++runs;
  }
  // The maps must still hold the same tiles after all those presses.
  open.checkSameTiles();
  maze.checkSameTiles();

  for (int i = 0; i < 2; ++i) {
    const std::string name = (i == 0 ? "open_" : "maze_") + std::to_string(size);
    const Times& t = times[i];
    const double fill = median(t.fill) / median(t.plainFill);
    const double wand = median(t.wand) / median(t.plainWand);
    if (size >= 1024) {
      reportGoal(state, "fill_" + name, fill, 3);
      reportGoal(state, "wand_" + name, wand, 3);
    } else {
      state.counters["fill_" + name + "_ratio"] = fill;
      state.counters["wand_" + name + "_ratio"] = wand;
    }
    state.counters["snapshot_" + name] = median(t.snapshot) / median(t.plainSnapshot);
    state.counters["fill_search_" + name] = median(t.search) / median(t.plainSearch);
    const double perCell = 1e9 / scenes[i]->cells;
    state.counters["fill_" + name + "_ns_per_cell"] = median(t.fill) * perCell;
    state.counters["wand_" + name + "_ns_per_cell"] = median(t.wand) * perCell;
    state.counters["plain_" + name + "_ns_per_cell"] = median(t.plainFill) * perCell;
  }
}

}  // namespace

// 256 painted in memory; 1024 read from a wide-format file written by the editor's save.
BENCHMARK(BM_FillAndWand)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->Iterations(15);
