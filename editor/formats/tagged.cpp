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
// The writer walks the grid in its own order, cell by cell, with one cursor per layer section.
// The reader, where the machine has AVX2, first turns every entry into a four-byte word in the
// file's order and then puts blocks of cells in the grid's order; elsewhere it finds where each
// layer's entries begin and reads cell by cell with one cursor per layer.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "editor/formats/byte_io.h"
#include "editor/formats/map_formats.h"
#include "editor/formats/record_vectors.h"

namespace {

using format_detail::kBlockCells;

constexpr int kMaxSize = 32767;
constexpr int kMaxLayers = 255;

// Where entries begin. An entry's length (1 or 4) is decided by its first byte, so the entries
// form one chain through the section. The chain is followed a group of eight bytes at a time:
// bit 0 of each byte of the group, together with how many bytes of an entry are still to come
// when the group starts (0 to 3), decides which bytes of the group begin entries (its begin
// mask) and how many bytes are still to come after it.

// For the eight bit-0 values m of a group, in 16 bits per incoming count s (bits 16s ...): the
// outgoing count times 16 (bits 4-5) and the begin mask (bits 8-15). Shifted right by 16s, the
// value has the shift for the next group in its low six bits, which are all that a shift by it
// reads: from one group to the next the chain is a single shift.
constexpr std::array<uint64_t, 256> makeGroupTable() {
  std::array<uint64_t, 256> table{};
  for (int m = 0; m < 256; m++) {
    for (int s = 0; s < 4; s++) {
      int toCome = s;
      int begins = 0;
      for (int i = 0; i < 8; i++) {
        if (toCome == 0) {
          begins |= 1 << i;
          toCome = (m >> i & 1) ? 3 : 0;
        } else {
          toCome--;
        }
      }
      table[m] |= static_cast<uint64_t>(toCome << 4 | begins << 8) << (16 * s);
    }
  }
  return table;
}
constexpr std::array<uint64_t, 256> kGroupTable = makeGroupTable();

uint64_t loadLE64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Bit 0 of byte i of the eight bytes at p, as bit i.
inline unsigned groupBits(const uint8_t* p) {
  const uint64_t bits = loadLE64(p) & 0x0101010101010101;
  return static_cast<unsigned>((bits * 0x0102040810204080) >> 56);
}

// The same of the sixteen bytes at p.
inline unsigned pairBits(const uint8_t* p) {
#if defined(__x86_64__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_slli_epi16(bytes, 7)));
#else
  return groupBits(p) | groupBits(p + 8) << 8;
#endif
}

// The room for the begin masks of a tile section of `size` bytes: one a group, the last one
// (of a shorter group, or none) included, then zeros up to whole eight-byte words and one word
// more, which the readers of the masks may look at past the last group.
size_t maskRoom(size_t size) { return (size / 8 + 1 + 7) / 8 * 8 + 8; }

// Writes the begin mask of every group of the tile section of `size` bytes into masks (room
// from maskRoom), and finds the offset at which each layer's entries begin (`layerStart`,
// `layers` values) and the offset after the last entry (`end`). False when the section is
// shorter than its entries.
bool findLayers(const uint8_t* section, size_t size, size_t cells, int layers, uint8_t* masks,
                std::vector<size_t>& layerStart, size_t& end) {
  const size_t groups = size / 8;
  uint64_t v = 0;  // in its low six bits, 16 times the bytes of an entry still to come
  size_t g = 0;
  for (; g + 2 <= groups; g += 2) {
    const unsigned m = pairBits(section + 8 * g);
    v = kGroupTable[m & 0xFF] >> (v & 63);
    masks[g] = static_cast<uint8_t>(v >> 8);
    v = kGroupTable[m >> 8] >> (v & 63);
    masks[g + 1] = static_cast<uint8_t>(v >> 8);
  }
  if (g < groups) {
    v = kGroupTable[groupBits(section + 8 * g)] >> (v & 63);
    masks[g] = static_cast<uint8_t>(v >> 8);
  }
  unsigned toCome = static_cast<unsigned>(v >> 4 & 3);
  unsigned last = 0;
  for (size_t i = 0; 8 * groups + i < size; i++) {
    if (toCome > 0) {
      toCome--;
      continue;
    }
    last |= 1u << i;
    toCome = (section[8 * groups + i] & 1) ? 3 : 0;
  }
  const size_t room = maskRoom(size);
  masks[groups] = static_cast<uint8_t>(last);
  std::fill(masks + groups + 1, masks + room, 0);

  // The entries looked for, in the order of their index in the whole section, counted off the
  // masks eight groups at a time.
  const size_t words = room / 8;
  size_t w = 0;
  size_t before = 0;  // the entries that begin before word w
  auto find = [&](size_t index, size_t& at) {
    for (; w < words; w++) {
      const uint64_t bits = loadLE64(masks + 8 * w);
      const size_t here = static_cast<size_t>(std::popcount(bits));
      if (index < before + here) {
        uint64_t rest = bits;
        for (size_t skip = index - before; skip > 0; skip--) rest &= rest - 1;
        at = 64 * w + static_cast<size_t>(std::countr_zero(rest));
        return true;
      }
      before += here;
    }
    return false;
  };
  layerStart.assign(layers, 0);
  for (int k = 1; k < layers; k++)
    if (!find(static_cast<size_t>(k) * cells, layerStart[k])) return false;
  size_t lastEntry = 0;
  if (!find(cells * static_cast<size_t>(layers) - 1, lastEntry)) return false;
  end = lastEntry + 1 + 3 * (section[lastEntry] & 1);
  return end <= size;
}


// The bit of a gathered word (bit 1 of the flag byte, which the format does not use) that
// carries the cell's solid byte into the record of its layer 0.
constexpr uint32_t kSolidWord = 2;
constexpr int kSolidShift = 23;  // from kSolidWord to the record's solid bit
static_assert(kSolidWord << kSolidShift == tileBits(0, 0, 1, 0, 0));

// The record of a tile entry's four bytes (flag, x, y, sheet as a little-endian value); of an
// empty entry only the flag counts, and its kSolidWord bit. Without sheets (tpr 0) a tile's
// number waits for them.
inline MapTile entryRecord(uint32_t w, int tpr) {
  constexpr uint64_t kEmpty = bitsOf(emptyTile());
  const uint32_t x = w >> 8 & 0xFF;
  const uint32_t y = w >> 16 & 0xFF;
  const uint32_t number = tpr > 0 ? x + y * static_cast<uint32_t>(tpr)
                                  : static_cast<uint32_t>(UNRESOLVED_TILE);
  const uint64_t tile = tileBits(static_cast<int>(number), static_cast<int>(w >> 24), 0,
                                 static_cast<int>(x), static_cast<int>(y));
  // Empty and full entries are mixed at random: chosen by a mask, not by a branch.
  const uint64_t full = 0 - static_cast<uint64_t>(w & 1);
  return tileFromBits((tile & full) | (kEmpty & ~full) | (w & kSolidWord) << kSolidShift);
}

// The entry at p: four bytes, or near the end of the data what is there (an entry that short is
// empty, and its other bytes do not count).
inline uint32_t loadEntry(const uint8_t* p, const uint8_t* end) {
  uint32_t w = p[0];
  if (end - p >= 4) {
    std::memcpy(&w, p, 4);
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
  }
  return w;
}

inline uint32_t loadEntryQuickly(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap32(w);
  return w;
}

// A block is decoded in two steps. First the entries of its cells are gathered, four bytes
// each, into `words` in the grid's order (all layers of a cell together); then the words are
// turned into records front to back, so that the grid is written once and in order.

// Gathers the entries of `count` cells of `chains` layers (1 to 8) side by side: p[j] is where
// the next entry of layer j begins, words the first cell's word of the first layer. Each
// layer's entries are a chain in which one entry's length decides where the next begins; the
// chains are followed together so that they overlap. Four bytes are read for every entry;
// `safe` keeps the reads inside the data, which only the entries near its end need.
template <bool safe, int chains>
void gatherChains(const uint8_t** p, const uint8_t* end, uint32_t* words, int layers,
                  size_t count) {
  const uint8_t* q[chains];
  for (int j = 0; j < chains; j++) q[j] = p[j];
  for (size_t i = 0; i < count; i++, words += layers) {
    for (int j = 0; j < chains; j++) {
      const uint32_t w = safe ? loadEntry(q[j], end) : loadEntryQuickly(q[j]);
      words[j] = w & ~kSolidWord;
      q[j] += 1 + 3 * (w & 1);
    }
  }
  for (int j = 0; j < chains; j++) p[j] = q[j];
}

template <int chains>
void gatherLayers(const uint8_t** p, const uint8_t* end, uint32_t* words, int layers,
                  size_t count) {
  // The last layer's entries lie furthest in, and the reads of `count` entries from p stay
  // below p + 4 * count.
  if (static_cast<size_t>(end - p[chains - 1]) >= 4 * count + 3)
    gatherChains<false, chains>(p, end, words, layers, count);
  else
    gatherChains<true, chains>(p, end, words, layers, count);
}

// Gathers `count` cells of every layer; cursor[k] is where layer k's next entry begins.
void gatherBlock(const uint8_t** cursor, const uint8_t* end, uint32_t* words, int layers,
                 size_t count) {
  int k = 0;
  for (; k + 8 <= layers; k += 8) gatherLayers<8>(cursor + k, end, words + k, layers, count);
  if (k + 4 <= layers) {
    gatherLayers<4>(cursor + k, end, words + k, layers, count);
    k += 4;
  }
  switch (layers - k) {
    case 3:
      gatherLayers<3>(cursor + k, end, words + k, layers, count);
      break;
    case 2:
      gatherLayers<2>(cursor + k, end, words + k, layers, count);
      break;
    case 1:
      gatherLayers<1>(cursor + k, end, words + k, layers, count);
      break;
    default:
      break;
  }
}

// A full entry's record is made of two 32-bit halves: the number in the low one (x * 1 + y * tpr
// as one multiply-add of 16-bit halves, or the unresolved number without sheets), sheet, x and
// y in the high one; an empty entry's record is emptyTile(). The vector version below needs tpr
// to fit 16 bits.
constexpr int kMaxVectorTpr = 32767;
inline int numberFactors(int tpr) {
  return tpr > 0 ? static_cast<int>(1u | static_cast<uint32_t>(tpr) << 16) : 0;
}
inline int numberBase(int tpr) {
  return tpr > 0 ? 0 : static_cast<int>(static_cast<uint32_t>(UNRESOLVED_TILE) & 0xFFFFFF);
}

#if defined(TILVANE_FORMATS_AVX2)
// Eight words at a time, into records that begin on a cache line (64 bytes); returns how many
// it turned. The grid is written once, whole, and not read back while it is loaded: the stores
// go past the caches (the caller fences them), each line whole in two stores. A line that such
// stores write only in part, as one that a block shares with the next, is flushed to memory
// half-done and then again: that costs more than writing the shared lines the ordinary way.
[[gnu::target("avx2")]] size_t makeRecordsAvx2(const uint32_t* words, size_t count, int tpr,
                                              MapTile* rec) {
  const __m256i factors = _mm256_set1_epi32(numberFactors(tpr));
  const __m256i base = _mm256_set1_epi32(numberBase(tpr));
  const __m256 noNumber = _mm256_castsi256_ps(_mm256_set1_epi32(0xFFFFFF));
  const __m256 noTile = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
  const __m256i solidBit = _mm256_set1_epi32(kSolidWord);
  // Of a word's bytes (flag, x, y, sheet): x and y as the two 16-bit halves, for the number;
  // sheet as 16 bits, x, y, the record's high half.
  const __m256i toXY = _mm256_setr_epi8(1, -1, 2, -1, 5, -1, 6, -1, 9, -1, 10, -1, 13, -1, 14, -1,
                                        1, -1, 2, -1, 5, -1, 6, -1, 9, -1, 10, -1, 13, -1, 14, -1);
  const __m256i toHigh = _mm256_setr_epi8(3, -1, 1, 2, 7, -1, 5, 6, 11, -1, 9, 10, 15, -1, 13, 14,
                                          3, -1, 1, 2, 7, -1, 5, 6, 11, -1, 9, 10, 15, -1, 13, 14);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    // Words 0, 1, 4, 5 in the low half and 2, 3, 6, 7 in the high one, so that the halves'
    // interleaving below gives records 0-3 and 4-7.
    const __m256i w = _mm256_permute4x64_epi64(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words + i)), 0xD8);
    // Bit 0, the flag's "full", as the sign that the blends go by.
    const __m256 full = _mm256_castsi256_ps(_mm256_slli_epi32(w, 31));
    const __m256i number = _mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(w, toXY), factors), base);
    const __m256i solid = _mm256_slli_epi32(_mm256_and_si256(w, solidBit), kSolidShift);
    const __m256i low = _mm256_or_si256(
        _mm256_castps_si256(_mm256_blendv_ps(noNumber, _mm256_castsi256_ps(number), full)), solid);
    const __m256i high = _mm256_castps_si256(
        _mm256_blendv_ps(noTile, _mm256_castsi256_ps(_mm256_shuffle_epi8(w, toHigh)), full));
    _mm256_stream_si256(reinterpret_cast<__m256i*>(rec + i), _mm256_unpacklo_epi32(low, high));
    _mm256_stream_si256(reinterpret_cast<__m256i*>(rec + i + 4), _mm256_unpackhi_epi32(low, high));
  }
  return i;
}

