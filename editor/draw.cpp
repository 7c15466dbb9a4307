// The map and tile-sheet drawing callbacks.
//
// Both draw into the current target, which the calling canvas has clipped to its view.
// Arguments are in target pixels: (screenX, screenY) is the view's top-left corner on the
// target and (offsetX, offsetY) the content pixel shown there. Content pixels are map (or
// sheet) pixels times General::scale.
//
// Tile blits run with bitmap drawing held so that they batch; primitives do not batch with
// held bitmaps, so the hold is always let go before a primitive is drawn.
#include "editor/draw.h"

#include <allegro5/allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "shell/general/clock.h"
#include "shell/general/general.h"
#include "vela/vela.h"
#include "widgets/combobox.h"
#include "widgets/tileselector.h"

std::vector<ALLEGRO_VERTEX> marquee_v;
MarqueeFrame marquee_frame;
bool marquee_deferred = false;

namespace {

// Largest tile grid shown of one sheet in the tile selector.
constexpr int MAX_SHEET_TILES = 256;

ALLEGRO_COLOR black_colour() { return al_map_rgb(0, 0, 0); }
ALLEGRO_COLOR white_colour() { return al_map_rgb(255, 255, 255); }
ALLEGRO_COLOR yellow_colour() { return al_map_rgb(255, 216, 0); }

// Lets go of a held batch while primitives are drawn and takes it up again afterwards, so
// that the caller's hold state is what it was.
class HeldDrawing {
 public:
  HeldDrawing() : callerHeld(al_is_bitmap_drawing_held()) {}
  ~HeldDrawing() { al_hold_bitmap_drawing(callerHeld); }
  HeldDrawing(const HeldDrawing&) = delete;
  HeldDrawing& operator=(const HeldDrawing&) = delete;
  void blits() { al_hold_bitmap_drawing(true); }
  void primitives() { al_hold_bitmap_drawing(false); }

