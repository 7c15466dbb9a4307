#include "editor/selection_outline.h"

#include <algorithm>

namespace selection_outline {
namespace {

// Rounds toward minus infinity, for positions left of or above the map.
int64_t floor_div(int64_t a, int64_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

int clip(int64_t v, int limit) { return static_cast<int>(std::clamp<int64_t>(v, 0, limit)); }

}  // namespace

CellRange cells_meeting(int64_t left, int64_t top, int64_t width, int64_t height, int t,
                        int originX, int originY, int gridWidth, int gridHeight) {
  if (width < 0 || height < 0 || t <= 0) return CellRange{0, 0, 0, 0};
  // Column c's right edge lies at (c + 1) t, its left edge and the first dash of its top and
  // bottom edges reach c t + 1 at least: it can show when (c + 1) t >= left and
  // c t + 1 <= left + width. Rows alike.
  const int64_t firstColumn = floor_div(left + t - 1, t) - 1 - originX;
  const int64_t lastColumn = floor_div(left + width - 1, t) - originX;
  const int64_t firstRow = floor_div(top + t - 1, t) - 1 - originY;
  const int64_t lastRow = floor_div(top + height - 1, t) - originY;
  return CellRange{clip(firstColumn, gridWidth), clip(firstRow, gridHeight),
                   clip(lastColumn + 1, gridWidth), clip(lastRow + 1, gridHeight)};
}

}  // namespace selection_outline
