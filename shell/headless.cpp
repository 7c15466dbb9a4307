// --export and --render: map conversion and whole-map rendering without a display.
//
// Both start only the parts of the platform library that work without a display (system,
// image and primitives addons; every bitmap a memory bitmap), install a native::Ui that turns
// message boxes into lines on standard error, and load the tile sheets with the editor's own
// finding, ordering and loading (shell/tilesheets.h), but not with the editor's scan, which
// also copies every sheet into the user's settings folder: a headless tool leaves that alone.
//
// --export reads and writes through the map formats' own readers and writers with the
// settings the editor's load and save apply; --render opens the map with the editor's own
// load and composes it as the screenshot does, as a freshly opened map is drawn.
#include "shell/headless.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_memfile.h>
#include <allegro5/allegro_primitives.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "assets/embedded_images.h"
#include "editor/draw.h"
#include "editor/formats/map_file.h"
#include "editor/formats/map_formats.h"
#include "editor/leveleditor.h"
#include "editor/map_compose.h"
#include "shell/embedded_png.h"
#include "shell/general/clock.h"
#include "shell/general/general.h"
#include "shell/general/native_ui.h"
#include "shell/map_picture.h"
#include "shell/png_encoder.h"
#include "shell/tilesheets.h"
#include "shell/tmx.h"
#include "shell/tmx_import.h"
#include "widgets/combobox.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kExportUsage =
    "Usage: tilvane --export IN OUT [-tiles DIR] [-tile_size N] [--lossy]";
constexpr const char* kRenderUsage =
    "Usage: tilvane --render IN OUT.png [-tiles DIR] [-tile_size N] [--lossy]";

// Message boxes become "title: heading text" lines on standard error. Confirmations are
// answered Yes: the user asked for the operation on the command line. Everything else has
// nothing to act on.
class StderrUi final : public native::SilentUi {
 public:
  int messageBox(ALLEGRO_DISPLAY*, const std::string& title, const std::string& heading,
                 const std::string& text, const char*, int) override {
    std::string line = title + ":";
    if (!heading.empty()) line += " " + heading;
    if (!text.empty()) line += " " + text;
    std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
  }
};

void tell(const char* title, const std::string& heading, const std::string& text) {
  native::ui().messageBox(nullptr, title, heading, text, nullptr, 0);
}

struct ToolArgs {
  std::string in;
  std::string out;
  std::string tiles = ".";
  bool tilesGiven = false;
  int tileSize = -1;  // -1: none given
  // A Tiled map that does not come in whole is imported all the same.
  bool lossy = false;
};

bool usageError(const char* usage, const std::string& problem) {
  std::fprintf(stderr, "tilvane: %s\n%s\n", problem.c_str(), usage);
  return false;
}

// IN and OUT in this order; the two options anywhere after the command.
bool parseToolArgs(int argc, char** argv, const char* usage, ToolArgs& args) {
  std::vector<std::string> files;
  for (int i = 2; i < argc; i++) {
    const std::string arg = argv[i];
    if (arg == "-tiles" || arg == "-tile_size") {
      if (i + 1 >= argc) return usageError(usage, arg + " needs a value");
      const std::string value = argv[++i];
      if (arg == "-tiles") {
        args.tiles = value;
        args.tilesGiven = true;
        continue;
      }
      int n = 0;
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (error != std::errc() || end != value.data() + value.size() || n < 1)
        return usageError(usage, "-tile_size needs a whole number of pixels of at least 1");
      args.tileSize = n;
    } else if (arg == "--lossy") {
      args.lossy = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return usageError(usage, "unknown option " + arg);
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) return usageError(usage, "give one input and one output file");
  args.in = files[0];
  args.out = files[1];
  return true;
}

bool isTmx(const std::string& path);

bool hasExtension(const std::string& path, const char* extension) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == extension;
}

// --- PNG ------------------------------------------------------------------------------------

