// Tools, pointer handling and writing one cell. What a key does is the program's key table's,
// which the host holds (editor_host.h).
//
// Pointer positions arrive in content pixels of the map view (scroll offset included); a
// cell is (x / tileSize / scale, y / tileSize / scale). Modifier keys are read from the
// toolkit's key state when an event is handled, never from the event.
#include <allegro5/allegro.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "editor/editor_host.h"
#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "vela/vela.h"
#include "widgets/combobox.h"
#include "widgets/tileselector.h"

namespace {

const char* const kToolNames[] = {"Pencil", "Clear",       "Solids", "Macro",     "Clone",
                                  "Layer Mover", "Fill", "Marquee", "Magic Wand"};

bool shiftHeld() {
  return vela::isKeyDown(ALLEGRO_KEY_LSHIFT) || vela::isKeyDown(ALLEGRO_KEY_RSHIFT);
}

int cellOf(int pixel) { return pixel / General::tileSize / General::scale; }

// Calls visit(column, row) for each cell that the straight line from content pixel (x0, y0)
// to (x1, y1) passes through, in order, after the cell of (x0, y0) and up to the cell of
// (x1, y1); for two points in one cell, that cell once. The line runs between the pixels'
// centres, and consecutive cells share a side: where it passes exactly through a corner it
// takes the cell beside it in x first. Cells are those of cellOf, `cell` pixels square.
template <typename Visit>
void walk_line(int x0, int y0, int x1, int y1, int cell, Visit visit) {
  int cx = x0 / cell;
  int cy = y0 / cell;
  const int ex = x1 / cell;
  const int ey = y1 / cell;
  if (cx == ex && cy == ey) {
    visit(ex, ey);
    return;
  }
  const int sx = ex > cx ? 1 : -1;
  const int sy = ey > cy ? 1 : -1;
  // In half pixels, so that the pixel centres are whole numbers. Content pixels are below
  // 2^31, so each distance is below 2^32 and each product below 2^64.
  const int64_t fromX = 2 * int64_t{x0} + 1;
  const int64_t fromY = 2 * int64_t{y0} + 1;
  const uint64_t dx = static_cast<uint64_t>(std::abs(2 * (int64_t{x1} - x0)));
  const uint64_t dy = static_cast<uint64_t>(std::abs(2 * (int64_t{y1} - y0)));
  const int64_t twoCells = 2 * int64_t{cell};
  while (cx != ex || cy != ey) {
    bool stepX = cy == ey;
    if (cx != ex && cy != ey) {
      // Distances from the start to the next column and row borders on the line's way (both
      // within the line, as it still has to cross them): the line meets the column border
      // first when toX / dx <= toY / dy.
      const int64_t toX = sx > 0 ? (cx + 1) * twoCells - fromX : fromX - cx * twoCells;
      const int64_t toY = sy > 0 ? (cy + 1) * twoCells - fromY : fromY - cy * twoCells;
      stepX = static_cast<uint64_t>(toX) * dy <= static_cast<uint64_t>(toY) * dx;
    }
    if (stepX)
      cx += sx;
    else
      cy += sy;
    visit(cx, cy);
  }
}

// The tile selector's normalised rectangle; one tile at the sheet's origin without a
// selector (an editor built without the window).
struct SheetRect {
  int x = 0, y = 0, w = 1, h = 1;
  bool block() const { return w > 1 || h > 1; }
};
SheetRect rectOf(const T_Tileselector* selector) {
  SheetRect r;
  if (selector) selector->getSelected(&r.x, &r.y, &r.w, &r.h);
  return r;
}

void setEmpty(MapTile& t) {
  t.number = -1;
  t.x = 255;
  t.y = 255;
  t.sheet = -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Pointer

void T_Leveleditor::mouseDown(int x, int y, int, int, int button) {
  rightButton = button == 2;
  if (x >= 0) remember_pointer(x, y);
  if (tileSheets.empty() || (button != 1 && button != 2) || x < 0) return;
  if (rightButton && currentTool != TOOL_MAGIC_WAND && currentTool != TOOL_FILL &&
      currentTool != TOOL_PENCIL)
    return;

  const int cx = cellOf(x);
  const int cy = cellOf(y);
  if (currentTool == TOOL_MARQUEE) {
    marquee_press(cx, cy);
    return;
  }
  if (currentTool == TOOL_MAGIC_WAND) {
    if (tiles.contains(cx, cy)) wand_press(cx, cy);
    return;
  }

  if (currentTool == TOOL_PENCIL && rightButton) {
    pick_tile(cx, cy);
    return;
  }

  // A press outside the map still begins the edit: the drag writes once it enters the map.
  push_undo(true);
  if (currentTool == TOOL_CLONE) clone_press();
  if (currentTool == TOOL_SOLIDS) lastSolidX = lastSolidY = -1;
  if (currentTool == TOOL_PENCIL && rectOf(selector).block()) {
    bigPencilX = cx;
    bigPencilY = cy;
    do_big_pencil(cx, cy);
  } else {
    placeTile(cx, cy, rightButton);
    editing = true;
  }
}

// The topmost tile the view shows in the cell (on a visible layer, of a loaded sheet) becomes
// the selected tile: the tile selector's rectangle is the sheet position that gives its
// number back, and the sheet list, the sheet the selector shows and the current sheet
// become its sheet. No edit.
void T_Leveleditor::pick_tile(int cx, int cy) {
  const int perRow = tiles_per_row();
  if (!tiles.contains(cx, cy) || perRow <= 0) return;
  const int sheets = static_cast<int>(tileSheets.size());
  for (int layer = numLayers - 1; layer >= 0; layer--) {
    const MapTile& t = std::as_const(tiles).at(cx, cy, layer);
    const int number = t.number;
    const int sheet = t.sheet;
    if (!isVisible(layer) || number < 0 || sheet < 0 || sheet >= sheets) continue;
    if (selector) selector->setSelected(number % perRow, number / perRow, 1, 1);
    if (sheetCombo) sheetCombo->setSelected(sheet);
    currentTile = number;
    currentSheet = sheet;
    return;
  }
}

void T_Leveleditor::mouseMove(int x, int y, int, int) {
  if (x < 0) {
    cursorX = cursorY = -1;
    // The pointer is elsewhere: a stroke goes on from where it comes back.
    pointerCell = 0;
    return;
  }
  const int fromX = pointerX;
  const int fromY = pointerY;
  const bool joined = pointerCell == General::tileSize * General::scale;
  remember_pointer(x, y);
  cursorX = cellOf(x);
  cursorY = cellOf(y);
  if (!editing) return;

  // Strokes: every cell the pointer passed over since the last event, in the map or not, so a
  // stroke has no gaps however fast the pointer moves. The fill repeats at the pointer's cell.
  const bool stroke =
      currentTool != TOOL_MARQUEE && currentTool != TOOL_MAGIC_WAND && currentTool != TOOL_FILL;
  if (stroke && joined) {
    walk_line(fromX, fromY, x, y, pointerCell,
              [this](int cx, int cy) { drag_cell(cx, cy); });
    return;
  }
  if (!tiles.contains(cursorX, cursorY)) return;
  if (currentTool == TOOL_MARQUEE || currentTool == TOOL_MAGIC_WAND)
    selection_drag(cursorX, cursorY);
  else
    drag_cell(cursorX, cursorY);
}

void T_Leveleditor::remember_pointer(int x, int y) {
  pointerX = x;
  pointerY = y;
  pointerCell = General::tileSize * General::scale;
}

// One cell of a drag. Every move event reaches its own cell again, also one within the same
// cell: fill, clear and macro drags repeat their action there.
void T_Leveleditor::drag_cell(int cx, int cy) {
  if (!tiles.contains(cx, cy)) return;
  if (currentTool == TOOL_PENCIL && rectOf(selector).block()) {
    if (cx != bigPencilX || cy != bigPencilY) {
      bigPencilX = cx;
      bigPencilY = cy;
      do_big_pencil(cx, cy);
    }
  } else if (currentTool == TOOL_CLONE) {
    clone_drag(cx, cy);
  }
  placeTile(cx, cy, rightButton);
}

void T_Leveleditor::mouseUp(int, int, int, int, int) {
  if (editing) empty_redoes();
  editing = false;
  marquee.floatDragging = false;
  cloneStartX = -1;
}

// ---------------------------------------------------------------------------------------
// Tools

const char* T_Leveleditor::getTool() const {
  constexpr int count = static_cast<int>(sizeof(kToolNames) / sizeof(kToolNames[0]));
  return currentTool >= 0 && currentTool < count ? kToolNames[currentTool] : "?";
}

void T_Leveleditor::chooseTool(int tool) {
  if (tool == TOOL_LAYER_MOVER)
    choose_mover();
  else
    currentTool = tool;
}

void T_Leveleditor::placeTile(int x, int y, bool right) {
  if (!tiles.contains(x, y)) return;
  if (currentTool == TOOL_MACRO) {
    doMacro(x, y);
    return;
  }
  const int tool = currentTool == TOOL_FILL && right ? TOOL_FILL_VISIBLE : currentTool;
  const SheetRect r = rectOf(selector);
  use_tool(tool, x, y, currentLayer, currentTile, currentSheet, r.x, r.y, r.w, r.h);
  if (recording) record_step(x, y, tool, currentTile, currentSheet);
}

// The cell is inside the map. `layer` may be one a macro step recorded and that no longer
// exists; tools that write that layer then do nothing.
void T_Leveleditor::use_tool(int tool, int x, int y, int layer, int number, int sheet, int selX,
                             int selY, int selW, int selH) {
  const bool layerExists = layer >= 0 && layer < tiles.layers();
  switch (tool) {
    case TOOL_PENCIL:
    case TOOL_CLONE: {
      const int perRow = tiles_per_row();
      if (perRow <= 0 || !layerExists) return;
      const int column = number % perRow;
      const int row = number / perRow;
      if (column < 0 || row < 0 || row >= tile_rows() || blank.at(row, column, sheet)) return;
      MapTile& t = tiles.at(x, y, layer);
      t.number = number;
      t.x = static_cast<uint8_t>(column);
      t.y = static_cast<uint8_t>(row);
      t.sheet = static_cast<int16_t>(sheet);
      changed = true;
      return;
    }
    case TOOL_CLEAR:
      if (shiftHeld()) {
        for (int k = 0; k < tiles.layers(); k++) setEmpty(tiles.at(x, y, k));
      } else {
        if (!layerExists) return;
        setEmpty(tiles.at(x, y, layer));
      }
      changed = true;
      return;
    case TOOL_SOLIDS: {
      if (x == lastSolidX && y == lastSolidY) return;
      const int solidsLayer = one_solids_layer ? 0 : layer;
      if (solidsLayer < 0 || solidsLayer >= tiles.layers()) return;
      MapTile& t = tiles.at(x, y, solidsLayer);
      t.solid = t.solid ? 0 : 1;
      lastSolidX = x;
      lastSolidY = y;
      changed = true;
      return;
    }
    case TOOL_LAYER_MOVER:
      mover_step(x, y);
      return;
    case TOOL_FILL:
    case TOOL_FILL_VISIBLE:
      if (layerExists) start_fill(tool, x, y, layer, selX, selY, selW, selH);
      return;
    default:
      return;
  }
}

void T_Leveleditor::do_big_pencil(int x, int y) {
  const SheetRect r = rectOf(selector);
  const int perRow = tiles_per_row();
  for (int i = 0; i < r.h; i++) {
    for (int j = 0; j < r.w; j++) {
      if (!tiles.contains(x + j, y + i)) continue;
      // Past the sheet's right edge the numbers run on into the following sheet rows.
      const int number = (r.x + j) + perRow * (r.y + i);
      use_tool(currentTool, x + j, y + i, currentLayer, number, currentSheet, r.x, r.y, r.w, r.h);
      if (recording) record_step(x + j, y + i, currentTool, number, currentSheet);
    }
  }
  editing = true;
}

bool T_Leveleditor::getTile(int x, int y, int layer, int* number, int* sheet, bool* solid,
                            bool* moved) {
  MapTile t = emptyTile();
  // Drawing reads every shown cell through here: a read, which must not take chunks that
  // the history shares with the map (TileGrid::store).
  const TileGrid& map = tiles;
  if (map.contains(x, y) && layer >= 0 && layer < map.layers()) t = map.at(x, y, layer);

  const int bx = x - marquee.floatX;
  const int by = y - marquee.floatY;
  if (marquee.floating && (layer == currentLayer || marquee.allLayers) && bx >= 0 && by >= 0 &&
      bx < marquee.block.width() && by < marquee.block.height()) {
    const int k = marquee.allLayers ? layer : 0;
    if (k >= 0 && k < marquee.block.entryCount(bx, by)) {
      const MapTile& entry = std::as_const(marquee.block).entry(bx, by, k);
      if (entry.number >= 0)
        t = entry;
      else
        t.solid = entry.solid;
    }
  }

  if (number) *number = t.number;
  if (sheet) *sheet = t.sheet;
  if (solid) *solid = t.solid != 0;
  *moved = currentTool == TOOL_LAYER_MOVER && moverDestLayer == layer &&
           std::find(movedCells.begin(), movedCells.end(), std::make_pair(x, y)) !=
               movedCells.end();
  return true;
}

// ---------------------------------------------------------------------------------------
// Keys

void T_Leveleditor::keyDown(int keyCode) {
  const bool wasMover = currentTool == TOOL_LAYER_MOVER;
  if (T_EditorHost* host = editorHost()) host->editorKey(*this, keyCode);
  if (wasMover && currentTool != TOOL_LAYER_MOVER) movedCells.clear();
}
