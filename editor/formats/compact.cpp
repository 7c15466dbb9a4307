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
#include <type_traits>
#include <vector>

#if defined(__SSE2__) || defined(__x86_64__)
#include <immintrin.h>
#endif

#include "editor/formats/byte_io.h"
#include "editor/formats/map_formats.h"
#include "editor/formats/record_vectors.h"

namespace {

using format_detail::kBlockCells;

constexpr int kMaxSize = 32767;
constexpr int kMaxLayers = 255;

// Reads `count` cells of one layer from p (x, y per cell) into the records rec, rec + layers,
// ...: x 255 is an empty record; on layer 0 bit 7 of y is the solid flag. Without sheets (tpr
// 0) a tile's number waits for them. Empty and full cells are mixed at random, so the record
// is chosen by masks, not by a branch.
void readLayerCellsOneByOne(const uint8_t* p, MapTile* rec, int layers, size_t count,
                            bool layer0, int tpr) {
  const uint32_t rowMask = layer0 ? 0x7F : 0xFF;
  const uint32_t solidShift = layer0 ? 7 : 8;  // shifts the whole byte out on other layers
  for (size_t i = 0; i < count; i++, p += 2, rec += layers) {
    const uint32_t x = p[0];
    const uint32_t y = p[1] & rowMask;
    const uint32_t solid = p[1] >> solidShift;
    const uint32_t empty = 0 - static_cast<uint32_t>(x == 255);  // all ones for an empty cell
    const uint32_t number =
        (tpr > 0 ? x + y * static_cast<uint32_t>(tpr) : static_cast<uint32_t>(UNRESOLVED_TILE)) |
        empty;
    *rec = makeTile(static_cast<int>(number), static_cast<int>(empty), static_cast<int>(solid),
                    static_cast<int>(x), static_cast<int>(y));
  }
}

// As readLayerCellsOneByOne for two layers side by side: k from p into rec, k + 1 from p2
// into rec + 1.
void readTwoLayersCellsOneByOne(const uint8_t* p, const uint8_t* p2, MapTile* rec, int layers,
                                size_t count, bool layer0, int tpr) {
  readLayerCellsOneByOne(p, rec, layers, count, layer0, tpr);
  readLayerCellsOneByOne(p2, rec + 1, layers, count, false, tpr);
}

#if defined(__SSE2__)
// The records of eight cells of one layer made at once from their 16 bytes at p (x | y << 8
// in 16-bit lanes), as readLayerCellsOneByOne makes them: two records a vector, cells 0-1,
// 2-3, 4-5 and 6-7. A record is built as two 32-bit halves (see tileBits): number and solid
// bit, then sheet, x and y.
class EightCells {
 public:
  EightCells(bool layer0, int tpr)
      : rowMask_(_mm_set1_epi16(static_cast<int16_t>(layer0 ? 0x7F : 0xFF))),
        perRow_(_mm_set1_epi16(static_cast<int16_t>(tpr))),
        layer0_(layer0),
        resolved_(tpr > 0) {}

  void make(const uint8_t* p, __m128i (&pairs)[4]) const {
    const __m128i lowByte = _mm_set1_epi16(0x00FF);
    const __m128i numberBits = _mm_set1_epi32(0x00FFFFFF);
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i x = _mm_and_si128(v, lowByte);
    const __m128i rawY = _mm_srli_epi16(v, 8);
    const __m128i y = _mm_and_si128(rawY, rowMask_);
    const __m128i solid = layer0_ ? _mm_srli_epi16(rawY, 7) : zero;
    const __m128i empty = _mm_cmpeq_epi16(x, lowByte);
    // x + y * tpr in 32 bits: the products' low and high halves, interleaved.
    const __m128i productLow = _mm_mullo_epi16(y, perRow_);
    const __m128i productHigh = _mm_mulhi_epu16(y, perRow_);
    __m128i number[2] = {_mm_add_epi32(_mm_unpacklo_epi16(productLow, productHigh),
                                       _mm_unpacklo_epi16(x, zero)),
                         _mm_add_epi32(_mm_unpackhi_epi16(productLow, productHigh),
                                       _mm_unpackhi_epi16(x, zero))};
    if (!resolved_) number[0] = number[1] = _mm_set1_epi32(UNRESOLVED_TILE);
    const __m128i emptyWide[2] = {_mm_unpacklo_epi16(empty, empty),
                                  _mm_unpackhi_epi16(empty, empty)};
    const __m128i solidWide[2] = {_mm_unpacklo_epi16(solid, zero), _mm_unpackhi_epi16(solid, zero)};
    const __m128i xy = _mm_or_si128(x, _mm_slli_epi16(y, 8));
    const __m128i high[2] = {_mm_unpacklo_epi16(empty, xy), _mm_unpackhi_epi16(empty, xy)};
    for (int h = 0; h < 2; h++) {
      const __m128i low = _mm_or_si128(
          _mm_and_si128(_mm_or_si128(number[h], emptyWide[h]), numberBits),
          _mm_slli_epi32(solidWide[h], 24));
      pairs[2 * h] = _mm_unpacklo_epi32(low, high[h]);
      pairs[2 * h + 1] = _mm_unpackhi_epi32(low, high[h]);
    }
  }

