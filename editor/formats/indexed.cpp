// The indexed format (LEVEL_TYPE_INDEXED), a tile-type table and a fixed layer count S
// (context.fixedLayers), which the file does not store:
//
//   offset  size            field
//   0       4               width in cells, int32
//   4       4               height in cells, int32
//   8       4               tile-type count N, int32, at most 255
//   12      4*N             tile-type table: tile numbers, int32
//   12+4N   (4*S+1)*W*H     per cell in row order: S table indexes, int32 (-1 empty), one per
//                           layer, then the cell's solid byte
//
// Only numbers are stored, so every tile is on sheet 0. Without a tile sheet the reader keeps
// the numbers and leaves the positions unknown (x = y = 255).
#include <algorithm>
#include <utility>
#include <vector>

#include "editor/formats/byte_io.h"
#include "editor/formats/map_formats.h"

namespace {

constexpr int kMaxSize = 65535;
constexpr int kMaxTypes = 255;
constexpr int kMaxNumber = 4095;

// Finds why a cell section too short for the size it declares fails, without storing
// anything: the first index that cannot be read or lies past the table, or the first missing
// solid byte, whichever comes first in the file.
void diagnoseCells(ByteReader& in, size_t cells, int layers, int32_t tableSize,
                   std::string& message) {
  for (size_t i = 0; i < cells; i++) {
    for (int k = 0; k < layers; k++) {
      int32_t index = in.read32();
      if (in.unreadable(index) || index >= tableSize) {
        message = "Invalid tile in map!";
        return;
      }
    }
    if (in.getByte() < 0) {
      message = "Invalid solid byte in map!";
      return;
    }
  }
}

// Reads a cell section whose length has been checked.
bool readCells(const uint8_t* p, size_t cells, int layers, const std::vector<int32_t>& table,
               int tpr, MapTile* rec, std::string& message) {
  const int32_t tableSize = static_cast<int32_t>(table.size());
  // The record of every index, the empty one first: a cell's records are then looked up.
  const format_detail::SmallDivisor perRow(tpr);
  std::vector<MapTile> byIndex(table.size() + 1);
  for (int32_t i = -1; i < tableSize; i++) {
    // A negative entry is no tile, and one below what a record holds reads as -1; so does
    // the marker value, which is reserved for tiles read without sheets.
    int number = i < 0 || table[i] < -kMaxTileNumber ? -1 : table[i];
    if (number == UNRESOLVED_TILE) number = -1;
    byIndex[i + 1] = format_detail::tileOfNumber(number, i < 0 ? -1 : 0, 0, tpr, perRow);
  }
  const MapTile* lookup = byIndex.data() + 1;
  // The cells with `layerCount()` layers each; the usual four known to the compiler.
  auto readAll = [&](auto layerCount) {
    for (size_t i = 0; i < cells; i++) {
      MapTile* cell = rec;
      for (int k = 0; k < layerCount(); k++, p += 4, rec++) {
        const int32_t index = loadLE32(p);
        // An index past the table is rejected like one that cannot be read.
        if (index >= tableSize) return false;
        // Every negative index is the empty record; the sign fill avoids a branch.
        *rec = lookup[index | (index >> 31)];
      }
      cell->solid = *p++ != 0 ? 1 : 0;
    }
    return true;
  };
  const bool read = layers == 4 ? readAll([] { return 4; }) : readAll([layers] { return layers; });
  if (!read) message = "Invalid tile in map!";
  return read;
}

}  // namespace

bool readIndexed(const uint8_t* data, size_t size, const FormatContext& context, MapData& map,
                 std::string& message) {
  ByteReader in(data, size);
  int32_t width = in.read32();
  if (width <= 0 || width > kMaxSize) {
    message = "Invalid width/height in map!";
    return false;
  }
  int32_t height = in.read32();
  if (height <= 0 || height > kMaxSize) {
    message = "Invalid width/height in map!";
    return false;
  }
  int32_t count = in.read32();
  if (in.unreadable(count) || count > kMaxTypes) {
    message = "Invalid nTileTypes!";
    return false;
  }
  std::vector<int32_t> table;
  for (int32_t i = 0; i < count; i++) {
    int32_t number = in.read32();
    if (in.unreadable(number) || number > kMaxNumber) {
      message = "Invalid tile type!";
      return false;
    }
    table.push_back(number);
  }

  const int layers = context.fixedLayers;
  const size_t cells = static_cast<size_t>(width) * height;
  const size_t cellLength = 4 * static_cast<size_t>(layers) + 1;
  if (in.remaining() / cellLength < cells) {
    diagnoseCells(in, cells, layers, static_cast<int32_t>(table.size()), message);
    return false;
  }

  map.tiles.reshapeForOverwrite(width, height, layers);
  map.groups.clear();
  return readCells(in.here(), cells, layers, table, context.tilesPerRow,
                   map.tiles.records().data(), message);
}

