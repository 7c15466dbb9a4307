// Tools, pointer and key handling, and writing one cell.
#include <algorithm>

#include "editor/leveleditor.h"

namespace {

const char* const kToolNames[] = {"Pencil", "Clear",       "Solids", "Macro",     "Clone",
                                  "Layer Mover", "Fill", "Marquee", "Magic Wand"};

}  // namespace

void T_Leveleditor::keyDown(int) {}
void T_Leveleditor::mouseMove(int, int, int, int) {}
void T_Leveleditor::mouseDown(int, int, int, int, int) {}
void T_Leveleditor::mouseUp(int, int, int, int, int) {}

const char* T_Leveleditor::getTool() const {
  constexpr int count = static_cast<int>(sizeof(kToolNames) / sizeof(kToolNames[0]));
  return currentTool >= 0 && currentTool < count ? kToolNames[currentTool] : "?";
}

void T_Leveleditor::placeTile(int, int, bool) {}
void T_Leveleditor::use_tool(int, int, int, int, int, int, int, int, int, int) {}
void T_Leveleditor::do_big_pencil(int, int) {}

bool T_Leveleditor::getTile(int x, int y, int layer, int* number, int* sheet, bool* solid,
                            bool* moved) {
  MapTile t = emptyTile();
  if (tiles.contains(x, y) && layer >= 0 && layer < tiles.layers()) t = tiles.at(x, y, layer);
  if (number) *number = t.number;
  if (sheet) *sheet = t.sheet;
  if (solid) *solid = t.solid != 0;
  *moved = currentTool == 5 && moverDestLayer == layer &&
           std::find(movedCells.begin(), movedCells.end(), std::make_pair(x, y)) !=
               movedCells.end();
  return true;
}
