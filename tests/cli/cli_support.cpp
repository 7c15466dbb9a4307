/*
 * Runs the program under test and other programs as child processes, makes the tile sheets and
 * maps they work on, and compares what comes out, pixel by pixel or byte by byte. Child output
 * goes to temporary files that are read back only after the child has ended. The CliTest fixture
 * also drives the editor inside the test process, without a window. That editor lives in the
 * shell's globals, so SetUp and TearDown bracket each test by putting the ones used here back to
 * known values.
 */
#include "cli_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "assets/embedded_images.h"
#include "editor/leveleditor.h"
#include "shell/embedded_png.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/tilesheets.h"
#include "vela/vela.h"
#include "widgets/tileselector.h"

extern char** environ;

namespace cli {

namespace {

// A file that cannot be opened reads as empty text, so a child that never got as far as creating
// its output gives empty strings.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs argv[0] (a path, or a name looked up on PATH) with stdout and stderr in files.
RunResult run(const std::vector<std::string>& args, const fs::path& folder,
              const std::vector<std::pair<std::string, const char*>>& environment) {
  TempDir capture;
  const fs::path outFile = capture.path() / "out";
  const fs::path errFile = capture.path() / "err";
  std::vector<std::string> envStrings;
  // Builds the child's environment from this process's. A key named in `environment` loses its
  // inherited entry, and gets a new one below only if its value is not null: {"DISPLAY", nullptr}
  // therefore removes DISPLAY altogether.
  for (char** e = environ; *e; e++) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [key, value] : environment) replaced = replaced || key == name;
    if (!replaced) envStrings.push_back(entry);
  }
  for (const auto& [key, value] : environment)
    if (value) envStrings.push_back(key + "=" + value);
  // The pointer arrays borrow the text of `args` and `envStrings`, so neither may change from here
  // until the exec.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  RunResult result;
  const pid_t pid = fork();
  if (pid == 0) {
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int none = open("/dev/null", O_RDONLY);
    // The folder is changed before the exec, so a relative program path containing a slash is
    // resolved against `folder`, not against the test's own directory. Status 126 marks a failure
    // in this preparation.
    if (out < 0 || err < 0 || none < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(none, 0);
    dup2(out, 1);
    dup2(err, 2);
    execvpe(argv[0], argv.data(), envp.data());
    // Reached only if the exec failed. `_exit` skips the exit handlers and stdio buffers copied
    // from the test process, which would otherwise run or be written a second time.
    _exit(127);
  }
  if (pid < 0) return result;
  int status = 0;
  // A signal can interrupt the wait, so it is asked again.
  while (waitpid(pid, &status, 0) < 0) {
  }
  // A child killed by a signal keeps the default status of RunResult. 127 becomes -1, meaning the
  // program could not be started; a program that itself exits with 127 looks the same.
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (result.status == 127) result.status = -1;
  result.out = readText(outFile);
  result.err = readText(errFile);
  return result;
}

// Tile (c, r) of sheet `s`: a flat colour of its own.
ALLEGRO_COLOR tileColour(int c, int r, int s) {
  // Red tells columns and sheets apart, green the rows. Blue may go below zero and wraps in the
  // cast: column 7 of sheet 0 gives 200 - 259 = -59, stored as 197.
  return al_map_rgb(static_cast<unsigned char>(20 + 29 * c + 90 * s),
                    static_cast<unsigned char>(30 + 53 * r), static_cast<unsigned char>(200 - 37 * c - 61 * s));
}

void writeSheet(const fs::path& path, int columns, int rows, int sheet) {
  ALLEGRO_BITMAP* bitmap = al_create_bitmap(columns * 16, rows * 16);
  ALLEGRO_BITMAP* old = al_get_target_bitmap();
  al_set_target_bitmap(bitmap);
  al_clear_to_color(al_map_rgba(0, 0, 0, 0));
  for (int r = 0; r < rows; r++) {
    for (int c = 0; c < columns; c++) {
      const int x = c * 16;
      const int y = r * 16;
      for (int py = 0; py < 16; py++)
        for (int px = 0; px < 16; px++) al_put_pixel(x + px, y + py, tileColour(c, r, sheet));
      // A magenta window (the transparent colour) in every third tile, and a transparent
      // corner in others, so that lower layers show through.
      if ((c + r) % 3 == 0)
        for (int py = 5; py < 11; py++)
          for (int px = 3; px < 9; px++) al_put_pixel(x + px, y + py, al_map_rgb(255, 0, 255));
      // Writing a pixel replaces it without blending, so alpha 0 really cuts a hole. Tile (1, 2)
      // gets both marks: 3 % 3 is 0 and 5 % 4 is 1.
      if ((c + 2 * r) % 4 == 1)
        for (int py = 0; py < 4; py++)
          for (int px = 0; px < 4; px++) al_put_pixel(x + px, y + py, al_map_rgba(0, 0, 0, 0));
    }
  }
  al_set_target_bitmap(old);
  al_save_bitmap(path.c_str(), bitmap);
  al_destroy_bitmap(bitmap);
}

}  // namespace

