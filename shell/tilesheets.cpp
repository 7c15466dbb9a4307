/*
 * Turns a folder of sheet files into the loaded tile sheets and keeps what hangs on them in step:
 * the sheet list, the editor's tiles, the table of blank tiles and the selector's scroll size. The
 * menu commands go through loadForCommand, which calls loadTileSheets and shows the reason when
 * nothing loads. New sheets are loaded in full before the old ones are destroyed, so a bad folder
 * costs nothing. tileSheets owns its bitmaps, and General::tileSize must hold its new value before
 * the sheets are cut again.
 */
#include "shell/tilesheets.h"

#include <allegro5/allegro_native_dialog.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/general/native_ui.h"
#include "shell/settings.h"
#include "vela/vela.h"
#include "widgets/combobox.h"
#include "widgets/scrollpane.h"

namespace {

constexpr int kMaxSelectorTiles = 256;

bool startsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Copies `source` byte for byte into `folder`; a missing folder silently gets nothing.
void copyInto(const char* source, const std::string& folder, const char* name) {
  FILE* in = std::fopen(source, "rb");
  if (!in) return;
  FILE* out = std::fopen((folder + "/" + name).c_str(), "wb");
  if (out) {
    char buffer[65536];
    size_t n;
    // A short write, as on a full disk, ends the copy; what was written until then stays in the
    // folder.
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
      if (std::fwrite(buffer, 1, n, out) != n) break;
    std::fclose(out);
  }
  std::fclose(in);
}

// Rebuilds `blank` from sheet 0's grid: a tile is blank when every pixel has alpha 0.
void rebuildBlankTable() {
  int ts = General::tileSize;
  int columns = tiles_per_row();
  int rows = tile_rows();
  int sheets = static_cast<int>(tileSheets.size());
  blank.reset(rows, columns, sheets);
  std::vector<ALLEGRO_LOCKED_REGION*> locks;
  // With a sheet locked once for the whole scan, al_get_pixel need not lock it for every pixel. A
  // lock that fails is kept as null so that the loop at the end unlocks just what was locked.
  for (ALLEGRO_BITMAP* sheet : tileSheets)
    locks.push_back(al_lock_bitmap(sheet, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY));
  for (int s = 0; s < sheets; s++) {
    ALLEGRO_BITMAP* sheet = tileSheets[s];
    // Sheets smaller than sheet 0 have no pixels there: their tiles count as blank.
    int width = al_get_bitmap_width(sheet);
    int height = al_get_bitmap_height(sheet);
    for (int r = 0; r < rows; r++) {
      for (int c = 0; c < columns; c++) {
        bool empty = true;
        // Row 2 of 16-pixel tiles covers py 32 to 47. The inner break leaves one pixel row;
        // `empty` in this condition then ends the tile.
        for (int py = r * ts; empty && py < (r + 1) * ts && py < height; py++)
          for (int px = c * ts; px < (c + 1) * ts && px < width; px++) {
            unsigned char red, green, blue, alpha;
            al_unmap_rgba(al_get_pixel(sheet, px, py), &red, &green, &blue, &alpha);
            if (alpha != 0) {
              empty = false;
              break;
            }
          }
        blank.set(r, c, s, empty);
      }
    }
  }
  for (size_t s = 0; s < tileSheets.size(); s++)
    if (locks[s]) al_unlock_bitmap(tileSheets[s]);
}

void setSelectorScrollSize() {
  if (tileSheets.empty() || !tileScrollpane) return;
  int w = 0;
  int h = 0;
  get_ss(&w, &h);
  tileScrollpane->setScrollSize(w, h);
}

// Why `folder` gave no sheet; `unreadSheet` is the first sheet file when there was one.
TileFolderProblem diagnose(const std::string& folder, const std::string& unreadSheet) {
  // Added to every message, so that the user knows whether sheets from before are still in use.
  const std::string after = tileSheets.empty() ? "" : " The loaded tile sheets stay.";
  if (!unreadSheet.empty())
    return {"Error loading tile sheet!", unreadSheet + " cannot be read." + after};
  auto unreadable = [&](int error) {
    return TileFolderProblem{"Error opening tile folder!",
                             folder + " cannot be read: " + std::strerror(error) + "." + after};
  };
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) {
    // Saved at once, because the string work that follows may change errno.
    const int error = errno;
    if (error == ENOENT) return {"Error opening tile folder!", folder + " does not exist." + after};
    return unreadable(error);
  }
  if (!S_ISDIR(st.st_mode))
    return {"Error opening tile folder!", folder + " is not a folder." + after};
  DIR* dir = ::opendir(folder.c_str());
  // Opened just to learn whether the folder can be listed. Past this point it can, so the reason
  // left is that no sheet file was found.
  if (!dir) return unreadable(errno);
  ::closedir(dir);
  return {"No tile sheet found!", folder +
                                      " holds no tile sheet (tiles0.png, tiles1.png, ..., or the "
                                      "same names ending in .tga)." +
                                      after};
}

