#pragma once
// Tiled's TMX map format, written (never read) from a map as the editor holds it after
// loading: one tile layer per map layer, one tileset per tile sheet, the solid flags as tile
// layers of their own and the groups as rectangle objects.
//
// Global tile ids: each sheet's tileset starts at its firstgid, and a tile's local id is its
// number as the map drawing decodes it, column number mod c and row number div c with c the
// width of the tile's own sheet in tiles. A tile the drawing would not show (no tile, a sheet
// that is not loaded, a row below its sheet) is written as 0, an empty cell.
#include <string>
#include <vector>

#include "editor/tile_grid.h"

// A tile sheet as the TMX file refers to it.
struct TmxSheet {
  std::string image;   // the image path written into the file, relative to the file's folder
  int width = 0;       // pixels
  int height = 0;
};

struct TmxMap {
  const TileGrid* tiles = nullptr;
  const std::vector<MapGroup>* groups = nullptr;
  int tileSize = 16;
  // Solid flags per layer (the wide format) rather than one per cell on layer 0.
  bool solidsPerLayer = false;
  std::vector<TmxSheet> sheets;  // in the order of tileSheets
  // Image of the one-tile "solid" tileset (a tileSize square). The tileset is written when
  // this is set and some cell is solid; without it the solids layers stay empty.
  std::string solidImage;
};

// The document's layers, bottom to top: one tile layer per map layer ("Layer 0", ...), the
// solids ("solids", or one "solids N" per map layer for solids per layer), the groups.
inline std::string tmx_layer_name(int layer) { return "Layer " + std::to_string(layer); }
// The solids layer of map layer `layer`, or the one solids layer when `layer` is -1.
std::string tmx_solids_layer_name(int layer);
inline constexpr const char* kTmxGroupLayerName = "groups";

// True when the cell shows as solid in the TMX solids layer: for solids per layer, the record
// of `layer`; otherwise any layer's record (`layer` is ignored).
bool tmx_cell_solid(const TileGrid& tiles, int column, int row, int layer, bool solidsPerLayer);
// True when some record of the map is solid, so that some solids layer shows a cell.
bool tmx_any_solid(const TileGrid& tiles);

// Tiles of the map that hold a tile but are written as 0 because the drawing would not show
// them (their sheet is not loaded, or their row lies below their sheet).
long tmx_dropped_tiles(const TileGrid& tiles, const std::vector<TmxSheet>& sheets, int tileSize);

// The whole TMX document; `tiles` and `groups` must be set.
std::string tmx_document(const TmxMap& map);
