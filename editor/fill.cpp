// Flood fill and magic wand: searches for the cells that hold the same tile as the pressed
// cell, either the connected region (depth first, on an explicit work stack, with the marks
// kept in the cells' layer-0 flags) or every such cell of the map.
//
// "Same tile" compares number and sheet on the cell's compared layer: the given layer, or in
// the right-button mode the topmost visible layer that holds a tile in that cell.
#include <allegro5/allegro.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stack>
#include <utility>
#include <vector>

#include "editor/leveleditor.h"
#include "shell/general/general.h"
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
  t.number = number;
  t.x = static_cast<uint8_t>(column);
  t.y = static_cast<uint8_t>(row);
  t.sheet = static_cast<int16_t>(sheet);
  return true;
}

// The tile a fill writes into each cell: its pattern laid over the map with the pattern's
// top-left tile on the start cell, emptied with `clear`. Each pattern cell's tile is decided once
// per search when the search has prepared the lookups for its map.
class FillTiles {
 public:
  FillTiles(int startX, int startY, int selX, int selY, int selW, int selH, bool clear, int sheet)
      : startX_(startX),
        startY_(startY),
        selX_(selX),
        selY_(selY),
        selW_(std::max(1, selW)),
        selH_(std::max(1, selH)),
        clear_(clear),
        sheet_(sheet) {}

  // Lookups for every cell of a width x height map. A map column (row) stands for its pattern
  // column (row); when the pattern is wider (higher) than the map, every map column (row) has
  // a pattern column (row) of its own.
  void prepare(int width, int height) {
    const int columns = std::min(selW_, width);
    const int rows = std::min(selH_, height);
    if (static_cast<int64_t>(columns) * rows > kMaxEntries) return;
    columnEntry_.resize(width);
    for (int c = 0; c < width; ++c)
      columnEntry_[c] = selW_ <= width ? patternOffset(c, startX_, selW_) : c;
    rowEntry_.resize(height);
    for (int r = 0; r < height; ++r)
      rowEntry_[r] = (selH_ <= height ? patternOffset(r, startY_, selH_) : r) * columns;
    entries_.assign(static_cast<size_t>(columns) * rows, Entry{});
  }

  // Writes the tile of cell (px, py) into `t` unless the pattern keeps that cell as it is;
  // returns whether it wrote. The solid flag and the marks are left alone.
  bool write(MapTile& t, int px, int py) {
    if (entries_.empty()) return writeFillTile(t, clear_, number(px, py), sheet_, grid_);
    Entry& e = entries_[columnEntry_[px] + rowEntry_[py]];
    if (e.state == Entry::kUnknown) {
      MapTile decided = emptyTile();
      e.state = writeFillTile(decided, clear_, number(px, py), sheet_, grid_) ? Entry::kWrite
                                                                               : Entry::kKeep;
      e.number = decided.number;
      e.sheet = decided.sheet;
      e.x = decided.x;
      e.y = decided.y;
    }
    if (e.state != Entry::kWrite) return false;
    t.number = e.number;
    t.sheet = e.sheet;
    t.x = e.x;
    t.y = e.y;
    return true;
  }

 private:
  static constexpr int64_t kMaxEntries = 1 << 16;
  struct Entry {
    enum State : uint8_t { kUnknown, kWrite, kKeep };
    int32_t number = 0;
    int16_t sheet = 0;
    uint8_t x = 0;
    uint8_t y = 0;
    State state = kUnknown;
  };

  int number(int px, int py) const {
    return selX_ + patternOffset(px, startX_, selW_) +
           grid_.perRow * (selY_ + patternOffset(py, startY_, selH_));
  }

  int startX_, startY_, selX_, selY_, selW_, selH_;
  bool clear_;
  int sheet_;
  SheetGrid grid_;
  std::vector<int> columnEntry_;
  std::vector<int> rowEntry_;
  std::vector<Entry> entries_;
};

