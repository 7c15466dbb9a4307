#pragma once
// The outline of a set of cells (the selection, the floating block), or the part of it that a
// view can show.
//
// A cell of t content pixels at (c, r) contributes, in this order, its top edge one pixel below
// its top, its left edge one pixel right of its left, its right edge and its bottom edge on its
// border, each where the neighbour on that side is absent or lies outside the grid. Every edge
// lies inside the cell's closed square [c t, (c + 1) t] x [r t, (r + 1) t], and a dash is
// drawn only when both its ends lie in the view (edges included): a cell left of or above the
// view shows at most its right or bottom edge on the view's border, a cell that begins on the
// view's right or bottom border shows nothing.
#include <cstdint>
#include <utility>
#include <vector>

namespace selection_outline {

using Point = std::pair<float, float>;
using Segment = std::pair<Point, Point>;

// Columns [firstColumn, endColumn) and rows [firstRow, endRow) of a grid.
struct CellRange {
  int firstColumn, firstRow, endColumn, endRow;
  int64_t cells() const {
    if (endColumn <= firstColumn || endRow <= firstRow) return 0;
    return int64_t{endColumn - firstColumn} * (endRow - firstRow);
  }
};

// The cells of t content pixels whose edges can show in the view [left, left + width] x
// [top, top + height] (content pixels, edges included), shifted by (-originX, -originY) cells
// and clipped to a gridWidth x gridHeight grid. Empty for a negative width or height.
CellRange cells_meeting(int64_t left, int64_t top, int64_t width, int64_t height, int t,
                        int originX, int originY, int gridWidth, int gridHeight);

// Appends to `out` the edges of the cells of `range` for which present(column, row) holds, in
// a gridWidth x gridHeight grid whose cell (0, 0) is map cell (originX, originY); rows are
// walked top to bottom, each left to right. A row or column for which rowUsed or columnUsed is
// false holds no present cell and is passed over unread. Returns the number of cells read
// (neighbours read to decide an edge not counted).
template <typename Present, typename RowUsed, typename ColumnUsed>
int64_t append_outline(const CellRange& range, int gridWidth, int gridHeight, int originX,
                       int originY, int t, Present present, RowUsed rowUsed,
                       ColumnUsed columnUsed, std::vector<Segment>& out) {
  auto seg = [&out](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    out.push_back({{static_cast<float>(x1), static_cast<float>(y1)},
                   {static_cast<float>(x2), static_cast<float>(y2)}});
  };
  int64_t read = 0;
  for (int r = range.firstRow; r < range.endRow; ++r) {
    if (!rowUsed(r)) continue;
    const int64_t top = int64_t{originY + r} * t;
    for (int c = range.firstColumn; c < range.endColumn; ++c) {
      if (!columnUsed(c)) continue;
      ++read;
      if (!present(c, r)) continue;
      const int64_t left = int64_t{originX + c} * t;
      if (r == 0 || !present(c, r - 1)) seg(left, top + 1, left + t, top + 1);
      if (c == 0 || !present(c - 1, r)) seg(left + 1, top, left + 1, top + t);
      if (c == gridWidth - 1 || !present(c + 1, r)) seg(left + t, top, left + t, top + t);
      if (r == gridHeight - 1 || !present(c, r + 1)) seg(left, top + t, left + t, top + t);
    }
  }
  return read;
}

// Every row and column may hold present cells.
inline bool any_line(int) { return true; }

}  // namespace selection_outline