 private:
  bool callerHeld;
};

// The three-rectangle outline of the pointer cell and of the tile selection: black, yellow,
// black, each one pixel further in. (x0, y0)-(x1, y1) are the outer pixel edges.
void draw_cell_outline(float x0, float y0, float x1, float y1) {
  al_draw_rectangle(x0 + 0.5f, y0 + 0.5f, x1 - 0.5f, y1 - 0.5f, black_colour(), 1);
  al_draw_rectangle(x0 + 1.5f, y0 + 1.5f, x1 - 1.5f, y1 - 1.5f, yellow_colour(), 1);
  al_draw_rectangle(x0 + 2.5f, y0 + 2.5f, x1 - 2.5f, y1 - 2.5f, black_colour(), 1);
}

// A marker image centred in the cell whose top-left corner is at (x, y).
void draw_marker(ALLEGRO_BITMAP* marker, int x, int y) {
  if (marker == nullptr) return;
  const int w = al_get_bitmap_width(marker);
  const int h = al_get_bitmap_height(marker);
  const MarkerPlacement at = marker_placement(w, h, General::tileSize, General::scale);
  if (at.width == 0) return;
  al_draw_scaled_bitmap(marker, 0, 0, static_cast<float>(w), static_cast<float>(h),
                        static_cast<float>(x + at.x), static_cast<float>(y + at.y),
                        static_cast<float>(at.width), static_cast<float>(at.height), 0);
}

bool is_tile(int number, int sheet) {
  return number >= 0 && sheet >= 0 && sheet < static_cast<int>(tileSheets.size());
}

// Whether the solids overlay marks the cell whose per-layer solid flags are `solids`.
bool overlay_solid(const std::vector<char>& solids) {
  const int layers = static_cast<int>(solids.size());
  if (layerCombo == nullptr) return false;
  if (levelEditor->get_level_type() == LEVEL_TYPE_WIDE) {
    const int chosen = layerCombo->getSelected();
    return chosen >= 0 && chosen < layers && solids[chosen];
  }
  const int count = std::min(layerCombo->getSize(), layers);
  for (int l = 0; l < count; ++l) {
    if (solids[l]) return true;
  }
  return false;
}

bool solids_shown() {
  const int entry = get_solids_layer(levelEditor->getCurrentLayer());
  return entry >= 0 && entry < static_cast<int>(draw_solids.size()) && draw_solids[entry];
}

// The visible cells of the map view and where the first of them lands on the target.
struct VisibleCells {
  int cell;
  int startX, startY;        // target position of cell (firstColumn, firstRow)
  int firstColumn, firstRow;
  int columns, rows;         // cells to visit, partly visible ones included
  int visW, visH;            // size of the part of the view the map covers
};

VisibleCells visible_cells(int offsetX, int offsetY, int screenX, int screenY, int width,
                           int height) {
  VisibleCells v{};
  v.cell = General::tileSize * General::scale;
  v.startX = screenX - offsetX % v.cell;
  v.startY = screenY - offsetY % v.cell;
  v.firstColumn = offsetX / v.cell;
  v.firstRow = offsetY / v.cell;
  v.columns = width / v.cell + 2;
  v.rows = height / v.cell + 2;
  // In 64 bits: a large map at a large tile size is wider than an int counts in pixels.
  v.visW = static_cast<int>(
      std::min<int64_t>(width, int64_t{levelEditor->getWidth()} * v.cell - offsetX));
  v.visH = static_cast<int>(
      std::min<int64_t>(height, int64_t{levelEditor->getHeight()} * v.cell - offsetY));
  return v;
}

// Calls visit(column, row, x, y) for every visited cell that lies on the map, row by row.
template <typename Visit>
void for_each_cell(const VisibleCells& v, Visit visit) {
  const int mapW = levelEditor->getWidth();
  const int mapH = levelEditor->getHeight();
  for (int i = 0; i < v.rows; ++i) {
    const int r = v.firstRow + i;
    if (r < 0 || r >= mapH) continue;
    const int y = v.startY + i * v.cell;
    for (int j = 0; j < v.columns; ++j) {
      const int c = v.firstColumn + j;
      if (c < 0 || c >= mapW) continue;
      visit(c, r, v.startX + j * v.cell, y);
    }
  }
}

// One tile of the view to blit: its sheet, its source square and where it goes.
struct ShownTile {
  int sheet;
  float sx, sy, dx, dy;
};

// The tiles of the view in the order they are blitted, and the cells whose markers are drawn;
// kept from frame to frame for their storage.
struct ViewTiles {
  std::vector<std::vector<ShownTile>> byLayer;
  std::vector<std::pair<int, int>> solidCells, movedCells;  // target positions
  std::vector<const ShownTile*> ordered;
};
ViewTiles viewTiles;

// Where tile `number` of sheet `sheet` lies in its sheet, false when it has nothing to show: a
// number whose row lies below the sheet, or a sheet narrower than one tile.
bool tile_source(int number, int sheet, float* sx, float* sy) {
  ALLEGRO_BITMAP* bmp = tileSheets[sheet];
  const int ts = General::tileSize;
  const int perRow = al_get_bitmap_width(bmp) / ts;
  if (perRow <= 0) return false;
  const int row = number / perRow;
  if (row >= al_get_bitmap_height(bmp) / ts) return false;
  *sx = static_cast<float>(number % perRow * ts);
  *sy = static_cast<float>(row * ts);
  return true;
}

// Blits one layer's tiles sheet by sheet, beginning with the sheet drawn last (`current`), so
// that a held batch only ends where the sheet changes. Cells do not overlap, so the order of
// the tiles within a layer does not change the picture. `ordered` is scratch storage.
void draw_layer_tiles(const std::vector<ShownTile>& shown, int cell, int& current,
                      std::vector<const ShownTile*>& ordered) {
  if (shown.empty()) return;
  const float ts = static_cast<float>(General::tileSize);
  const float size = static_cast<float>(cell);
  const int sheets = static_cast<int>(tileSheets.size());
  // A counting sort by sheet, with the current sheet taken as the first.
  auto rank = [&](int sheet) { return sheet == current ? 0 : sheet + 1; };
  std::vector<size_t> start(static_cast<size_t>(sheets) + 2, 0);
  for (const ShownTile& t : shown) ++start[static_cast<size_t>(rank(t.sheet)) + 1];
  for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
  ordered.resize(shown.size());
  for (const ShownTile& t : shown) ordered[start[static_cast<size_t>(rank(t.sheet))]++] = &t;
  for (const ShownTile* t : ordered) {
    al_draw_scaled_bitmap(tileSheets[t->sheet], t->sx, t->sy, ts, ts, t->dx, t->dy, size, size,
                          0);
  }
  current = ordered.back()->sheet;
}

// The ants of the last map drawing: the part of the outline the view can show and where it
// goes on the target, so that they can be drawn again at another phase without the map.
struct MarqueePlacement {
  std::vector<T_Leveleditor::Segment> segments;
  int cell = 0;
  float dx = 0, dy = 0;
  AntsBounds bounds{0, 0, 0, 0};
  int clipX = 0, clipY = 0, clipW = 0, clipH = 0;
  ALLEGRO_TRANSFORM transform{};
};
MarqueePlacement placed;

int build_placed_marquee(AntsPhase ants) {
  marquee_frame.ants = ants;
  marquee_frame.vertices = build_marquee_vertices(placed.segments, ants, placed.cell, placed.dx,
                                                  placed.dy, placed.bounds, marquee_v);
  return marquee_frame.vertices;
}

// Only the part of the outline that can show in the view is built: the cells read depend on
// the view's size, not on the map's.
void draw_marquee(int offsetX, int offsetY, int screenX, int screenY, const VisibleCells& v) {
  marquee_frame.cellsRead =
      levelEditor->view_outline(offsetX, offsetY, v.visW, v.visH, placed.segments);
  if (placed.segments.empty()) return;
  marquee_frame.placed = true;
  placed.cell = v.cell;
  placed.dx = static_cast<float>(screenX - offsetX);
  placed.dy = static_cast<float>(screenY - offsetY);
  placed.bounds = AntsBounds{static_cast<float>(screenX), static_cast<float>(screenY),
                             static_cast<float>(screenX + v.visW),
                             static_cast<float>(screenY + v.visH)};
  al_get_clipping_rectangle(&placed.clipX, &placed.clipY, &placed.clipW, &placed.clipH);
  al_copy_transform(&placed.transform, al_get_current_transform());
  const int count = build_placed_marquee(ants_phase(timing::clockSeconds()));
  if (count > 0 && !marquee_deferred) {
    al_draw_prim(marquee_v.data(), nullptr, nullptr, 0, count, ALLEGRO_PRIM_LINE_LIST);
  }
}

}  // namespace

