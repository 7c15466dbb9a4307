// The tagged format (LEVEL_TYPE_TAGGED), the default:
//
//   offset  size       field
//   0       4          magic "QV3!" (the reader also takes "QV2!", which has no groups)
//   4       2          width in cells, int16
//   6       2          height in cells, int16
//   8       1          layer count L
//   9       W*H        solid section, one byte per cell in row order: 1 solid, 0 not
//   ...     variable   tile section: per layer, per cell in row order, one entry: a flag byte,
//                      and when its bit 0 is set the sheet column, row and sheet, one byte each
//   ...     2          group count G, int16 (magic "QV3!" only)
//   ...     12*G       groups: type int32, x, y, width, height int16
//
// The grid is filled and read cell by cell with one cursor per layer section, so that both
// sides walk the grid in its own order.
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "editor/formats/byte_io.h"
#include "editor/formats/map_formats.h"

namespace {

using format_detail::kBlockCells;

constexpr int kMaxSize = 32767;
constexpr int kMaxLayers = 255;

// Walks the tile section without storing anything. On success `layerStart` holds the offset
// (from `section`) at which each layer's entries begin and `end` the offset after the last.
bool measureTileSection(const uint8_t* section, size_t size, size_t cells, int layers,
                        std::vector<size_t>& layerStart, size_t& end) {
  size_t pos = 0;
  layerStart.resize(layers);
  for (int k = 0; k < layers; k++) {
    layerStart[k] = pos;
    for (size_t i = 0; i < cells; i++) {
      if (pos >= size) return false;
      pos += 1 + 3 * (section[pos] & 1);
    }
  }
  if (pos > size) return false;
  end = pos;
  return true;
}

// The sheet column and row that a tile record is written with.
inline void position(const MapTile& t, int tpr, const format_detail::SmallDivisor& perRow,
                     int& x, int& y) {
  if (t.number >= 0 && tpr > 0) {
    x = perRow.remainder(t.number);
    y = perRow.quotient(t.number);
  } else {
    format_detail::sheetPosition(t, tpr, x, y);
  }
}

// Why a tile record cannot be written, or null when it can.
const char* checkTile(const MapTile& t, int tpr, const format_detail::SmallDivisor& perRow) {
  namespace limits = format_limits;
  int x = 0;
  int y = 0;
  if (t.number >= 0 && tpr > 0) {
    x = perRow.remainder(t.number);
    y = perRow.quotient(t.number);
  } else if (!format_detail::sheetPosition(t, tpr, x, y)) {
    return limits::kSheetsNeeded;
  }
  if (x > 255 || y > 255) return limits::kTilePosition;
  if (t.sheet > 255) return limits::kSheetIndex;
  return nullptr;
}

}  // namespace

