#pragma once
// Bounded reads of map files.
#include <cstdint>
#include <string>

#include "editor/tile_grid.h"
#include "shell/general/file_io.h"

// Why a map file was not read: the heading and the text of the load's message box.
struct ReadFailure {
  std::string heading;
  std::string text;
};

// Reads the map file at `path` for the reader of `type`, no further than that reader can use
// for the map its header declares (see read_limits.h). Refused before anything past the
// header is read: a path that is not a regular file (a folder, a pipe, a device, ...) and a
// file whose load would take more than `memory` bytes (the declared grid's records and the
// bytes read; 0 stands for physicalMemory()). A file shorter than its header declares is read
// whole and left to the reader's own message. A file is read as long as it was when it was
// opened; a read error ends the data where it happened, as a stream reaching its end would.
bool readMapFile(const std::string& path, LEVEL_TYPE type, int fixedLayers, FileBytes& file,
                 ReadFailure& failure, uint64_t memory = 0);
