// The compact format (LEVEL_TYPE_COMPACT), two bytes per tile:
//
//   offset  size       field
//   0       2          width in cells, int16
//   2       2          height in cells, int16
//   4       1          layer count L
//   5       2*W*H*L    per layer, per cell in row order: sheet column x, sheet row y
//
// x 255 marks an empty cell. On layer 0 bit 7 of y is the cell's solid flag and bits 0-6 the
// row; on the other layers y is the row. The sheet is not stored: every tile is on sheet 0.
#include "editor/formats/byte_io.h"
#include "editor/formats/map_formats.h"

namespace {

constexpr int kMaxSize = 32767;
constexpr int kMaxLayers = 255;

}  // namespace

bool readCompact(const uint8_t* data, size_t size, const FormatContext& context, MapData& map,
                 std::string& message) {
  ByteReader in(data, size);
  int width = in.read16();
  int height = in.read16();
  // A file that starts with "PAXU" is of another program's format.
  if (width == ('P' | ('A' << 8)) && height == ('X' | ('U' << 8))) {
    message = "Can't load!";
    return false;
  }
  if (width < 1 || height < 1) {
    message = "Invalid width/height in map!";
    return false;
  }
  int layers = in.getByte();
  if (layers < 1) {
    message = "Invalid number of layers!";
    return false;
  }
  const size_t cells = static_cast<size_t>(width) * height;
  if (in.remaining() / 2 / static_cast<size_t>(layers) < cells) {
    message = "Invalid tile x pos!";
    return false;
  }

  map.tiles.assign(width, height, layers);
  map.groups.clear();
  const uint8_t* section = in.here();
  const size_t layerLength = 2 * cells;
  const int tpr = context.tilesPerRow;
  MapTile* rec = map.tiles.records().data();
  for (size_t i = 0; i < cells; i++) {
    const uint8_t* p = section + 2 * i;
    for (int k = 0; k < layers; k++, rec++, p += layerLength) {
      int x = p[0];
      int y = p[1];
      if (k == 0) {
        rec->solid = static_cast<uint8_t>(y >> 7);
        y &= 0x7F;
      }
      rec->x = static_cast<uint8_t>(x);
      rec->y = static_cast<uint8_t>(y);
      if (x == 255) {
        rec->number = -1;
        rec->sheet = -1;
      } else {
        rec->sheet = 0;
        rec->number = tpr > 0 ? static_cast<int16_t>(x + y * tpr) : UNRESOLVED_TILE;
      }
    }
  }
  return true;
}

bool writeCompact(const TileGrid& tiles, const FormatContext& context, std::vector<uint8_t>& out,
                  std::string& message) {
  using format_detail::holdsTileWithSheet;
  using format_detail::sheetPosition;
  namespace limits = format_limits;
  const int width = tiles.width();
  const int height = tiles.height();
  const int layers = tiles.layers();
  if (width > kMaxSize || height > kMaxSize) {
    message = limits::kTaggedSize;
    return false;
  }
  if (layers > kMaxLayers) {
    message = limits::kByteLayers;
    return false;
  }

  const size_t cells = static_cast<size_t>(width) * height;
  const size_t layerLength = 2 * cells;
  out.clear();
  ByteWriter w(out);
  w.put16(width);
  w.put16(height);
  w.put8(layers);
  uint8_t* section = w.extend(layerLength * layers);
  const int tpr = context.tilesPerRow;
  const MapTile* cell = tiles.records().data();
  for (size_t i = 0; i < cells; i++, cell += layers) {
    bool solid = false;
    for (int k = 0; k < layers; k++) solid = solid || cell[k].solid;
    uint8_t* p = section + 2 * i;
    for (int k = 0; k < layers; k++, p += layerLength) {
      const MapTile& rec = cell[k];
      int x = 255;
      int y = 0;
      if (holdsTileWithSheet(rec)) {
        if (!sheetPosition(rec, tpr, x, y)) {
          message = limits::kSheetsNeeded;
          return false;
        }
        if (x < 0 || y < 0 || x > 255 || y > 255) {
          message = limits::kTilePosition;
          return false;
        }
        if (x == 255) {
          message = limits::kCompactColumn;
          return false;
        }
        if (k == 0 && y > 127) {
          message = limits::kCompactRow;
          return false;
        }
      }
      if (k == 0 && solid) y |= 0x80;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
    }
  }
  return true;
}