// Whether a cell holds the reference tile on its compared layer (see Reference), read through
// the cell's first record.
class CellTest {
 public:
  CellTest(const TileGrid& tiles, const std::vector<bool>& visible, int layer, int number,
           int sheet, bool testVisible)
      : layer_(layer), number_(number), sheet_(sheet), testVisible_(testVisible) {
    if (!testVisible) return;
    for (int k = tiles.layers() - 1; k >= 0; --k)
      if (static_cast<size_t>(k) < visible.size() && visible[k]) visibleFromTop_.push_back(k);
  }

  bool operator()(const MapTile* cell) const {
    if (!testVisible_) return same(cell[layer_]);
    for (int k : visibleFromTop_) {
      const MapTile& t = cell[k];
      if ((t.number >= 0) & (t.sheet >= 0)) return same(t);
    }
    return number_ < 0 && same(cell[0]);
  }

 private:
  bool same(const MapTile& t) const { return (t.number == number_) & (t.sheet == sheet_); }

  int layer_;
  int number_;
  int sheet_;
  bool testVisible_;
  std::vector<int> visibleFromTop_;
};

// The grid as the searches walk it: a cell is addressed by its first record, its neighbours
// lie one cell or one row of records away.
struct GridWalk {
  explicit GridWalk(TileGrid& tiles)
      : records(tiles.records().data()),
        width(tiles.width()),
        height(tiles.height()),
        layers(tiles.layers()),
        rowRecords(static_cast<ptrdiff_t>(tiles.width()) * tiles.layers()) {}

  MapTile* cell(int x, int y) const {
    return records + (y * static_cast<ptrdiff_t>(width) + x) * layers;
  }

  // Calls visit(neighbour, nx, ny) for the neighbours of (x, y) inside the map, in search
  // order: left, right, below, above.
  template <typename Visit>
  void neighbours(MapTile* at, int x, int y, Visit visit) const {
    if (x > 0) visit(at - layers, x - 1, y);
    if (x + 1 < width) visit(at + layers, x + 1, y);
    if (y + 1 < height) visit(at + rowRecords, x, y + 1);
    if (y > 0) visit(at - rowRecords, x, y - 1);
  }

  MapTile* records;
  int width;
  int height;
  int layers;
  ptrdiff_t rowRecords;
};

// One step of the contiguous fill at (px, py), inside the map; true when it wrote the cell.
template <typename Stack>
bool fillStep(const GridWalk& grid, int layer, const CellTest& same, FillTiles& pattern, int px,
              int py, Stack& stack) {
  MapTile* at = grid.cell(px, py);
  grid.neighbours(at, px, py, [&](const MapTile* n, int nx, int ny) {
    if ((n[0].flags & TILE_VISITED) == 0 && same(n)) stack.push(mkpoint(nx, ny));
  });
  const bool wrote = same(at) && pattern.write(at[layer], px, py);
  at[0].flags |= TILE_VISITED;
  return wrote;
}

// One step of the contiguous wand at (px, py), inside the map: pushes the neighbours whose
// TILE_SELECTED bit is `walk`, then hands the cell to `handle` when it holds the tile.
template <typename Stack, typename Handle>
void wandStep(const GridWalk& grid, const CellTest& same, uint8_t walk, int px, int py,
              Stack& stack, Handle handle) {
  MapTile* at = grid.cell(px, py);
  grid.neighbours(at, px, py, [&](const MapTile* n, int nx, int ny) {
    if ((n[0].flags & TILE_SELECTED) == walk && same(n)) stack.push(mkpoint(nx, ny));
  });
  if (same(at)) handle(px, py);
}

// The work stack of the searches that start_fill and wand_press run themselves.
using WorkStack = std::stack<TLV_Point, std::vector<TLV_Point>>;

}  // namespace

// ---------------------------------------------------------------------------------------
// Fill