std::string format_limits::indexedLayersRefusal(int fixedLayers, int layer) {
  return "This format stores exactly " + std::to_string(fixedLayers) +
         " layers, and Layer " + std::to_string(layer) + " of the map holds tiles.";
}

bool writeIndexed(const TileGrid& tiles, const FormatContext& context, std::vector<uint8_t>& out,
                  std::string& message) {
  namespace limits = format_limits;
  const int width = tiles.width();
  const int height = tiles.height();
  const int layers = tiles.layers();
  if (width > kMaxSize || height > kMaxSize) {
    message = limits::kWideSize;
    return false;
  }

  // The table lists the distinct numbers of all layers in order of first appearance, walking
  // layer by layer and each layer in row order. The grid is walked cell by cell instead, so
  // each number keeps the smallest (layer, cell) key at which it was met, and the numbers are
  // then ordered by that key. Layers beyond the file's count are not written: they must be
  // empty, or the save would lose their tiles.
  const int fileLayers = context.fixedLayers;
  const size_t cells = static_cast<size_t>(width) * height;
  const int tpr = context.tilesPerRow;
  constexpr size_t kUnseen = SIZE_MAX;
  std::vector<size_t> firstKey(kMaxNumber + 1, kUnseen);
  int distinct = 0;
  int firstLostLayer = layers;
  const MapTile* rec = tiles.records().data();
  for (size_t i = 0; i < cells; i++) {
    for (int k = 0; k < layers; k++, rec++) {
      int number = -1;
      if (const char* refusal = format_detail::storedNumber(*rec, tpr, number)) {
        message = refusal;
        return false;
      }
      if (number < 0) continue;
      if (k >= fileLayers) {
        firstLostLayer = std::min(firstLostLayer, k);
        continue;
      }
      if (number > kMaxNumber) {
        message = limits::kIndexedNumber;
        return false;
      }
      const size_t key = static_cast<size_t>(k) * cells + i;
      if (firstKey[number] == kUnseen) {
        if (++distinct > kMaxTypes) {
          message = limits::kIndexedTypes;
          return false;
        }
        firstKey[number] = key;
      } else if (key < firstKey[number]) {
        firstKey[number] = key;
      }
    }
  }
  if (firstLostLayer < layers) {
    message = limits::indexedLayersRefusal(fileLayers, firstLostLayer);
    return false;
  }
  std::vector<std::pair<size_t, int>> order;
  for (int n = 0; n <= kMaxNumber; n++)
    if (firstKey[n] != kUnseen) order.emplace_back(firstKey[n], n);
  std::sort(order.begin(), order.end());
  std::vector<int32_t> indexOf(kMaxNumber + 1, -1);
  for (size_t t = 0; t < order.size(); t++) indexOf[order[t].second] = static_cast<int32_t>(t);

  out.clear();
  ByteWriter w(out);
  w.put32(width);
  w.put32(height);
  w.put32(static_cast<int32_t>(order.size()));
  for (const auto& entry : order) w.put32(entry.second);
  const size_t cellLength = 4 * static_cast<size_t>(fileLayers) + 1;
  uint8_t* p = w.extend(cellLength * cells);
  const MapTile* cell = tiles.records().data();
  // Layers the map lacks are written empty.
  const int written = std::min(layers, fileLayers);
  for (size_t i = 0; i < cells; i++, cell += layers) {
    for (int k = 0; k < written; k++, p += 4) {
      int number = -1;
      format_detail::storedNumber(cell[k], tpr, number);
      storeLE32(p, number >= 0 ? indexOf[number] : -1);
    }
    for (int k = written; k < fileLayers; k++, p += 4) storeLE32(p, -1);
    *p++ = cell[0].solid ? 1 : 0;
  }
  return true;
}