// Filters and deflates all rows of `bitmap` as one band of a PNG (see png_encoder.h) into
// `out`; the bytes written, 0 on failure.
size_t deflateBitmap(ALLEGRO_BITMAP* bitmap, bool last, uint8_t* out, size_t capacity,
                     uint32_t* adler) {
  // The bytes as the PNG stores them, R, G, B, A, exactly as the bitmap holds them (alpha
  // premultiplied, as the platform library's own PNG writer stores them too).
  ALLEGRO_LOCKED_REGION* pixels =
      al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
  if (!pixels) return 0;
  size_t written = 0;
  if (pixels->pitch > 0) {
    written = png_deflate_band(static_cast<const uint8_t*>(pixels->data),
                               static_cast<size_t>(pixels->pitch), al_get_bitmap_width(bitmap),
                               al_get_bitmap_height(bitmap), last, out, capacity, adler);
  }
  al_unlock_bitmap(bitmap);
  return written;
}

// The PNG file of `bitmap` in `png`; false when it cannot be made.
bool encodePng(ALLEGRO_BITMAP* bitmap, std::vector<uint8_t>& png) {
  const int width = al_get_bitmap_width(bitmap);
  const int height = al_get_bitmap_height(bitmap);
  std::vector<PngBand> band(1);
  band[0].deflated.resize(png_band_bound(width, height));
  const size_t length = deflateBitmap(bitmap, true, band[0].deflated.data(),
                                      band[0].deflated.size(), &band[0].adler);
  if (length == 0) return false;
  band[0].deflated.resize(length);
  band[0].filteredLength = static_cast<uint64_t>(height) * (1 + 4 * static_cast<uint64_t>(width));
  png = png_assemble(width, height, band);
  return true;
}

// --- The session ----------------------------------------------------------------------------

// The platform, the message seam, the settings that the command line gives, the tile sheets
// and the one editor, for the length of one tool run. Everything is given back at the end.
class Session {
 public:
  ~Session() {
    delete levelEditor;
    levelEditor = nullptr;
    delete layerCombo;
    layerCombo = nullptr;
    for (ALLEGRO_BITMAP* sheet : tileSheets) al_destroy_bitmap(sheet);
    tileSheets.clear();
    for (ALLEGRO_BITMAP** image : {&solid_bmp, &moved_tile_bmp}) {
      if (*image) al_destroy_bitmap(*image);
      *image = nullptr;
    }
    if (installedUi) native::setUi(nullptr);
  }

  bool start(const ToolArgs& args) {
    // Never a connection to a display server, whatever the environment names.
    unsetenv("DISPLAY");
    if (!al_install_system(ALLEGRO_VERSION_INT, atexit)) {
      std::fprintf(stderr, "tilvane: the Allegro library could not be started\n");
      return false;
    }
    if (!al_init_image_addon() || !al_init_primitives_addon()) {
      std::fprintf(stderr, "tilvane: the Allegro image or primitives addon could not be started\n");
      return false;
    }
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    native::setUi(&ui);
    installedUi = true;

    // As the editor's "-tile_size" and "-use-filename-based-level-types" would set them.
    if (args.tileSize >= 1) my_tile_size = General::tileSize = args.tileSize;
    use_filename_based_level_types = true;

    // A Tiled map brings its own sheets.
    if (!isTmx(args.in) && !loadSheets(args.tiles)) return false;
    levelEditor = new T_Leveleditor(levelDrawCallback, General::startLayers, nullptr);
    return true;
  }

  // The sheet files in the order of tileSheets.
  const std::vector<std::string>& sheetPaths() const { return paths; }

