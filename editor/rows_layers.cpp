// Inserting and deleting rows, columns and layers.
//
// Each operation checks the map's limits first and refuses with an "Error" box before anything
// changes; a refused operation leaves no undo step. A successful one is exactly one undo step.
// The selection counters, the layer lists and the groups follow the grid; the marquee
// rectangle, the floating position and the clipboard's own rows and columns do not move.
#include <algorithm>
#include <cstdio>
#include <string>

#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "shell/general/native_ui.h"
#include "vela/vela.h"
#include "widgets/combobox.h"

namespace {

constexpr int kMaxRows = 256;
constexpr int kMaxColumns = 256;
constexpr int kMaxLayers = 16;

void refuse(const std::string& text) {
  native::ui().messageBox(display, "Error", "Invalid input!", text, nullptr, 0);
  // Key releases while the box was open never reached the toolkit.
  vela::clearKeyState();
}

std::string limitText(const char* format, int limit) {
  char text[96];
  std::snprintf(text, sizeof text, format, limit);
  return text;
}

// Copy, Copy All, Cut, Cut All, Delete, Delete All and Select None follow whether anything is
// selected; Select All is off only when every one of `cells` cells is selected.
void update_selection_menu_items(int32_t selectedCount, long long cells) {
  if (selectedCount > 0)
    enable_selection_menu_items();
  else
    disable_selection_menu_items();
  if (selectedCount == cells)
    disable_select_all_menu_item();
  else
    enable_select_all_menu_item();
}

// With one solid flag per cell a copied cell carries it on entry 0, where anchoring reads it:
// adds the flag of entry `from` to entry `to` in every copied cell.
void foldBlockSolids(TileBlock& block, int from, int to) {
  for (int row = 0; row < block.height(); row++)
    for (int column = 0; column < block.width(); column++)
      if (block.entryCount(column, row) > 0 && block.entry(column, row, from).solid)
        block.entry(column, row, to).solid = 1;
}

// The layer lists are process-wide or may be short of numLayers in a map read without the
// shell around it: positions past their end append, removals past their end do nothing.
void insertFlag(std::vector<bool>& flags, size_t at) {
  flags.insert(flags.begin() + static_cast<std::ptrdiff_t>(std::min(at, flags.size())), true);
}

void eraseFlag(std::vector<bool>& flags, size_t at) {
  if (at < flags.size()) flags.erase(flags.begin() + static_cast<std::ptrdiff_t>(at));
}

void insertCount(std::vector<int32_t>& counts, int at) {
  counts.insert(counts.begin() + std::clamp<std::ptrdiff_t>(at, 0, std::ssize(counts)), 0);
}

void eraseCount(std::vector<int32_t>& counts, int at) {
  if (at >= 0 && at < std::ssize(counts)) counts.erase(counts.begin() + at);
}

// After line `index` of one axis (a row or a column) was deleted: a group past it moves back
// one line, a group across it loses one, and a group that loses its last line goes (undo
// brings it back with the line). `start` and `extent` name the axis: y and height, or x and
// width.
void deleteGroupLine(std::vector<MapGroup>& groups, int index, int32_t MapGroup::*start,
                     int32_t MapGroup::*extent) {
  for (auto it = groups.begin(); it != groups.end();) {
    MapGroup& g = *it;
    if (g.*start > index) {
      g.*start -= 1;
    } else if (index < g.*start + g.*extent) {
      g.*extent -= 1;
      if (g.*extent == 0) {
        it = groups.erase(it);
        continue;
      }
    }
    ++it;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Rows

void T_Leveleditor::insertRow(int row) {
  if (tiles.height() >= kMaxRows) {
    refuse(limitText("Maps cannot be more than %d rows high!", kMaxRows));
    return;
  }
  push_undo(true);

  const int p = row < 0 ? tiles.height() : std::min(row, tiles.height());
  tiles.insertRow(p);
  insertCount(selectedInRow, p);
  resizeScrollpane();

  for (Group& g : groups) {
    if (g.y >= p)
      g.y++;
    else if (p < g.y + g.height)
      g.height++;
  }
  changed = true;
}

void T_Leveleditor::deleteRow(int row) {
  if (row < 0 || row >= tiles.height()) return;
  if (tiles.height() <= 1) {
    refuse("Cannot delete the only row!");
    return;
  }

  // The marks go before the snapshot, so undo brings the row back unselected.
  for (int column = 0; column < tiles.width(); column++) {
    MapTile& first = tiles.at(column, row, 0);
    if (!(first.flags & TILE_SELECTED)) continue;
    first.flags &= static_cast<uint8_t>(~TILE_SELECTED);
    selectedCount--;
    selectedInColumn[column]--;
    selectedInRow[row]--;
  }
  update_selection_menu_items(selectedCount,
                              static_cast<long long>(tiles.width()) * tiles.height());
  push_undo(true);

  tiles.eraseRow(row);
  eraseCount(selectedInRow, row);
  resizeScrollpane();

  deleteGroupLine(groups, row, &Group::y, &Group::height);
  changed = true;
}

// ---------------------------------------------------------------------------------------
// Columns

void T_Leveleditor::insertColumn(int column) {
  if (tiles.width() >= kMaxColumns) {
    refuse(limitText("Maps cannot be more than %d columns wide!", kMaxColumns));
    return;
  }
  push_undo(true);

  const int p = column < 0 ? tiles.width() : std::min(column, tiles.width());
  tiles.insertColumn(p);
  insertCount(selectedInColumn, p);
  resizeScrollpane();

  for (Group& g : groups) {
    if (g.x >= p)
      g.x++;
    else if (p < g.x + g.width)
      g.width++;
  }
  changed = true;
}

void T_Leveleditor::deleteColumn(int column) {
  if (column < 0 || column >= tiles.width()) return;
  if (tiles.width() <= 1) {
    refuse("Cannot delete the only column!");
    return;
  }

  // The snapshot comes first here, so undo brings the column back with its selection.
  push_undo(true);

  for (int row = 0; row < tiles.height(); row++) {
    MapTile& first = tiles.at(column, row, 0);
    if (!(first.flags & TILE_SELECTED)) continue;
    first.flags &= static_cast<uint8_t>(~TILE_SELECTED);
    selectedCount--;
    selectedInColumn[column]--;
    selectedInRow[row]--;
  }
  tiles.eraseColumn(column);
  eraseCount(selectedInColumn, column);
  resizeScrollpane();
  update_selection_menu_items(selectedCount,
                              static_cast<long long>(tiles.width()) * tiles.height());

  deleteGroupLine(groups, column, &Group::x, &Group::width);
  changed = true;
}

// ---------------------------------------------------------------------------------------
// Layers

void T_Leveleditor::insertLayer(int layer) {
  if (tiles.layers() >= kMaxLayers) {
    refuse(limitText("Maps cannot have more than %d layers!", kMaxLayers));
    return;
  }
  push_undo(true);

  const int p = layer < 0 ? numLayers : std::min(layer, numLayers);
  const bool allLayersBlock = marquee.clipboardFull && marquee.allLayers && !marquee.block.empty();
  if (allLayersBlock) {
    const int at = std::min(p, marquee.block.depth());
    marquee.block.insertLayer(at);
    if (at == 0 && one_solids_layer) foldBlockSolids(marquee.block, 1, 0);
  }
  tiles.insertLayer(p);

  // The cell marks live on the layer-0 record: a new layer 0 takes them over. So does the
  // solid flag where the format has one per cell, which the Solids tool works on layer 0;
  // solids per layer stay with their layer, the old layer 0's on what is now layer 1.
  if (p == 0 && tiles.layers() > 1) {
    for (int row = 0; row < tiles.height(); row++) {
      for (int column = 0; column < tiles.width(); column++) {
        MapTile* cell = tiles.cell(column, row);
        cell[0].flags = cell[1].flags;
        cell[1].flags = 0;
        if (one_solids_layer) {
          cell[0].solid = cell[1].solid;
          cell[1].solid = 0;
        }
      }
    }
  }

  insertFlag(layerVisible, static_cast<size_t>(p));
  // Outside the wide format only entry 0 governs the overlay, so it must keep its place.
  if (levelType == LEVEL_TYPE_WIDE && layer >= 0)
    insertFlag(draw_solids, static_cast<size_t>(p));
  else
    draw_solids.push_back(true);

  numLayers++;
  currentLayer = layer < 0 ? numLayers - 1 : p;
  if (layerCombo) {
    layerCombo->setNumItems(numLayers);
    layerCombo->setSelected(currentLayer);
  }

  if (numLayers >= kMaxLayers) {
    disable_layer_before_menu_item();
    disable_layer_after_menu_item();
  }
  enable_layer_delete_menu_item();
  changed = true;
}

void T_Leveleditor::deleteLayer(int layer) {
  if (numLayers <= 1) {
    refuse("Cannot delete the only layer!");
    return;
  }
  if (layer < 0 || layer >= numLayers) return;
  push_undo(true);

  // The cell marks move to the record that becomes layer 0. Where the format has one solid
  // flag per cell (a cell is solid when any of its records is) the deleted record's flag
  // joins that record too, so no cell changes and the Solids tool, which works on layer 0,
  // still reaches every flag; solids per layer go with their layer.
  const int newFirst = layer == 0 ? 1 : 0;
  if (layer == 0 || one_solids_layer) {
    for (int row = 0; row < tiles.height(); row++) {
      for (int column = 0; column < tiles.width(); column++) {
        MapTile* cell = tiles.cell(column, row);
        if (layer == 0) cell[1].flags = cell[0].flags;
        if (one_solids_layer && cell[layer].solid) cell[newFirst].solid = 1;
      }
    }
  }

  if (marquee.clipboardFull && marquee.allLayers && marquee.block.depth() > layer) {
    if (layer == 0 && one_solids_layer && marquee.block.depth() > 1)
      foldBlockSolids(marquee.block, 0, 1);
    marquee.block.eraseLayer(layer);
  }
  tiles.eraseLayer(layer);

  eraseFlag(layerVisible, static_cast<size_t>(layer));
  eraseFlag(draw_solids, levelType == LEVEL_TYPE_WIDE ? static_cast<size_t>(layer) : 1);

  numLayers--;
  if (currentLayer >= numLayers) currentLayer = numLayers - 1;
  if (layerCombo) {
    layerCombo->setNumItems(numLayers);
    layerCombo->setSelected(currentLayer);
  }

  if (numLayers == 1) disable_layer_delete_menu_item();
  enable_layer_before_menu_item();
  enable_layer_after_menu_item();
  changed = true;
}

void T_Leveleditor::sync_layer_menu_items() const {
  const bool editable = General::can_add_and_delete_layers;
  if (editable && numLayers < kMaxLayers) {
    enable_layer_before_menu_item();
    enable_layer_after_menu_item();
  } else {
    disable_layer_before_menu_item();
    disable_layer_after_menu_item();
  }
  if (editable && numLayers > 1)
    enable_layer_delete_menu_item();
  else
    disable_layer_delete_menu_item();
}
