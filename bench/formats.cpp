// Map file speed: loading and saving a 256 x 256 map with 16 layers (the indexed format keeps
// its fixed 4 layers, so it has a 256 x 256 x 4 map of its own) through the editor's load and
// save, against reading or writing the same number of bytes with one fread or fwrite.
//
// Each iteration times the editor's operation and the plain transfer back to back, in
// alternating order, so that both see the same cache state. Counters:
//   <format>_load_ratio = load time / fread time, <format>_save_ratio = save time / fwrite
//   time (goal at most 3 for both); *_ms the mean times; bytes the file length.
#include <allegro5/allegro.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/formats/map_formats.h"
#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/general/native_ui.h"
#include "shell/settings.h"

namespace {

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

double seconds(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

double timeFread(const std::string& path, size_t size) {
  auto start = std::chrono::steady_clock::now();
  FILE* file = std::fopen(path.c_str(), "rb");
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
  size_t got = std::fread(buffer.get(), 1, size, file);
  std::fclose(file);
  double elapsed = seconds(start);
  benchmark::DoNotOptimize(got);
  benchmark::DoNotOptimize(buffer.get());
  return elapsed;
}

double timeFwrite(const std::string& path, const std::vector<uint8_t>& bytes) {
  auto start = std::chrono::steady_clock::now();
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return seconds(start);
}

struct Fixture {
  std::filesystem::path folder;
  std::string mapPath;
  std::string savePath;
  std::string plainPath;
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
    FormatContext context;
    context.tilesPerRow = kSheetTiles;
    context.fixedLayers = General::startLayers;
    writeMap(type, makeMap(type, layers), {}, context, bytes, refusal);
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
  double loads = 0;
  double reads = 0;
  bool loadFirst = true;
  for (auto _ : state) {
    double load = 0;
    double read = 0;
    auto timeLoad = [&] {
      auto start = std::chrono::steady_clock::now();
      bool ok = fx.editor->load(fx.mapPath);
      load = seconds(start);
      if (!ok) state.SkipWithError("load failed");
    };
    if (loadFirst) {
      timeLoad();
      read = timeFread(fx.mapPath, fx.bytes.size());
    } else {
      read = timeFread(fx.mapPath, fx.bytes.size());
      timeLoad();
    }
    loadFirst = !loadFirst;
    loads += load;
    reads += read;
    state.SetIterationTime(load);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters[std::string(name(type)) + "_load_ratio"] = loads / reads;
  state.counters["load_ms"] = 1000 * loads / n;
  state.counters["fread_ms"] = 1000 * reads / n;
  state.counters["bytes"] = static_cast<double>(fx.bytes.size());
}

void BM_Save(benchmark::State& state) {
  const auto type = static_cast<LEVEL_TYPE>(state.range(0));
  Fixture fx(type);
  double saves = 0;
  double writes = 0;
  bool saveFirst = true;
  for (auto _ : state) {
    double save = 0;
    double write = 0;
    auto timeSave = [&] {
      auto start = std::chrono::steady_clock::now();
      bool ok = fx.editor->save(fx.savePath, LEVEL_TYPE_UNSET);
      save = seconds(start);
      if (!ok) state.SkipWithError("save failed");
    };
    if (saveFirst) {
      timeSave();
      write = timeFwrite(fx.plainPath, fx.bytes);
    } else {
      write = timeFwrite(fx.plainPath, fx.bytes);
      timeSave();
    }
    saveFirst = !saveFirst;
    saves += save;
    writes += write;
    state.SetIterationTime(save);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters[std::string(name(type)) + "_save_ratio"] = saves / writes;
  state.counters["save_ms"] = 1000 * saves / n;
  state.counters["fwrite_ms"] = 1000 * writes / n;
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