 private:
  // The sheets as the editor's loader finds, orders and loads them, without its copies; a
  // sheet that cannot be read ends the loading there, as in the editor, and is named. False
  // when the folder cannot be listed.
  bool loadSheets(const std::string& folder) {
    bool listed = true;
    std::vector<ALLEGRO_PATH*> found = sheetFilesInLoadingOrder([&](const char* extension) {
      std::vector<ALLEGRO_PATH*> files;
      int error = 0;
      if (listed && !findSheetFiles(folder.c_str(), extension, files, error)) {
        std::fprintf(stderr, "tilvane: the tile folder %s cannot be read: %s\n", folder.c_str(),
                     std::strerror(error));
        listed = false;
      }
      return files;
    });
    if (!listed) return false;
    const std::vector<ALLEGRO_BITMAP*> loaded = loadSheetFiles(found);
    if (loaded.size() < found.size()) {
      std::fprintf(stderr,
                   "tilvane: the tile sheet %s cannot be read; it and the sheets after it are "
                   "not used\n",
                   al_path_cstr(found[loaded.size()], '/'));
    }
    tileSheets.insert(tileSheets.end(), loaded.begin(), loaded.end());
    for (size_t i = 0; i < loaded.size(); i++) paths.emplace_back(al_path_cstr(found[i], '/'));
    for (ALLEGRO_PATH* path : found) al_destroy_path(path);
    return true;
  }

  StderrUi ui;
  bool installedUi = false;
  std::vector<std::string> paths;
};

FormatContext formatContext() {
  FormatContext context;
  context.tilesPerRow = tiles_per_row();
  context.fixedLayers = General::startLayers;
  return context;
}

// Reads IN as the editor's load does: its format (and that format's settings) from its name,
// the same reader, the same messages.
bool readInput(const std::string& path, MapData& map, LEVEL_TYPE& type) {
  type = levelEditor->get_level_type(path);
  FileBytes file;
  ReadFailure failure;
  if (!readMapFile(path, type, General::startLayers, file, failure)) {
    tell("Load Error", failure.heading, failure.text);
    return false;
  }
  std::string message;
  if (!readMap(type, file.data(), file.size, formatContext(), map, message)) {
    tell("Load Error", message, "");
    return false;
  }
  return true;
}

void tellSaveFailed(const std::string& reason) {
  tell("Save Error", "Invalid input!", saveFailureText(reason));
}

// --- TMX --------------------------------------------------------------------------------------

// `target` written relative to `folder`, both made absolute first; as given when there is no
// relative form.
std::string relativePath(const std::string& target, const fs::path& folder) {
  std::error_code error;
  fs::path absoluteTarget = fs::absolute(target, error).lexically_normal();
  if (error) return target;
  fs::path relative = absoluteTarget.lexically_relative(folder);
  return relative.empty() ? absoluteTarget.string() : relative.generic_string();
}

// The solid marker as the map drawing places it in a cell at scale 1; tiles too small for the
// drawing's whole-number scale (below 12 pixels, where the editor shows no marker) get the
// marker squeezed into the tile so that the solids stay visible in Tiled.
ALLEGRO_BITMAP* makeSolidTile(int ts) {
  ALLEGRO_BITMAP* tile = al_create_bitmap(ts, ts);
  if (!tile) return nullptr;
  ALLEGRO_BITMAP* oldTarget = al_get_target_bitmap();
  al_set_target_bitmap(tile);
  al_clear_to_color(al_map_rgba(0, 0, 0, 0));
  if (solid_bmp) {
    const float w = static_cast<float>(al_get_bitmap_width(solid_bmp));
    const float h = static_cast<float>(al_get_bitmap_height(solid_bmp));
    const MarkerPlacement at = marker_placement(static_cast<int>(w), static_cast<int>(h), ts, 1);
    if (at.width > 0) {
      al_draw_scaled_bitmap(solid_bmp, 0, 0, w, h, static_cast<float>(at.x),
                            static_cast<float>(at.y), static_cast<float>(at.width),
                            static_cast<float>(at.height), 0);
    } else {
      al_draw_scaled_bitmap(solid_bmp, 0, 0, w, h, 0, 0, static_cast<float>(ts),
                            static_cast<float>(ts), 0);
    }
  }
  al_set_target_bitmap(oldTarget);
  return tile;
}

