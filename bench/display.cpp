// Drawing on a real display (OpenGL; bench/run gives the program an Xvfb display of its own,
// where Mesa's software GL draws) and the in-editor screenshot.
//
// Frame: one full-HD view at scale 1 of a map with four filled layers whose tiles come from
// two sheets (mixed within every layer, as painted maps are), with a selection of the whole
// map, through levelDrawCallback; against
//   - the same frame with every tile from one sheet (goal: at most 1.1x), and
//   - one held batch of the frame's blits and nothing else (the least the frame can cost).
// Each is timed to the end of the GPU's work (glFinish), not to the flip.
//
// Screenshot: Enter's screenshot of a 256 x 256 x 16 map against `tilvane --render` of the
// same file (goal: at most 1.5x), and of a 1024 x 1024 x 4 map: its time, the memory it took
// on top of the open map, and how the window kept being drawn meanwhile (frames drawn, the
// longest time between two).
//
// Without a display (DISPLAY unset or no server) the benchmarks say so and are skipped.
#include <allegro5/allegro.h>
#include <allegro5/allegro_opengl.h>
#include <allegro5/allegro_primitives.h>
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/goals.h"
#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/general/native_ui.h"
#include "shell/shell.h"
#include "vela/vela.h"
#include "widgets/combobox.h"
#include "widgets/tileselector.h"

// The benchmark fills the map's grid directly, as the editor's tests do.
struct LevelEditorTestAccess {
  static TileGrid& tiles(T_Leveleditor& e) { return e.tiles; }
};

namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr int kViewW = 1920;
constexpr int kViewH = 1080;
constexpr int kLayers = 4;
constexpr int kSheetTiles = 16;  // each sheet is 16 x 16 tiles


// A widget that notes when the window is drawn.
class FrameProbe final : public vela::VelaWidget {
 public:
  void draw(int, int) override {
    const Clock::time_point now = Clock::now();
    if (frames > 0) longest = std::max(longest, std::chrono::duration<double>(now - last).count());
    last = now;
    ++frames;
  }
  // The gap from `start` to the first frame counts as well: a window that is not drawn at all
  // is frozen throughout.
  void reset(Clock::time_point start) {
    frames = 1;
    longest = 0;
    last = start;
  }
  int frames = 0;
  double longest = 0;
  Clock::time_point last;
};

// The program's display, made once; null when there is none.
ALLEGRO_DISPLAY* benchDisplay() {
  static bool tried = false;
  static ALLEGRO_DISPLAY* made = nullptr;
  if (tried) return made;
  tried = true;
  if (!std::getenv("DISPLAY")) return nullptr;
  const int oldFlags = al_get_new_display_flags();
  al_set_new_display_flags(ALLEGRO_OPENGL | ALLEGRO_WINDOWED);
  made = al_create_display(kViewW, kViewH);
  al_set_new_display_flags(oldFlags);
  if (made) {
    ::display = made;
    vela::init(made);
  }
  return made;
}

void finishGl() {
  using Finish = void (*)();
  static Finish finish = reinterpret_cast<Finish>(al_get_opengl_proc_address("glFinish"));
  if (finish) finish();
}

// Settings a scene changes, given back when it goes.
struct SavedSettings {
  int tileSize = General::tileSize;
  int scale = General::scale;
  int startLayers = General::startLayers;
  bool byName = use_filename_based_level_types;
  std::vector<bool> drawSolids = draw_solids;
  std::vector<ALLEGRO_BITMAP*> sheets = tileSheets;
  ~SavedSettings() {
    General::tileSize = tileSize;
    General::scale = scale;
    General::startLayers = startLayers;
    use_filename_based_level_types = byName;
    draw_solids = drawSolids;
    tileSheets = sheets;
  }
};

// Flat-coloured 16 x 16 tiles; `tint` tells the sheets apart.
ALLEGRO_BITMAP* makeSheet(int tint) {
  const int ts = General::tileSize;
  ALLEGRO_BITMAP* sheet = al_create_bitmap(kSheetTiles * ts, kSheetTiles * ts);
  ALLEGRO_BITMAP* old = al_get_target_bitmap();
  al_set_target_bitmap(sheet);
  for (int n = 0; n < kSheetTiles * kSheetTiles; ++n) {
    const float x = static_cast<float>(n % kSheetTiles * ts);
    const float y = static_cast<float>(n / kSheetTiles * ts);
    al_draw_filled_rectangle(x, y, x + ts, y + ts, al_map_rgb(n, 255 - n, (n * 7 + tint) & 255));
  }
  al_set_target_bitmap(old);
  return sheet;
}

