/*
 * Turns a pointer drag into a rectangle of tile cells: a press sets the anchor, moves recompute
 * the signed extent from it, and a release ends the drag. getSelected() straightens negative
 * extents on the way out and leaves the stored anchor as it is.
 */
#include "widgets/tileselector.h"

#include <algorithm>

#include "shell/general/general.h"

namespace {

// The cell of a content pixel on one axis.
int cellOf(int pixel) { return pixel / General::tileSize / General::scale; }

// Signed extent from the anchor to the cell, counting both.
int extentTo(int cell, int anchor) { return cell - anchor + (cell < anchor ? -1 : 1); }

// A negative extent counts back from the anchor, which is included: anchor 5 with extent -3 gives
// start 3 and size 3, cells 3 to 5.
void normalise(int anchor, int extent, int* start, int* size) {
  if (extent < 0) {
    if (start != nullptr) *start = anchor + extent + 1;
    if (size != nullptr) *size = -extent;
  } else {
    if (start != nullptr) *start = anchor;
    if (size != nullptr) *size = extent;
  }
}

}  // namespace

T_Tileselector::T_Tileselector(DrawCallback callback) : T_Canvas(callback) {}

T_Tileselector::~T_Tileselector() = default;

void T_Tileselector::getSelected(int* sx, int* sy, int* sw, int* sh) const {
  normalise(selX, selW, sx, sw);
  normalise(selY, selH, sy, sh);
}

void T_Tileselector::setSelected(int sx, int sy, int sw, int sh) {
  selX = sx;
  selY = sy;
  selW = sw;
  selH = sh;
}

void T_Tileselector::showSheet(int sheet, int columns, int rows) {
  if (sheet == shownSheet && columns == shownColumns && rows == shownRows) return;
  shownSheet = sheet;
  shownColumns = columns;
  shownRows = rows;
  if (columns <= 0 || rows <= 0) return;
  int x = 0, y = 0, w = 0, h = 0;
  getSelected(&x, &y, &w, &h);
  if (x + w <= columns && y + h <= rows) return;
  // On 8 columns, a selection at 6 of width 4 becomes 6 and 2, and one at 10 becomes 7 and 1, so
  // the size never drops to 0.
  const int left = std::min(x, columns - 1);
  const int top = std::min(y, rows - 1);
  setSelected(left, top, std::min(x + w, columns) - left, std::min(y + h, rows) - top);
}

// Any button starts a drag; x < 0 is the toolkit's mark for a press elsewhere.
void T_Tileselector::mouseDown(int rx, int ry, int, int, int) {
  if (rx < 0) return;
  dragging = true;
  selX = cellOf(rx);
  selY = cellOf(ry);
  selW = 1;
  selH = 1;
}

void T_Tileselector::mouseMove(int rx, int ry, int, int) {
  if (!dragging) return;
  selW = extentTo(cellOf(rx), selX);
  selH = extentTo(cellOf(ry), selY);
}

void T_Tileselector::mouseUp(int, int, int, int, int) { dragging = false; }