bool readTagged(const uint8_t* data, size_t size, const FormatContext& context, MapData& map,
                std::string& message) {
  ByteReader in(data, size);
  int m0 = in.getByte();
  int m1 = in.getByte();
  int version = in.getByte();
  int m3 = in.getByte();
  if (m0 != 'Q' || m1 != 'V' || (version != '2' && version != '3') || m3 != '!') {
    message = "Not an Tilvane map!";
    return false;
  }
  int width = in.read16();
  int height = in.read16();
  if (width < 1 || height < 1) {
    message = "Invalid width/height in map!";
    return false;
  }
  int layers = in.getByte();
  if (layers < 1 || layers > 4095) {
    message = "Invalid number of layers!";
    return false;
  }

  // Every cell has a solid byte and at least one flag byte per layer; only then is the grid
  // small enough to be worth measuring exactly.
  const size_t cells = static_cast<size_t>(width) * height;
  const size_t solidStart = in.position();
  std::vector<size_t> layerStart;
  size_t tileEnd = 0;
  if (in.remaining() / (static_cast<size_t>(layers) + 1) < cells ||
      !measureTileSection(data + solidStart + cells, in.remaining() - cells, cells, layers,
                          layerStart, tileEnd)) {
    message = "Premature end of file!";
    return false;
  }

  map.tiles.reshapeForOverwrite(width, height, layers);
  map.groups.clear();
  const uint8_t* solids = data + solidStart;
  const uint8_t* section = solids + cells;
  const uint8_t* const end = data + size;
  std::vector<const uint8_t*> cursor(layers);
  for (int k = 0; k < layers; k++) cursor[k] = section + layerStart[k];
  const int tpr = context.tilesPerRow;
  MapTile* records = map.tiles.records().data();
  // One entry of layer k for cell `cell`; returns the cursor moved past it. Four bytes are
  // read whether the entry has them or not, except at the very end of the file, so that
  // choosing between an empty and a full entry needs no branch.
  auto entry = [&](const uint8_t* p, size_t cell, int k) {
    uint8_t e[4] = {p[0], 255, 255, 255};
    if (end - p >= 4 || (p[0] & 1)) std::memcpy(e, p, 4);
    const bool has = e[0] & 1;
    const uint16_t empty = format_detail::maskIf(!has);
    const int number = tpr > 0 ? e[1] + e[2] * tpr : UNRESOLVED_TILE;
    const uint8_t solid = k == 0 && solids[cell] == 1 ? 1 : 0;
    format_detail::storeTile(records + cell * layers + k, static_cast<uint16_t>(number) | empty,
                             e[3] | empty, solid, e[1] | static_cast<uint8_t>(empty),
                             e[2] | static_cast<uint8_t>(empty));
    return p + (has ? 4 : 1);
  };
  for (size_t first = 0; first < cells; first += kBlockCells) {
    const size_t last = first + std::min(kBlockCells, cells - first);
    int k = 0;
    // Each layer's entries are a chain in which an entry's length decides where the next
    // starts; four chains are walked side by side so that they overlap.
    for (; k + 4 <= layers; k += 4) {
      const uint8_t* p0 = cursor[k];
      const uint8_t* p1 = cursor[k + 1];
      const uint8_t* p2 = cursor[k + 2];
      const uint8_t* p3 = cursor[k + 3];
      for (size_t i = first; i < last; i++) {
        p0 = entry(p0, i, k);
        p1 = entry(p1, i, k + 1);
        p2 = entry(p2, i, k + 2);
        p3 = entry(p3, i, k + 3);
      }
      cursor[k] = p0;
      cursor[k + 1] = p1;
      cursor[k + 2] = p2;
      cursor[k + 3] = p3;
    }
    for (; k < layers; k++) {
      const uint8_t* p = cursor[k];
      for (size_t i = first; i < last; i++) p = entry(p, i, k);
      cursor[k] = p;
    }
  }
  in.skip(cells + tileEnd);

  if (version == '3') {
    // The group section has no end-of-file checks: a value past the end reads as -1.
    int count = in.read16();
    for (int g = 0; g < count; g++) {
      MapGroup group{};
      group.type = in.read32();
      group.x = in.read16();
      group.y = in.read16();
      group.width = in.read16();
      group.height = in.read16();
      group.layer = 0;
      map.groups.push_back(group);
    }
  }
  return true;
}