struct Blit {
  int sheet;
  float sx, sy, dx, dy;
};

// The full-HD view of a map a little larger than it, every cell of every layer filled.
struct DisplayScene {
  SavedSettings saved;
  ALLEGRO_BITMAP* sheets[2] = {nullptr, nullptr};
  T_Combobox* layers = nullptr;
  T_Tileselector* selector = nullptr;
  // The same map twice: every tile from sheet 0, and the tiles of both sheets mixed.
  T_Leveleditor* oneSheet = nullptr;
  T_Leveleditor* twoSheets = nullptr;
  std::vector<Blit> blits;  // the two-sheet frame's

  DisplayScene() {
    General::tileSize = 16;
    General::scale = 1;
    General::startLayers = kLayers;
    const int ts = General::tileSize;
    al_set_new_bitmap_flags(ALLEGRO_VIDEO_BITMAP);
    sheets[0] = makeSheet(0);
    sheets[1] = makeSheet(128);
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    tileSheets = {sheets[0], sheets[1]};

    layers = new T_Combobox(7, al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0));
    layers->setNumItems(kLayers);
    layerCombo = layers;
    selector = new T_Tileselector(tileDrawCallback);
    tileSelector = selector;
    draw_solids.assign(kLayers, false);
    mouse_x = -1;
    mouse_y = -1;
    oneSheet = makeEditor(false);
    twoSheets = makeEditor(true);

    // The blits the callback makes at offset (0, 0): the view plus one partly visible row and
    // column.
    TileGrid& grid = LevelEditorTestAccess::tiles(*twoSheets);
    const int columns = kViewW / ts + 2;
    const int rows = kViewH / ts + 2;
    for (int l = 0; l < kLayers; ++l) {
      for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
          const MapTile& t = grid.at(c, r, l);
          blits.push_back(Blit{t.sheet, static_cast<float>(t.number % kSheetTiles * ts),
                               static_cast<float>(t.number / kSheetTiles * ts),
                               static_cast<float>(c * ts), static_cast<float>(r * ts)});
        }
      }
    }
    // The least a batch can do: every blit of one sheet together.
    std::stable_sort(blits.begin(), blits.end(),
                     [](const Blit& a, const Blit& b) { return a.sheet < b.sheet; });
  }

  // The view's map a little larger than it, every cell of every layer filled, all selected.
  T_Leveleditor* makeEditor(bool mixed) {
    const int ts = General::tileSize;
    T_Leveleditor* editor = new T_Leveleditor(levelDrawCallback, kLayers, selector);
    levelEditor = editor;
    const int mapW = kViewW / ts + 10;
    const int mapH = kViewH / ts + 10;
    editor->size(mapW, mapH);
    TileGrid& grid = LevelEditorTestAccess::tiles(*editor);
    for (int r = 0; r < mapH; ++r) {
      for (int c = 0; c < mapW; ++c) {
        for (int l = 0; l < kLayers; ++l) {
          const int n = (c * 3 + r * 5 + l * 11) % (kSheetTiles * kSheetTiles);
          const int sheet = mixed ? (c + r + l) % 2 : 0;
          grid.at(c, r, l) = makeTile(n, sheet, 0, n % kSheetTiles, n / kSheetTiles);
        }
      }
    }
    editor->selectAll();
    return editor;
  }

  ~DisplayScene() {
    levelEditor = nullptr;
    layerCombo = nullptr;
    tileSelector = nullptr;
    delete oneSheet;
    delete twoSheets;
    delete selector;
    delete layers;
    al_set_target_backbuffer(::display);
    for (ALLEGRO_BITMAP* sheet : sheets) al_destroy_bitmap(sheet);
  }

  double frame(T_Leveleditor* editor) {
    levelEditor = editor;
    al_set_target_backbuffer(::display);
    const Clock::time_point start = Clock::now();
    levelDrawCallback(0, 0, 0, 0, kViewW, kViewH, -1);
    finishGl();
    return since(start);
  }

  double batch() {
    al_set_target_backbuffer(::display);
    const float ts = static_cast<float>(General::tileSize);
    const Clock::time_point start = Clock::now();
    al_hold_bitmap_drawing(true);
    for (const Blit& b : blits)
      al_draw_scaled_bitmap(sheets[b.sheet], b.sx, b.sy, ts, ts, b.dx, b.dy, ts, ts, 0);
    al_hold_bitmap_drawing(false);
    finishGl();
    return since(start);
  }
};

