/*
 * Paints a map at scale 1 into a caller's pixel buffer, one band of rows at a time, with the CPU
 * instead of drawing calls. A successful prepare must come first: it copies the sheets, markers,
 * groups and selection outline into members that the const methods then read. compose fills the
 * cells of a band and then the cyan group outlines. What it leaves out, the selection outline and
 * groups too small to be hollow, is drawn by drawOverlays, and overlaysReach tells whether a band
 * touches them. Tiles are still read from the editor while composing, so a changed map size or
 * sheet needs a new prepare.
 */
#include "editor/map_compose.h"

#include <allegro5/allegro.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "editor/draw.h"
#include "shell/general/general.h"
#include "widgets/combobox.h"

namespace {

// What a row of an image holds.
enum RowKind : uint8_t { kEmptyRow, kOpaqueRow, kMixedRow };

constexpr uint32_t kCyan = 0xFFFFFF00;  // R 0, G 255, B 255, A 255 in memory order

uint32_t alphaOf(uint32_t p) { return p >> 24; }

// Empty means that whole pixels are 0, not just their alpha. A pixel with alpha 0 but some colour
// still adds light in blend_pixel, so its row counts as mixed. A row of length 0 is empty.
RowKind kindOf(const uint32_t* row, int length) {
  bool empty = true;
  bool opaque = true;
  for (int i = 0; i < length; ++i) {
    empty = empty && row[i] == 0;
    opaque = opaque && alphaOf(row[i]) == 255;
  }
  return empty ? kEmptyRow : opaque ? kOpaqueRow : kMixedRow;
}

// A bitmap's pixels, bytes R, G, B, A, `width` pixels a row; false when it cannot be locked.
bool readPixels(ALLEGRO_BITMAP* bitmap, std::vector<uint32_t>& out) {
  const int w = al_get_bitmap_width(bitmap);
  const int h = al_get_bitmap_height(bitmap);
  out.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  if (w == 0 || h == 0) return true;
  ALLEGRO_LOCKED_REGION* region =
      al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
  if (!region) return false;
  // Rows are copied one at a time because Allegro's pitch may be wider than the row, or negative.
  for (int y = 0; y < h; ++y) {
    std::memcpy(out.data() + static_cast<size_t>(y) * w,
                static_cast<const uint8_t*>(region->data) + static_cast<ptrdiff_t>(y) * region->pitch,
                static_cast<size_t>(w) * 4);
  }
  al_unlock_bitmap(bitmap);
  return true;
}

// Draws `length` pixels of `src` over `dst`.
void blendRow(const uint32_t* src, uint32_t* dst, int length) {
  for (int i = 0; i < length; ++i) {
    const uint32_t s = src[i];
    if (alphaOf(s) == 255)
      dst[i] = s;
    else if (s != 0)
      dst[i] = blend_pixel(s, dst[i]);
  }
}

void drawRow(RowKind kind, const uint32_t* src, uint32_t* dst, int length) {
  if (kind == kOpaqueRow)
    std::memcpy(dst, src, static_cast<size_t>(length) * 4);
  else if (kind == kMixedRow)
    blendRow(src, dst, length);
}

uint32_t* pixelRow(uint8_t* out, size_t pitch, long y) {
  return reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * pitch);
}

}  // namespace

// The display's GPU blends in 8 bits: each product d x (255 - a) is divided by 255 the way
// Mesa's rasterizer does it, ((t + (t >> 8) + 128) >> 8), which differs from exact rounding
// where the quotient ends in .502; the sum saturates. Checked against Mesa's output for every
// pair of destination value and source alpha.
uint32_t blend_pixel(uint32_t src, uint32_t dst) {
  // The source colour is added as it stands, so it must already be multiplied by its alpha.
  // Example: a destination value of 200 under alpha 128 gives t = 200 * 127 = 25400, then (25400 +
  // 99 + 128) >> 8 = 100, which is added to the source value. The loop treats alpha like a colour,
  // and an opaque destination stays at 255.
  const uint32_t inverse = 255 - alphaOf(src);
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t t = (dst >> shift & 0xFF) * inverse;
    const uint32_t sum = (src >> shift & 0xFF) + ((t + (t >> 8) + 128) >> 8);
    result |= std::min<uint32_t>(sum, 255) << shift;
  }
  return result;
}

