// Map file speed: loading and saving a 256 x 256 map with 16 layers (the indexed format keeps
// its fixed 4 layers, so it has a 256 x 256 x 4 map of its own) through the editor's load and
// save, each against the least the same work can cost, measured in the same run:
//   - a load against reading the file into memory and writing the map's records once, each an
//     8-byte record, into a fresh buffer the size of the map's grid;
//   - a save against writing the same bytes the same way (writeFileAtomically: a temporary
//     file, fsync, rename, the folder's fsync).
//
// Each iteration times the editor's operation and its bound back to back, in alternating
// order, so that both see the same cache state; the ratios are of the medians. Counters:
//   <format>_load_ratio, <format>_save_ratio   operation / bound (goal at most 2)
//   load_ms, load_bound_ms, save_ms, save_bound_ms   the medians
//   reader_ms, writer_ms   the format's reader or writer alone on memory buffers (no goal)
//   bytes   the file length
#include <allegro5/allegro.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/goals.h"
#include "bench/measure.h"
#include "editor/formats/map_formats.h"
#include "editor/leveleditor.h"
#include "shell/general/file_io.h"
#include "shell/general/general.h"
#include "shell/general/native_ui.h"
#include "shell/settings.h"

namespace {

using bench_measure::median;
using bench_measure::timePair;
using bench_measure::secondsSince;

constexpr int kSize = 256;
constexpr int kLayers = 16;
constexpr int kSheetTiles = 16;  // the sheet is 16 x 16 tiles of 16 pixels

// Three of four records hold a tile; a third of the cells are solid on layer 0.
TileGrid makeMap(LEVEL_TYPE type, int layers) {
  TileGrid grid(kSize, kSize, layers);
  uint32_t seed = 2024;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const bool keepsSheets = type == LEVEL_TYPE_TAGGED || type == LEVEL_TYPE_WIDE;
  for (int r = 0; r < kSize; r++)
    for (int c = 0; c < kSize; c++)
      for (int k = 0; k < layers; k++) {
        MapTile& t = grid.at(c, r, k);
        if (k == 0 && next() % 3 == 0) t.solid = 1;
        if (next() % 4 == 0) continue;
        int number = static_cast<int>(next() % 255);
        t.number = static_cast<int16_t>(number);
        t.sheet = static_cast<int16_t>(keepsSheets ? next() % 4 : 0);
        t.x = static_cast<uint8_t>(number % kSheetTiles);
        t.y = static_cast<uint8_t>(number / kSheetTiles);
      }
  return grid;
}

// The least a load costs: the file read into memory, then `records` records written into a
// fresh buffer.
double timeLeastLoad(const std::string& path, size_t records) {
  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  ::fstat(fd, &st);
  const size_t size = static_cast<size_t>(st.st_size);
  const auto bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
  const size_t got = readUpTo(fd, bytes.get(), size);
  ::close(fd);
  const auto grid = std::make_unique_for_overwrite<MapTile[]>(records);
  std::fill_n(grid.get(), records, emptyTile());
  benchmark::DoNotOptimize(got);
  benchmark::DoNotOptimize(bytes.get());
  benchmark::DoNotOptimize(grid.get());
  benchmark::ClobberMemory();
  return secondsSince(start);
}

// The least a save costs: the same bytes written as a save writes them.
double timeLeastSave(const std::string& path, const std::vector<uint8_t>& bytes) {
  const auto start = std::chrono::steady_clock::now();
  if (!writeFileAtomically(path, bytes.data(), bytes.size(), nullptr)) std::abort();
  return secondsSince(start);
}

FormatContext contextOf() {
  FormatContext context;
  context.tilesPerRow = kSheetTiles;
  context.fixedLayers = General::startLayers;
  return context;
}

struct Fixture {
  std::filesystem::path folder;
  std::string mapPath;
  std::string savePath;
  std::string plainPath;
  TileGrid map;  // the map the file holds
  std::vector<uint8_t> bytes;
  native::SilentUi ui{1};  // every box answered with its first button
  std::unique_ptr<T_Leveleditor> editor;

