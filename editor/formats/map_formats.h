#pragma once
// The four map file formats, each as a reader and a writer on memory buffers. They touch no
// editor or global state, so they also serve tools that run without a window.
//
// Records that hold a tile but whose sheet position or number is not known yet, because the
// map was read while no tile sheet was loaded (tilesPerRow 0):
//   - tagged and compact readers store number UNRESOLVED_TILE (-777) with the file's x, y and
//     sheet; the number is worked out later from x and y;
//   - indexed and wide readers store the file's number and sheet and mark the position
//     unknown with x = y = 255; the position is worked out later from the number.
// Writers store such records from what they carry and refuse a map that holds a record they
// cannot write without a sheet (see the messages below).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "editor/tile_grid.h"

struct FormatContext {
  int tilesPerRow = 0;  // of tile sheet 0; 0 when no sheet is loaded
  int fixedLayers = 4;  // layers of every indexed map (the format does not store them)
};

// What a file holds: the grid (its layer count is the map's) and the groups.
struct MapData {
  TileGrid tiles;
  std::vector<MapGroup> groups;
};

// Readers: true and the map on success; false and the user's message on failure. A reader
// checks the sizes its header declares against the bytes that follow before it allocates the
// grid, so its memory is bounded by the file's length.
bool readTagged(const uint8_t* data, size_t size, const FormatContext& context, MapData& map,
                std::string& message);
bool readCompact(const uint8_t* data, size_t size, const FormatContext& context, MapData& map,
                 std::string& message);
bool readIndexed(const uint8_t* data, size_t size, const FormatContext& context, MapData& map,
                 std::string& message);
bool readWide(const uint8_t* data, size_t size, const FormatContext& context, MapData& map,
              std::string& message);

// Writers: true and the file's bytes in `out` (replacing its contents) on success; false and a
// message naming the limit when the map cannot be stored in the format so that its own reader
// gives it back.
bool writeTagged(const TileGrid& tiles, const std::vector<MapGroup>& groups,
                 const FormatContext& context, std::vector<uint8_t>& out, std::string& message);
bool writeCompact(const TileGrid& tiles, const FormatContext& context, std::vector<uint8_t>& out,
                  std::string& message);
bool writeIndexed(const TileGrid& tiles, const FormatContext& context, std::vector<uint8_t>& out,
                  std::string& message);
bool writeWide(const TileGrid& tiles, const FormatContext& context, std::vector<uint8_t>& out,
               std::string& message);

// The format of `type`: tagged, compact and indexed by name, the wide format for any other
// value (LEVEL_TYPE_UNSET included).
bool readMap(LEVEL_TYPE type, const uint8_t* data, size_t size, const FormatContext& context,
             MapData& map, std::string& message);
bool writeMap(LEVEL_TYPE type, const TileGrid& tiles, const std::vector<MapGroup>& groups,
              const FormatContext& context, std::vector<uint8_t>& out, std::string& message);

// Texts of the writers' refusals.
namespace format_limits {
inline constexpr const char* kSheetsNeeded =
    "The tile sheets must be loaded first: the map holds tiles that were read while no tile "
    "sheet was loaded, and this format cannot store them until their sheet positions are known.";
inline constexpr const char* kTaggedSize =
    "The map is too large for this format: width and height may be at most 32767 cells.";
inline constexpr const char* kWideSize =
    "The map is too large for this format: width and height may be at most 65535 cells.";
inline constexpr const char* kByteLayers =
    "The map has too many layers for this format: it can store at most 255.";
inline constexpr const char* kWideLayers =
    "The map has too many layers for this format: it can store at most 4095.";
inline constexpr const char* kTilePosition =
    "A tile lies beyond column 255 or row 255 of its sheet, which this format cannot store.";
inline constexpr const char* kCompactColumn =
    "A tile lies in column 255 of its sheet, which this format uses to mark empty cells.";
inline constexpr const char* kCompactRow =
    "A tile on layer 0 lies beyond row 127 of its sheet: this format keeps the solid flag in "
    "the row byte of layer 0.";
inline constexpr const char* kSheetIndex =
    "A tile lies on a sheet above 255, which this format cannot store.";
inline constexpr const char* kGroups =
    "The map has more than 32767 groups, or a group lies beyond cell 32767, which this format "
    "cannot store.";
inline constexpr const char* kIndexedTypes =
    "The map uses more than 255 different tiles, which this format cannot store.";
inline constexpr const char* kIndexedNumber =
    "A tile number is above 4095, which this format cannot store.";
}  // namespace format_limits

