// Flood fill and magic wand: searches for the cells that hold the same tile as the pressed
// cell, either the connected region (depth first, on an explicit work stack, with the marks
// kept in the cells' layer-0 flags) or every such cell of the map.
//
// "Same tile" compares number and sheet on the cell's compared layer: the given layer, or in
// the right-button mode the topmost visible layer that holds a tile in that cell.
#include <allegro5/allegro.h>

#include <algorithm>
#include <utility>

#include "editor/leveleditor.h"
#include "shell/general.h"
#include "vela/vela.h"

TLV_Point mkpoint(int x, int y) { return TLV_Point{static_cast<float>(x), static_cast<float>(y)}; }

namespace {

bool altHeld() { return vela::isKeyDown(ALLEGRO_KEY_ALT) || vela::isKeyDown(ALLEGRO_KEY_ALTGR); }
bool ctrlHeld() {
  return vela::isKeyDown(ALLEGRO_KEY_LCTRL) || vela::isKeyDown(ALLEGRO_KEY_RCTRL);
}

// The topmost visible layer whose tile at (x, y) has a number and a sheet, or -1.
int topVisibleLayer(const TileGrid& tiles, const std::vector<bool>& visible, int x, int y) {
  const MapTile* cell = tiles.cell(x, y);
  for (int k = tiles.layers() - 1; k >= 0; --k) {
    if (static_cast<size_t>(k) < visible.size() && visible[k] && cell[k].number >= 0 &&
        cell[k].sheet >= 0)
      return k;
  }
  return -1;
}

// What a search compares against: a tile and the way each cell's compared layer is found.
struct Reference {
  const TileGrid& tiles;
  const std::vector<bool>& visible;
  int layer;
  int number;
  int sheet;
  bool testVisible;

  // Cell (x, y), inside the map, holds the reference tile on its compared layer. In the
  // right-button mode a cell with nothing visible compares layer 0, but only against an
  // empty reference.
  bool matches(int x, int y) const {
    int k = layer;
    if (testVisible) {
      k = topVisibleLayer(tiles, visible, x, y);
      if (k < 0) {
        if (number >= 0) return false;
        k = 0;
      }
    }
    const MapTile& t = tiles.at(x, y, k);
    return t.number == number && t.sheet == sheet;
  }
};

// The pattern offset of cell (px, py) in a pattern of `size` laid from `start`, always in
// 0 .. size - 1.
int patternOffset(int p, int start, int size) {
  int o = (p - start) % size;
  return o < 0 ? o + size : o;
}

// Sheet 0's grid, which decodes every tile number.
struct SheetGrid {
  int perRow = tiles_per_row();
  int rows = tile_rows();
};

// Writes the fill's new tile into `t`: emptied with `clear`, else tile `number` of `sheet`
// unless that number lies outside sheet 0's grid or is blank in `sheet`. Returns whether it
// wrote. The solid flag and the marks are left alone.
bool writeFillTile(MapTile& t, bool clear, int number, int sheet, const SheetGrid& grid) {
  if (clear) {
    t.number = -1;
    t.x = 255;
    t.y = 255;
    t.sheet = -1;
    return true;
  }
  if (grid.perRow <= 0 || number < 0) return false;
  const int column = number % grid.perRow;
  const int row = number / grid.perRow;
  if (row >= grid.rows || blank.at(row, column, sheet)) return false;
  t.number = static_cast<int16_t>(number);
  t.x = static_cast<uint8_t>(column);
  t.y = static_cast<uint8_t>(row);
  t.sheet = static_cast<int16_t>(sheet);
  return true;
}

// Neighbours in search order: left, right, below, above.
constexpr int kStepX[4] = {-1, 1, 0, 0};
constexpr int kStepY[4] = {0, 0, 1, -1};

}  // namespace

// ---------------------------------------------------------------------------------------
// Fill

void T_Leveleditor::start_fill(int tool, int x, int y, int layer, int selX, int selY, int selW,
                               int selH) {
  const bool testVisible = tool == 10;
  const bool clear = altHeld();
  int refLayer = layer;
  if (testVisible) refLayer = std::max(0, topVisibleLayer(tiles, layerVisible, x, y));
  const MapTile& ref = tiles.at(x, y, refLayer);
  const int refNumber = ref.number;
  const int refSheet = ref.sheet;

  if (ctrlHeld()) {
    fill_non_contiguous(x, y, layer, refNumber, refSheet, testVisible, clear, selX, selY, selW,
                        selH);
    return;
  }
  for (int r = 0; r < getHeight(); ++r)
    for (int c = 0; c < getWidth(); ++c)
      tiles.at(c, r, 0).flags &= static_cast<uint8_t>(~TILE_VISITED);
  // A cell can be pushed again before it is first visited. Visiting it a second time would
  // change nothing: its tile is written from its position alone, and its unvisited neighbours
  // of the same tile were pushed at the first visit and are still waiting on the stack. Those
  // repeat visits are skipped.
  std::stack<TLV_Point> stack;
  stack.push(mkpoint(x, y));
  while (!stack.empty()) {
    const TLV_Point p = stack.top();
    stack.pop();
    const int px = static_cast<int>(p.x);
    const int py = static_cast<int>(p.y);
    if (tiles.at(px, py, 0).flags & TILE_VISITED) continue;
    fill(x, y, layer, px, py, refNumber, refSheet, stack, testVisible, clear, selX, selY, selW,
         selH);
  }
}