RunResult runTilvane(const std::vector<std::string>& args, const fs::path& folder,
                     const fs::path& home) {
  std::vector<std::string> argv{TILVANE_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  // Must outlive the call, because the environment list holds only a pointer to its text.
  const std::string homeText = home.string();
  return run(argv, folder, {{"DISPLAY", nullptr}, {"HOME", homeText.c_str()}});
}

RunResult runProgram(const std::vector<std::string>& args, const fs::path& folder) {
  // One directory serves every call in the process. It is open to its owner alone, as Qt expects
  // of a runtime directory.
  static TempDir runtime;
  fs::permissions(runtime.path(), fs::perms::owner_all, fs::perm_options::replace);
  const std::string runtimeText = runtime.path().string();
  return run(args, folder,
             {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", runtimeText.c_str()}});
}

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  // An empty PATH entry, which a shell takes as the current folder, is skipped.
  while (std::getline(folders, folder, ':'))
    if (!folder.empty() && access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  return false;
}

std::vector<uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeTestSheets(const fs::path& folder) {
  fs::create_directories(folder);
  writeSheet(folder / "tiles0.png", 8, 4, 0);
  writeSheet(folder / "tiles1.png", 4, 3, 1);
}

MapData testMap(int width, int height, int layers, bool solids, bool solidsPerLayer,
                bool unloadedSheet) {
  MapData map;
  map.tiles.assign(width, height, layers);
  // A fixed seed makes the same arguments give the same map on every run. Adding, removing or
  // reordering a draw changes all the tiles after it.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  for (int r = 0; r < height; r++) {
    for (int c = 0; c < width; c++) {
      for (int l = 0; l < layers; l++) {
        MapTile& t = map.tiles.at(c, r, l);
        const uint32_t kind = next(10);
        // Layer 0 is always filled; higher layers stay empty for kinds 0 to 2, about three cells
        // in ten. Kind 9 can name sheet 2, which writeTestSheets does not write.
        if (kind >= 3 || l == 0) {
          const int sheet = unloadedSheet && kind == 9 ? 2 : static_cast<int>(next(2));
          t.number = static_cast<int16_t>(next(32));
          t.sheet = static_cast<int16_t>(sheet);
          // Numbers follow the 8 columns of sheet 0 even for a tile on another sheet: 13 becomes x
          // 5, y 1.
          t.x = static_cast<uint8_t>(t.number % 8);
          t.y = static_cast<uint8_t>(t.number / 8);
        }
        if (solids && (solidsPerLayer || l == 0)) t.solid = next(5) == 0 ? 1 : 0;
      }
    }
  }
  return map;
}

std::vector<uint8_t> mapBytes(LEVEL_TYPE type, const MapData& map) {
  FormatContext context;
  context.tilesPerRow = 8;
  context.fixedLayers = map.tiles.layers();
  std::vector<uint8_t> bytes;
  std::string message;
  // A failed expectation does not stop the test, so the caller still receives whatever bytes were
  // written.
  EXPECT_TRUE(writeMap(type, map.tiles, map.groups, context, bytes, message)) << message;
  return bytes;
}

Pixels pixelsOf(ALLEGRO_BITMAP* bitmap) {
  Pixels p;
  p.width = al_get_bitmap_width(bitmap);
  p.height = al_get_bitmap_height(bitmap);
  ALLEGRO_LOCKED_REGION* lock =
      al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
  for (int y = 0; y < p.height; y++) {
    // Rows are copied one at a time because the pitch may exceed the row's width or be negative.
    // In this format the bytes lie in memory as red, green, blue, alpha.
    const uint8_t* row = static_cast<const uint8_t*>(lock->data) + y * lock->pitch;
    p.rgba.insert(p.rgba.end(), row, row + 4 * p.width);
  }
  al_unlock_bitmap(bitmap);
  return p;
}

Pixels readPng(const fs::path& path) {
  const int flags = al_get_new_bitmap_flags();
  // A memory bitmap needs no display, and without premultiplying the colours stay as the file has
  // them.
  al_set_new_bitmap_flags(static_cast<int>(ALLEGRO_MEMORY_BITMAP) | static_cast<int>(ALLEGRO_NO_PREMULTIPLIED_ALPHA));
  ALLEGRO_BITMAP* bitmap = al_load_bitmap(path.c_str());
  al_set_new_bitmap_flags(flags);
  if (!bitmap) return Pixels{};
  Pixels p = pixelsOf(bitmap);
  al_destroy_bitmap(bitmap);
  return p;
}

long differingPixels(const Pixels& a, const Pixels& b) {
  // Images of different size count as wholly different: 4x4 against 4x2 gives 16, and the result
  // is never 0.
  if (a.width != b.width || a.height != b.height)
    return std::max(1L, std::max(static_cast<long>(a.width) * a.height,
                                 static_cast<long>(b.width) * b.height));
  long count = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4) {
    // Colour under full transparency cannot be seen, so it is not compared.
    if (a.rgba[i + 3] == 0 && b.rgba[i + 3] == 0) continue;
    if (std::memcmp(&a.rgba[i], &b.rgba[i], 4) != 0) count++;
  }
  return count;
}

void CliTest::SetUp() {
  General::tileSize = 16;
  General::scale = 3;
  my_tile_size = -1;
  command_line_level_type = 1;
  use_filename_based_level_types = true;
  recent_files.clear();
  writeTestSheets(work.path() / "tiles");
  fs::create_directories(home.path());
}

void CliTest::TearDown() {
  // The editor goes first, while the sheets it was opened with still exist.
  closeEditor();
  for (ALLEGRO_BITMAP* sheet : tileSheets) al_destroy_bitmap(sheet);
  tileSheets.clear();
  use_filename_based_level_types = false;
  General::tileSize = 16;
  my_tile_size = -1;
  draw_solids.clear();
  recent_files.clear();
  enable_menu_items.clear();
  disable_menu_items.clear();
}

std::vector<uint8_t> CliTest::editorSaveAs(const fs::path& in, const fs::path& out, int tileSize) {
  if (tileSize > 0) my_tile_size = General::tileSize = tileSize;
  loadTileSheets(tilesArg().c_str());
  T_Leveleditor editor(levelDrawCallback, General::startLayers, nullptr);
  EXPECT_TRUE(editor.load(in.string()));
  // The answer is set before the save, as no user is there to press a button.
  ui.answerBoxes({1});
  EXPECT_TRUE(editor.save(out.string(), LEVEL_TYPE_UNSET));
  return readBytes(out);
}

void CliTest::openInEditor(const fs::path& path, int tileSize) {
  if (tileSize > 0) my_tile_size = General::tileSize = tileSize;
  vela::setScreenSize(1000, 700);
  vela::init(nullptr);
  create_splitters_and_lists();
  loadTileSheets(tilesArg().c_str());
  create_views_and_assemble();
  solid_bmp = loadEmbeddedPng(solid_png, solid_png_len);
  moved_tile_bmp = loadEmbeddedPng(moved_tile_png, moved_tile_png_len);
  // A fatal assertion leaves only this function; the calling test continues unless it checks for
  // the failure.
  ASSERT_TRUE(levelEditor->load(path.string()));
  levelEditor->setLastSaveName(path.string());
  map_refresh();
}

void CliTest::closeEditor() {
  // `levelEditor` doubles as the sign that an editor is open, so a test may close it itself and
  // TearDown's call then does nothing.
  if (!levelEditor) return;
  vela::shutdown();
  // The scroll panes' contents belong to no toolkit layer.
  delete levelEditor;
  delete tileSelector;
  levelEditor = nullptr;
  layerCombo = sheetCombo = nullptr;
  tileSelector = nullptr;
  levelScrollpane = tileScrollpane = nullptr;
  toolbar = nullptr;
  statusLabel = nullptr;
  for (ALLEGRO_BITMAP** image : {&solid_bmp, &moved_tile_bmp}) {
    if (*image) al_destroy_bitmap(*image);
    *image = nullptr;
  }
  General::scale = 3;
}

}  // namespace cli