bool writeTmx(const std::string& out, const MapData& map, LEVEL_TYPE type,
              const std::vector<std::string>& sheetFiles) {
  const bool holdsTiles = std::any_of(
      map.tiles.records().begin(), map.tiles.records().end(), [](const MapTile& t) {
        return t.number == UNRESOLVED_TILE || (t.number >= 0 && t.sheet >= 0);
      });
  if (tileSheets.empty() && holdsTiles) {
    tell("Save Error", "The map could not be saved.",
         "The tile sheets must be loaded first: a TMX map refers to the images of its tile "
         "sheets, and no tile sheet was found in the tile folder.");
    return false;
  }

  std::error_code error;
  const fs::path folder = fs::absolute(fs::path(out), error).lexically_normal().parent_path();
  TmxMap tmx;
  tmx.tiles = &map.tiles;
  tmx.groups = &map.groups;
  tmx.tileSize = General::tileSize;
  tmx.solidsPerLayer = type == LEVEL_TYPE_WIDE;
  for (size_t s = 0; s < tileSheets.size(); s++) {
    tmx.sheets.push_back(TmxSheet{relativePath(sheetFiles[s], folder),
                                  al_get_bitmap_width(tileSheets[s]),
                                  al_get_bitmap_height(tileSheets[s])});
  }

  const long dropped = tmx_dropped_tiles(map.tiles, tmx.sheets, tmx.tileSize);
  if (dropped > 0) {
    std::fprintf(stderr,
                 "tilvane: %ld tiles lie on sheets that are not loaded or beyond their sheet's "
                 "last row; the map drawing does not show them and they are left out\n",
                 dropped);
  }

  // The solid tile's image and the document replace their files together, or neither does.
  // The document is made meanwhile on other threads: the image's flush to disk leaves the
  // processors idle.
  const bool solids = tmx_any_solid(map.tiles);
  std::string solidPath;
  if (solids) {
    const std::string solidName = fs::path(out).stem().string() + "-solid.png";
    solidPath = (fs::path(out).parent_path() / solidName).string();
    tmx.solidImage = solidName;
  }
  std::future<std::string> document =
      std::async(std::launch::async, [&tmx] { return tmx_document(tmx); });
  FileReplacement files;
  std::string reason;
  if (solids) {
    ALLEGRO_BITMAP* tile = makeSolidTile(tmx.tileSize);
    std::vector<uint8_t> png;
    const bool made = tile && encodePng(tile, png);
    if (tile) al_destroy_bitmap(tile);
    if (!made || !files.add(solidPath, png.data(), png.size(), reason)) {
      tellSaveFailed(reason);
      return false;
    }
  }

  const std::string text = document.get();
  if (!files.add(out, reinterpret_cast<const uint8_t*>(text.data()), text.size(), reason) ||
      !files.commit(reason)) {
    tellSaveFailed(reason);
    return false;
  }
  return true;
}

// --- The render -----------------------------------------------------------------------------
//
// The map is composed as the screenshot composes it (MapComposer, write_map_picture): in
// bands of whole map rows on one worker thread per processor, each band filtered and
// deflated where it was made.

// The PNG of the whole map at scale 1; false when it cannot be made.
bool renderPng(std::vector<uint8_t>& png) {
  const long width = static_cast<long>(levelEditor->getWidth()) * General::tileSize;
  const long height = static_cast<long>(levelEditor->getHeight()) * General::tileSize;
  if (width <= 0 || height <= 0 || width > INT32_MAX / 4 || height > INT32_MAX) return false;
  MapComposer composer;
  if (!composer.prepare(*levelEditor, timing::clockSeconds())) return false;
  MapPictureWork work;
  work.threads = available_cpus();
  work.write = [&png](const uint8_t* bytes, size_t length) {
    png.insert(png.end(), bytes, bytes + length);
    return true;
  };
  return write_map_picture(composer, work);
}

}  // namespace