namespace {

using format_detail::loadRecord;

// The tagged file of a map in the common case: sheets are loaded (tpr > 0), no record waits for
// its sheet position, and every tile fits the format. False, leaving `out` unspecified, when a
// record does not; the caller then takes the careful way, which finds the refusal.
//
// Records are read as their first four bytes: number in the low half, sheet in the high one
// (little-endian only; other machines always take the careful way).
bool writeTaggedQuickly(const TileGrid& tiles, const std::vector<MapGroup>& groups, int tpr,
                        std::vector<uint8_t>& out) {
  if constexpr (std::endian::native != std::endian::little) return false;
  const size_t cells = static_cast<size_t>(tiles.width()) * tiles.height();
  const int layers = tiles.layers();
  const MapTile* records = tiles.records().data();

  // The entry of every 16-bit number except for its sheet byte: flag 1, sheet column and row.
  // Worked out once, as the map has many more records than a sheet has tiles. Marks that send
  // the map the careful way: kTooFar for a position past 255, kUnresolved for the number of a
  // record read without sheets. (kTooFar on the number of an empty record whose sheet alone is
  // negative sends it that way too, needlessly but rarely.)
  constexpr uint32_t kTooFar = 0x80000000;
  constexpr uint32_t kUnresolved = 0x40000000;
  std::vector<uint32_t> entryOf(65536, 0);
  const format_detail::SmallDivisor perRow(tpr);
  for (int n = 0; n < 32768; n++) {
    const int x = perRow.remainder(n);
    const int y = perRow.quotient(n);
    entryOf[n] = x > 255 || y > 255 ? kTooFar : static_cast<uint32_t>(1 | x << 8 | y << 16);
  }
  entryOf[static_cast<uint16_t>(UNRESOLVED_TILE)] = kUnresolved;

  // Each layer's entries are first written into room for the longest they can be (four bytes
  // per cell), then moved together. An entry is stored as four bytes whatever its length, so
  // an empty one spills three bytes into the entries after it, which are written later, or at
  // the end of a layer into the unused rest of its room. The buffer is resized without
  // clearing, as every byte that stays is written.
  const size_t room = 4 * cells;
  out.resize(9 + cells + room * layers);
  uint8_t* const header = out.data();
  uint8_t* const solids = header + 9;
  uint8_t* const section = solids + cells;
  // A record holds a tile when neither its number nor its sheet is negative.
  constexpr uint32_t kSignBits = 0x80008000;
  // The marks met, and bits 24 to 31 of the tiles' sheets.
  uint32_t marks = 0;
  uint32_t sheetHigh = 0;
  std::vector<uint8_t*> cursor(layers);
  for (int k = 0; k < layers; k++) cursor[k] = section + room * k;
  // The records of each cell of the block or-ed together, for the solid byte.
  uint64_t anyOf[kBlockCells];
  for (size_t first = 0; first < cells; first += kBlockCells) {
    const size_t count = std::min(kBlockCells, cells - first);
    std::fill(anyOf, anyOf + count, 0);
    for (int k = 0; k < layers; k++) {
      uint8_t* p = cursor[k];
      const MapTile* cell = records + first * layers + k;
      for (size_t i = 0; i < count; i++, cell += layers) {
        const uint64_t record = loadRecord(cell);
        const uint32_t v = static_cast<uint32_t>(record);
        const uint32_t tile = 0 - static_cast<uint32_t>((v & kSignBits) == 0);  // all ones
        const uint32_t entry = entryOf[v & 0xFFFF];
        marks |= entry;
        sheetHigh |= v & tile;
        anyOf[i] |= record;
        const uint32_t bytes = (entry | (v & 0xFF0000) << 8) & tile;
        std::memcpy(p, &bytes, 4);
        p += 1 + (tile & 3);
      }
      cursor[k] = p;
    }
    // A cell is solid when any of its layers is.
    for (size_t i = 0; i < count; i++) solids[first + i] = (anyOf[i] >> 32 & 0xFF) != 0;
  }
  if ((marks & (kTooFar | kUnresolved)) != 0 || (sheetHigh >> 24) != 0) return false;

  size_t sectionLength = 0;
  for (int k = 0; k < layers; k++) {
    const size_t length = static_cast<size_t>(cursor[k] - (section + room * k));
    std::memmove(section + sectionLength, section + room * k, length);
    sectionLength += length;
  }
  out.resize(9 + cells + sectionLength + 2 + 12 * groups.size());
  uint8_t* const start = out.data();

  std::memcpy(start, "QV3!", 4);
  auto put16 = [](uint8_t* p, int value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
  };
  put16(start + 4, tiles.width());
  put16(start + 6, tiles.height());
  start[8] = static_cast<uint8_t>(layers);
  uint8_t* g = start + 9 + cells + sectionLength;
  put16(g, static_cast<int>(groups.size()));
  g += 2;
  for (const MapGroup& group : groups) {
    storeLE32(g, group.type);
    put16(g + 4, group.x);
    put16(g + 6, group.y);
    put16(g + 8, group.width);
    put16(g + 10, group.height);
    g += 12;
  }
  return true;
}

}  // namespace