#endif

constexpr uintptr_t kLineBytes = 64;

// Turns `count` gathered words into records, eight at a time where the machine allows it.
void makeRecords(const uint32_t* words, size_t count, int tpr, bool avx2, MapTile* rec) {
  size_t i = 0;
#if defined(TILVANE_FORMATS_AVX2)
  if (avx2 && tpr <= kMaxVectorTpr) {
    for (; i < count && reinterpret_cast<uintptr_t>(rec + i) % kLineBytes != 0; i++)
      rec[i] = entryRecord(words[i], tpr);
    i += makeRecordsAvx2(words + i, count - i, tpr, rec + i);
  }
#else
  (void)avx2;
#endif
  for (; i < count; i++) rec[i] = entryRecord(words[i], tpr);
}

#if defined(TILVANE_FORMATS_AVX2)
// For each begin mask, the shuffle that puts the four bytes from each begin of a group, in
// order, into 32-bit words: the first four in the low 128-bit half, the others in the high one,
// each half shuffling the same sixteen bytes from the group's start.
constexpr std::array<std::array<uint8_t, 32>, 256> makeSpreads() {
  std::array<std::array<uint8_t, 32>, 256> table{};
  for (int begins = 0; begins < 256; begins++) {
    int word = 0;
    for (int at = 0; at < 8; at++) {
      if (!(begins >> at & 1)) continue;
      for (int b = 0; b < 4; b++) table[begins][4 * word + b] = static_cast<uint8_t>(at + b);
      word++;
    }
    for (int b = 4 * word; b < 32; b++) table[begins][b] = 0x80;
  }
  return table;
}
alignas(32) constexpr std::array<std::array<uint8_t, 32>, 256> kSpreads = makeSpreads();

