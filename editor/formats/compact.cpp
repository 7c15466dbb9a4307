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
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "editor/formats/byte_io.h"
#include "editor/formats/map_formats.h"

namespace {

using format_detail::kBlockCells;

constexpr int kMaxSize = 32767;
constexpr int kMaxLayers = 255;

// Reads `count` cells of one layer from p (x, y per cell) into the records rec, rec + layers,
// ...: x 255 is an empty record; on layer 0 bit 7 of y is the solid flag.
void readLayerCellsOneByOne(const uint8_t* p, MapTile* rec, int layers, size_t count, bool layer0,
                            int tpr) {
  const int rowMask = layer0 ? 0x7F : 0xFF;
  for (size_t i = 0; i < count; i++, p += 2, rec += layers) {
    const int x = p[0];
    const int y = p[1] & rowMask;
    const uint8_t solid = layer0 ? static_cast<uint8_t>(p[1] >> 7) : 0;
    const uint16_t empty = format_detail::maskIf(x == 255);
    const int number = tpr > 0 ? x + y * tpr : UNRESOLVED_TILE;
    format_detail::storeTile(rec, static_cast<uint16_t>(number) | empty, empty, solid,
                             static_cast<uint8_t>(x), static_cast<uint8_t>(y));
  }
}

#if defined(__SSE2__)
// As readLayerCellsOneByOne, eight cells at a time in 16-bit lanes (x | y << 8 per lane), the
// rest one by one.
void readLayerCells(const uint8_t* p, MapTile* rec, int layers, size_t count, bool layer0,
                    int tpr) {
  const __m128i lowByte = _mm_set1_epi16(0x00FF);
  const __m128i rowBits = _mm_set1_epi16(static_cast<int16_t>(layer0 ? 0x7FFF : 0xFFFF));
  const __m128i perRow = _mm_set1_epi16(static_cast<int16_t>(tpr));
  const __m128i unresolved = _mm_set1_epi16(UNRESOLVED_TILE);
  const size_t stride = static_cast<size_t>(layers);
  auto store = [](MapTile* at, __m128i record) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), record);
  };
  size_t i = 0;
  for (; i + 8 <= count; i += 8, p += 16, rec += 8 * stride) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i xy = _mm_and_si128(v, rowBits);  // layer 0's solid bit cleared
    const __m128i x = _mm_and_si128(v, lowByte);
    const __m128i y = _mm_srli_epi16(xy, 8);
    const __m128i solid = layer0 ? _mm_srli_epi16(v, 15) : _mm_setzero_si128();
    const __m128i empty = _mm_cmpeq_epi16(x, lowByte);
    const __m128i tileNumber = tpr > 0 ? _mm_add_epi16(x, _mm_mullo_epi16(y, perRow)) : unresolved;
    const __m128i number = _mm_or_si128(tileNumber, empty);
    const __m128i sheet = empty;                                        // -1 or 0
    const __m128i solidX = _mm_or_si128(solid, _mm_slli_epi16(xy, 8));  // bytes 4 and 5
    // Bytes 0-3 and 4-7 of records 0-3 and 4-7, then the records in pairs.
    const __m128i low0 = _mm_unpacklo_epi16(number, sheet);
    const __m128i low1 = _mm_unpackhi_epi16(number, sheet);
    const __m128i high0 = _mm_unpacklo_epi16(solidX, y);
    const __m128i high1 = _mm_unpackhi_epi16(solidX, y);
    const __m128i pairs[4] = {_mm_unpacklo_epi32(low0, high0), _mm_unpackhi_epi32(low0, high0),
                              _mm_unpacklo_epi32(low1, high1), _mm_unpackhi_epi32(low1, high1)};
    for (size_t j = 0; j < 4; j++) {
      store(rec + 2 * j * stride, pairs[j]);
      store(rec + (2 * j + 1) * stride, _mm_unpackhi_epi64(pairs[j], pairs[j]));
    }
  }
  readLayerCellsOneByOne(p, rec, layers, count - i, layer0, tpr);
}
#else
void readLayerCells(const uint8_t* p, MapTile* rec, int layers, size_t count, bool layer0,
                    int tpr) {
  readLayerCellsOneByOne(p, rec, layers, count, layer0, tpr);
}
#endif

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