// A null image or one with no placement leaves an empty marker and still returns true; only a
// failed lock gives false.
bool MapComposer::readMarker(ALLEGRO_BITMAP* image, int tileSize, Marker& out) {
  out = Marker{};
  if (image == nullptr) return true;
  const int w = al_get_bitmap_width(image);
  const int h = al_get_bitmap_height(image);
  const MarkerPlacement at = marker_placement(w, h, tileSize, 1);
  if (at.width == 0 || w == 0 || h == 0) return true;
  std::vector<uint32_t> pixels;
  if (!readPixels(image, pixels)) return false;
  // Scaled by a whole factor, each target pixel takes the source pixel its centre lies in.
  const int k = at.width / w;
  out.x = at.x;
  out.y = at.y;
  out.width = at.width;
  out.height = at.height;
  out.pixels.resize(static_cast<size_t>(at.width) * at.height);
  out.rows.resize(static_cast<size_t>(at.height));
  for (int y = 0; y < at.height; ++y) {
    uint32_t* row = out.pixels.data() + static_cast<size_t>(y) * at.width;
    // With a factor k of 2, target pixels 4 and 5 both read source pixel 2.
    for (int x = 0; x < at.width; ++x) row[x] = pixels[static_cast<size_t>(y / k) * w + x / k];
    out.rows[y] = kindOf(row, at.width);
  }
  return true;
}

// On false the members are only partly filled, so compose must not follow.
bool MapComposer::prepare(T_Leveleditor& editor, double clockSeconds) {
  editor_ = &editor;
  tileSize_ = General::tileSize;
  columns_ = editor.getWidth();
  mapRows_ = editor.getHeight();
  layers_ = std::max(editor.getLayers(), 0);
  width_ = columns_ * tileSize_;
  height_ = mapRows_ * tileSize_;

  const int ts = tileSize_;
  sheets_.assign(tileSheets.size(), Sheet{});
  size_t tiles = 0;
  for (size_t i = 0; i < tileSheets.size(); ++i) {
    Sheet& s = sheets_[i];
    if (!readPixels(tileSheets[i], s.pixels)) return false;
    s.width = al_get_bitmap_width(tileSheets[i]);
    s.perRow = s.width / ts;
    s.tileRows = s.perRow > 0 ? al_get_bitmap_height(tileSheets[i]) / ts : 0;
    // Tiles of all sheets are numbered in one run: if sheet 0 holds 32 whole tiles, sheet 1 starts
    // at 32. tileRows_ keeps ts row kinds for each tile in that order.
    s.firstTile = tiles;
    tiles += static_cast<size_t>(s.perRow) * s.tileRows;
  }
  tileRows_.resize(tiles * ts);
  for (const Sheet& s : sheets_) {
    for (int n = 0; n < s.perRow * s.tileRows; ++n) {
      // The stride is the full sheet width, not perRow * ts, since a sheet may have leftover
      // pixels on the right. With ts 16 and 8 tiles a row, tile 10 starts 16 pixel rows down and
      // 32 pixels in.
      const uint32_t* first =
          s.pixels.data() + static_cast<size_t>(n / s.perRow) * ts * s.width + n % s.perRow * ts;
      uint8_t* kinds = tileRows_.data() + (s.firstTile + n) * ts;
      for (int y = 0; y < ts; ++y) kinds[y] = kindOf(first + static_cast<size_t>(y) * s.width, ts);
    }
  }

  visible_.resize(static_cast<size_t>(layers_));
  for (int l = 0; l < layers_; ++l) visible_[l] = editor.isVisible(l) ? 1 : 0;

  // The overlay as the map drawing decides it (overlay_solid and solids_shown there).
  const bool wide = editor.get_level_type() == LEVEL_TYPE_WIDE;
  const int entry = wide ? editor.getCurrentLayer() : 0;
  solidsShown_ = layerCombo != nullptr && entry >= 0 &&
                 entry < static_cast<int>(draw_solids.size()) && draw_solids[entry];
  // The range of layers whose solid flags count, end excluded. It stays within layers_, because
  // composeCell uses it to index its solids array.
  solidsFirst_ = solidsEnd_ = 0;
  if (layerCombo != nullptr && wide) {
    const int chosen = layerCombo->getSelected();
    if (chosen >= 0 && chosen < layers_) {
      solidsFirst_ = chosen;
      solidsEnd_ = chosen + 1;
    }
  } else if (layerCombo != nullptr) {
    solidsEnd_ = std::min(layerCombo->getSize(), layers_);
  }
  if (!readMarker(solid_bmp, ts, solid_) || !readMarker(moved_tile_bmp, ts, moved_)) return false;

  groups_.clear();
  drawnGroups_.clear();
  for (const T_Leveleditor::Group& g : editor.getGroups()) {
    // The same test as hollow in fillGroups, so a group sent there has separate inner and outer
    // edges; smaller ones are left to drawOverlays.
    const bool hollow = g.width * ts >= 2 && g.height * ts >= 2;
    (hollow ? groups_ : drawnGroups_).push_back(g);
  }
  // The outline is given in content pixels at the current scale: at scale 1 here.
  const int oldScale = General::scale;
  General::scale = 1;
  ants_ = marquee_segments(editor);
  General::scale = oldScale;
  clock_ = clockSeconds;
  return true;
}