// The words of every entry of the tile section of `size` bytes (`entries` of them) into `words`,
// in the section's order, and the offset after the last entry (`end`); false when the section
// is shorter than its entries. The chain of entry begins is followed as in findLayers, and each
// group gives the words of the entries that begin in it in one shuffle of its bytes by its
// begin mask; a store may write up to seven words past the last (room for entries + 8 words).
// A shuffle reads sixteen bytes from the group's start: the section's last bytes are taken one
// at a time.
// Spreads the entries that begin in the group at `group` into words from out on, by the group's
// chain value `v` (its begin mask in bits 8-15); returns the end of the words.
[[gnu::target("avx2,bmi,bmi2,popcnt")]] inline uint32_t* spreadGroup(const uint8_t* group,
                                                                     uint64_t v, uint32_t* out) {
  const uint64_t begins = v & 0xFF00;  // 256 times the mask: 8 times the offset of its shuffle
  const __m256i bytes =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(group)));
  const __m256i order = _mm256_load_si256(
      reinterpret_cast<const __m256i*>(kSpreads[0].data() + (begins >> 3)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(bytes, order));
  return out + std::popcount(begins);
}

[[gnu::target("avx2,bmi,bmi2,popcnt")]] bool spreadEntriesAvx2(const uint8_t* section, size_t size,
                                                               size_t entries, uint32_t* words,
                                                               size_t& end) {
  uint32_t* out = words;
  const uint32_t* const last = words + entries - 1;  // the last entry's word
  uint64_t v = 0;  // in its low six bits, 16 times the bytes of an entry still to come
  size_t g = 0;
  // Four groups at a time while they cannot hold the last entry (at most 32 begin in them), as
  // many at once as surely cannot; the last ones one at a time. A spread reads eight bytes past
  // its group.
  const size_t quadsInData = size >= 40 ? (size - 40) / 32 + 1 : 0;
  while (g / 4 < quadsInData) {
    const size_t quads = std::min(static_cast<size_t>(last - out) / 32, quadsInData - g / 4);
    if (quads == 0) break;
    for (const size_t stop = g + 4 * quads; g < stop; g += 4) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(section + 8 * g));
      const auto m = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(bytes, 7)));
      for (int i = 0; i < 4; i++) {
        v = kGroupTable[m >> 8 * i & 0xFF] >> (v & 63);
        out = spreadGroup(section + 8 * (g + i), v, out);
      }
    }
  }
  for (; 8 * g + 16 <= size; g++) {
    v = kGroupTable[groupBits(section + 8 * g)] >> (v & 63);
    uint32_t* const after = spreadGroup(section + 8 * g, v, out);
    if (after > last) {
      // The last entry begins in this group.
      unsigned begins = static_cast<unsigned>(v >> 8 & 0xFF);
      for (auto skip = last - out; skip > 0; skip--) begins &= begins - 1;
      const size_t at = 8 * g + static_cast<size_t>(std::countr_zero(begins));
      end = at + 1 + 3 * (section[at] & 1);
      return end <= size;
    }
    out = after;
  }
  unsigned toCome = static_cast<unsigned>(v >> 4 & 3);
  for (size_t at = 8 * g; at < size; at++) {
    if (toCome > 0) {
      toCome--;
      continue;
    }
    *out = loadEntry(section + at, section + size);
    if (out == last) {
      end = at + 1 + 3 * (section[at] & 1);
      return end <= size;
    }
    out++;
    toCome = (section[at] & 1) ? 3 : 0;
  }
  return false;
}

