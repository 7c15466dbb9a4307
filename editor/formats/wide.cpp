// The wide format (LEVEL_TYPE_WIDE), 32-bit tile numbers and solids per layer:
//
//   offset  size       field
//   0       4          width in cells, int32
//   4       4          height in cells, int32
//   8       4          layer count L, int32
//   12      6*W*H*L    per layer, per cell in row order: tile number int32 (-1 empty), sheet
//                      byte, solid byte
//
// A number that a tile record cannot hold (beyond 24 bits) is refused. Without a tile sheet the
// reader keeps number and sheet and leaves the position unknown (x = y = 255).
#include <algorithm>
#include <vector>

#include "editor/formats/byte_io.h"
#include "editor/formats/map_formats.h"

namespace {

using format_detail::kBlockCells;

constexpr int kMaxSize = 65535;
constexpr int kMaxLayers = 4095;
constexpr size_t kRecordLength = 6;

// The sheet position of a number as the reader stores it: column in the low byte, row in the
// high one, each cut to a byte; 255, 255 without sheets.
uint16_t positionOf(int number, int tpr, const format_detail::SmallDivisor& perRow) {
  if (tpr <= 0) return 0xFFFF;
  return static_cast<uint16_t>(static_cast<uint8_t>(perRow.remainder(number)) |
                               static_cast<uint8_t>(perRow.quotient(number)) << 8);
}

// A big map looks the positions of the numbers -1 to 65534, the common ones, up in a table
// (at number + 1) instead of dividing.
constexpr uint32_t kTableSize = 65536;

// Reads `count` records of `chains` neighbouring layers the quick way: layer j's records from
// p + j * layerLength into rec + j, rec + j + layers, ...; the layers side by side, so that a
// cell's records are written together. False when a number does not lie in the table (one
// past it, or below -1, which takes in the marker value and the numbers out of range); those
// layers are then to be read the careful way.
template <int chains>
bool readLayersQuickly(const uint8_t* p, size_t layerLength, MapTile* rec, int layers,
                       size_t count, const uint16_t* table) {
  uint32_t outside = 0;
  for (size_t i = 0; i < count; i++, p += kRecordLength, rec += layers) {
    for (int j = 0; j < chains; j++) {
      const uint8_t* q = p + j * layerLength;
      const int number = loadLE32(q);
      const uint32_t index = static_cast<uint32_t>(number + 1);
      outside |= index;
      const uint64_t xy = table[index & (kTableSize - 1)];
      rec[j] = tileFromBits((static_cast<uint64_t>(static_cast<uint32_t>(number)) & 0xFFFFFF) |
                            static_cast<uint64_t>(q[5] != 0) << 24 |
                            static_cast<uint64_t>(q[4]) << 32 | xy << 48);
    }
  }
  return (outside >> 16) == 0;
}

// The careful way: the numbers are or-ed into `outOfRange` after moving the 24-bit range to
// 0 ... 2^24 - 1, so that any bit above it means a number out of range.
void readLayerCarefully(const uint8_t* p, MapTile* rec, int layers, size_t count, int tpr,
                        const format_detail::SmallDivisor& perRow, uint32_t& outOfRange) {
  for (size_t i = 0; i < count; i++, p += kRecordLength, rec += layers) {
    int number = loadLE32(p);
    const uint32_t shifted = static_cast<uint32_t>(number) + (1u << 23);
    outOfRange |= shifted;
    // The marker value is reserved for tiles read without sheets; stored, it is no tile. So is
    // a number out of range here, as the file is refused afterwards.
    if (number == UNRESOLVED_TILE || (shifted >> 24) != 0) number = -1;
    const uint32_t xy = positionOf(number, tpr, perRow);
    *rec = makeTile(number, p[4], p[5] != 0, static_cast<int>(xy & 0xFF),
                    static_cast<int>(xy >> 8));
  }
}

// Reads the section of a file whose length has been checked. False when a stored number lies
// outside what a record holds.
bool readRecords(const uint8_t* section, size_t cells, int layers, MapTile* records, int tpr) {
  const format_detail::SmallDivisor perRow(tpr);
  const size_t layerLength = kRecordLength * cells;
  std::vector<uint16_t> table;
  if (cells * static_cast<size_t>(layers) >= kTableSize) {
    table.resize(kTableSize);
    for (uint32_t i = 0; i < kTableSize; i++)
      table[i] = positionOf(static_cast<int>(i) - 1, tpr, perRow);
  }
  uint32_t outOfRange = 0;
  for (size_t first = 0; first < cells; first += kBlockCells) {
    const size_t count = std::min(kBlockCells, cells - first);
    for (int k = 0; k < layers;) {
      const int chains = layers - k >= 4 ? 4 : 1;
      const uint8_t* p = section + k * layerLength + kRecordLength * first;
      MapTile* rec = records + first * layers + k;
      const bool quick =
          !table.empty() &&
          (chains == 4
               ? readLayersQuickly<4>(p, layerLength, rec, layers, count, table.data())
               : readLayersQuickly<1>(p, layerLength, rec, layers, count, table.data()));
      if (!quick) {
        for (int j = 0; j < chains; j++)
          readLayerCarefully(p + j * layerLength, rec + j, layers, count, tpr, perRow,
                             outOfRange);
      }
      k += chains;
    }
  }
  return (outOfRange >> 24) == 0;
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
  if (!readRecords(in.here(), cells, layers, map.tiles.records().data(), context.tilesPerRow)) {
    message = "Invalid tile in map!";
    return false;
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
        int number = -1;
        if (const char* refusal = format_detail::storedNumber(*rec, tpr, number)) {
          message = refusal;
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
