#pragma once
// Tile sheets: finding, ordering and loading the sheet files of a tile folder, the table of
// fully transparent tiles, and the tile selector's scroll size.
#include <allegro5/allegro.h>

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
// The sheet files of one extension in `folder`, in listing order. The caller owns the paths.
std::vector<ALLEGRO_PATH*> readSheetNames(const char* folder, const char* extension);
// True when the number after "tiles" in a's file name is smaller than b's.
bool tilesSort(ALLEGRO_PATH* a, ALLEGRO_PATH* b);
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