 private:
  __m128i rowMask_;
  __m128i perRow_;
  bool layer0_;
  bool resolved_;
};

// The vector loops work on the bytes as they lie in a little-endian machine's lanes, and
// multiply rows by 16-bit halves.
bool vectorsFit(int tpr) { return std::endian::native == std::endian::little && tpr < 65536; }

// As readLayerCellsOneByOne, eight cells at a time, the rest one by one.
void readLayerCells(const uint8_t* p, MapTile* rec, int layers, size_t count, bool layer0,
                    int tpr) {
  if (!vectorsFit(tpr)) {
    readLayerCellsOneByOne(p, rec, layers, count, layer0, tpr);
    return;
  }
  const EightCells cells(layer0, tpr);
  const size_t stride = static_cast<size_t>(layers);
  size_t i = 0;
  for (; i + 8 <= count; i += 8, p += 16, rec += 8 * stride) {
    __m128i pairs[4];
    cells.make(p, pairs);
    for (int q = 0; q < 4; q++) {
      MapTile* at = rec + 2 * q * stride;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(at), pairs[q]);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(at + stride),
                       _mm_unpackhi_epi64(pairs[q], pairs[q]));
    }
  }
  readLayerCellsOneByOne(p, rec, layers, count - i, layer0, tpr);
}