namespace {

// --- TMX import -----------------------------------------------------------------------------

bool isTmx(const std::string& path) { return hasExtension(path, ".tmx"); }

// A Tiled map read in: its sheets' PNG files and the map.
struct Imported {
  TmxImport tmx;
  std::vector<std::vector<uint8_t>> sheetFiles;
};

// Reads the Tiled map IN: what does not come in is told on standard error, and then the import
// is refused unless --lossy was given. The map's sheets become the tile sheets, as the editor
// loads them from their files, and its tile size the tile size, as -tiles and -tile_size would
// make them.
bool importInput(const ToolArgs& args, Imported& imported) {
  std::string error;
  if (!import_tmx(args.in, imported.tmx, error)) {
    tell("Load Error", "The Tiled map cannot be imported!", error);
    return false;
  }
  for (const std::string& loss : imported.tmx.losses)
    std::fprintf(stderr, "tilvane: %s\n", loss.c_str());
  if (!imported.tmx.losses.empty() && !args.lossy) {
    std::fprintf(stderr,
                 "tilvane: the map does not come in whole, so it is not imported (--lossy "
                 "imports it all the same)\n");
    return false;
  }
  if (args.tileSize >= 1 && args.tileSize != imported.tmx.tileSize) {
    usageError(kExportUsage, "the Tiled map's tiles are " +
                                 std::to_string(imported.tmx.tileSize) +
                                 " pixels; -tile_size cannot cut them otherwise");
    return false;
  }
  my_tile_size = General::tileSize = imported.tmx.tileSize;
  std::vector<ALLEGRO_BITMAP*>& made = imported.tmx.sheets;
  for (size_t s = 0; s < made.size(); s++) {
    std::vector<uint8_t> png;
    const bool encoded = encodePng(made[s], png);
    al_destroy_bitmap(made[s]);
    made[s] = nullptr;
    ALLEGRO_BITMAP* loaded = nullptr;
    if (encoded) {
      // Decoded again as the editor's loader reads a sheet file.
      ALLEGRO_FILE* file = al_open_memfile(png.data(), static_cast<int64_t>(png.size()), "r");
      loaded = file ? al_load_bitmap_f(file, ".png") : nullptr;
      if (file) al_fclose(file);
    }
    if (!loaded) {
      for (ALLEGRO_BITMAP* rest : made)
        if (rest) al_destroy_bitmap(rest);
      made.clear();
      tell("Load Error", "The Tiled map cannot be imported!", "a tile sheet cannot be made.");
      return false;
    }
    al_convert_mask_to_alpha(loaded, al_map_rgb(255, 0, 255));
    tileSheets.push_back(loaded);
    imported.sheetFiles.push_back(std::move(png));
  }
  made.clear();
  return true;
}

// The solids of every layer made the cell's, on layer 0, as a format with one flag per cell
// keeps them.
void solidsOfTheCell(TileGrid& tiles) {
  const size_t cells = static_cast<size_t>(tiles.width()) * tiles.height();
  const int layers = tiles.layers();
  TileRecords& records = tiles.records();
  for (size_t i = 0; i < cells; i++) {
    uint32_t solid = 0;
    for (int k = 0; k < layers; k++) {
      solid |= records[i * layers + k].solid;
      records[i * layers + k].solid = 0;
    }
    records[i * layers].solid = solid;
  }
}

// The pixels of two bitmaps are the same.
bool samePixels(ALLEGRO_BITMAP* a, ALLEGRO_BITMAP* b) {
  const int w = al_get_bitmap_width(a);
  const int h = al_get_bitmap_height(a);
  if (w != al_get_bitmap_width(b) || h != al_get_bitmap_height(b)) return false;
  ALLEGRO_LOCKED_REGION* pa = al_lock_bitmap(a, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
  ALLEGRO_LOCKED_REGION* pb = al_lock_bitmap(b, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
  bool same = pa && pb;
  for (int y = 0; same && y < h; y++)
    same = std::memcmp(static_cast<const uint8_t*>(pa->data) + static_cast<ptrdiff_t>(y) * pa->pitch,
                       static_cast<const uint8_t*>(pb->data) + static_cast<ptrdiff_t>(y) * pb->pitch,
                       4 * static_cast<size_t>(w)) == 0;
  if (pa) al_unlock_bitmap(a);
  if (pb) al_unlock_bitmap(b);
  return same;
}

// The sheet files go into `folder` as tiles0.png, tiles1.png, ...; a file there that differs
// from the sheet is never replaced. Staged in `files`; false with the message told.
bool stageSheets(const Imported& imported, const fs::path& folder, FileReplacement& files) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder.empty() ? "." : folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("tiles", 0) == 0 && hasExtension(name, ".tga")) {
      tell("Save Error", "The tile sheets could not be written.",
           (folder / name).string() + " is a TGA sheet, and the TGA sheets of a folder hide "
           "its PNG sheets; give -tiles another folder.");
      return false;
    }
  }
  std::string reason;
  for (size_t s = 0; s < imported.sheetFiles.size(); s++) {
    const fs::path file = folder / ("tiles" + std::to_string(s) + ".png");
    if (fs::exists(file)) {
      ALLEGRO_BITMAP* there = al_load_bitmap_flags(file.c_str(), ALLEGRO_NO_PREMULTIPLIED_ALPHA);
      ALLEGRO_FILE* ours = al_open_memfile(const_cast<uint8_t*>(imported.sheetFiles[s].data()),
                                           static_cast<int64_t>(imported.sheetFiles[s].size()), "r");
      ALLEGRO_BITMAP* mine = ours ? al_load_bitmap_flags_f(ours, ".png", ALLEGRO_NO_PREMULTIPLIED_ALPHA) : nullptr;
      if (ours) al_fclose(ours);
      const bool same = there && mine && samePixels(there, mine);
      if (there) al_destroy_bitmap(there);
      if (mine) al_destroy_bitmap(mine);
      if (same) continue;
      tell("Save Error", "The tile sheets could not be written.",
           file.string() + " is another sheet than the one the map needs, and is left as it "
           "is; give -tiles another folder.");
      return false;
    }
    if (!files.add(file.string(), imported.sheetFiles[s].data(), imported.sheetFiles[s].size(),
                   reason)) {
      tellSaveFailed(reason);
      return false;
    }
  }
  return true;
}