// The words of `layers` rows of `count` cells each (layer k's at rows + k * rowStride) in the
// grid's order, all layers of a cell together, without their kSolidWord bit; eight layers of
// eight cells at a time, the same eight layers through the whole block. (The rows may lie a
// multiple of 4 KB apart, in the same set of the first level cache: more than eight of them at
// once would push each other out.)
[[gnu::target("avx2")]] void cellOrderAvx2(const uint32_t* rows, size_t rowStride, int layers,
                                           size_t count, uint32_t* words) {
  const size_t stride = static_cast<size_t>(layers);
  const __m256i keep = _mm256_set1_epi32(static_cast<int>(~kSolidWord));
  const size_t whole = count / 8 * 8;
  size_t k = 0;
  for (; k + 8 <= stride; k += 8) {
    for (size_t c = 0; c < whole; c += 8) {
      __m256i r[8];
      for (int i = 0; i < 8; i++)
        r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows + (k + i) * rowStride + c));
      __m256i t[8];
      for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
      }
      // u[i]: cells i and i + 4 of layers 0-3 (u[0 ... 3]) and of layers 4-7 (u[4 ... 7]).
      __m256i u[8];
      for (int h = 0; h < 8; h += 4) {
        u[h] = _mm256_unpacklo_epi64(t[h], t[h + 2]);
        u[h + 1] = _mm256_unpackhi_epi64(t[h], t[h + 2]);
        u[h + 2] = _mm256_unpacklo_epi64(t[h + 1], t[h + 3]);
        u[h + 3] = _mm256_unpackhi_epi64(t[h + 1], t[h + 3]);
      }
      for (int i = 0; i < 4; i++) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + (c + i) * stride + k),
                            _mm256_and_si256(_mm256_permute2x128_si256(u[i], u[i + 4], 0x20), keep));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + (c + i + 4) * stride + k),
                            _mm256_and_si256(_mm256_permute2x128_si256(u[i], u[i + 4], 0x31), keep));
      }
    }
  }
  for (; k < stride; k++)
    for (size_t i = 0; i < whole; i++) words[i * stride + k] = rows[k * rowStride + i] & ~kSolidWord;
  for (size_t c = whole; c < count; c++)
    for (size_t j = 0; j < stride; j++) words[c * stride + j] = rows[j * rowStride + c] & ~kSolidWord;
}
#endif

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

  // Every cell has a solid byte and at least one flag byte per layer: a file shorter than that
  // ends in one of the two sections, and a longer one holds a grid of at most 8 bytes for each
  // of its bytes.
  const size_t cells = static_cast<size_t>(width) * height;
  if (in.remaining() / (static_cast<size_t>(layers) + 1) < cells) {
    message = "Premature end of file!";
    return false;
  }
  const uint8_t* const solids = in.here();
  const uint8_t* const section = solids + cells;
  const uint8_t* const end = data + size;
  const size_t sectionSize = static_cast<size_t>(end - section);