// Helpers shared by the readers and writers.
namespace format_detail {

// The grid and the per-layer sections of a file are walked in blocks of this many cells,
// layer by layer within a block: each section is then read or written in order while the
// block's records stay in cache.
inline constexpr size_t kBlockCells = 128;

// Division and remainder by a fixed divisor (tilesPerRow) with C++'s truncating semantics,
// for the 16-bit tile numbers; one multiplication instead of a division per tile.
class SmallDivisor {
 public:
  explicit SmallDivisor(int divisor)
      : divisor_(divisor),
        magic_(divisor > 0 && divisor < 65536 ? (uint64_t{1} << 32) / divisor + 1 : 0) {}
  int quotient(int n) const {
    if (magic_ == 0) return n / divisor_;
    // Exact for |n| <= 32768 and a divisor below 65536: the rounding error stays below 1/d.
    // Sign and magnitude by arithmetic, not by a branch: empty records (-1) are mixed with
    // tiles at random.
    const int sign = n >> 31;
    const uint64_t magnitude = static_cast<uint32_t>((n ^ sign) - sign);
    const int q = static_cast<int>((magnitude * magic_) >> 32);
    return (q ^ sign) - sign;
  }
  int remainder(int n) const { return n - quotient(n) * divisor_; }

 private:
  int divisor_;
  uint64_t magic_;
};

// Stores a whole record at once (the readers' inner loops). `number` and `sheet` are the
// 16-bit patterns of the signed values.
inline void storeTile(MapTile* dst, uint16_t number, uint16_t sheet, uint8_t solid, uint8_t x,
                      uint8_t y) {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t v = static_cast<uint64_t>(number) | static_cast<uint64_t>(sheet) << 16 |
                 static_cast<uint64_t>(solid) << 32 | static_cast<uint64_t>(x) << 40 |
                 static_cast<uint64_t>(y) << 48;
    std::memcpy(dst, &v, sizeof v);
  } else {
    *dst = MapTile{static_cast<int16_t>(number), static_cast<int16_t>(sheet), solid, x, y, 0};
  }
}

// A record's eight bytes as one little-endian value: number in bits 0-15, sheet 16-31, solid
// 32-39, x 40-47, y 48-55, flags 56-63. The writers' quick ways use it on little-endian
// machines only.
inline uint64_t loadRecord(const MapTile* t) {
  uint64_t v;
  std::memcpy(&v, t, sizeof v);
  return v;
}

// Stores a record given as loadRecord() gives it.
inline void storeRecord(MapTile* t, uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(t, &v, sizeof v);
  } else {
    *t = MapTile{static_cast<int16_t>(v), static_cast<int16_t>(v >> 16),
                 static_cast<uint8_t>(v >> 32), static_cast<uint8_t>(v >> 40),
                 static_cast<uint8_t>(v >> 48), static_cast<uint8_t>(v >> 56)};
  }
}

// All bits set when `condition` holds, none otherwise; lets the readers pick values without
// branching on the file's contents.
inline uint16_t maskIf(bool condition) { return static_cast<uint16_t>(-static_cast<int>(condition)); }

// A record counts as a tile for the formats that also test the sheet (tagged, compact).
inline bool holdsTileWithSheet(const MapTile& t) {
  // Bitwise operators: evaluated without branches in the writers' loops.
  return (t.number == UNRESOLVED_TILE) | ((t.number >= 0) & (t.sheet >= 0));
}

// The sheet column and row of a record that holds a tile. False when they cannot be known:
// no sheet is loaded and the record carries only its number.
inline bool sheetPosition(const MapTile& t, int tilesPerRow, int& x, int& y) {
  if (t.number == UNRESOLVED_TILE) {
    x = t.x;
    y = t.y;
    return true;
  }
  if (tilesPerRow > 0) {
    x = t.number % tilesPerRow;
    y = t.number / tilesPerRow;
    return true;
  }
  if (t.x == 255 && t.y == 255) return false;
  x = t.x;
  y = t.y;
  return true;
}

// The tile number of a record for the formats that store numbers. False for a record read
// without sheets whose number is still to be worked out while no sheet is loaded.
inline bool tileNumber(const MapTile& t, int tilesPerRow, int& number) {
  if (t.number != UNRESOLVED_TILE) {
    number = t.number;
    return true;
  }
  if (tilesPerRow <= 0) return false;
  number = static_cast<int16_t>(t.x + t.y * tilesPerRow);
  return true;
}

}  // namespace format_detail
