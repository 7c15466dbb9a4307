#pragma once
// Tile sheets: finding, ordering and loading the sheet files of a tile folder, the table of
// fully transparent tiles, and the tile selector's scroll size.
#include <allegro5/allegro.h>

#include <functional>
#include <string>
#include <vector>

// Why a tile folder gave no sheet: the heading and text of a "Load Error" box.
struct TileFolderProblem {
  std::string heading;
  std::string text;
};

// Replaces the loaded sheets by those of `folder`: the ".tga" sheets, or the ".png" sheets when
// there is no TGA sheet, in the numeric order of the number after "tiles"; loading ends at the
// first sheet that cannot be read. When not even one sheet loads (the folder is missing, cannot
// be read or holds no sheet, or its first sheet cannot be read), the loaded sheets stay, cut at
// the current tile size, and the result is false with the reason in `problem`.
bool loadTileSheets(const char* folder, TileFolderProblem* problem = nullptr);

// Finding and loading sheet files, shared by the editor's loader and the command-line tools.
//
// The sheet files of one extension in `folder`: the files whose name begins with "tiles" and
// not with ".", in listing order. The caller owns the paths. False when the folder cannot be
// listed, with the system's error number in `error`; `found` is then left empty.
bool findSheetFiles(const char* folder, const char* extension, std::vector<ALLEGRO_PATH*>& found,
                    int& error);
// The sheet files in the order they are loaded: those `scan` gives for ".tga", or, when it gives
// none, those it gives for ".png", sorted with tilesSort. So one TGA sheet hides every PNG sheet.
std::vector<ALLEGRO_PATH*> sheetFilesInLoadingOrder(
    const std::function<std::vector<ALLEGRO_PATH*>(const char* extension)>& scan);
// The sheets of `paths`, in order, magenta made transparent; loading stops at the first file
// that cannot be read, so the result may be shorter than `paths`. The caller owns the bitmaps.
std::vector<ALLEGRO_BITMAP*> loadSheetFiles(const std::vector<ALLEGRO_PATH*>& paths);
// True when the number after "tiles" in a's file name is smaller than b's.
bool tilesSort(ALLEGRO_PATH* a, ALLEGRO_PATH* b);

// The editor's scan: findSheetFiles, a line on standard error when the folder cannot be listed,
// and a copy of every sheet file found in the "tmptiles" folder of the user's settings folder
// (when that folder exists; nothing creates it). A command-line tool must not use it.
std::vector<ALLEGRO_PATH*> readSheetNames(const char* folder, const char* extension);

// The native folder chooser; the chosen folder, or "" when none was chosen.
std::string selectDir(const std::string& start);
// The tile selector view's scroll size for the loaded sheets (at most 256 x 256 tiles).
void get_ss(int* w, int* h);

// Cuts the loaded sheets again after the tile size changed (a map format brought its own): the
// table of blank tiles and the tile selector's scroll size follow. The map's tile numbers are
// the editor's to work out again (tilesLoaded).
void recut_tile_sheets();

// The Reload Tiles and Load Tiles... commands. A folder that gives no sheet is refused with a
// "Load Error" box; the sheets and the tile folder stay as they were.
void reload_tiles();
// `start` is the folder the chooser opens in.
void load_tiles(const std::string& start);
