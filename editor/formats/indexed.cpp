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
#include <array>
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
    int number = i < 0 ? -1 : static_cast<int16_t>(table[i]);
    // The marker value is reserved for tiles read without sheets; stored, it is no tile.
    if (number == UNRESOLVED_TILE) number = -1;
    uint8_t x = 255;
    uint8_t y = 255;
    if (tpr > 0) {
      x = static_cast<uint8_t>(perRow.remainder(number));
      y = static_cast<uint8_t>(perRow.quotient(number));
    }
    format_detail::storeTile(&byIndex[i + 1], static_cast<uint16_t>(number),
                             static_cast<uint16_t>(i < 0 ? -1 : 0), 0, x, y);
  }
  const MapTile* lookup = byIndex.data() + 1;
  for (size_t i = 0; i < cells; i++) {
    MapTile* cell = rec;
    for (int k = 0; k < layers; k++, p += 4, rec++) {
      const int32_t index = loadLE32(p);
      // An index past the table is rejected like one that cannot be read.
      if (index >= tableSize) {
        message = "Invalid tile in map!";
        return false;
      }
      // Every negative index is the empty record; the sign fill avoids a branch.
      *rec = lookup[index | (index >> 31)];
    }
    cell->solid = *p++ != 0 ? 1 : 0;
  }
  return true;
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

namespace {

// The indexed file of a map in the common case: no record waits for its number, every number
// is at most kMaxNumber, and there are at most kMaxTypes of them. False, leaving `out`
// unspecified, otherwise; the caller then takes the careful way, which finds the refusal.
bool writeIndexedQuickly(const TileGrid& tiles, int fileLayers, std::vector<uint8_t>& out) {
  const size_t cells = static_cast<size_t>(tiles.width()) * tiles.height();
  const int layers = tiles.layers();
  const MapTile* records = tiles.records().data();

  // The smallest (layer, cell) key at which each number appears (see the careful way), in a
  // table with one more slot, kOther, that takes the negative numbers and those too large.
  constexpr size_t kUnseen = SIZE_MAX;
  constexpr uint32_t kOther = kMaxNumber + 1;
  std::vector<size_t> firstKey(kOther + 1, kUnseen);
  bool tooLarge = false;
  bool unresolved = false;
  const MapTile* rec = records;
  for (size_t i = 0; i < cells; i++) {
    for (int k = 0; k < layers; k++, rec++) {
      const int number = rec->number;
      tooLarge |= number > kMaxNumber;
      unresolved |= number == UNRESOLVED_TILE;
      const uint32_t slot = static_cast<uint32_t>(number) <= kMaxNumber ? number : kOther;
      const size_t key = static_cast<size_t>(k) * cells + i;
      firstKey[slot] = std::min(firstKey[slot], key);
    }
  }
  if (tooLarge || unresolved) return false;
  std::vector<std::pair<size_t, int>> order;
  for (uint32_t n = 0; n < kOther; n++)
    if (firstKey[n] != kUnseen) order.emplace_back(firstKey[n], static_cast<int>(n));
  if (order.size() > static_cast<size_t>(kMaxTypes)) return false;
  std::sort(order.begin(), order.end());
  // The index of every number, -1 for kOther (negative numbers: empty records).
  std::vector<int32_t> indexOf(kOther + 1, -1);
  for (size_t t = 0; t < order.size(); t++) indexOf[order[t].second] = static_cast<int32_t>(t);

  const size_t cellLength = 4 * static_cast<size_t>(fileLayers) + 1;
  const size_t tableEnd = 12 + 4 * order.size();
  // Every byte is written below; resizing without clearing keeps them from being zeroed first.
  out.resize(tableEnd + cellLength * cells);
  uint8_t* p = out.data();
  storeLE32(p, tiles.width());
  storeLE32(p + 4, tiles.height());
  storeLE32(p + 8, static_cast<int32_t>(order.size()));
  for (size_t t = 0; t < order.size(); t++) storeLE32(p + 12 + 4 * t, order[t].second);
  p += tableEnd;
  // Layers the map lacks are written empty; layers beyond the file's count are not written.
  const int written = std::min(layers, fileLayers);
  const MapTile* cell = records;
  for (size_t i = 0; i < cells; i++, cell += layers) {
    for (int k = 0; k < written; k++, p += 4) {
      const uint32_t number = static_cast<uint32_t>(cell[k].number);
      storeLE32(p, indexOf[number <= kMaxNumber ? number : kOther]);
    }
    for (int k = written; k < fileLayers; k++, p += 4) storeLE32(p, -1);
    *p++ = cell[0].solid ? 1 : 0;
  }
  return true;
}

}  // namespace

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

  if (writeIndexedQuickly(tiles, context.fixedLayers, out)) return true;

  // The table lists the distinct numbers of all layers in order of first appearance, walking
  // layer by layer and each layer in row order. The grid is walked cell by cell instead, so
  // each number keeps the smallest (layer, cell) key at which it was met, and the numbers are
  // then ordered by that key.
  const size_t cells = static_cast<size_t>(width) * height;
  const int tpr = context.tilesPerRow;
  constexpr size_t kUnseen = SIZE_MAX;
  std::array<size_t, kMaxNumber + 1> firstKey;
  firstKey.fill(kUnseen);
  int distinct = 0;
  const MapTile* rec = tiles.records().data();
  for (size_t i = 0; i < cells; i++) {
    for (int k = 0; k < layers; k++, rec++) {
      int number = 0;
      if (!format_detail::tileNumber(*rec, tpr, number)) {
        message = limits::kSheetsNeeded;
        return false;
      }
      if (number < 0) continue;
      if (number > kMaxNumber) {
        message = limits::kIndexedNumber;
        return false;
      }
      size_t key = static_cast<size_t>(k) * cells + i;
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
  std::vector<std::pair<size_t, int>> order;
  for (int n = 0; n <= kMaxNumber; n++)
    if (firstKey[n] != kUnseen) order.emplace_back(firstKey[n], n);
  std::sort(order.begin(), order.end());
  std::array<int32_t, kMaxNumber + 1> indexOf{};
  for (size_t t = 0; t < order.size(); t++) indexOf[order[t].second] = static_cast<int32_t>(t);

  const int fileLayers = context.fixedLayers;
  out.clear();
  ByteWriter w(out);
  w.put32(width);
  w.put32(height);
  w.put32(static_cast<int32_t>(order.size()));
  for (const auto& entry : order) w.put32(entry.second);
  const size_t cellLength = 4 * static_cast<size_t>(fileLayers) + 1;
  uint8_t* p = w.extend(cellLength * cells);
  const MapTile* cell = tiles.records().data();
  for (size_t i = 0; i < cells; i++, cell += layers) {
    // Layers the map lacks are written empty; layers beyond the file's count are not written.
    for (int k = 0; k < fileLayers; k++, p += 4) {
      int number = -1;
      if (k < layers) format_detail::tileNumber(cell[k], tpr, number);
      storeLE32(p, number >= 0 ? indexOf[number] : -1);
    }
    *p++ = cell[0].solid ? 1 : 0;
  }
  return true;
}
