#pragma once
// The whole of a map as a value: what a recovery copy holds and what is put back from one.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/file_stamp.h"
#include "editor/tile_grid.h"

struct MapImage {
  TileGrid tiles;  // every layer's records, as the editor holds them
  std::vector<MapGroup> groups;
  LEVEL_TYPE levelType = LEVEL_TYPE_UNSET;
  // Tiles per row of sheet 0 that the records' numbers were worked out with (0: none loaded).
  int32_t numberedPerRow = 0;
  // The map's file (empty for a map never saved) and its name as the title shows it.
  std::string lastSaveName;
  std::string operatingFilename;
  // The file last read or written and how it looked then, so that a save over a file that
  // something else has changed since still asks first.
  std::string diskPath;
  FileStamp diskStamp;
  bool operator==(const MapImage&) const = default;
};