void T_Leveleditor::fill(int startX, int startY, int layer, int px, int py, int refNumber,
                         int refSheet, std::stack<TLV_Point>& stack, bool testVisible, bool clear,
                         int selX, int selY, int selW, int selH) {
  if (!tiles.contains(px, py)) return;
  selW = std::max(1, selW);
  selH = std::max(1, selH);
  const SheetGrid sheetGrid;
  const int number = selX + patternOffset(px, startX, selW) +
                     sheetGrid.perRow * (selY + patternOffset(py, startY, selH));
  const Reference ref{tiles, layerVisible, layer, refNumber, refSheet, testVisible};

  for (int i = 0; i < 4; ++i) {
    const int nx = px + kStepX[i];
    const int ny = py + kStepY[i];
    if (tiles.contains(nx, ny) && ref.matches(nx, ny) &&
        (tiles.at(nx, ny, 0).flags & TILE_VISITED) == 0)
      stack.push(mkpoint(nx, ny));
  }
  if (ref.matches(px, py) &&
      writeFillTile(tiles.at(px, py, layer), clear, number, currentSheet, sheetGrid))
    changed = true;
  tiles.at(px, py, 0).flags |= TILE_VISITED;
}

void T_Leveleditor::fill_non_contiguous(int startX, int startY, int layer, int refNumber,
                                        int refSheet, bool testVisible, bool clear, int selX,
                                        int selY, int selW, int selH) {
  selW = std::max(1, selW);
  selH = std::max(1, selH);
  const SheetGrid sheetGrid;
  const Reference ref{tiles, layerVisible, layer, refNumber, refSheet, testVisible};
  for (int r = 0; r < getHeight(); ++r) {
    for (int c = 0; c < getWidth(); ++c) {
      if (!ref.matches(c, r)) continue;
      const int number = selX + patternOffset(c, startX, selW) +
                         sheetGrid.perRow * (selY + patternOffset(r, startY, selH));
      if (writeFillTile(tiles.at(c, r, layer), clear, number, currentSheet, sheetGrid))
        changed = true;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Magic wand

void T_Leveleditor::wand_press(int cx, int cy) {
  if (!tiles.contains(cx, cy)) return;
  const SelectionPress press = begin_selection_press(cx, cy);
  editing = true;
  marqueeMarked = true;
  if (press == SelectionPress::DragBlock) return;

  const bool testVisible = rightButton;
  const bool subtract = press == SelectionPress::Subtract;
  int refLayer = currentLayer;
  if (testVisible) refLayer = std::max(0, topVisibleLayer(tiles, layerVisible, cx, cy));
  const MapTile& ref = tiles.at(cx, cy, refLayer);
  const int refSheet = ref.sheet;
  const int refNumber = refSheet < 0 ? -1 : ref.number;

  switch (press) {
    case SelectionPress::New:
      marqueeLeft = marqueeRight = cx;
      marqueeTop = marqueeBottom = cy;
      break;
    case SelectionPress::Add:
      marqueeLeft = std::min(marqueeLeft, cx);
      marqueeTop = std::min(marqueeTop, cy);
      marqueeRight = std::max(marqueeRight, cx);
      marqueeBottom = std::max(marqueeBottom, cy);
      break;
    default:
      unmark({cx, cy});
      break;
  }

  if (ctrlHeld()) {
    magic_non_contiguous(cx, cy, currentLayer, refNumber, refSheet, testVisible, subtract);
    return;
  }
  // As in the fill, a cell the search has already handled (now selected when adding, no
  // longer selected when subtracting) is not stepped on again. The pressed cell is always
  // stepped on: its mark may predate the press.
  const uint8_t handled = subtract ? 0 : TILE_SELECTED;
  std::stack<TLV_Point> stack;
  stack.push(mkpoint(cx, cy));
  bool first = true;
  while (!stack.empty()) {
    const TLV_Point p = stack.top();
    stack.pop();
    const int px = static_cast<int>(p.x);
    const int py = static_cast<int>(p.y);
    if (!first && (tiles.at(px, py, 0).flags & TILE_SELECTED) == handled) continue;
    first = false;
    magic(cx, cy, currentLayer, px, py, refNumber, refSheet, stack, testVisible, subtract);
  }
}

void T_Leveleditor::magic(int, int, int layer, int px, int py, int refNumber, int refSheet,
                          std::stack<TLV_Point>& stack, bool testVisible, bool subtract) {
  if (!tiles.contains(px, py)) return;
  const Reference ref{tiles, layerVisible, layer, refNumber, refSheet, testVisible};
  // Adding walks the cells not selected yet, subtracting the ones still selected; either way
  // a cell stops being walked once add_sub_magic has handled it.
  const uint8_t walk = subtract ? TILE_SELECTED : 0;
  for (int i = 0; i < 4; ++i) {
    const int nx = px + kStepX[i];
    const int ny = py + kStepY[i];
    if (tiles.contains(nx, ny) && ref.matches(nx, ny) &&
        (tiles.at(nx, ny, 0).flags & TILE_SELECTED) == walk)
      stack.push(mkpoint(nx, ny));
  }
  if (ref.matches(px, py)) add_sub_magic({px, py}, subtract);
}

void T_Leveleditor::magic_non_contiguous(int, int, int layer, int refNumber, int refSheet,
                                         bool testVisible, bool subtract) {
  const Reference ref{tiles, layerVisible, layer, refNumber, refSheet, testVisible};
  for (int r = 0; r < getHeight(); ++r)
    for (int c = 0; c < getWidth(); ++c)
      if (ref.matches(c, r)) add_sub_magic({c, r}, subtract);
}

void T_Leveleditor::add_sub_magic(std::pair<int, int> cell, bool subtract) {
  if (subtract) {
    unsel(cell.first, cell.second);
    return;
  }
  sel(cell.first, cell.second);
  marqueeLeft = std::min(marqueeLeft, cell.first);
  marqueeTop = std::min(marqueeTop, cell.second);
  marqueeRight = std::max(marqueeRight, cell.first);
  marqueeBottom = std::max(marqueeBottom, cell.second);
}