// Loads the sheets of `folder` for a menu command; when it gives none, a box says why and the
// sheets stay.
bool loadForCommand(const std::string& folder) {
  TileFolderProblem problem;
  if (!loadTileSheets(folder.c_str(), &problem)) {
    native::ui().messageBox(display, "Load Error", problem.heading, problem.text, nullptr, 0);
    // Keys held when the box opened may be released while it is up, so none may still count as
    // held.
    vela::clearKeyState();
    return false;
  }
  setSelectorScrollSize();
  // loadTileSheets has filled the list anew, so the choice goes back to the first sheet.
  if (sheetCombo) sheetCombo->setSelected(0);
  return true;
}

}  // namespace

bool findSheetFiles(const char* folder, const char* extension, std::vector<ALLEGRO_PATH*>& found,
                    int& error) {
  found.clear();
  ALLEGRO_FS_ENTRY* dir = al_create_fs_entry(folder);
  if (!dir || !al_open_directory(dir)) {
    // A failed al_create_fs_entry leaves no entry, and errno is read; a failed open is asked of
    // Allegro.
    error = dir ? al_get_errno() : errno;
    if (dir) al_destroy_fs_entry(dir);
    return false;
  }
  while (ALLEGRO_FS_ENTRY* entry = al_read_directory(dir)) {
    // The name belongs to the entry, so the entry is destroyed after the path, or the error line,
    // has been made from it.
    const char* entryName = al_get_fs_entry_name(entry);
    ALLEGRO_PATH* path = al_create_path(entryName);
    if (!path) {
      std::fprintf(stderr, "failed to create path object for loading tile sheet '%s': %s\n",
                   entryName, std::strerror(al_get_errno()));
      al_destroy_fs_entry(entry);
      continue;
    }
    al_destroy_fs_entry(entry);
    const char* filename = al_get_path_filename(path);
    // The extension is compared with its dot and by case: "tiles0.PNG" is not taken for ".png".
    if (filename[0] == '.' || std::strcmp(al_get_path_extension(path), extension) != 0 ||
        !startsWith(filename, "tiles")) {
      al_destroy_path(path);
      continue;
    }
    found.push_back(path);
  }
  al_close_directory(dir);
  al_destroy_fs_entry(dir);
  return true;
}

std::vector<ALLEGRO_PATH*> sheetFilesInLoadingOrder(
    const std::function<std::vector<ALLEGRO_PATH*>(const char* extension)>& scan) {
  std::vector<ALLEGRO_PATH*> paths = scan(".tga");
  if (paths.empty()) paths = scan(".png");
  // The sort is stable: "tiles1" and "tiles01" have the same number and keep their listing order.
  std::stable_sort(paths.begin(), paths.end(), tilesSort);
  return paths;
}

std::vector<ALLEGRO_BITMAP*> loadSheetFiles(const std::vector<ALLEGRO_PATH*>& paths) {
  std::vector<ALLEGRO_BITMAP*> loaded;
  for (ALLEGRO_PATH* path : paths) {
    ALLEGRO_BITMAP* sheet = al_load_bitmap(al_path_cstr(path, '/'));
    // Stopping, rather than skipping the file, keeps sheet numbers true: with tiles1 unreadable,
    // tiles2 would otherwise become sheet 1.
    if (!sheet) break;
    al_convert_mask_to_alpha(sheet, al_map_rgb(255, 0, 255));
    loaded.push_back(sheet);
  }
  return loaded;
}

