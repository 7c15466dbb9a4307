// The wide format (LEVEL_TYPE_WIDE), 32-bit tile numbers and solids per layer:
//
//   offset  size       field
//   0       4          width in cells, int32
//   4       4          height in cells, int32
//   8       4          layer count L, int32
//   12      6*W*H*L    per layer, per cell in row order: tile number int32 (-1 empty), sheet
//                      byte, solid byte
//
// The reader keeps the low 16 bits of the number. Without a tile sheet it keeps number and
// sheet and leaves the position unknown (x = y = 255).
#include <algorithm>

#include "editor/formats/byte_io.h"
#include "editor/formats/map_formats.h"

namespace {

using format_detail::kBlockCells;

constexpr int kMaxSize = 65535;
constexpr int kMaxLayers = 4095;
constexpr size_t kRecordLength = 6;

}  // namespace

bool readWide(const uint8_t* data, size_t size, const FormatContext& context, MapData& map,
              std::string& message) {
  ByteReader in(data, size);
  int32_t width = in.read32();
  if (width <= 0 || width > kMaxSize) {
    message = "Invalid width in map!";
    return false;
  }
  int32_t height = in.read32();
  if (height <= 0 || height > kMaxSize) {
    message = "Invalid height in map!";
    return false;
  }
  int32_t layers = in.read32();
  if (layers < 1 || layers > kMaxLayers) {
    message = "Invalid number of layers in map!";
    return false;
  }

  // A record is always whole unless the file ends inside it, so for a short file the field
  // at which reading would stop follows from the length alone.
  const size_t cells = static_cast<size_t>(width) * height;
  if (in.remaining() / kRecordLength / static_cast<size_t>(layers) < cells) {
    switch (in.remaining() % kRecordLength) {
      case 4:
        message = "Invalid sheet in map!";
        break;
      case 5:
        message = "Invalid solid in map!";
        break;
      default:
        message = "Invalid tile in map!";
        break;
    }
    return false;
  }

  map.tiles.reshapeForOverwrite(width, height, layers);
  map.groups.clear();
  const uint8_t* section = in.here();
  const size_t layerLength = kRecordLength * cells;
  const int tpr = context.tilesPerRow;
  const format_detail::SmallDivisor perRow(tpr);
  MapTile* records = map.tiles.records().data();
  for (size_t first = 0; first < cells; first += kBlockCells) {
    const size_t count = std::min(kBlockCells, cells - first);
    for (int k = 0; k < layers; k++) {
      const uint8_t* p = section + k * layerLength + kRecordLength * first;
      MapTile* rec = records + first * layers + k;
      for (size_t i = 0; i < count; i++, p += kRecordLength, rec += layers) {
        int number = static_cast<int16_t>(p[0] | (p[1] << 8));
        // The marker value is reserved for tiles read without sheets; stored, it is no tile.
        if (number == UNRESOLVED_TILE) number = -1;
        uint8_t x = 255;
        uint8_t y = 255;
        if (tpr > 0) {
          x = static_cast<uint8_t>(perRow.remainder(number));
          y = static_cast<uint8_t>(perRow.quotient(number));
        }
        format_detail::storeTile(rec, static_cast<uint16_t>(number), p[4], p[5] != 0 ? 1 : 0,
                                 x, y);
      }
    }
  }
  return true;
}

bool writeWide(const TileGrid& tiles, const FormatContext& context, std::vector<uint8_t>& out,
               std::string& message) {
  namespace limits = format_limits;
  const int width = tiles.width();
  const int height = tiles.height();
  const int layers = tiles.layers();
  if (width > kMaxSize || height > kMaxSize) {
    message = limits::kWideSize;
    return false;
  }
  if (layers > kMaxLayers) {
    message = limits::kWideLayers;
    return false;
  }

  const size_t cells = static_cast<size_t>(width) * height;
  const size_t layerLength = kRecordLength * cells;
  out.clear();
  ByteWriter w(out);
  w.put32(width);
  w.put32(height);
  w.put32(layers);
  uint8_t* section = w.extend(layerLength * layers);
  const int tpr = context.tilesPerRow;
  const MapTile* records = tiles.records().data();
  for (size_t first = 0; first < cells; first += kBlockCells) {
    const size_t count = std::min(kBlockCells, cells - first);
    for (int k = 0; k < layers; k++) {
      uint8_t* p = section + k * layerLength + kRecordLength * first;
      const MapTile* rec = records + first * layers + k;
      for (size_t i = 0; i < count; i++, p += kRecordLength, rec += layers) {
        int number = rec->number;
        if (number == UNRESOLVED_TILE && !format_detail::tileNumber(*rec, tpr, number)) {
          message = limits::kSheetsNeeded;
          return false;
        }
        if (number >= 0 && rec->sheet > 255) {
          message = limits::kSheetIndex;
          return false;
        }
        storeLE32(p, number);
        p[4] = static_cast<uint8_t>(rec->sheet);
        p[5] = rec->solid;
      }
    }
  }
  return true;
}