// --export of a Tiled map: the map in OUT's format, its sheets beside it (or in -tiles DIR),
// all written together or not at all.
int exportImported(const ToolArgs& args) {
  if (isTmx(args.out)) {
    usageError(kExportUsage, "IN and OUT are both Tiled maps");
    return 1;
  }
  Imported imported;
  if (!importInput(args, imported)) return 1;
  MapData& map = imported.tmx.map;
  const FormatContext context = formatContext();
  const LEVEL_TYPE outType = levelEditor->get_level_type(args.out);
  if (outType != LEVEL_TYPE_WIDE) solidsOfTheCell(map.tiles);
  std::vector<uint8_t> bytes;
  std::string refusal;
  if (!writeMap(outType, map.tiles, map.groups, context, bytes, refusal)) {
    tell("Save Error", "The map could not be saved.", refusal);
    return 1;
  }
  const fs::path folder = args.tilesGiven ? fs::path(args.tiles) : fs::path(args.out).parent_path();
  FileReplacement files;
  if (!stageSheets(imported, folder, files)) return 1;
  std::string reason;
  if (!files.add(args.out, bytes.data(), bytes.size(), reason) || !files.commit(reason)) {
    tellSaveFailed(reason);
    return 1;
  }
  const int ownSize = outType == LEVEL_TYPE_COMPACT ? 12 : 16;
  if (imported.tmx.tileSize != ownSize)
    std::fprintf(stderr, "tilvane: the tiles are %d pixels: open %s with -tile_size %d\n",
                 imported.tmx.tileSize, args.out.c_str(), imported.tmx.tileSize);
  return 0;
}