  explicit Fixture(LEVEL_TYPE type) {
    char pattern[] = "/tmp/tilvane-bench-XXXXXX";
    folder = mkdtemp(pattern);
    native::setUi(&ui);
    tileSheets.push_back(al_create_bitmap(kSheetTiles * 16, kSheetTiles * 16));
    General::tileSize = 16;
    my_tile_size = 16;
    use_filename_based_level_types = false;
    command_line_level_type = type;
    const int layers = type == LEVEL_TYPE_INDEXED ? General::startLayers : kLayers;
    std::string refusal;
    map = makeMap(type, layers);
    writeMap(type, map, {}, contextOf(), bytes, refusal);
    mapPath = (folder / "map.bin").string();
    savePath = (folder / "saved.bin").string();
    plainPath = (folder / "plain.bin").string();
    FILE* file = std::fopen(mapPath.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    editor = std::make_unique<T_Leveleditor>(nullptr, General::startLayers, nullptr);
    editor->load(mapPath);
  }

  ~Fixture() {
    editor.reset();
    for (ALLEGRO_BITMAP* sheet : tileSheets) al_destroy_bitmap(sheet);
    tileSheets.clear();
    recent_files.clear();
    native::setUi(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

const char* name(LEVEL_TYPE type) {
  switch (type) {
    case LEVEL_TYPE_TAGGED:
      return "tagged";
    case LEVEL_TYPE_COMPACT:
      return "compact";
    case LEVEL_TYPE_INDEXED:
      return "indexed";
    default:
      return "wide";
  }
}

void BM_Load(benchmark::State& state) {
  const auto type = static_cast<LEVEL_TYPE>(state.range(0));
  Fixture fx(type);
  const size_t records =
      static_cast<size_t>(fx.map.width()) * fx.map.height() * static_cast<size_t>(fx.map.layers());
  std::vector<double> loads, bounds, reads;
  bool loadFirst = true;
  for (auto _ : state) {
    timePair(
        loadFirst,
        [&] {
          const auto start = std::chrono::steady_clock::now();
          if (!fx.editor->load(fx.mapPath)) state.SkipWithError("load failed");
          return secondsSince(start);
        },
        [&] { return timeLeastLoad(fx.mapPath, records); }, loads, bounds);
    loadFirst = !loadFirst;
    MapData map;
    std::string message;
    const auto start = std::chrono::steady_clock::now();
    readMap(type, fx.bytes.data(), fx.bytes.size(), contextOf(), map, message);
    reads.push_back(secondsSince(start));
    state.SetIterationTime(loads.back());
  }
  reportGoal(state, std::string(name(type)) + "_load", median(loads) / median(bounds), 2);
  state.counters["load_ms"] = 1000 * median(loads);
  state.counters["load_bound_ms"] = 1000 * median(bounds);
  state.counters["reader_ms"] = 1000 * median(reads);
  state.counters["bytes"] = static_cast<double>(fx.bytes.size());
}

void BM_Save(benchmark::State& state) {
  const auto type = static_cast<LEVEL_TYPE>(state.range(0));
  Fixture fx(type);
  // Both targets exist before the timing, as they do for every timed write.
  if (!fx.editor->save(fx.savePath, LEVEL_TYPE_UNSET)) state.SkipWithError("save failed");
  timeLeastSave(fx.plainPath, fx.bytes);
  std::vector<double> saves, bounds, writes;
  bool saveFirst = true;
  for (auto _ : state) {
    timePair(
        saveFirst,
        [&] {
          const auto start = std::chrono::steady_clock::now();
          if (!fx.editor->save(fx.savePath, LEVEL_TYPE_UNSET)) state.SkipWithError("save failed");
          return secondsSince(start);
        },
        [&] { return timeLeastSave(fx.plainPath, fx.bytes); }, saves, bounds);
    saveFirst = !saveFirst;
    std::vector<uint8_t> out;
    std::string message;
    const auto start = std::chrono::steady_clock::now();
    writeMap(type, fx.map, {}, contextOf(), out, message);
    writes.push_back(secondsSince(start));
    state.SetIterationTime(saves.back());
  }
  reportGoal(state, std::string(name(type)) + "_save", median(saves) / median(bounds), 2);
  state.counters["save_ms"] = 1000 * median(saves);
  state.counters["save_bound_ms"] = 1000 * median(bounds);
  state.counters["writer_ms"] = 1000 * median(writes);
  state.counters["bytes"] = static_cast<double>(fx.bytes.size());
}

void formats(benchmark::internal::Benchmark* b) {
  for (LEVEL_TYPE type :
       {LEVEL_TYPE_TAGGED, LEVEL_TYPE_COMPACT, LEVEL_TYPE_INDEXED, LEVEL_TYPE_WIDE})
    b->Arg(type);
  b->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
}

}  // namespace

BENCHMARK(BM_Load)->Apply(formats);
BENCHMARK(BM_Save)->Apply(formats);