// The three are drawn in turn in every iteration, in a rotating order, so that all see the
// same machine; the iteration time is the two-sheet frame's.
void BM_DisplayFrameTwoSheetsWithSelection(benchmark::State& state) {
  if (!benchDisplay()) {
    state.SkipWithError("no display (bench/run starts an Xvfb display for this benchmark)");
    return;
  }
  std::vector<double> two, one, batch;
  DisplayScene scene;
  scene.frame(scene.twoSheets);
  scene.frame(scene.oneSheet);
  scene.batch();
  int turn = 0;
  for (auto _ : state) {
    double t = 0;
    for (int k = 0; k < 3; ++k) {
      switch ((turn + k) % 3) {
        case 0:
          t = scene.frame(scene.twoSheets);
          two.push_back(t);
          break;
        case 1:
          one.push_back(scene.frame(scene.oneSheet));
          break;
        default:
          batch.push_back(scene.batch());
      }
    }
    ++turn;
    state.SetIterationTime(t);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  const double twoMs = 1000 * median(two);
  const double oneMs = 1000 * median(one);
  const double batchMs = 1000 * median(batch);
  state.counters["frame_ms"] = twoMs;
  state.counters["one_sheet_ms"] = oneMs;
  state.counters["batch_ms"] = batchMs;
  reportGoal(state, "display_two_sheets_vs_one", twoMs / oneMs, 1.1);
  reportGoal(state, "display_frame_vs_held_batch", twoMs / batchMs, 1.3);
}
BENCHMARK(BM_DisplayFrameTwoSheetsWithSelection)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

// --- The screenshot -------------------------------------------------------------------------

// A wide-format map file ("area"): every layer 3/4 full of tiles of the two sample sheets (64
// and 32 tiles), solid flags scattered on every layer; as bench/tools-vs-tiled makes it.
void writeWideMap(const std::string& path, int w, int h, int layers) {
  std::ofstream out(path, std::ios::binary);
  auto put32 = [&out](int32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  put32(w);
  put32(h);
  put32(layers);
  std::vector<char> bytes;
  for (int l = 0; l < layers; ++l) {
    const int sheet = l % 2;
    const int count = sheet ? 32 : 64;
    bytes.clear();
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool empty = (x * 7 + y * 13 + l * 5) % 4 == 0;
        const int32_t number = empty ? -1 : (x + y * 3 + l * 11) % count;
        const char* n = reinterpret_cast<const char*>(&number);
        bytes.insert(bytes.end(), n, n + 4);
        bytes.push_back(static_cast<char>(empty ? 255 : sheet));
        bytes.push_back(static_cast<char>((x * 3 + y + l) % 9 == 0 ? 1 : 0));
      }
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

// The sample sheets as the editor loads them: video bitmaps, magenta made transparent.
std::vector<ALLEGRO_BITMAP*> loadSampleSheets() {
  std::vector<ALLEGRO_BITMAP*> sheets;
  al_set_new_bitmap_flags(ALLEGRO_VIDEO_BITMAP);
  for (const char* name : {"tiles0.png", "tiles1.png"}) {
    ALLEGRO_BITMAP* sheet = al_load_bitmap((std::string(TILVANE_SAMPLE_TILES) + "/" + name).c_str());
    if (sheet) al_convert_mask_to_alpha(sheet, al_map_rgb(255, 0, 255));
    if (sheet) sheets.push_back(sheet);
  }
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  return sheets;
}

// Wall time of `tilvane --render IN OUT -tiles SAMPLE`.
double renderSeconds(const std::string& in, const std::string& out) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execl(TILVANE_BINARY, TILVANE_BINARY, "--render", in.c_str(), out.c_str(), "-tiles",
          TILVANE_SAMPLE_TILES, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = since(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// Resident memory now and at most since the last reset, in MB.
double residentMb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::string(field).size()) / 1024;
  }
  return 0;
}
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The editor with `file` open and the sample sheets, as after File > Open; and the window's
// frame probe.
struct ScreenshotScene {
  SavedSettings saved;
  native::SilentUi ui{1};  // boxes are answered and forgotten
  std::vector<ALLEGRO_BITMAP*> sheets;
  T_Combobox* layers = nullptr;
  FrameProbe* probe = nullptr;
  std::string folder;
  bool ready = false;

  ScreenshotScene(int w, int h, int layerCount) {
    native::setUi(&ui);
    General::tileSize = 16;
    General::scale = 3;
    use_filename_based_level_types = true;
    sheets = loadSampleSheets();
    tileSheets = sheets;
    folder = std::string(std::getenv("HOME")) + "/screenshot-" + std::to_string(w);
    std::filesystem::create_directories(folder);
    writeWideMap(folder + "/area", w, h, layerCount);
    levelEditor = new T_Leveleditor(levelDrawCallback, layerCount, nullptr);
    ready = sheets.size() == 2 && levelEditor->load(folder + "/area");
    draw_solids.assign(static_cast<size_t>(levelEditor->getNumLayers()), true);
    layers = new T_Combobox(7, al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0));
    layers->setNumItems(levelEditor->getNumLayers());
    layerCombo = layers;
    probe = new FrameProbe;
    vela::setNewWidgetParent(nullptr);
    vela::addWidget(probe);
  }
  ~ScreenshotScene() {
    probe->remove();
    delete probe;
    delete levelEditor;
    levelEditor = nullptr;
    layerCombo = nullptr;
    delete layers;
    for (ALLEGRO_BITMAP* sheet : sheets) al_destroy_bitmap(sheet);
    native::setUi(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // One screenshot of the open map; its file is removed again.
  double shoot() {
    al_set_target_backbuffer(::display);
    const Clock::time_point start = Clock::now();
    probe->reset(start);
    screenshot();
    const double seconds = since(start);
    probe->draw(0, 0);  // the gap up to the end counts
    std::error_code ignored;
    std::filesystem::remove(std::string(std::getenv("HOME")) + "/Tilvane-Screenshot-0000.png",
                            ignored);
    return seconds;
  }
};

void BM_ScreenshotAgainstRender256x256x16(benchmark::State& state) {
  if (!benchDisplay()) {
    state.SkipWithError("no display (bench/run starts an Xvfb display for this benchmark)");
    return;
  }
  ScreenshotScene scene(256, 256, 16);
  if (!scene.ready) {
    state.SkipWithError("the map or the sample sheets cannot be loaded");
    return;
  }
  std::vector<double> shots, renders;
  for (auto _ : state) {
    const double shot = scene.shoot();
    const double render = renderSeconds(scene.folder + "/area", scene.folder + "/rendered.png");
    shots.push_back(shot);
    renders.push_back(render);
    state.SetIterationTime(shot);
  }
  std::sort(shots.begin(), shots.end());
  std::sort(renders.begin(), renders.end());
  const double shot = shots[shots.size() / 2];
  const double render = renders[renders.size() / 2];
  state.counters["screenshot_s"] = shot;
  state.counters["render_s"] = render;
  reportGoal(state, "screenshot_vs_render_256x256x16", shot / render, 1.5);
}
BENCHMARK(BM_ScreenshotAgainstRender256x256x16)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_ScreenshotOf1024x1024x4(benchmark::State& state) {
  if (!benchDisplay()) {
    state.SkipWithError("no display (bench/run starts an Xvfb display for this benchmark)");
    return;
  }
  ScreenshotScene scene(1024, 1024, 4);
  if (!scene.ready) {
    state.SkipWithError("the map or the sample sheets cannot be loaded");
    return;
  }
  double seconds = 0, extraMb = 0, longest = 0;
  int frames = 0;
  for (auto _ : state) {
    const double before = residentMb("VmRSS:");
    resetPeakMemory();
    seconds = scene.shoot();
    extraMb = residentMb("VmHWM:") - before;
    frames = scene.probe->frames - 2;
    longest = scene.probe->longest;
    state.SetIterationTime(seconds);
  }
  const double render = renderSeconds(scene.folder + "/area", scene.folder + "/rendered.png");
  state.counters["screenshot_s"] = seconds;
  state.counters["render_s"] = render;
  state.counters["peak_extra_MB"] = extraMb;
  state.counters["frames"] = frames;
  state.counters["longest_gap_ms"] = 1000 * longest;
  reportGoal(state, "screenshot_vs_render_1024x1024x4", seconds / render, 1.5);
  reportGoal(state, "screenshot_1024x1024x4_extra_memory_per_256MB", extraMb / 256, 1.0);
  reportGoal(state, "screenshot_1024x1024x4_longest_gap_per_100ms", longest / 0.1, 1.0);
}
BENCHMARK(BM_ScreenshotOf1024x1024x4)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
