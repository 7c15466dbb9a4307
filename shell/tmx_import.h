#pragma once
// Tiled's TMX maps read into a map as the editor holds it, with tile sheets cut for it.
//
// What comes in: an orthogonal, finite map of square tiles; its tile layers in document order
// (those in layer folders too) as the map's layers; the layers named "solids" or "solids N" as
// the solid flags (of layer 0, or of layer N); the rectangle objects of every object layer as
// groups, their type from the `group_type` property, else from a whole-number `type`, else 1.
//
// Sheets: every tileset becomes a sheet, in the order of the tilesets, except one whose tiles
// only the solids layers use. A sheet holds its tileset's tiles at the map's tile size, with no
// margin or spacing, transparent where the tileset is transparent or shows its `trans` colour.
// Every sheet is laid out as wide (in tiles) as the first tileset, so that a tile's column and
// row mean the same on every sheet: tile k of a tileset lies at column k mod c, row k div c.
//
// What Tilvane cannot hold (flipped tiles, tiles of another size, image layers, objects that
// are not rectangles, hidden layers, ...) is listed in `losses`, one line with a count each;
// what it cannot hold at all (other orientations, infinite maps, tiles that are not square)
// fails the import.
#include <allegro5/allegro.h>

#include <string>
#include <vector>

#include "editor/formats/map_formats.h"

struct TmxImport {
  MapData map;
  int tileSize = 0;
  // The solids came as one layer per map layer ("solids N"), as a wide map keeps them.
  bool solidsPerLayer = false;
  // The sheets the map's tiles refer to, in order; memory bitmaps the caller destroys. Their
  // pixels are not premultiplied: they are what a sheet file holds.
  std::vector<ALLEGRO_BITMAP*> sheets;
  std::vector<std::string> losses;
};

// Reads the TMX file at `path` (external tilesets and images relative to the files that name
// them). False, with the reason as a sentence in `error`, when the map cannot come in at all.
bool import_tmx(const std::string& path, TmxImport& result, std::string& error);
