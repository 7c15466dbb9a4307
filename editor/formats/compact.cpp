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
#include <algorithm>
#include <vector>

#include "editor/formats/byte_io.h"
#include "editor/formats/map_formats.h"

namespace {

using format_detail::kBlockCells;

constexpr int kMaxSize = 32767;
constexpr int kMaxLayers = 255;

// Reads `count` cells of one layer from p (x, y per cell) into the records rec, rec + layers,
// ...: x 255 is an empty record; on layer 0 bit 7 of y is the solid flag.
void readLayerCells(const uint8_t* p, MapTile* rec, int layers, size_t count, bool layer0,
                    int tpr) {
  const int rowMask = layer0 ? 0x7F : 0xFF;
  for (size_t i = 0; i < count; i++, p += 2, rec += layers) {
    const int x = p[0];
    const int y = p[1] & rowMask;
    const int solid = layer0 ? p[1] >> 7 : 0;
    const bool empty = x == 255;
    const int number = empty ? -1 : tpr > 0 ? x + y * tpr : UNRESOLVED_TILE;
    *rec = makeTile(number, empty ? -1 : 0, solid, x, y);
  }
}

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
  // Every missing byte of the tile section gives the same message.
  const size_t cells = static_cast<size_t>(width) * height;
  if (in.remaining() / 2 / static_cast<size_t>(layers) < cells) {
    message = "Invalid tile x pos!";
    return false;
  }

  map.tiles.reshapeForOverwrite(width, height, layers);
  map.groups.clear();
  const uint8_t* section = in.here();
  const size_t layerLength = 2 * cells;
  const int tpr = context.tilesPerRow;
  MapTile* records = map.tiles.records().data();
  for (size_t first = 0; first < cells; first += kBlockCells) {
    const size_t count = std::min(kBlockCells, cells - first);
    for (int k = 0; k < layers; k++) {
      readLayerCells(section + k * layerLength + 2 * first, records + first * layers + k, layers,
                     count, k == 0, tpr);
    }
  }
  return true;
}

namespace {

// The two bytes of one record, the solid bit aside; false with the refusal when the format
// cannot hold it.
bool encode(const MapTile& rec, int layer, int tpr, int& x, int& y, const char*& refusal) {
  namespace limits = format_limits;
  x = 255;
  y = 0;
  if (!format_detail::holdsTileWithSheet(rec)) return true;
  x = rec.x;
  y = rec.y;
  // The common case, a record whose x and y give its number back, needs no division.
  if (!(x + y * tpr == rec.number && tpr > 0)) {
    refusal = format_detail::storedPosition(rec, tpr, x, y);
    if (refusal) return false;
  }
  if (x == 255) {
    refusal = limits::kCompactColumn;
    return false;
  }
  if (layer == 0 && y > 127) {
    refusal = limits::kCompactRow;
    return false;
  }
  return true;
}

}  // namespace

bool writeCompact(const TileGrid& tiles, const FormatContext& context, std::vector<uint8_t>& out,
                  std::string& message) {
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
  const MapTile* records = tiles.records().data();
  for (size_t first = 0; first < cells; first += kBlockCells) {
    const size_t count = std::min(kBlockCells, cells - first);
    for (int k = 0; k < layers; k++) {
      uint8_t* p = section + k * layerLength + 2 * first;
      const MapTile* cell = records + first * layers;
      for (size_t i = 0; i < count; i++, p += 2, cell += layers) {
        int x = 255;
        int y = 0;
        const char* refusal = nullptr;
        if (!encode(cell[k], k, tpr, x, y, refusal)) {
          message = refusal;
          return false;
        }
        // The solid flag of a cell is that of any of its layers.
        if (k == 0) {
          uint32_t solid = 0;
          for (int j = 0; j < layers; j++) solid |= cell[j].solid;
          if (solid) y |= 0x80;
        }
        p[0] = static_cast<uint8_t>(x);
        p[1] = static_cast<uint8_t>(y);
      }
    }
  }
  return true;
}