void draw_placed_marquee(AntsPhase ants) {
  if (!marquee_frame.placed) return;
  const int count = build_placed_marquee(ants);
  if (count == 0) return;
  int x, y, w, h;
  al_get_clipping_rectangle(&x, &y, &w, &h);
  ALLEGRO_TRANSFORM saved;
  al_copy_transform(&saved, al_get_current_transform());
  al_set_clipping_rectangle(placed.clipX, placed.clipY, placed.clipW, placed.clipH);
  al_use_transform(&placed.transform);
  al_draw_prim(marquee_v.data(), nullptr, nullptr, 0, count, ALLEGRO_PRIM_LINE_LIST);
  al_use_transform(&saved);
  al_set_clipping_rectangle(x, y, w, h);
}

void draw_group_outlines(const std::vector<T_Leveleditor::Group>& groups, int cell,
                         int thickness, int dx, int dy) {
  // A group's outline is `thickness` pixels thick, centred on its border; for an odd
  // thickness the odd pixel lies outside the border on the top and left, inside it on the
  // bottom and right. Its edges lie on whole pixels, so that no drawing path has to round.
  const float centre = thickness / 2.0f - static_cast<float>((thickness + 1) / 2);
  for (const T_Leveleditor::Group& g : groups) {
    al_draw_rectangle(static_cast<float>(dx + g.x * cell) + centre,
                      static_cast<float>(dy + g.y * cell) + centre,
                      static_cast<float>(dx + (g.x + g.width) * cell) + centre,
                      static_cast<float>(dy + (g.y + g.height) * cell) + centre,
                      al_map_rgb(0, 255, 255), static_cast<float>(thickness));
  }
}

void draw_marquee_outline(const std::vector<T_Leveleditor::Segment>& segments, AntsPhase ants,
                          int cell, float dx, float dy, const AntsBounds& bounds) {
  if (segments.empty()) return;
  const int count = build_marquee_vertices(segments, ants, cell, dx, dy, bounds, marquee_v);
  if (count > 0) {
    al_draw_prim(marquee_v.data(), nullptr, nullptr, 0, count, ALLEGRO_PRIM_LINE_LIST);
  }
}

std::vector<T_Leveleditor::Segment> marquee_segments(const T_Leveleditor& editor) {
  if (editor.is_marquee_floating()) return editor.get_floating_bounds(0, 0, 0, 0);
  if (editor.is_marquee_marked()) return editor.get_marked_bounds(0, 0, 0, 0);
  return {};
}