bool tilesSort(ALLEGRO_PATH* a, ALLEGRO_PATH* b) {
  // The 5 steps over "tiles", so both names must begin with it, as findSheetFiles sees to. Numbers
  // are compared, not text: tiles9 comes before tiles10. A name without a number counts as 0.
  return std::atoi(al_get_path_filename(a) + 5) < std::atoi(al_get_path_filename(b) + 5);
}

std::vector<ALLEGRO_PATH*> readSheetNames(const char* folder, const char* extension) {
  std::vector<ALLEGRO_PATH*> found;
  int error = 0;
  if (!findSheetFiles(folder, extension, found, error)) {
    std::fprintf(stderr, "failed to list directory '%s': %s\n", folder, std::strerror(error));
    return found;
  }
  // Copied into a string, as getUserResource's result holds just until its next call.
  const std::string copies = getUserResource("tmptiles");
  for (ALLEGRO_PATH* path : found)
    copyInto(al_path_cstr(path, '/'), copies, al_get_path_filename(path));
  return found;
}

bool loadTileSheets(const char* folder, TileFolderProblem* problem) {
  std::vector<ALLEGRO_PATH*> paths = sheetFilesInLoadingOrder(
      [folder](const char* extension) { return readSheetNames(folder, extension); });
  std::vector<ALLEGRO_BITMAP*> loaded = loadSheetFiles(paths);
  // The name is copied here because the paths are destroyed next, and diagnose needs it.
  const std::string firstSheet = paths.empty() ? "" : al_path_cstr(paths[0], '/');
  for (ALLEGRO_PATH* path : paths) al_destroy_path(path);

  const bool any = !loaded.empty();
  if (!any) {
    if (problem) *problem = diagnose(folder, firstSheet);
  } else {
    // The old sheets go once at least one new sheet is in hand. The list's entries are made again
    // to match the new count.
    for (ALLEGRO_BITMAP* sheet : tileSheets) al_destroy_bitmap(sheet);
    tileSheets = std::move(loaded);
    if (sheetCombo) {
      sheetCombo->clearValues();
      for (size_t i = 0; i < tileSheets.size(); i++)
        sheetCombo->addValue("Sheet " + std::to_string(i));
    }
  }
  // Kept sheets are cut again too: the caller may have changed the tile size.
  if (levelEditor) levelEditor->tilesLoaded();
  if (!tileSheets.empty()) rebuildBlankTable();
  return any;
}

std::string selectDir(const std::string& start) {
  // The slash at the end makes the chooser open inside `start`.
  std::vector<std::string> chosen = native::ui().fileDialog(
      display, start + "/", "Select Tile Set", "",
      ALLEGRO_FILECHOOSER_FOLDER | ALLEGRO_FILECHOOSER_FILE_MUST_EXIST);
  vela::clearKeyState();
  return chosen.size() == 1 ? chosen[0] : std::string();
}

void get_ss(int* w, int* h) {
  int scaled = General::tileSize * General::scale;
  // With 300 columns of 16-pixel tiles at scale 2, the width is 256 * 32 = 8192. Either pointer
  // may be null.
  if (w) *w = std::min(tiles_per_row(), kMaxSelectorTiles) * scaled;
  if (h) *h = std::min(tile_rows(), kMaxSelectorTiles) * scaled;
}

void reload_tiles() { loadForCommand(tile_load_path); }

void load_tiles(const std::string& start) {
  std::string folder = selectDir(start);
  if (folder.empty()) return;
  // The folder is remembered after it has given a sheet, so Reload Tiles and the saved setting
  // keep naming one that worked.
  if (loadForCommand(folder)) tile_load_path = save_tile_load_path = folder;
}

void recut_tile_sheets() {
  if (tileSheets.empty()) return;
  rebuildBlankTable();
  setSelectorScrollSize();
}