// The bytes of one record; false with the refusal when the format cannot hold it.
bool encode(const MapTile& rec, int layer, int tpr, const format_detail::SmallDivisor& perRow,
            int& x, int& y, const char*& refusal) {
  namespace limits = format_limits;
  x = 255;
  y = 0;
  if (!format_detail::holdsTileWithSheet(rec)) return true;
  if (rec.number >= 0 && tpr > 0) {
    x = perRow.remainder(rec.number);
    y = perRow.quotient(rec.number);
  } else if (!format_detail::sheetPosition(rec, tpr, x, y)) {
    refusal = limits::kSheetsNeeded;
    return false;
  }
  if (x > 255 || y > 255) {
    refusal = limits::kTilePosition;
    return false;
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

namespace {

// The compact file of a map in the common case: sheets are loaded (tpr > 0), no record waits for
// its sheet position, and every tile fits the format. False, leaving `out` unspecified, when a
// record does not; the caller then takes the careful way, which finds the refusal.
bool writeCompactQuickly(const TileGrid& tiles, int tpr, std::vector<uint8_t>& out) {
  using format_detail::loadRecord;
  if constexpr (std::endian::native != std::endian::little) return false;
  const size_t cells = static_cast<size_t>(tiles.width()) * tiles.height();
  const int layers = tiles.layers();
  const MapTile* records = tiles.records().data();

  // The two bytes of every 16-bit number, worked out once: sheet column and row, or for a
  // negative number the empty record's x 255, y 0; and marks that send the map the careful
  // way: kBeyond for column 255 or more or a row past 255, kRowPast127 for a row that layer 0
  // cannot hold, kUnresolved for the number of a record read without sheets. (A mark on the
  // number of a record that is empty by its sheet alone sends it that way too, needlessly but
  // rarely.)
  constexpr uint32_t kEmpty = 0x00FF;
  constexpr uint32_t kBeyond = 1 << 16;
  constexpr uint32_t kRowPast127 = 1 << 17;
  constexpr uint32_t kUnresolved = 1 << 18;
  std::vector<uint32_t> bytesOf(65536, kEmpty);
  const format_detail::SmallDivisor perRow(tpr);
  for (int n = 0; n < 32768; n++) {
    const int x = perRow.remainder(n);
    const int y = perRow.quotient(n);
    const uint32_t past127 = y > 127 ? kRowPast127 : 0;
    bytesOf[n] = x >= 255 || y > 255 ? kBeyond : static_cast<uint32_t>(x | y << 8) | past127;
  }
  bytesOf[static_cast<uint16_t>(UNRESOLVED_TILE)] |= kUnresolved;

  const size_t layerLength = 2 * cells;
  // Every byte is written below; resizing without clearing keeps them from being zeroed first.
  out.resize(5 + layerLength * layers);
  uint8_t* const header = out.data();
  header[0] = static_cast<uint8_t>(tiles.width());
  header[1] = static_cast<uint8_t>(tiles.width() >> 8);
  header[2] = static_cast<uint8_t>(tiles.height());
  header[3] = static_cast<uint8_t>(tiles.height() >> 8);
  header[4] = static_cast<uint8_t>(layers);
  uint8_t* const section = header + 5;

  // A record holds a tile when neither its number nor its sheet is negative; an empty one is
  // written as x 255, y 0.
  uint32_t marks = 0;
  uint32_t marksOfLayer0 = 0;
  // The records of each cell of the block or-ed together, for layer 0's solid bit. Layer 0 is
  // written last, once every layer has added to them.
  uint64_t anyOf[kBlockCells];
  for (size_t first = 0; first < cells; first += kBlockCells) {
    const size_t count = std::min(kBlockCells, cells - first);
    std::fill(anyOf, anyOf + count, 0);
    for (int k = layers - 1; k >= 0; k--) {
      uint8_t* p = section + k * layerLength + 2 * first;
      const MapTile* cell = records + first * layers + k;
      uint32_t seen = 0;
      for (size_t i = 0; i < count; i++, p += 2, cell += layers) {
        const uint64_t record = loadRecord(cell);
        const uint32_t v = static_cast<uint32_t>(record);
        const uint32_t bytes = bytesOf[v & 0xFFFF];
        seen |= bytes;
        anyOf[i] |= record;
        // All ones when the sheet is negative (bit 31); chosen without a branch, as empty and
        // full records are mixed at random.
        const uint32_t noSheet = static_cast<uint32_t>(static_cast<int32_t>(v) >> 31);
        uint32_t two = bytes ^ ((bytes ^ kEmpty) & noSheet);
        if (k == 0) two |= static_cast<uint32_t>((anyOf[i] >> 32 & 0xFF) != 0) << 15;
        const uint16_t xy = static_cast<uint16_t>(two);  // x, then y
        std::memcpy(p, &xy, 2);
      }
      marks |= seen;
      if (k == 0) marksOfLayer0 = seen;
    }
  }
  return (marks & (kBeyond | kUnresolved)) == 0 && (marksOfLayer0 & kRowPast127) == 0;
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

  if (context.tilesPerRow > 0 && writeCompactQuickly(tiles, context.tilesPerRow, out)) return true;

  const size_t cells = static_cast<size_t>(width) * height;
  const size_t layerLength = 2 * cells;
  out.clear();
  ByteWriter w(out);
  w.put16(width);
  w.put16(height);
  w.put8(layers);
  uint8_t* section = w.extend(layerLength * layers);
  const int tpr = context.tilesPerRow;
  const format_detail::SmallDivisor perRow(tpr);
  const MapTile* records = tiles.records().data();
  for (size_t first = 0; first < cells; first += kBlockCells) {
    const size_t count = std::min(kBlockCells, cells - first);
    for (int k = 0; k < layers; k++) {
      uint8_t* p = section + k * layerLength + 2 * first;
      const MapTile* cell = records + first * layers;
      for (size_t i = 0; i < count; i++, p += 2, cell += layers) {
        const MapTile& rec = cell[k];
        int x = 255;
        int y = 0;
        if (tpr > 0 && rec.number != UNRESOLVED_TILE) {
          // Common case, without branches on the contents: empty records are computed too
          // and then replaced, and every limit is folded into one test.
          const bool has = format_detail::holdsTileWithSheet(rec);
          const int tx = perRow.remainder(rec.number);
          const int ty = perRow.quotient(rec.number);
          const bool bad = has & ((tx >= 255) | (ty > (k == 0 ? 127 : 255)));
          x = has ? tx : 255;
          y = has ? ty : 0;
          if (bad) {
            const char* refusal = nullptr;
            encode(rec, k, tpr, perRow, x, y, refusal);
            message = refusal;
            return false;
          }
        } else {
          const char* refusal = nullptr;
          if (!encode(rec, k, tpr, perRow, x, y, refusal)) {
            message = refusal;
            return false;
          }
        }
        // The solid flag of a cell is that of any of its layers.
        if (k == 0) {
          uint8_t solid = 0;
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
