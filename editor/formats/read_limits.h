#pragma once
// How far into a map file its reader can look, worked out from the file's first bytes: a map
// file is read no further than the map its header declares can reach, and the memory a load
// takes is known before anything is allocated.
#include <cstddef>
#include <cstdint>

#include "editor/tile_grid.h"

// The first bytes of a file that mapReadLimits() needs: the longest header of the formats,
// the indexed format's tile-type table of up to 255 entries included.
inline constexpr size_t kMapHeaderBytes = 12 + 4 * 255;

struct MapReadLimits {
  // The most bytes the format's reader can use; it gives the same result without the rest.
  uint64_t maxBytes = 0;
  // The fewest bytes a whole map of the declared size takes. The reader refuses a shorter
  // file as cut short before it makes the grid.
  uint64_t minBytes = 0;
  // The declared map, all 0 when the reader refuses the header itself.
  int width = 0;
  int height = 0;
  int layers = 0;
  uint64_t records() const {
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
           static_cast<uint64_t>(layers);
  }
};

// `prefix` holds the file's first bytes: kMapHeaderBytes of them, or the whole file when it is
// shorter. The format is that of `type` as the readers choose it (the wide format for any
// value but tagged, compact and indexed); `fixedLayers` is the indexed format's layer count.
// When the reader refuses the header, maxBytes is the prefix's length and the map is empty.
MapReadLimits mapReadLimits(LEVEL_TYPE type, const uint8_t* prefix, size_t size,
                            int fixedLayers);