// Needs a number of at least 0 and a valid sheet index, which composeCell checks. A number past
// the last whole tile gives an image without pixels. The pointers lead into sheets_ and tileRows_,
// so they last only until the next prepare.
MapComposer::Image MapComposer::tileImage(int number, int sheet) const {
  const Sheet& s = sheets_[sheet];
  if (s.perRow <= 0) return Image{};
  const int row = number / s.perRow;
  if (row >= s.tileRows) return Image{};
  const int ts = tileSize_;
  return Image{s.pixels.data() + static_cast<size_t>(row) * ts * s.width + number % s.perRow * ts,
               s.width, tileRows_.data() + (s.firstTile + number) * ts};
}

void MapComposer::drawMarker(const Marker& marker, uint8_t* cell, size_t pitch) const {
  for (int y = 0; y < marker.height; ++y) {
    drawRow(static_cast<RowKind>(marker.rows[y]),
            marker.pixels.data() + static_cast<size_t>(y) * marker.width,
            pixelRow(cell, pitch, marker.y + y) + marker.x, marker.width);
  }
}

// Where no layer has an opaque row, tiles blend over what `out` already holds; nothing here clears
// it, so the caller chooses the background.
void MapComposer::composeCell(int column, int row, uint8_t* out, size_t pitch, Image* drawn,
                              bool* solids) const {
  const int ts = tileSize_;
  const int sheets = static_cast<int>(sheets_.size());
  int count = 0;
  int moved = 0;
  for (int l = 0; l < layers_; ++l) {
    int number = -1;
    int sheet = -1;
    bool solid = false;
    bool isMoved = false;
    editor_->getTile(column, row, l, &number, &sheet, &solid, &isMoved);
    // Stored before the skips below, so a solid flag counts even where the layer has no tile or is
    // hidden.
    solids[l] = solid;
    if (number < 0 || sheet < 0 || sheet >= sheets) continue;
    // Counted before the visibility test: a moved tile on a hidden layer still gets its marker.
    if (isMoved) ++moved;
    if (!visible_[l]) continue;
    const Image image = tileImage(number, sheet);
    if (image.pixels) drawn[count++] = image;
  }
  for (int y = 0; y < ts; ++y) {
    // Nothing under the topmost opaque row shows.
    int first = count - 1;
    while (first >= 0 && drawn[first].rows[y] != kOpaqueRow) --first;
    uint32_t* target = pixelRow(out, pitch, y);
    // Starts at the topmost opaque row, or at the lowest tile when there is none.
    for (int i = std::max(first, 0); i < count; ++i) {
      drawRow(static_cast<RowKind>(drawn[i].rows[y]),
              drawn[i].pixels + static_cast<size_t>(y) * drawn[i].stride, target, ts);
    }
  }
  if (solidsShown_ && solid_.shown() &&
      std::any_of(solids + solidsFirst_, solids + solidsEnd_, [](bool s) { return s; })) {
    drawMarker(solid_, out, pitch);
  }
  if (moved_.shown()) {
    // One marker for each moved tile, so a translucent marker grows denser with several; the solid
    // marker is drawn once however many layers are solid.
    for (int i = 0; i < moved; ++i) drawMarker(moved_, out, pitch);
  }
}