#if defined(TILVANE_FORMATS_AVX2)
  const bool avx2 = format_detail::machineHasAvx2();
#else
  const bool avx2 = false;
#endif
  size_t tileEnd = 0;
  const int tpr = context.tilesPerRow;
  // A block's words stay in the first level cache. Where they are put in order from the spread
  // words, blocks of 1024 words load faster than of 4096 (the records' stores of one block
  // drain while the next is put in order) or of 256.
  const size_t blockWords = avx2 ? 1024 : 4096;
  const size_t blockCells = std::max<size_t>(1, blockWords / static_cast<size_t>(layers));
  std::vector<uint32_t> words(blockCells * static_cast<size_t>(layers));
  MapTile* records = nullptr;
#if defined(TILVANE_FORMATS_AVX2)
  if (avx2) {
    // Every entry's word in the section's order, layer by layer: four bytes an entry, so the
    // memory stays bounded by the file's length.
    const size_t entries = cells * static_cast<size_t>(layers);
    const auto spread = std::make_unique_for_overwrite<uint32_t[]>(entries + 8);
    if (!spreadEntriesAvx2(section, sectionSize, entries, spread.get(), tileEnd)) {
      message = "Premature end of file!";
      return false;
    }
    map.tiles.reshapeForOverwrite(width, height, layers);
    records = map.tiles.records().data();
    for (size_t first = 0; first < cells; first += blockCells) {
      const size_t count = std::min(blockCells, cells - first);
      cellOrderAvx2(spread.get() + first, cells, layers, count, words.data());
      for (size_t i = 0; i < count; i++)
        words[i * layers] |= solids[first + i] == 1 ? kSolidWord : 0;
      makeRecords(words.data(), count * static_cast<size_t>(layers), tpr, avx2,
                  records + first * layers);
    }
    _mm_sfence();
  }
