// Map view drawing speed: one full-HD frame of a map with four filled layers through
// levelDrawCallback, against the same tile blits issued as one held batch with nothing else.
//
// Both draw into a memory bitmap from a memory sheet, because a benchmark cannot count on a
// display; the blits are then software blits, the same in both halves, so the ratio measures
// what the callback adds around them (the visible-range walk, two getTile calls per cell and
// layer, the tests, the backdrop).
//
// Counters: draw_memory_bitmap_vs_held_batch_ratio = callback time / batch time (goal at most
// 1.3), frame_ms (callback), batch_ms (lower bound), blits per frame.
#include <allegro5/allegro.h>
#include <allegro5/allegro_primitives.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/goals.h"
#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "widgets/combobox.h"
#include "widgets/tileselector.h"

// The benchmark fills the map's grid directly, as the editor's tests do.
struct LevelEditorTestAccess {
  static TileGrid& tiles(T_Leveleditor& e) { return e.tiles; }
};

namespace {

constexpr int kViewW = 1920;
constexpr int kViewH = 1080;
constexpr int kLayers = 4;
constexpr int kSheetTiles = 16;  // the sheet is 16 x 16 tiles

struct Blit {
  float sx, sy, dx, dy;
};

struct Scene {
  ALLEGRO_BITMAP* target = nullptr;
  ALLEGRO_BITMAP* sheet = nullptr;
  T_Combobox* layers = nullptr;
  T_Tileselector* selector = nullptr;
  T_Leveleditor* editor = nullptr;
  std::vector<Blit> blits;  // what the callback blits for the view, in its order

  // Settings this scene changes, given back when it goes.
  int savedTileSize = General::tileSize;
  int savedScale = General::scale;
  int savedStartLayers = General::startLayers;
  std::vector<bool> savedDrawSolids = draw_solids;
  std::vector<ALLEGRO_BITMAP*> savedSheets = tileSheets;

  // The bench entry has installed the library with memory bitmaps as the default.
  Scene() {
    General::tileSize = 16;
    General::scale = 1;
    General::startLayers = kLayers;
    const int ts = General::tileSize;

    sheet = al_create_bitmap(kSheetTiles * ts, kSheetTiles * ts);
    al_set_target_bitmap(sheet);
    for (int n = 0; n < kSheetTiles * kSheetTiles; ++n) {
      const float x = static_cast<float>(n % kSheetTiles * ts);
      const float y = static_cast<float>(n / kSheetTiles * ts);
      al_draw_filled_rectangle(x, y, x + ts, y + ts, al_map_rgb(n, 255 - n, (n * 7) & 255));
    }
    tileSheets = {sheet};
    target = al_create_bitmap(kViewW, kViewH);

    layers = new T_Combobox(7, al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0));
    layers->setNumItems(kLayers);
    layerCombo = layers;
    selector = new T_Tileselector(tileDrawCallback);
    tileSelector = selector;
    editor = new T_Leveleditor(levelDrawCallback, kLayers, selector);
    levelEditor = editor;
    const int mapW = kViewW / ts + 10;
    const int mapH = kViewH / ts + 10;
    editor->size(mapW, mapH);
    draw_solids.assign(kLayers, false);
    mouse_x = -1;
    mouse_y = -1;

    TileGrid& grid = LevelEditorTestAccess::tiles(*editor);
    for (int r = 0; r < mapH; ++r) {
      for (int c = 0; c < mapW; ++c) {
        for (int l = 0; l < kLayers; ++l) {
          MapTile& t = grid.at(c, r, l);
          const int n = (c * 3 + r * 5 + l * 11) % (kSheetTiles * kSheetTiles);
          t.number = static_cast<int16_t>(n);
          t.sheet = 0;
          t.x = static_cast<uint8_t>(n % kSheetTiles);
          t.y = static_cast<uint8_t>(n / kSheetTiles);
        }
      }
    }

    // Cells visited by the callback at offset (0, 0): the view plus one partly visible row and
    // column, each cell drawn layer by layer.
    const int columns = kViewW / ts + 2;
    const int rows = kViewH / ts + 2;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        for (int l = 0; l < kLayers; ++l) {
          const MapTile& t = grid.at(c, r, l);
          blits.push_back(Blit{static_cast<float>(t.number % kSheetTiles * ts),
                               static_cast<float>(t.number / kSheetTiles * ts),
                               static_cast<float>(c * ts), static_cast<float>(r * ts)});
        }
      }
    }
  }

  ~Scene() {
    levelEditor = nullptr;
    layerCombo = nullptr;
    tileSelector = nullptr;
    delete editor;
    delete selector;
    delete layers;
    tileSheets = savedSheets;
    draw_solids = savedDrawSolids;
    General::tileSize = savedTileSize;
    General::scale = savedScale;
    General::startLayers = savedStartLayers;
    al_set_target_bitmap(nullptr);
    al_destroy_bitmap(target);
    al_destroy_bitmap(sheet);
  }

  void drawFrame() {
    al_set_target_bitmap(target);
    levelDrawCallback(0, 0, 0, 0, kViewW, kViewH, -1);
  }

  void drawBatch() {
    al_set_target_bitmap(target);
    const float ts = static_cast<float>(General::tileSize);
    al_hold_bitmap_drawing(true);
    for (const Blit& b : blits) al_draw_scaled_bitmap(sheet, b.sx, b.sy, ts, ts, b.dx, b.dy, ts, ts, 0);
    al_hold_bitmap_drawing(false);
  }
};

double secondsOf(void (Scene::*step)(), Scene& scene) {
  const auto start = std::chrono::steady_clock::now();
  (scene.*step)();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration draws one callback frame and one batch frame, alternating which goes first,
// so that both see the same machine state; the iteration time is the callback's.
void BM_LevelDrawFullHd(benchmark::State& state) {
  Scene scene;
  scene.drawFrame();
  scene.drawBatch();
  double frames = 0;
  double batches = 0;
  bool frameFirst = true;
  for (auto _ : state) {
    double frame = 0;
    double batch = 0;
    if (frameFirst) {
      frame = secondsOf(&Scene::drawFrame, scene);
      batch = secondsOf(&Scene::drawBatch, scene);
    } else {
      batch = secondsOf(&Scene::drawBatch, scene);
      frame = secondsOf(&Scene::drawFrame, scene);
    }
    frameFirst = !frameFirst;
    frames += frame;
    batches += batch;
    state.SetIterationTime(frame);
  }
  const double n = static_cast<double>(state.iterations());
  reportGoal(state, "draw_memory_bitmap_vs_held_batch", frames / batches, 1.3);
  state.counters["frame_ms"] = 1000 * frames / n;
  state.counters["batch_ms"] = 1000 * batches / n;
  state.counters["blits"] = static_cast<double>(scene.blits.size());
}

}  // namespace

BENCHMARK(BM_LevelDrawFullHd)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