// --render of a Tiled map: the map opened in the editor as a tagged file of it opens. With
// solids per layer the freshly opened map shows those of layer 0, as a wide map would.
bool openImported(const ToolArgs& args) {
  Imported imported;
  if (!importInput(args, imported)) return false;
  MapData& map = imported.tmx.map;
  if (imported.tmx.solidsPerLayer) {
    TileRecords& records = map.tiles.records();
    for (size_t i = 0; i < records.size(); i++)
      if (i % static_cast<size_t>(map.tiles.layers()) != 0) records[i].solid = 0;
  }
  std::vector<uint8_t> bytes;
  std::string refusal;
  if (!writeMap(LEVEL_TYPE_TAGGED, map.tiles, map.groups, formatContext(), bytes, refusal)) {
    tell("Load Error", "The Tiled map cannot be imported!", refusal);
    return false;
  }
  std::error_code error;
  std::string folder = (fs::temp_directory_path(error) / "tilvane-import-XXXXXX").string();
  if (error || !mkdtemp(folder.data())) {
    tell("Load Error", "The Tiled map cannot be imported!", "no temporary folder can be made.");
    return false;
  }
  const std::string file = folder + "/map.qv2";
  std::string reason;
  const bool opened =
      writeFileAtomically(file, bytes.data(), bytes.size(), &reason) && levelEditor->load(file);
  fs::remove_all(folder, error);
  if (!opened && !reason.empty()) tell("Load Error", "The Tiled map cannot be imported!", reason);
  return opened;
}

}  // namespace

int run_export(int argc, char** argv) {
  ToolArgs args;
  if (!parseToolArgs(argc, argv, kExportUsage, args)) return 1;
  Session session;
  if (!session.start(args)) return 1;
  if (hasExtension(args.out, ".tmx")) solid_bmp = loadEmbeddedPng(solid_png, solid_png_len);

  if (isTmx(args.in)) return exportImported(args);

  MapData map;
  LEVEL_TYPE inType = LEVEL_TYPE_UNSET;
  if (!readInput(args.in, map, inType)) return 1;

  if (hasExtension(args.out, ".tmx"))
    return writeTmx(args.out, map, inType, session.sheetPaths()) ? 0 : 1;

  // As the editor's save under a new name: the format and its settings from OUT's name, then
  // the whole file in memory before the disk is touched. The numbers were worked out with the
  // sheets cut at IN's tile size, whatever OUT's format brings.
  const FormatContext context = formatContext();
  const LEVEL_TYPE outType = levelEditor->get_level_type(args.out);
  std::vector<uint8_t> bytes;
  std::string refusal;
  if (!writeMap(outType, map.tiles, map.groups, context, bytes, refusal)) {
    tell("Save Error", "The map could not be saved.", refusal);
    return 1;
  }
  std::string reason;
  if (!writeFileAtomically(args.out, bytes.data(), bytes.size(), &reason)) {
    tellSaveFailed(reason);
    return 1;
  }
  return 0;
}

int run_render(int argc, char** argv) {
  ToolArgs args;
  if (!parseToolArgs(argc, argv, kRenderUsage, args)) return 1;
  if (!hasExtension(args.out, ".png")) {
    usageError(kRenderUsage, "the render is written as PNG: OUT must end in .png");
    return 1;
  }
  Session session;
  if (!session.start(args)) return 1;
  solid_bmp = loadEmbeddedPng(solid_png, solid_png_len);
  moved_tile_bmp = loadEmbeddedPng(moved_tile_png, moved_tile_png_len);

  // The editor's own load, so that the map is what opening it in the editor gives; a Tiled
  // map is imported and opened as the tagged file of it would be.
  if (isTmx(args.in)) {
    if (!openImported(args)) return 1;
  } else if (!levelEditor->load(args.in)) {
    return 1;
  }
  // The rest of the state a freshly opened map is drawn in: every layer's solids shown, the
  // layer list holding the map's layers with the current layer chosen. The list is never
  // shown; the drawing reads its entries and its choice for the solids overlay.
  draw_solids.assign(static_cast<size_t>(levelEditor->getNumLayers()), true);
  layerCombo = new T_Combobox(7, al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0));
  layerCombo->setNumItems(levelEditor->getNumLayers());
  layerCombo->setSelected(levelEditor->getLayer());

  std::vector<uint8_t> png;
  std::string reason;
  if (!renderPng(png) || !writeFileAtomically(args.out, png.data(), png.size(), &reason)) {
    tell("Screenshot Error", "The screenshot could not be saved!",
         "(" + args.out + ")" + (reason.empty() ? "" : " " + reason));
    return 1;
  }
  return 0;
}