#endif
  if (!avx2) {
    // An eighth of the section's length.
    const auto masks = std::make_unique_for_overwrite<uint8_t[]>(maskRoom(sectionSize));
    std::vector<size_t> layerStart;
    if (!findLayers(section, sectionSize, cells, layers, masks.get(), layerStart, tileEnd)) {
      message = "Premature end of file!";
      return false;
    }
    map.tiles.reshapeForOverwrite(width, height, layers);
    records = map.tiles.records().data();
    std::vector<const uint8_t*> cursor(layers);
    for (int k = 0; k < layers; k++) cursor[k] = section + layerStart[k];
    for (size_t first = 0; first < cells; first += blockCells) {
      const size_t count = std::min(blockCells, cells - first);
      gatherBlock(cursor.data(), end, words.data(), layers, count);
      for (size_t i = 0; i < count; i++)
        words[i * layers] |= solids[first + i] == 1 ? kSolidWord : 0;
      makeRecords(words.data(), count * static_cast<size_t>(layers), tpr, avx2,
                  records + first * layers);
    }
  }
  map.groups.clear();
  in.skip(cells + tileEnd);

  if (version == '3') {
    // Every group is read whole: a file cut inside its group section is as damaged as one cut
    // inside its tiles.
    int count = in.read16();
    if (in.atEnd() || (count > 0 && in.remaining() / 12 < static_cast<size_t>(count))) {
      message = "Premature end of file!";
      return false;
    }
    map.groups.reserve(count > 0 ? count : 0);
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

void putGroups(uint8_t* g, const std::vector<MapGroup>& groups) {
  auto put16 = [](uint8_t* p, int value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
  };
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
}

// The entry of a record that holds a tile: its sheet column and row. Null, or the refusal
// when the format cannot store it.
const char* tileEntry(const MapTile& t, int tpr, int& x, int& y) {
  x = t.x;
  y = t.y;
  // The common case, a record whose x and y give its number back, needs no division.
  const bool exact = x + y * tpr == t.number && tpr > 0;
  const char* refusal = exact ? nullptr : format_detail::storedPosition(t, tpr, x, y);
  if (!refusal && t.sheet > 255) refusal = format_limits::kSheetIndex;
  return refusal;
}

// The four bytes of the entry of a record that holds a tile but is not written the common way
// (its position to work out from its number), or false when the format cannot store it. Kept
// out of the writer's loop, which seldom needs it.
[[gnu::cold, gnu::noinline]] bool oddEntry(const MapTile& t, int tpr, uint32_t& entry) {
  int x = 0;
  int y = 0;
  if (tileEntry(t, tpr, x, y)) return false;
  entry = 1u | static_cast<uint32_t>(x) << 8 | static_cast<uint32_t>(y) << 16 |
          static_cast<uint32_t>(static_cast<uint8_t>(t.sheet)) << 24;
  return true;
}

// The refusal of the first record, in the grid's order, of `count` cells from `cell` that the
// format cannot store, or null.
const char* firstRefusal(const MapTile* cell, size_t count, int layers, int tpr) {
  for (size_t i = 0; i < count * static_cast<size_t>(layers); i++) {
    int x = 0;
    int y = 0;
    if (!format_detail::holdsTileWithSheet(cell[i])) continue;
    if (const char* refusal = tileEntry(cell[i], tpr, x, y)) return refusal;
  }
  return nullptr;
}

// Each layer's entries are written into room for the longest they can be (four bytes per cell)
// and a little more (kRoomSlack), then moved together. An entry is stored as four bytes
// whatever its length, or a group of them as sixteen, so an empty one spills bytes into the
// entries after it, which are written later, or at the end of a layer into the unused rest of
// its room.
constexpr size_t kRoomSlack = 16;

// One layer's entries of the cells [from, to) of a block: the records rec, rec + layers, ...
// of the block's cells, their entries from p on, the solid flags or-ed into anySolid. A record
// whose x and y give its number back is written without a branch; any other (a position to
// work out from the number, or one the format cannot store) is looked at on its own. Returns
// where the layer's next entry goes, or null when the format cannot store one of them.
uint8_t* writeLayerEntries(const MapTile* rec, size_t layers, size_t from, size_t to, int tpr,
                           uint32_t* anySolid, uint8_t* p) {
  const uint32_t noSheets = tpr > 0 ? 0 : ~0u;
  for (size_t i = from; i < to; i++) {
    const MapTile& record = rec[i * layers];
    const auto [number, sheet, solid, x, y] = format_detail::fieldsOf(record);
    uint32_t tile = 0 - static_cast<uint32_t>((number >= 0) & (sheet >= 0));
    uint32_t entry = (1u | x << 8 | y << 16 | static_cast<uint32_t>(sheet) << 24) & tile;
    anySolid[i] |= solid;
    const uint32_t other = (tile & (static_cast<uint32_t>(static_cast<int>(x + y * tpr) != number) |
                                    static_cast<uint32_t>(sheet > 255) | noSheets)) |
                           static_cast<uint32_t>(number == UNRESOLVED_TILE);
    if (other) [[unlikely]] {
      if (!oddEntry(record, tpr, entry)) return nullptr;
      tile = ~0u;
    }
    storeLE32(p, static_cast<int32_t>(entry));
    p += 1 + (tile & 3);
  }
  return p;
}

#if defined(TILVANE_FORMATS_AVX2)
// For the four entries of a 128-bit half (bit j of the index set: entry j holds a tile and
// keeps its four bytes; clear: its flag byte alone), which bytes stay, in order.
constexpr std::array<std::array<uint8_t, 16>, 16> makeKeptBytes() {
  std::array<std::array<uint8_t, 16>, 16> table{};
  for (int tiles = 0; tiles < 16; tiles++) {
    int at = 0;
    for (int j = 0; j < 4; j++)
      for (int b = 0; b < ((tiles >> j & 1) ? 4 : 1); b++)
        table[tiles][at++] = static_cast<uint8_t>(4 * j + b);
    while (at < 16) table[tiles][at++] = 0x80;
  }
  return table;
}
alignas(16) constexpr std::array<std::array<uint8_t, 16>, 16> kKeptBytes = makeKeptBytes();

// As writeLayerEntries for the cells [0, count), eight at a time; a group of eight that holds
// a record not written the common way goes through writeLayerEntries. Needs 0 < tpr <=
// kMaxVectorTpr.
[[gnu::target("avx2")]] uint8_t* writeLayerEntriesAvx2(const MapTile* rec, size_t layers,
                                                       size_t count, int tpr, uint32_t* anySolid,
                                                       uint8_t* p) {
  const __m256i factors = _mm256_set1_epi32(numberFactors(tpr));
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i sheetHigh = _mm256_set1_epi32(0xFF00);
  const __m256i unresolved = _mm256_set1_epi32(UNRESOLVED_TILE);
  const __m256i ones = _mm256_set1_epi32(-1);
  const __m256i zero = _mm256_setzero_si256();
  // Of a record's high half (sheet as 16 bits, x, y): x and y as the two 16-bit halves, for
  // the number; the entry's bytes, flag (0 here), x, y, sheet.
  const __m256i toXY = _mm256_setr_epi8(2, -1, 3, -1, 6, -1, 7, -1, 10, -1, 11, -1, 14, -1, 15, -1,
                                        2, -1, 3, -1, 6, -1, 7, -1, 10, -1, 11, -1, 14, -1, 15, -1);
  const __m256i toEntry = _mm256_setr_epi8(-1, 2, 3, 0, -1, 6, 7, 4, -1, 10, 11, 8, -1, 14, 15, 12,
                                           -1, 2, 3, 0, -1, 6, 7, 4, -1, 10, 11, 8, -1, 14, 15, 12);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const auto [low, high, number, empty] =
        format_detail::loadEightRecords(rec + i * layers, layers);
    const __m256i sheetFits = _mm256_cmpeq_epi32(_mm256_and_si256(high, sheetHigh), zero);
    const __m256i exact = _mm256_and_si256(
        sheetFits,
        _mm256_cmpeq_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(high, toXY), factors), number));
    if (!_mm256_testc_si256(_mm256_or_si256(exact, empty), ones) ||
        !_mm256_testz_si256(_mm256_cmpeq_epi32(number, unresolved), ones)) [[unlikely]] {
      p = writeLayerEntries(rec, layers, i, i + 8, tpr, anySolid, p);
      if (!p) return nullptr;
      continue;
    }
    __m256i* solid = reinterpret_cast<__m256i*>(anySolid + i);
    _mm256_storeu_si256(solid, _mm256_or_si256(_mm256_loadu_si256(solid),
                                               _mm256_and_si256(_mm256_srli_epi32(low, 24), one)));
    const __m256i entries =
        _mm256_andnot_si256(empty, _mm256_or_si256(_mm256_shuffle_epi8(high, toEntry), one));
    const unsigned tiles = ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(empty)));
    const __m256i kept = _mm256_shuffle_epi8(
        entries,
        _mm256_setr_m128i(
            _mm_load_si128(reinterpret_cast<const __m128i*>(kKeptBytes[tiles & 15].data())),
            _mm_load_si128(reinterpret_cast<const __m128i*>(kKeptBytes[tiles >> 4 & 15].data()))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(kept));
    p += 4 + 3 * std::popcount(tiles & 15);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_extracti128_si256(kept, 1));
    p += 4 + 3 * std::popcount(tiles >> 4 & 15);
  }
  return writeLayerEntries(rec, layers, i, count, tpr, anySolid, p);
}
#endif

}  // namespace