// The same for two layers side by side, k from p and k + 1 from p2, into rec (layer k's
// records) and rec + 1: each cell's two records go in one store.
void readTwoLayersCells(const uint8_t* p, const uint8_t* p2, MapTile* rec, int layers,
                        size_t count, bool layer0, int tpr) {
  if (!vectorsFit(tpr)) {
    readTwoLayersCellsOneByOne(p, p2, rec, layers, count, layer0, tpr);
    return;
  }
  const EightCells first(layer0, tpr);
  const EightCells second(false, tpr);
  const size_t stride = static_cast<size_t>(layers);
  size_t i = 0;
  for (; i + 8 <= count; i += 8, p += 16, p2 += 16, rec += 8 * stride) {
    __m128i a[4];
    __m128i b[4];
    first.make(p, a);
    second.make(p2, b);
    for (int q = 0; q < 4; q++) {
      MapTile* at = rec + 2 * q * stride;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_unpacklo_epi64(a[q], b[q]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at + stride), _mm_unpackhi_epi64(a[q], b[q]));
    }
  }
  readTwoLayersCellsOneByOne(p, p2, rec, layers, count - i, layer0, tpr);
}
#else
void readLayerCells(const uint8_t* p, MapTile* rec, int layers, size_t count, bool layer0,
                    int tpr) {
  readLayerCellsOneByOne(p, rec, layers, count, layer0, tpr);
}
void readTwoLayersCells(const uint8_t* p, const uint8_t* p2, MapTile* rec, int layers,
                        size_t count, bool layer0, int tpr) {
  readTwoLayersCellsOneByOne(p, p2, rec, layers, count, layer0, tpr);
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
    int k = 0;
    for (; k + 1 < layers; k += 2)
      readTwoLayersCells(section + k * layerLength + 2 * first,
                         section + (k + 1) * layerLength + 2 * first, records + first * layers + k,
                         layers, count, k == 0, tpr);
    if (k < layers)
      readLayerCells(section + k * layerLength + 2 * first, records + first * layers + k, layers,
                     count, k == 0, tpr);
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

// The two bytes of a record that is not written the common way (its position to work out
// from its number), the solid bit aside, or false when the format cannot store it. Kept out of
// the writer's loop, which seldom needs it.
[[gnu::cold, gnu::noinline]] bool oddBytes(const MapTile& rec, int layer, int tpr,
                                           uint32_t& bytes) {
  int x = 255;
  int y = 0;
  const char* refusal = nullptr;
  if (!encode(rec, layer, tpr, x, y, refusal)) return false;
  bytes = static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 8;
  return true;
}

// The refusal of the first record of `count` cells from `block` that the format cannot store,
// layer by layer from layer 0, or null.
const char* firstRefusal(const MapTile* block, size_t count, int layers, int tpr) {
  for (int k = 0; k < layers; k++) {
    for (size_t i = 0; i < count; i++) {
      int x = 255;
      int y = 0;
      const char* refusal = nullptr;
      if (!encode(block[i * layers + k], k, tpr, x, y, refusal)) return refusal;
    }
  }
  return nullptr;
}

// One layer's bytes of the cells [from, to) of a block: the records rec, rec + layers, ... of
// the block's cells, their bytes to `p` (the layer's bytes of the block's first cell), the
// solid flags or-ed into anySolid. A record whose x and y give its number back and fit the
// format is written without a branch; any other (a position to work out from the number, or
// one the format cannot store) is looked at on its own. False when the format cannot store
// one of them.
template <bool layer0>
bool writeLayerCells(const MapTile* rec, size_t layers, size_t from, size_t to, int tpr,
                     uint32_t* anySolid, uint8_t* p) {
  constexpr uint32_t rowLimit = layer0 ? 127 : 255;
  const uint32_t noSheets = tpr > 0 ? 0 : ~0u;
  const int layer = layer0 ? 0 : 1;
  for (size_t i = from; i < to; i++) {
    const MapTile& record = rec[i * layers];
    const auto [number, sheet, solid, x, y] = format_detail::fieldsOf(record);
    const uint32_t tile = 0 - static_cast<uint32_t>((number >= 0) & (sheet >= 0));
    anySolid[i] |= solid;
    // An empty record is x 255, y 0.
    uint32_t bytes = ((x | y << 8) & tile) | (0x00FF & ~tile);
    const uint32_t other =
        (tile & (static_cast<uint32_t>(static_cast<int>(x + y * tpr) != number) |
                 static_cast<uint32_t>(x == 255) | static_cast<uint32_t>(y > rowLimit) |
                 noSheets)) |
        static_cast<uint32_t>(number == UNRESOLVED_TILE);
    if (other) [[unlikely]] {
      if (!oddBytes(record, layer, tpr, bytes)) return false;
    }
    if constexpr (layer0) bytes |= (anySolid[i] != 0) << 15;
    p[2 * i] = static_cast<uint8_t>(bytes);
    p[2 * i + 1] = static_cast<uint8_t>(bytes >> 8);
  }
  return true;
}

#if defined(TILVANE_FORMATS_AVX2)
// The tiles per row up to which x + y * tpr is one multiply-add of 16-bit halves.
constexpr int kMaxVectorTpr = 32767;

// As writeLayerCells for the cells [0, count), eight at a time; a group of eight that holds a
// record not written the common way goes through writeLayerCells. Needs 0 < tpr <=
// kMaxVectorTpr.
template <bool layer0>
[[gnu::target("avx2")]] bool writeLayerCellsAvx2(const MapTile* rec, size_t layers, size_t count,
                                                 int tpr, uint32_t* anySolid, uint8_t* p) {
  const __m256i factors =
      _mm256_set1_epi32(static_cast<int>(1u | static_cast<uint32_t>(tpr) << 16));
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i lowByte = _mm256_set1_epi32(0xFF);
  const __m256i thirdByte = _mm256_set1_epi32(0xFF0000);
  const __m256i rowLimit = _mm256_set1_epi32(127);
  const __m256i unresolved = _mm256_set1_epi32(UNRESOLVED_TILE);
  const __m256i ones = _mm256_set1_epi32(-1);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const auto [low, high, number, empty] =
        format_detail::loadEightRecords(rec + i * layers, layers);
    const __m256i xy = _mm256_srli_epi32(high, 16);  // x | y << 8, the two bytes
    const __m256i xAndY = _mm256_or_si256(_mm256_and_si256(xy, lowByte),
                                          _mm256_and_si256(_mm256_srli_epi32(high, 8), thirdByte));
    __m256i unfit = _mm256_cmpeq_epi32(_mm256_and_si256(xy, lowByte), lowByte);
    if constexpr (layer0)
      unfit = _mm256_or_si256(unfit, _mm256_cmpgt_epi32(_mm256_srli_epi32(high, 24), rowLimit));
    const __m256i exact =
        _mm256_andnot_si256(unfit, _mm256_cmpeq_epi32(_mm256_madd_epi16(xAndY, factors), number));
    if (!_mm256_testc_si256(_mm256_or_si256(exact, empty), ones) ||
        !_mm256_testz_si256(_mm256_cmpeq_epi32(number, unresolved), ones)) [[unlikely]] {
      if (!writeLayerCells<layer0>(rec, layers, i, i + 8, tpr, anySolid, p)) return false;
      continue;
    }
    const __m256i solid = _mm256_or_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(anySolid + i)),
        _mm256_and_si256(_mm256_srli_epi32(low, 24), one));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(anySolid + i), solid);
    // An empty record is x 255, y 0.
    __m256i bytes = _mm256_blendv_epi8(xy, lowByte, empty);
    if constexpr (layer0) bytes = _mm256_or_si256(bytes, _mm256_slli_epi32(solid, 15));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * i),
                     _mm_packus_epi32(_mm256_castsi256_si128(bytes),
                                      _mm256_extracti128_si256(bytes, 1)));
  }
  return writeLayerCells<layer0>(rec, layers, i, count, tpr, anySolid, p);
}
#endif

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

  // One pass over the records, a block of cells at a time, layer by layer from the top, so
  // that layer 0, written last, has every layer's solid flag.
  const int tpr = context.tilesPerRow;
  const size_t cells = static_cast<size_t>(width) * height;
  const size_t layerLength = 2 * cells;
  const MapTile* const records = tiles.records().data();
  // Every byte is written below; resizing without clearing saves zeroing them first.
  out.resize(5 + layerLength * layers);
  uint8_t* const header = out.data();
  header[0] = static_cast<uint8_t>(width);
  header[1] = static_cast<uint8_t>(width >> 8);
  header[2] = static_cast<uint8_t>(height);
  header[3] = static_cast<uint8_t>(height >> 8);
  header[4] = static_cast<uint8_t>(layers);
  uint8_t* const section = header + 5;
