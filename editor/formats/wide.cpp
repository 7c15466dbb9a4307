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

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "editor/formats/byte_io.h"
#include "editor/formats/map_formats.h"
#include "editor/formats/record_vectors.h"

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

#if defined(TILVANE_FORMATS_AVX2)
// The 24 bytes of four records at p, as the bytes 0-15 and 8-23.
[[gnu::target("avx2")]] inline __m256i loadFourRecords(const uint8_t* p) {
  return _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)));
}

// Four records of one layer, to the cells at `to`, to + stride, ...
[[gnu::target("avx2")]] inline void storeFourRecords(MapTile* to, size_t stride, __m256i records) {
  const __m128i front = _mm256_castsi256_si128(records);
  const __m128i back = _mm256_extracti128_si256(records, 1);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to), front);
  _mm_storeh_pd(reinterpret_cast<double*>(to + stride), _mm_castsi128_pd(front));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(to + 2 * stride), back);
  _mm_storeh_pd(reinterpret_cast<double*>(to + 3 * stride), _mm_castsi128_pd(back));
}

// The quick way for one layer, eight cells at a time, with the positions worked out instead
// of looked up: p the layer's first record of the block, rec the first cell's record of the
// layer; the cells up to the last multiple of eight below `count`. The same records and the
// same answer as readLayersQuickly<1> with the table of `tpr` would give them.
[[gnu::target("avx2")]] bool readLayerQuicklyAvx2(const uint8_t* p, MapTile* rec, int layers,
                                                  size_t count, int tpr) {
  // Of each record's six bytes, the number's low three, the solid byte and the sheet byte
  // into the places tileBits gives them, and the numbers whole. Of four cells loaded together,
  // cells 0 and 1 lie at bytes 0 and 6 of the low half, cells 2 and 3 at bytes 4 and 10 of
  // the high one.
  const __m256i toRecord = _mm256_setr_epi8(0, 1, 2, 5, 4, -1, -1, -1, 6, 7, 8, 11, 10, -1, -1, -1,
                                            4, 5, 6, 9, 8, -1, -1, -1, 10, 11, 12, 15, 14, -1,
                                            -1, -1);
  const __m256i toNumbers = _mm256_setr_epi8(0, 1, 2, 3, 6, 7, 8, 9, -1, -1, -1, -1, -1, -1, -1,
                                             -1, 4, 5, 6, 7, 10, 11, 12, 13, -1, -1, -1, -1, -1,
                                             -1, -1, -1);
  // The solid byte cut to 0 or 1, the other bytes kept.
  const __m256i solidCut = _mm256_set1_epi64x(static_cast<long long>(0xFFFFFFFF01FFFFFFull));
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i lowByte = _mm256_set1_epi32(0xFF);
  const __m256i perRow = _mm256_set1_epi32(tpr);
  const __m256i zero = _mm256_setzero_si256();
  const __m256 half = _mm256_set1_ps(0.5f);
  // For the numbers -1 to 65534 and tpr above 1, (n + 0.5) / tpr lies at least 0.5 / tpr
  // from a whole number, far more than the rounding of the product in single precision: its
  // integer part is the quotient, truncated as C++ truncates (0 for -1).
  const __m256 inverse = _mm256_set1_ps(tpr > 0 ? 1.0f / static_cast<float>(tpr) : 0.0f);
  const size_t stride = static_cast<size_t>(layers);
  __m256i outside = zero;
  for (size_t i = 0; i + 8 <= count; i += 8, p += 8 * kRecordLength, rec += 8 * stride) {
    const __m256i first = loadFourRecords(p);
    const __m256i second = loadFourRecords(p + 4 * kRecordLength);
    // Cells 0, 1, 4, 5 | 2, 3, 6, 7.
    const __m256i numbers = _mm256_unpacklo_epi64(_mm256_shuffle_epi8(first, toNumbers),
                                                  _mm256_shuffle_epi8(second, toNumbers));
    outside = _mm256_or_si256(outside, _mm256_add_epi32(numbers, one));
    __m256i xy = _mm256_set1_epi32(0xFFFF);
    if (tpr == 1) {
      // Every number is a row of its own; -1 too, as C++ divides.
      xy = _mm256_slli_epi32(_mm256_and_si256(numbers, lowByte), 8);
    } else if (tpr > 1) {
      const __m256i row = _mm256_cvttps_epi32(
          _mm256_mul_ps(_mm256_add_ps(_mm256_cvtepi32_ps(numbers), half), inverse));
      const __m256i column = _mm256_sub_epi32(numbers, _mm256_mullo_epi32(row, perRow));
      xy = _mm256_or_si256(_mm256_and_si256(column, lowByte),
                           _mm256_slli_epi32(_mm256_and_si256(row, lowByte), 8));
    }
    // Each position into the top 16 bits of its record.
    const __m256i front =
        _mm256_or_si256(_mm256_min_epu8(_mm256_shuffle_epi8(first, toRecord), solidCut),
                        _mm256_slli_epi64(_mm256_unpacklo_epi32(zero, xy), 16));
    const __m256i back =
        _mm256_or_si256(_mm256_min_epu8(_mm256_shuffle_epi8(second, toRecord), solidCut),
                        _mm256_slli_epi64(_mm256_unpackhi_epi32(zero, xy), 16));
    storeFourRecords(rec, stride, front);
    storeFourRecords(rec + 4 * stride, stride, back);
  }
  return _mm256_testz_si256(outside, _mm256_set1_epi32(static_cast<int>(0xFFFF0000u)));
}

// readRecords with readLayerQuicklyAvx2, which needs no table, for maps of any size: each
// block is made in a buffer that stays in the first level cache, layer by layer, then copied
// to the grid. The careful way reads a number in the table as the quick way does, so it
// takes the cells that the quick way leaves.
[[gnu::target("avx2")]] void readRecordsAvx2(const uint8_t* section, size_t cells, int layers,
                                             MapTile* records, int tpr, uint32_t& outOfRange) {
  const format_detail::SmallDivisor perRow(tpr);
  const size_t layerLength = kRecordLength * cells;
  const size_t stride = static_cast<size_t>(layers);
  // 16 KB of records, or four cells of a map with more layers than 1024.
  const size_t blockCells = std::clamp<size_t>(2048 / stride, 4, kBlockCells);
  std::vector<MapTile> block(blockCells * stride);
  for (size_t first = 0; first < cells; first += blockCells) {
    const size_t count = std::min(blockCells, cells - first);
    for (size_t k = 0; k < stride; k++) {
      const uint8_t* p = section + k * layerLength + kRecordLength * first;
      MapTile* rec = block.data() + k;
      const size_t quick =
          readLayerQuicklyAvx2(p, rec, layers, count, tpr) ? count & ~size_t{7} : 0;
      readLayerCarefully(p + kRecordLength * quick, rec + quick * stride, layers, count - quick,
                         tpr, perRow, outOfRange);
    }
    format_detail::streamRecords(records + first * stride, block.data(), count * stride);
  }
  _mm_sfence();
}
#endif

// Reads the section of a file whose length has been checked. False when a stored number lies
// outside what a record holds.
bool readRecords(const uint8_t* section, size_t cells, int layers, MapTile* records, int tpr) {
#if defined(TILVANE_FORMATS_AVX2)
  if (format_detail::machineHasAvx2()) {
    uint32_t outOfRange = 0;
    readRecordsAvx2(section, cells, layers, records, tpr, outOfRange);
    return (outOfRange >> 24) == 0;
  }
#endif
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