bool writeTagged(const TileGrid& tiles, const std::vector<MapGroup>& groups,
                 const FormatContext& context, std::vector<uint8_t>& out, std::string& message) {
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

  // One pass over the records, a block of cells at a time, layer by layer.
  const int tpr = context.tilesPerRow;
  const size_t cells = static_cast<size_t>(width) * height;
  const MapTile* const records = tiles.records().data();
  const size_t room = 4 * cells + kRoomSlack;
  // Every byte that stays is written below; resizing without clearing saves zeroing them.
  out.resize(9 + cells + room * layers);
  uint8_t* const solids = out.data() + 9;
  uint8_t* const section = solids + cells;
  std::vector<uint8_t*> cursor(layers);
  for (int k = 0; k < layers; k++) cursor[k] = section + room * k;
#if defined(TILVANE_FORMATS_AVX2)
  const bool avx2 = format_detail::machineHasAvx2() && tpr > 0 && tpr <= kMaxVectorTpr;
#endif
  const size_t stride = static_cast<size_t>(layers);
  uint32_t anySolid[kBlockCells];
  for (size_t first = 0; first < cells; first += kBlockCells) {
    const size_t count = std::min(kBlockCells, cells - first);
    std::fill(anySolid, anySolid + count, 0);
    for (int k = 0; k < layers; k++) {
      const MapTile* rec = records + first * stride + k;
#if defined(TILVANE_FORMATS_AVX2)
      if (avx2)
        cursor[k] = writeLayerEntriesAvx2(rec, stride, count, tpr, anySolid, cursor[k]);
      else
#endif
        cursor[k] = writeLayerEntries(rec, stride, 0, count, tpr, anySolid, cursor[k]);
      if (!cursor[k]) {
        // The refusal of the first such record in the grid's order, all layers of a cell
        // before the next cell: the blocks before this one hold none.
        message = firstRefusal(records + first * stride, count, layers, tpr);
        return false;
      }
    }
    // A cell is solid when any of its layers is.
    for (size_t i = 0; i < count; i++) solids[first + i] = anySolid[i] ? 1 : 0;
  }

  size_t sectionLength = 0;
  for (int k = 0; k < layers; k++) {
    const size_t length = static_cast<size_t>(cursor[k] - (section + room * k));
    std::memmove(section + sectionLength, section + room * k, length);
    sectionLength += length;
  }
  out.resize(9 + cells + sectionLength + 2 + 12 * groups.size());
  uint8_t* const start = out.data();
  std::memcpy(start, "QV3!", 4);
  start[4] = static_cast<uint8_t>(width);
  start[5] = static_cast<uint8_t>(width >> 8);
  start[6] = static_cast<uint8_t>(height);
  start[7] = static_cast<uint8_t>(height >> 8);
  start[8] = static_cast<uint8_t>(layers);
  putGroups(start + 9 + cells + sectionLength, groups);
  return true;
}