void T_Leveleditor::start_fill(int tool, int x, int y, int layer, int selX, int selY, int selW,
                               int selH) {
  const bool testVisible = tool == TOOL_FILL_VISIBLE;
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
  const GridWalk grid(tiles);
  const size_t cells = static_cast<size_t>(grid.width) * grid.height;
  MapTile* record = grid.records;
  for (size_t i = 0; i < cells; ++i, record += grid.layers)
    record->flags &= static_cast<uint8_t>(~TILE_VISITED);
  const CellTest same(tiles, layerVisible, layer, refNumber, refSheet, testVisible);
  FillTiles pattern(x, y, selX, selY, selW, selH, clear, currentSheet);
  pattern.prepare(grid.width, grid.height);
  // A cell can be pushed again before it is first visited. Visiting it a second time would
  // change nothing: its tile is written from its position alone, and its unvisited neighbours
  // of the same tile were pushed at the first visit and are still waiting on the stack. Those
  // repeat visits are skipped.
  bool wrote = false;
  WorkStack stack;
  stack.push(mkpoint(x, y));
  while (!stack.empty()) {
    const TLV_Point p = stack.top();
    stack.pop();
    const int px = static_cast<int>(p.x);
    const int py = static_cast<int>(p.y);
    if (grid.cell(px, py)->flags & TILE_VISITED) continue;
    wrote |= fillStep(grid, layer, same, pattern, px, py, stack);
  }
  if (wrote) changed = true;
}

void T_Leveleditor::fill(int startX, int startY, int layer, int px, int py, int refNumber,
                         int refSheet, std::stack<TLV_Point>& stack, bool testVisible, bool clear,
                         int selX, int selY, int selW, int selH) {
  if (!tiles.contains(px, py)) return;
  const CellTest same(tiles, layerVisible, layer, refNumber, refSheet, testVisible);
  FillTiles pattern(startX, startY, selX, selY, selW, selH, clear, currentSheet);
  if (fillStep(GridWalk(tiles), layer, same, pattern, px, py, stack)) changed = true;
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
  marquee.marked = true;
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
      marquee.left = marquee.right = cx;
      marquee.top = marquee.bottom = cy;
      break;
    case SelectionPress::Add:
      marquee.left = std::min(marquee.left, cx);
      marquee.top = std::min(marquee.top, cy);
      marquee.right = std::max(marquee.right, cx);
      marquee.bottom = std::max(marquee.bottom, cy);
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
  const uint8_t walk = subtract ? TILE_SELECTED : 0;
  const GridWalk grid(tiles);
  const CellTest same(tiles, layerVisible, currentLayer, refNumber, refSheet, testVisible);
  auto handle = [this, subtract](int px, int py) { add_sub_magic({px, py}, subtract); };
  WorkStack stack;
  stack.push(mkpoint(cx, cy));
  bool first = true;
  while (!stack.empty()) {
    const TLV_Point p = stack.top();
    stack.pop();
    const int px = static_cast<int>(p.x);
    const int py = static_cast<int>(p.y);
    if (!first && (grid.cell(px, py)->flags & TILE_SELECTED) == handled) continue;
    first = false;
    wandStep(grid, same, walk, px, py, stack, handle);
  }
}

void T_Leveleditor::magic(int, int, int layer, int px, int py, int refNumber, int refSheet,
                          std::stack<TLV_Point>& stack, bool testVisible, bool subtract) {
  if (!tiles.contains(px, py)) return;
  const CellTest same(tiles, layerVisible, layer, refNumber, refSheet, testVisible);
  // Adding walks the cells not selected yet, subtracting the ones still selected; either way
  // a cell stops being walked once add_sub_magic has handled it.
  const uint8_t walk = subtract ? TILE_SELECTED : 0;
  wandStep(GridWalk(tiles), same, walk, px, py, stack,
           [this, subtract](int x, int y) { add_sub_magic({x, y}, subtract); });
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
  marquee.left = std::min(marquee.left, cell.first);
  marquee.top = std::min(marquee.top, cell.second);
  marquee.right = std::max(marquee.right, cell.first);
  marquee.bottom = std::max(marquee.bottom, cell.second);
}