#if defined(TILVANE_FORMATS_AVX2)
  const bool avx2 = format_detail::machineHasAvx2() && tpr > 0 && tpr <= kMaxVectorTpr;
#endif
  // The solid flag of a cell is that of any of its layers, stored in layer 0's row byte.
  uint32_t anySolid[kBlockCells];
  for (size_t first = 0; first < cells; first += kBlockCells) {
    const size_t count = std::min(kBlockCells, cells - first);
    const MapTile* const block = records + first * layers;
    std::fill(anySolid, anySolid + count, 0);
    auto writeLayer = [&](int k, auto layer0) {
      const MapTile* rec = block + k;
      uint8_t* p = section + k * layerLength + 2 * first;
      const size_t stride = static_cast<size_t>(layers);
#if defined(TILVANE_FORMATS_AVX2)
      if (avx2) return writeLayerCellsAvx2<layer0()>(rec, stride, count, tpr, anySolid, p);
#endif
      return writeLayerCells<layer0()>(rec, stride, 0, count, tpr, anySolid, p);
    };
    bool written = true;
    for (int k = layers - 1; k > 0 && written; k--) written = writeLayer(k, std::false_type{});
    if (written) written = writeLayer(0, std::true_type{});
    if (!written) {
      // The refusal of the first record that the format cannot store, layer by layer from
      // layer 0: the blocks before this one hold none.
      message = firstRefusal(block, count, layers, tpr);
      return false;
    }
  }
  return true;
}