bool writeTagged(const TileGrid& tiles, const std::vector<MapGroup>& groups,
                 const FormatContext& context, std::vector<uint8_t>& out, std::string& message) {
  using format_detail::holdsTileWithSheet;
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
  if (groups.size() > static_cast<size_t>(kMaxSize)) {
    message = limits::kGroups;
    return false;
  }
  for (const MapGroup& g : groups) {
    auto fits = [](int32_t v) { return v >= INT16_MIN && v <= INT16_MAX; };
    if (!fits(g.x) || !fits(g.y) || !fits(g.width) || !fits(g.height)) {
      message = limits::kGroups;
      return false;
    }
  }

  const int tpr = context.tilesPerRow;
  if (tpr > 0 && writeTaggedQuickly(tiles, groups, tpr, out)) return true;

  // First pass: the limits of every tile and the length of each layer's entries.
  const size_t cells = static_cast<size_t>(width) * height;
  const format_detail::SmallDivisor perRow(tpr);
  std::vector<size_t> tileCount(layers, 0);
  const MapTile* records = tiles.records().data();
  // Without sheets, or at the first sign of trouble, every tile is checked one by one for the
  // exact refusal; the common case only gathers the counts and one "something is wrong" bit.
  bool suspect = tpr <= 0;
  if (!suspect) {
    const MapTile* rec = records;
    for (size_t i = 0; i < cells && !suspect; i++) {
      bool bad = false;
      for (int k = 0; k < layers; k++, rec++) {
        const bool has = holdsTileWithSheet(*rec);
        const bool unresolved = rec->number == UNRESOLVED_TILE;
        const int x = unresolved ? rec->x : perRow.remainder(rec->number);
        const int y = unresolved ? rec->y : perRow.quotient(rec->number);
        bad |= has & ((x > 255) | (y > 255) | (rec->sheet > 255));
        tileCount[k] += has;
      }
      suspect = bad;
    }
  }
  if (suspect) {
    const MapTile* rec = records;
    for (size_t i = 0; i < cells; i++)
      for (int k = 0; k < layers; k++, rec++) {
        if (!holdsTileWithSheet(*rec)) continue;
        if (const char* refusal = checkTile(*rec, tpr, perRow)) {
          message = refusal;
          return false;
        }
      }
    // Nothing wrong after all (no sheets loaded): count again.
    std::fill(tileCount.begin(), tileCount.end(), 0);
    rec = records;
    for (size_t i = 0; i < cells; i++)
      for (int k = 0; k < layers; k++, rec++) tileCount[k] += holdsTileWithSheet(*rec);
  }

  out.clear();
  ByteWriter w(out);
  w.put8('Q');
  w.put8('V');
  w.put8('3');
  w.put8('!');
  w.put16(width);
  w.put16(height);
  w.put8(layers);
  size_t sectionLength = 0;
  std::vector<size_t> layerStart(layers);
  for (int k = 0; k < layers; k++) {
    layerStart[k] = sectionLength;
    sectionLength += cells + 3 * tileCount[k];
  }
  uint8_t* solids = w.extend(cells + sectionLength);
  uint8_t* section = solids + cells;
  std::vector<uint8_t*> cursor(layers);
  for (int k = 0; k < layers; k++) cursor[k] = section + layerStart[k];
  for (size_t first = 0; first < cells; first += kBlockCells) {
    const size_t count = std::min(kBlockCells, cells - first);
    for (int k = 0; k < layers; k++) {
      uint8_t* p = cursor[k];
      const uint8_t* const layerEnd = section + layerStart[k] + cells + 3 * tileCount[k];
      const MapTile* cell = records + first * layers;
      for (size_t i = 0; i < count; i++, cell += layers) {
        const MapTile& t = cell[k];
        const bool has = holdsTileWithSheet(t);
        int x = 0;
        int y = 0;
        if (tpr > 0 && t.number != UNRESOLVED_TILE) {
          // Computed for empty records too, whose values are not used: no branch on `has`.
          x = perRow.remainder(t.number);
          y = perRow.quotient(t.number);
        } else if (has) {
          position(t, tpr, perRow, x, y);
        }
        p[0] = has ? 1 : 0;
        // All four bytes are written, and the cursor then moves by the entry's length. Only
        // near the layer's end must an empty entry not spill into the next layer, which was
        // written before it.
        if (has || p + 4 <= layerEnd) {
          p[1] = static_cast<uint8_t>(x);
          p[2] = static_cast<uint8_t>(y);
          p[3] = static_cast<uint8_t>(t.sheet);
        }
        p += has ? 4 : 1;
      }
      cursor[k] = p;
    }
    // A cell is solid when any of its layers is.
    const MapTile* cell = records + first * layers;
    for (size_t i = 0; i < count; i++, cell += layers) {
      uint8_t solid = 0;
      for (int k = 0; k < layers; k++) solid |= cell[k].solid;
      solids[first + i] = solid ? 1 : 0;
    }
  }

  w.put16(static_cast<int>(groups.size()));
  for (const MapGroup& g : groups) {
    w.put32(g.type);
    w.put16(g.x);
    w.put16(g.y);
    w.put16(g.width);
    w.put16(g.height);
  }
  return true;
}