void MapComposer::fillGroups(int firstRow, int endRow, uint8_t* out, size_t pitch) const {
  // The outline draw_group_outlines draws at thickness 1: one pixel outside the group's
  // border on the top and left, one inside it on the bottom and right.
  const long ts = tileSize_;
  const long top = firstRow * ts;
  const long bottom = endRow * ts;
  for (const T_Leveleditor::Group& g : groups_) {
    // With ts 16, a group at column 2 and 3 cells wide has x0 = 31 and x1 = 80, so its vertical
    // lines are pixel columns 31 and 79.
    const long x0 = g.x * ts - 1, x1 = (g.x + g.width) * ts;  // outer edges
    const long y0 = g.y * ts - 1, y1 = (g.y + g.height) * ts;
    const long ix0 = x0 + 1, ix1 = x1 - 1, iy0 = y0 + 1, iy1 = y1 - 1;  // inner edges
    const bool hollow = ix0 < ix1 && iy0 < iy1;
    auto fill = [&](long y, long from, long to) {
      // A group at column 0 has its left line at x = -1, which this clipping drops.
      from = std::max(from, 0L);
      to = std::min(to, static_cast<long>(width_));
      uint32_t* row = pixelRow(out, pitch, y - top);
      for (long x = from; x < to; ++x) row[x] = kCyan;
    };
    // Only the part of the outline inside the band is painted, so a group crossing several bands
    // is completed as each is composed.
    for (long y = std::max(y0, top); y < std::min(y1, bottom); ++y) {
      if (hollow && y >= iy0 && y < iy1) {
        fill(y, x0, ix0);
        fill(y, ix1, x1);
      } else {
        fill(y, x0, x1);
      }
    }
  }
}

void MapComposer::compose(int firstRow, int endRow, uint8_t* out, size_t pitch) const {
  const int ts = tileSize_;
  // One entry more than the layers, so neither array is empty for a map without layers.
  std::vector<Image> drawn(static_cast<size_t>(layers_) + 1);
  // Not a std::vector<bool>, whose packed bits cannot be passed as a bool pointer.
  std::unique_ptr<bool[]> solids(new bool[static_cast<size_t>(layers_) + 1]);
  for (int r = firstRow; r < endRow; ++r) {
    uint8_t* rowOut = out + static_cast<size_t>(r - firstRow) * ts * pitch;
    for (int c = 0; c < columns_; ++c)
      composeCell(c, r, rowOut + static_cast<size_t>(c) * ts * 4, pitch, drawn.data(), solids.get());
  }
  // Must follow all the cells: top and left lines lie in neighbouring cells, whose tiles would
  // otherwise paint over them.
  fillGroups(firstRow, endRow, out, pitch);
}

// Tests vertical reach only, with two pixels to spare on both sides. For rows 4 to 8 at ts 16 the
// limits are 62 and 130, both included.
bool MapComposer::overlaysReach(int firstRow, int endRow) const {
  const float top = static_cast<float>(firstRow * tileSize_) - 2;
  const float bottom = static_cast<float>(endRow * tileSize_) + 2;
  auto reaches = [&](float a, float b) { return std::max(a, b) >= top && std::min(a, b) <= bottom; };
  for (const T_Leveleditor::Segment& s : ants_) {
    if (reaches(s.first.second, s.second.second)) return true;
  }
  for (const T_Leveleditor::Group& g : drawnGroups_) {
    if (reaches(static_cast<float>(g.y * tileSize_), static_cast<float>((g.y + g.height) * tileSize_)))
      return true;
  }
  return false;
}

void MapComposer::drawOverlays(int firstRow) const {
  // Shifts map coordinates so that firstRow begins at y = 0: row 4 at ts 16 gives -64. The bounds
  // below move with it and still describe the whole map.
  const float dy = -static_cast<float>(firstRow * tileSize_);
  draw_group_outlines(drawnGroups_, tileSize_, 1, 0, static_cast<int>(dy));
  const AntsBounds bounds{0, dy, static_cast<float>(width_), static_cast<float>(height_) + dy};
  // The phase comes from the clock given to prepare, so the dashes of all bands belong to the same
  // moment.
  draw_marquee_outline(ants_, ants_phase(clock_), tileSize_, 0, dy, bounds);
}