int get_solids_layer(int layer) {
  if (levelEditor != nullptr && levelEditor->get_level_type() == LEVEL_TYPE_WIDE) return layer;
  return 0;
}

MarkerPlacement marker_placement(int imageWidth, int imageHeight, int tileSize, int scale) {
  const int k = tileSize / 12;
  if (k == 0) return MarkerPlacement{0, 0, 0, 0};
  const int cell = tileSize * scale;
  const int width = k * imageWidth * scale;
  const int height = k * imageHeight * scale;
  return MarkerPlacement{(cell - width) / 2, (cell - height) / 2, width, height};
}

AntsPhase ants_phase(double clockSeconds) {
  const float t = static_cast<float>(std::fmod(clockSeconds, 2.0));
  const float f = t >= 1 ? t - 1 : t;
  int phase = static_cast<int>(f * 4);
  if (phase == 4) phase = 0;
  const bool firstWhite = (phase != 0 && t >= 1) || (phase == 0 && t < 1);
  return AntsPhase{phase, firstWhite};
}

int build_marquee_vertices(const std::vector<T_Leveleditor::Segment>& segments, AntsPhase ants,
                           int cell, float dx, float dy, const AntsBounds& bounds,
                           std::vector<ALLEGRO_VERTEX>& buffer) {
  const size_t needed = 2 * segments.size() * static_cast<size_t>(cell / 4 + 1);
  if (buffer.size() < needed) buffer.resize(needed);

  const int dashes = cell / 4 + (ants.phase != 0 ? 1 : 0);
  auto inside = [&bounds](float px, float py) {
    return px >= bounds.left && px <= bounds.right && py >= bounds.top && py <= bounds.bottom;
  };
  int count = 0;
  for (const T_Leveleditor::Segment& s : segments) {
    float x1 = s.first.first + dx;
    float y1 = s.first.second + dy;
    float x2 = s.second.first + dx;
    float y2 = s.second.second + dy;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const bool alongX = x1 != x2;
    bool white = ants.firstWhite;
    float pos = 0;
    for (int d = 0; d < dashes; ++d) {
      int length = 4;
      if (ants.phase != 0 && d == 0) length = ants.phase;
      if (ants.phase != 0 && d == dashes - 1) length = 4 - ants.phase;
      const float ax = alongX ? x1 + pos : x1;
      const float ay = alongX ? y1 : y1 + pos;
      const float bx = alongX ? ax + length : x1;
      const float by = alongX ? y1 : ay + length;
      if (inside(ax, ay) && inside(bx, by)) {
        const ALLEGRO_COLOR colour = white ? white_colour() : black_colour();
        buffer[count++] = ALLEGRO_VERTEX{ax, ay, 0, 0, 0, colour};
        buffer[count++] = ALLEGRO_VERTEX{bx, by, 0, 0, 0, colour};
      }
      pos += static_cast<float>(length);
      white = !white;
    }
  }
  return count;
}

