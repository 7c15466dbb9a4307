#pragma once
// The editable state of the level editor: everything that undo and redo put back. The editor
// holds it once and a snapshot is a copy of it, so whatever is added here is saved and
// restored with the rest. Cells are addressed (column, row).
#include <climits>
#include <cstdint>
#include <vector>

#include "editor/tile_grid.h"

struct EditState {
  // The selection, the clipboard and the floating block (T_Leveleditor::Marquee).
  struct Marquee {
    // Bounding box of the selected cells, corners inclusive; INT_MAX, INT_MAX, INT_MIN,
    // INT_MIN when nothing is selected.
    int32_t left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    // A selection exists: its outline is drawn, and copy, cut, delete and groups use it.
    bool marked = false;
    bool clipboardFull = false;
    // The clipboard block, which is also the block that floats after a paste.
    TileBlock block;
    // The block was copied from every layer (one entry per layer in each copied cell).
    bool allLayers = false;
    bool floating = false;
    // The map cell under the floating block's top-left cell.
    int32_t floatX = 0, floatY = 0;
    // The floating block is being dragged (0 or 1); the cell of the drag's previous step.
    int32_t floatDragging = 0;
    int32_t floatLastX = 0, floatLastY = 0;
    // The map as a marquee press, select all or invert found it: its marks are those from
    // before the drag.
    TileGrid snapshot;
    // The cell where the marquee press began and the cell the drag last reached.
    int32_t startX = 0, startY = 0, lastX = 0, lastY = 0;

    Marquee() = default;
    Marquee(const Marquee&) = default;
    Marquee& operator=(const Marquee&) = default;
    // Moving hands the grids over; the history moves snapshots between its stacks.
    Marquee(Marquee&&) = default;
    Marquee& operator=(Marquee&&) = default;
    ~Marquee() = default;
    bool operator==(const Marquee&) const = default;
  };

  TileGrid tiles;
  std::vector<MapGroup> groups;
  Marquee marquee;
  std::vector<bool> layerVisible;
  // The map has been edited since it was made, loaded or saved.
  bool changed = false;
  int currentLayer = 0;
  // The selection marks (TILE_SELECTED on layer 0) counted: in all, per column, per row.
  int32_t selectedCount = 0;
  std::vector<int32_t> selectedInColumn;
  std::vector<int32_t> selectedInRow;

  bool operator==(const EditState&) const = default;
};

// `state` with ordinary grids holding their records, where it holds stored copies
// (T_Leveleditor::storedState). Safe on any thread for a stored state.
EditState plainState(const EditState& state);
