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
#include <vector>

#include "editor/formats/byte_io.h"
#include "editor/formats/map_formats.h"

namespace {

using format_detail::kBlockCells;

constexpr int kMaxSize = 65535;
constexpr int kMaxLayers = 4095;
constexpr size_t kRecordLength = 6;

// The sheet position of a record's 16-bit number as this format's reader stores it: column
// (number mod tpr) in the low byte and row (number div tpr) in the high byte, each cut to a
// byte, with C++'s truncating division of the signed number; 255, 255 without sheets.
uint32_t readPosition(uint32_t number, int tpr, const format_detail::SmallDivisor& perRow) {
  if (tpr <= 0) return 0xFFFF;
  const int n = static_cast<int16_t>(number);
  return static_cast<uint8_t>(perRow.remainder(n)) |
         static_cast<uint32_t>(static_cast<uint8_t>(perRow.quotient(n))) << 8;
}

constexpr size_t kPositionTableSize = 65536;

std::vector<uint16_t> positionTable(int tpr) {
  std::vector<uint16_t> table(kPositionTableSize);
  const format_detail::SmallDivisor perRow(tpr);
  for (uint32_t n = 0; n < kPositionTableSize; n++)
    table[n] = static_cast<uint16_t>(readPosition(n, tpr, perRow));
  return table;
}

// Reads the section of a file whose length has been checked; position(number) gives the
// sheet position of a 16-bit number (see readPosition).
template <typename Position>
void readRecords(const uint8_t* section, size_t cells, int layers, MapTile* records,
                 Position position) {
  const size_t layerLength = kRecordLength * cells;
  const uint32_t unresolved = static_cast<uint16_t>(UNRESOLVED_TILE);
  for (size_t first = 0; first < cells; first += kBlockCells) {
    const size_t count = std::min(kBlockCells, cells - first);
    for (int k = 0; k < layers; k++) {
      const uint8_t* p = section + k * layerLength + kRecordLength * first;
      MapTile* rec = records + first * layers + k;
      for (size_t i = 0; i < count; i++, p += kRecordLength, rec += layers) {
        uint32_t number = static_cast<uint32_t>(p[0] | p[1] << 8);
        // The marker value is reserved for tiles read without sheets; stored, it is no tile.
        number = number == unresolved ? 0xFFFF : number;
        const uint64_t xy = position(number);
        // Solid 1 for any byte but 0, without a branch.
        const uint64_t solid = (p[5] + 255u) >> 8;
        format_detail::storeRecord(rec, number | uint64_t{p[4]} << 16 | solid << 32 | xy << 40);
      }
    }
  }
}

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
  const int tpr = context.tilesPerRow;
  MapTile* records = map.tiles.records().data();
  // A big map looks each number's sheet position up instead of dividing.
  if (cells * static_cast<size_t>(layers) >= kPositionTableSize) {
    const std::vector<uint16_t> table = positionTable(tpr);
    const uint16_t* const lookup = table.data();
    readRecords(in.here(), cells, layers, records,
                [lookup](uint32_t number) -> uint32_t { return lookup[number]; });
  } else {
    const format_detail::SmallDivisor perRow(tpr);
    readRecords(in.here(), cells, layers, records, [tpr, &perRow](uint32_t number) -> uint32_t {
      return readPosition(number, tpr, perRow);
    });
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