void levelDrawCallback(int offsetX, int offsetY, int screenX, int screenY, int width, int height,
                       int layer) {
  if (levelEditor == nullptr) return;
  T_Leveleditor& editor = *levelEditor;
  HeldDrawing hold;
  const VisibleCells v = visible_cells(offsetX, offsetY, screenX, screenY, width, height);
  const int numLayers = editor.getLayers();
  const int firstLayer = layer == -1 ? 0 : layer;
  const int endLayer = layer == -1 ? numLayers : layer + 1;
  std::vector<char> solids(static_cast<size_t>(std::max(numLayers, 0)), 0);

  if (layer == -1 && draw_yellow_and_purple) {
    hold.primitives();
    al_draw_filled_rectangle(static_cast<float>(screenX), static_cast<float>(screenY),
                             static_cast<float>(screenX + General::scale * width),
                             static_cast<float>(screenY + General::scale * height),
                             al_map_rgb(255, 0, 255));
    al_draw_filled_rectangle(static_cast<float>(screenX), static_cast<float>(screenY),
                             static_cast<float>(screenX + v.visW),
                             static_cast<float>(screenY + v.visH), al_map_rgb(0, 255, 0));
  }

  // Each cell and layer is read once; the tiles are then blitted layer by layer and, within a
  // layer, sheet by sheet, the solid markers after every tile and the moved markers last.
  // Cells do not overlap and a marker lies inside its cell, so this is the picture of drawing
  // each cell's layers in turn with its markers over them.
  ViewTiles& shown = viewTiles;
  shown.byLayer.resize(static_cast<size_t>(std::max(numLayers, 0)));
  for (std::vector<ShownTile>& tiles : shown.byLayer) tiles.clear();
  shown.solidCells.clear();
  shown.movedCells.clear();
  const bool showSolids = solids_shown();
  for_each_cell(v, [&](int c, int r, int x, int y) {
    for (int l = firstLayer; l < endLayer; ++l) {
      int number = -1;
      int sheet = -1;
      bool solid = solids[l] != 0;
      bool moved = false;
      editor.getTile(c, r, l, &number, &sheet, &solid, &moved);
      solids[l] = solid ? 1 : 0;
      if (!is_tile(number, sheet)) continue;
      if (moved) shown.movedCells.emplace_back(x, y);
      float sx = 0;
      float sy = 0;
      if (editor.isVisible(l) && tile_source(number, sheet, &sx, &sy)) {
        shown.byLayer[l].push_back(
            ShownTile{sheet, sx, sy, static_cast<float>(x), static_cast<float>(y)});
      }
    }
    if (showSolids && overlay_solid(solids)) shown.solidCells.emplace_back(x, y);
  });

  hold.blits();
  int current = -1;
  for (int l = firstLayer; l < endLayer; ++l)
    draw_layer_tiles(shown.byLayer[l], v.cell, current, shown.ordered);
  for (const auto& [x, y] : shown.solidCells) draw_marker(solid_bmp, x, y);
  for (const auto& [x, y] : shown.movedCells) draw_marker(moved_tile_bmp, x, y);
  hold.primitives();

  if (mouse_x >= 0 && mouse_y >= 0 && draw_yellow_and_purple) {
    int ax = 0;
    int ay = 0;
    vela::determineAbsolutePosition(&editor, &ax, &ay);
    const int cx = mouse_x - mouse_x % v.cell - offsetX + ax;
    const int cy = mouse_y - mouse_y % v.cell - offsetY + ay;
    draw_cell_outline(static_cast<float>(cx), static_cast<float>(cy),
                      static_cast<float>(cx + v.cell), static_cast<float>(cy + v.cell));
  }

  draw_group_outlines(editor.getGroups(), v.cell, General::scale, screenX - offsetX,
                      screenY - offsetY);

  marquee_frame = MarqueeFrame{};
  if (editor.is_marquee_marked() || editor.is_marquee_floating()) {
    draw_marquee(offsetX, offsetY, screenX, screenY, v);
  }
}

void tileDrawCallback(int offsetX, int offsetY, int screenX, int screenY, int, int, int) {
  if (tileSheets.empty() || sheetCombo == nullptr) return;
  const int chosen = sheetCombo->getSelected();
  if (chosen < 0 || chosen >= static_cast<int>(tileSheets.size())) return;
  ALLEGRO_BITMAP* sheet = tileSheets[chosen];
  const int ts = General::tileSize;
  const int scale = General::scale;
  const int columns = std::min(al_get_bitmap_width(sheet) / ts, MAX_SHEET_TILES);
  const int rows = std::min(al_get_bitmap_height(sheet) / ts, MAX_SHEET_TILES);
  const int x0 = screenX - offsetX;
  const int y0 = screenY - offsetY;

  HeldDrawing hold;
  hold.primitives();
  if (columns > 0 && rows > 0) {
    al_draw_scaled_bitmap(sheet, 0, 0, static_cast<float>(columns * ts),
                          static_cast<float>(rows * ts), static_cast<float>(x0),
                          static_cast<float>(y0), static_cast<float>(columns * ts * scale),
                          static_cast<float>(rows * ts * scale), 0);
  }

  if (tileSelector == nullptr) return;
  int sx = 0;
  int sy = 0;
  int sw = 0;
  int sh = 0;
  tileSelector->getSelected(&sx, &sy, &sw, &sh);
  sw = std::min(sw, columns - sx);
  sh = std::min(sh, rows - sy);
  // A selection that starts past the sheet's last column or row has nothing to outline.
  if (sw <= 0 || sh <= 0) return;
  const int left = x0 + sx * ts * scale;
  const int top = y0 + sy * ts * scale;
  draw_cell_outline(static_cast<float>(left), static_cast<float>(top),
                    static_cast<float>(left + sw * ts * scale),
                    static_cast<float>(top + sh * ts * scale));
}
