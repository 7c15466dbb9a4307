#pragma once
// The four map file formats, each as a reader and a writer on memory buffers. They touch no
// editor or global state, so they also serve tools that run without a window.
//
// A record keeps what its file stored: the tagged and compact readers a tile's sheet column and
// row, the indexed and wide readers its number (see tilePosition in editor/tile_grid.h). The
// writers store that identity, so that opening and saving a map gives the same bytes whatever
// sheets or tile size are loaded, and a conversion between the two kinds of format either keeps
// a tile where it was or is refused.
//
// `tilesPerRow` in the context is that of the numbering: for a reader the sheets loaded now,
// for a writer the tiles per row that the map's numbers were worked out with. Without sheets
// (0):
//   - tagged and compact readers store number UNRESOLVED_TILE (-777) with the file's x, y and
//     sheet; the number is worked out later from x and y;
//   - indexed and wide readers store the file's number and sheet and mark the position
//     unknown with x = y = 255; the position is worked out later from the number.
// Writers store such records from what they carry and refuse a map that holds a record they
// cannot write without a sheet (see the messages below).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "editor/tile_grid.h"

struct FormatContext {
  int tilesPerRow = 0;  // of tile sheet 0 for the map's numbers; 0 when no sheet is loaded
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
inline constexpr const char* kBeyondSheetWidth =
    "A tile lies beyond the right edge of tile sheet 0, and this format, which stores tiles by "
    "number, would store it as another tile.";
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
// The indexed format's refusal of a map with more layers than it stores, for the first of
// them (counted from 0, as the layer list does) that holds a tile.
std::string indexedLayersRefusal(int fixedLayers, int layer);
inline constexpr const char* kIndexedNumber =
    "A tile number is above 4095, which this format cannot store.";
}  // namespace format_limits

// Helpers shared by the readers and writers.
namespace format_detail {

// The grid and the per-layer sections of a file are walked in blocks of this many cells,
// layer by layer within a block: each section is then read or written in order while the
// block's records stay in cache.
inline constexpr size_t kBlockCells = 128;

#if defined(__x86_64__) && defined(__GNUC__)
#define TILVANE_FORMATS_AVX2 1
// Tests turn the AVX2 versions off, to run the others on a machine that has AVX2.
inline bool& avx2OffForTests() {
  static bool off = false;
  return off;
}
// Whether the processor runs the AVX2 versions of the readers' and writers' loops. They are
// built with a target attribute and chosen at run time; the program as a whole does not
// assume AVX2.
inline bool machineHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has && !avx2OffForTests();
}
#endif

// Division and remainder by a fixed divisor (tilesPerRow) with C++'s truncating semantics, for
// tile numbers; one multiplication instead of a division per tile.
class SmallDivisor {
 public:
  explicit SmallDivisor(int divisor)
      : divisor_(divisor),
        magic_(divisor > 0 && divisor < 65536 ? (uint64_t{1} << 40) / divisor + 1 : 0) {}
  int quotient(int n) const {
    if (magic_ == 0) return n / divisor_;
    // Exact for |n| < 2^23 and a divisor below 2^16: the rounding error n * d / 2^40 stays
    // below 1/d. Sign and magnitude by arithmetic, not by a branch: empty records (-1) are
    // mixed with tiles at random.
    const int sign = n >> 31;
    const uint64_t magnitude = static_cast<uint32_t>((n ^ sign) - sign);
    const int q = static_cast<int>((magnitude * magic_) >> 40);
    return (q ^ sign) - sign;
  }
  int remainder(int n) const { return n - quotient(n) * divisor_; }

 private:
  int divisor_;
  uint64_t magic_;
};

// The record of a tile read by its number: its position cut to a byte each, or unknown
// (x = y = 255) without sheets.
inline MapTile tileOfNumber(int number, int sheet, int solid, int tilesPerRow,
                            const SmallDivisor& perRow) {
  if (tilesPerRow <= 0) return makeTile(number, sheet, solid, 255, 255);
  return makeTile(number, sheet, solid, perRow.remainder(number), perRow.quotient(number));
}

// A record's fields, read from its 64-bit value at once (the writers' quick ways read every
// record of the map).
struct RecordFields {
  int number;
  int sheet;
  uint32_t solid;
  uint32_t x;
  uint32_t y;
};
inline RecordFields fieldsOf(const MapTile& t) {
  const uint64_t v = bitsOf(t);
  return RecordFields{static_cast<int32_t>(static_cast<uint32_t>(v) << 8) >> 8,
                      static_cast<int16_t>(v >> 32), static_cast<uint32_t>(v >> 24) & 1,
                      static_cast<uint8_t>(v >> 48), static_cast<uint32_t>(v >> 56)};
}

// A record counts as a tile for the formats that also test the sheet (tagged, compact).
inline bool holdsTileWithSheet(const MapTile& t) {
  // Bitwise operators: evaluated without branches in the writers' loops.
  return (t.number == UNRESOLVED_TILE) | ((t.number >= 0) & (t.sheet >= 0));
}

// The sheet column and row a tile is stored with by the formats that store positions. Null,
// or the refusal when the position cannot be known (no sheet is loaded and the record carries
// only its number) or a byte cannot hold it.
inline const char* storedPosition(const MapTile& t, int tilesPerRow, int& x, int& y) {
  if (!tilePosition(t, tilesPerRow, x, y)) return format_limits::kSheetsNeeded;
  if (x > 255 || y > 255) return format_limits::kTilePosition;
  return nullptr;
}

// The tile number a record is stored with by the formats that store numbers (negative for no
// tile). Null, or the refusal when the number cannot be known (no sheet is loaded and the
// record carries only its position) or would name another tile: a tagged or compact file can
// place a tile beyond the right edge of sheet 0, where no number reaches.
inline const char* storedNumber(const MapTile& t, int tilesPerRow, int& number) {
  if (t.number == UNRESOLVED_TILE) {
    if (tilesPerRow <= 0) return format_limits::kSheetsNeeded;
    if (t.x >= tilesPerRow) return format_limits::kBeyondSheetWidth;
    number = t.x + t.y * tilesPerRow;
    return nullptr;
  }
  number = t.number;
  if (number >= 0 && tilesPerRow > 0 && t.x >= tilesPerRow && t.x + t.y * tilesPerRow == number)
    return format_limits::kBeyondSheetWidth;
  return nullptr;
}

}  // namespace format_detail
