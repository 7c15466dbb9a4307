// Clone, macros, the layer mover and groups: the features that hang off the tool dispatch in
// input.cpp. Nothing here pushes undo steps; the dispatch has done so where one is due.
#include <algorithm>
#include <utility>

#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "widgets/tileselector.h"

namespace {

// v mod n in 0 .. n - 1, also for negative v.
int wrap(int v, int n) { return ((v % n) + n) % n; }

}  // namespace

// ---------------------------------------------------------------------------------------
// Clone

void T_Leveleditor::clone_press() {
  cloneStartX = cursorX;
  cloneStartY = cursorY;
  cloneSelX = 0;
  cloneSelY = 0;
  if (selector) selector->getSelected(&cloneSelX, &cloneSelY, nullptr, nullptr);
}

// Picks the sheet tile at the offset of cell (cx, cy) from the press; the caller then writes
// it there with placeTile.
void T_Leveleditor::clone_drag(int cx, int cy) {
  const int columns = tiles_per_row();
  const int rows = tile_rows();
  // A tool switch in the middle of a drag leaves no press to measure from; nor can anything
  // be taken from a sheet without whole tiles.
  if (cloneStartX < 0 || columns <= 0 || rows <= 0) return;
  const int sourceColumn = wrap(cloneSelX + cx - cloneStartX, columns);
  const int sourceRow = wrap(cloneSelY + cy - cloneStartY, rows);
  if (selector) selector->setSelected(sourceColumn, sourceRow, 1, 1);
  currentTile = sourceColumn + columns * sourceRow;
}

// ---------------------------------------------------------------------------------------
// Macros

void T_Leveleditor::record() {
  // Stopping keeps the steps for replay; only a new start discards them.
  if (!recording) {
    macroOriginX = -1;
    macroOriginY = -1;
    macro.clear();
  }
  recording = !recording;
}

void T_Leveleditor::record_step(int x, int y, int tool, int number, int sheet) {
  if (!recording) return;
  if (macroOriginX == -1) {
    macroOriginX = x;
    macroOriginY = y;
  }
  _TilePlusPlus step{};
  step.x = x - macroOriginX;
  step.y = y - macroOriginY;
  step.layer = currentLayer;
  step.number = number;
  step.sheet = sheet;
  step.tool = tool;
  step.selX = 0;
  step.selY = 0;
  step.selW = 1;
  step.selH = 1;
  if (selector) selector->getSelected(&step.selX, &step.selY, &step.selW, &step.selH);
  macro.push_back(step);
}

// Each step goes to its own layer; modifiers (Shift for clear, Alt and Ctrl for fill) are
// those held now, not when the step was recorded.
void T_Leveleditor::doMacro(int x, int y) {
  for (size_t i = 0; i < macro.size(); i++) {
    const _TilePlusPlus step = macro[i];
    const int column = x + step.x;
    const int row = y + step.y;
    if (!tiles.contains(column, row)) continue;
    // A layer deleted since the recording has nothing to write to.
    if (step.layer < 0 || step.layer >= numLayers) continue;
    use_tool(step.tool, column, row, step.layer, step.number, step.sheet, step.selX, step.selY,
             step.selW, step.selH);
  }
}

// ---------------------------------------------------------------------------------------
// Layer mover

void T_Leveleditor::choose_mover() {
  currentTool = TOOL_LAYER_MOVER;
  moverSourceLayer = currentLayer;
  moverDestLayer = -1;
  movedCells.clear();
}

void T_Leveleditor::mover_step(int x, int y) {
  if (moverDestLayer < 0 || moverDestLayer >= numLayers) return;
  if (moverSourceLayer < 0 || moverSourceLayer >= numLayers) return;
  const std::pair<int32_t, int32_t> cell{x, y};
  if (std::find(movedCells.begin(), movedCells.end(), cell) != movedCells.end()) return;
  const MapTile& found = std::as_const(tiles).at(x, y, moverSourceLayer);
  if (found.number == -1 || found.sheet == -1) return;

  movedCells.push_back(cell);
  // Straight after V the destination is still the source layer: a move onto its own layer
  // leaves the tile where it is, and the map unchanged.
  if (moverDestLayer == moverSourceLayer) return;
  MapTile& source = tiles.at(x, y, moverSourceLayer);
  MapTile& dest = tiles.at(x, y, moverDestLayer);
  dest.number = source.number;
  dest.x = source.x;
  dest.y = source.y;
  dest.sheet = source.sheet;
  // Solid flags and the sheet position of the source stay.
  source.number = -1;
  source.sheet = -1;
  changed = true;
}

// ---------------------------------------------------------------------------------------
// Groups

void T_Leveleditor::group_selection(bool remove) {
  if (!is_marquee_marked()) return;
  changed = true;
  // An empty bounding box (INT_MAX, INT_MAX, INT_MIN, INT_MIN) names no rectangle.
  if (marquee.left > marquee.right || marquee.top > marquee.bottom) return;

  Group rect{};
  rect.type = groupType;
  rect.layer = currentLayer;
  rect.x = marquee.left;
  rect.y = marquee.top;
  rect.width = marquee.right - marquee.left + 1;
  rect.height = marquee.bottom - marquee.top + 1;
  auto same = std::find_if(groups.begin(), groups.end(),
                           [&rect](const Group& g) { return g.sameRectangle(rect); });

  if (remove) {
    if (same != groups.end()) groups.erase(same);
    return;
  }
  if (groupType == 0) return;
  if (same != groups.end())
    same->type = groupType;
  else
    groups.push_back(rect);
}
