// Selection marks, the marquee, the clipboard, the floating block and their outlines.
//
// Outline segments are in content pixels at the current scale (scroll offset not applied).
// A top edge lies one pixel below its cell's top, a left edge one pixel right of its cell's
// left; right and bottom edges lie on the cell's border.
#include "editor/leveleditor.h"
#include "shell/general.h"

namespace {

// Appends the outline of the cells for which present(column, row) holds in a width x height
// grid; (originX, originY) is the map cell of grid cell (0, 0). Cells are walked row by row
// and each contributes its top, left, right and bottom edge, in that order, where the
// neighbour on that side is absent or outside the grid.
template <typename Present>
std::vector<T_Leveleditor::Segment> outline(int width, int height, int originX, int originY,
                                            Present present) {
  std::vector<T_Leveleditor::Segment> out;
  const int t = General::tileSize * General::scale;
  auto seg = [&out](int x1, int y1, int x2, int y2) {
    out.push_back({{static_cast<float>(x1), static_cast<float>(y1)},
                   {static_cast<float>(x2), static_cast<float>(y2)}});
  };
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      if (!present(c, r)) continue;
      const int left = (originX + c) * t;
      const int top = (originY + r) * t;
      if (r == 0 || !present(c, r - 1)) seg(left, top + 1, left + t, top + 1);
      if (c == 0 || !present(c - 1, r)) seg(left + 1, top, left + 1, top + t);
      if (c == width - 1 || !present(c + 1, r)) seg(left + t, top, left + t, top + t);
      if (r == height - 1 || !present(c, r + 1)) seg(left, top + t, left + t, top + t);
    }
  }
  return out;
}

}  // namespace

std::vector<T_Leveleditor::Segment> T_Leveleditor::get_marked_bounds(int, int, int, int) const {
  if (tiles.layers() == 0) return {};
  return outline(tiles.width(), tiles.height(), 0, 0, [this](int c, int r) {
    return (tiles.at(c, r, 0).flags & TILE_SELECTED) != 0;
  });
}

std::vector<T_Leveleditor::Segment> T_Leveleditor::get_floating_bounds(int, int, int,
                                                                       int) const {
  return outline(floatTiles.width(), floatTiles.height(), floatX, floatY,
                 [this](int j, int i) { return floatTiles.entryCount(j, i) > 0; });
}
