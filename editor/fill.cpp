// Flood fill and magic wand: searches for the cells that hold the same tile as the pressed
// cell, either the connected region (with the marks kept in the cells' layer-0 flags) or every
// such cell of the map.
//
// "Same tile" compares number and sheet on the cell's compared layer: the given layer, or in
// the right-button mode the topmost visible layer that holds a tile in that cell.
//
// The order in which a contiguous search reaches the cells: a cell is written or selected only
// when it is reached, and only cells not reached yet are compared, so the region, the tiles
// written and the marks are those of the connected cells of the map as it was, in any order.
// The wand and the left-button fill therefore find the region by connected runs: the map is
// read once, row by row from the pressed cell's row outwards, each row's runs of like cells
// joined to those of the row read before that they touch; the runs found joined to the pressed
// cell's are written or selected at once, the rest of the region's runs at the end. Their cost
// follows the map's size, not the region's shape. The old marks go in the same reading: the
// fill's of the cells before its search, the selection's when the wand starts a new one. The
// right-button fill that paints the layer its region was found on keeps the depth-first order
// of fill()'s single steps, on a work stack.
#include <allegro5/allegro.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <stack>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "vela/vela.h"

TLV_Point mkpoint(int x, int y) { return TLV_Point{static_cast<float>(x), static_cast<float>(y)}; }

namespace {

bool altHeld() { return vela::isKeyDown(ALLEGRO_KEY_ALT) || vela::isKeyDown(ALLEGRO_KEY_ALTGR); }
bool ctrlHeld() {
  return vela::isKeyDown(ALLEGRO_KEY_LCTRL) || vela::isKeyDown(ALLEGRO_KEY_RCTRL);
}

// The topmost visible layer whose tile at (x, y) has a number and a sheet, or -1.
int topVisibleLayer(const TileGrid& tiles, const std::vector<bool>& visible, int x, int y) {
  const MapTile* cell = tiles.cell(x, y);
  for (int k = tiles.layers() - 1; k >= 0; --k) {
    if (static_cast<size_t>(k) < visible.size() && visible[k] && cell[k].number >= 0 &&
        cell[k].sheet >= 0)
      return k;
  }
  return -1;
}

// What a search compares against: a tile and the way each cell's compared layer is found.
struct Reference {
  const TileGrid& tiles;
  const std::vector<bool>& visible;
  int layer;
  int number;
  int sheet;
  bool testVisible;

  // Cell (x, y), inside the map, holds the reference tile on its compared layer. In the
  // right-button mode a cell with nothing visible compares layer 0, but only against an
  // empty reference.
  bool matches(int x, int y) const {
    int k = layer;
    if (testVisible) {
      k = topVisibleLayer(tiles, visible, x, y);
      if (k < 0) {
        if (number >= 0) return false;
        k = 0;
      }
    }
    const MapTile& t = tiles.at(x, y, k);
    return t.number == number && t.sheet == sheet;
  }
};

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__POPCNT__)
// The program does not assume the processor's own bit count. Where it has one, the searches
// use it (joining the runs of a maze counts bits some 300,000 times): each has a version of its
// inner loops for either.
#define TILVANE_POPCNT_ASM 1
const bool kMachineCountsBits = (__builtin_cpu_init(), __builtin_cpu_supports("popcnt"));
#else
constexpr bool kMachineCountsBits = false;
#endif

// The set bits of v, with the processor's own count (kHardware, where kMachineCountsBits).
template <bool kHardware>
inline uint32_t bitCount(uint64_t v) {
#if defined(TILVANE_POPCNT_ASM)
  if constexpr (kHardware) {
    uint64_t n;
    asm("popcntq %1, %0" : "=r"(n) : "rm"(v));
    return static_cast<uint32_t>(n);
  }
  v = v - (v >> 1 & 0x5555555555555555);
  v = (v & 0x3333333333333333) + (v >> 2 & 0x3333333333333333);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<uint32_t>(v * 0x0101010101010101 >> 56);
#else
  return static_cast<uint32_t>(std::popcount(v));
#endif
}

// The pattern offset of cell (px, py) in a pattern of `size` laid from `start`, always in
// 0 .. size - 1.
int patternOffset(int p, int start, int size) {
  int o = (p - start) % size;
  return o < 0 ? o + size : o;
}

// Sheet 0's grid, which decodes every tile number.
struct SheetGrid {
  int perRow = tiles_per_row();
  int rows = tile_rows();
};

// Writes the fill's new tile into `t`: emptied with `clear`, else tile `number` of `sheet`
// unless that number lies outside sheet 0's grid or is blank in `sheet`. Returns whether it
// wrote. The solid flag and the marks are left alone.
bool writeFillTile(MapTile& t, bool clear, int number, int sheet, const SheetGrid& grid) {
  if (clear) {
    t.number = -1;
    t.x = 255;
    t.y = 255;
    t.sheet = -1;
    return true;
  }
  if (grid.perRow <= 0 || number < 0) return false;
  const int column = number % grid.perRow;
  const int row = number / grid.perRow;
  if (row >= grid.rows || blank.at(row, column, sheet)) return false;
  t.number = number;
  t.x = static_cast<uint8_t>(column);
  t.y = static_cast<uint8_t>(row);
  t.sheet = static_cast<int16_t>(sheet);
  return true;
}

// The parts of a record that say which tile it holds (number and sheet), that the fill writes
// (number, sheet, x and y) and that it keeps (the solid flag and the marks), as bits of its
// 64-bit value (see tileBits).
constexpr uint64_t kTileBits = tileBits(-1, -1, 0, 0, 0);
constexpr uint64_t kKeptBits = tileBits(0, 0, 1, 0, 0, 0x7F);
constexpr uint64_t kWrittenBits = ~kKeptBits;
constexpr uint64_t markBits(uint8_t mark) { return tileBits(0, 0, 0, 0, 0, mark); }

// The tile a fill writes into each cell: its pattern laid over the map with the pattern's
// top-left tile on the start cell, emptied with `clear`. Once the search has prepared the
// lookups for its map, each pattern cell's tile is decided and a cell is written with one
// masked store.
class FillTiles {
  static constexpr uint64_t kAll = ~uint64_t{0};
  // A record becomes (record & keep) | set: the tile's written parts, or the record as it was.
  struct Entry {
    uint64_t keep = kAll;
    uint64_t set = 0;
  };

 public:
  FillTiles(int startX, int startY, int selX, int selY, int selW, int selH, bool clear, int sheet)
      : startX_(startX),
        startY_(startY),
        selX_(selX),
        selY_(selY),
        selW_(std::max(1, selW)),
        selH_(std::max(1, selH)),
        clear_(clear),
        sheet_(sheet) {}

  // Lookups for every cell of a width x height map. A map column (row) stands for its pattern
  // column (row); when the pattern is wider (higher) than the map, every map column (row) has
  // a pattern column (row) of its own.
  void prepare(int width, int height) {
    const int columns = std::min(selW_, width);
    const int rows = std::min(selH_, height);
    if (static_cast<int64_t>(columns) * rows > kMaxEntries) return;
    columnEntry_.resize(width);
    for (int c = 0; c < width; ++c)
      columnEntry_[c] = selW_ <= width ? patternOffset(c, startX_, selW_) : c;
    rowEntry_.resize(height);
    for (int r = 0; r < height; ++r)
      rowEntry_[r] = (selH_ <= height ? patternOffset(r, startY_, selH_) : r) * columns;
    columnsOfEntries_ = columns;
    entries_.assign(static_cast<size_t>(columns) * rows, Entry{});
    for (int r = 0; r < rows; ++r) {
      const int oy = selH_ <= height ? r : patternOffset(r, startY_, selH_);
      for (int c = 0; c < columns; ++c) {
        const int ox = selW_ <= width ? c : patternOffset(c, startX_, selW_);
        MapTile decided = emptyTile();
        Entry& e = entries_[static_cast<size_t>(r) * columns + c];
        if (writeFillTile(decided, clear_, numberAt(ox, oy), sheet_, grid_)) {
          e.keep = kKeptBits;
          e.set = bitsOf(decided) & kWrittenBits;
        }
      }
    }
  }

  // Writes the tile of cell (px, py) into `t` unless the pattern keeps that cell as it is;
  // returns whether it wrote. The solid flag and the marks are left alone.
  bool write(MapTile& t, int px, int py) const {
    if (entries_.empty()) return writeFillTile(t, clear_, number(px, py), sheet_, grid_);
    const Entry& e = entries_[columnEntry_[px] + rowEntry_[py]];
    t = tileFromBits((bitsOf(t) & e.keep) | e.set);
    return e.keep != kAll;
  }

  // Writes the tiles of a prepared pattern (prepared() true) into the cells a search takes
  // one after another, row by row, and sets their marks: the lookups that stay the same along
  // a row are made once per row.
  class Writer {
   public:
    Writer(const FillTiles& tiles, int layer, uint64_t marks)
        : tiles_(tiles), layer_(layer), marks_(marks), oneColumn_(tiles.columnsOfEntries_ == 1) {}

    // Cells first ... last of row py, from `cell` on, `layers` records apart.
    void run(MapTile* cell, int first, int last, int py, ptrdiff_t layers) {
      const Entry* entries = tiles_.entries_.data() + tiles_.rowEntry_[py];
      if (oneColumn_) {
        const Entry e = entries[0];
        keeps_ &= e.keep;
        for (int px = first; px <= last; ++px, cell += layers) write(cell, e);
        return;
      }
      for (int px = first; px <= last; ++px, cell += layers) {
        const Entry& e = entries[tiles_.columnEntry_[px]];
        write(cell, e);
        keeps_ &= e.keep;
      }
    }
    // As run(), for the open cells of row py (bits as ConnectedRuns has them, `words` words)
    // from the row's first record `row` on, but saving each cell's record on the written layer
    // in `originals` first (one value a cell, left to right) for undo(), and not counted in
    // wrote(). Returns the end of the saved values.
    uint64_t* openSaving(MapTile* row, const uint64_t* open, size_t words, int py,
                         ptrdiff_t layers, uint64_t* originals) const {
      const Entry* entries = tiles_.entries_.data() + tiles_.rowEntry_[py];
      const Entry one = entries[0];
      if (oneColumn_ && layer_ == 0) {
        const uint64_t set = one.set | marks_;
        for (size_t w = 0; w < words; ++w) {
          MapTile* const base = row + static_cast<ptrdiff_t>(w * 64) * layers;
          for (uint64_t b = open[w]; b != 0; b &= b - 1) {
            MapTile* const cell = base + std::countr_zero(b) * layers;
            const uint64_t v = bitsOf(cell[0]);
            *originals++ = v;
            cell[0] = tileFromBits((v & one.keep) | set);
          }
        }
        return originals;
      }
      for (size_t w = 0; w < words; ++w) {
        const int base = static_cast<int>(w * 64);
        for (uint64_t b = open[w]; b != 0; b &= b - 1) {
          const int px = base + std::countr_zero(b);
          MapTile* cell = row + px * layers;
          *originals++ = bitsOf(cell[layer_]);
          write(cell, oneColumn_ ? one : entries[tiles_.columnEntry_[px]]);
        }
      }
      return originals;
    }
    // Counts cells first ... last of row py in wrote(), as if run() had written them.
    void account(int first, int last, int py) {
      if (wrote()) return;
      const Entry* entries = tiles_.entries_.data() + tiles_.rowEntry_[py];
      for (int px = first; px <= last; ++px)
        keeps_ &= entries[oneColumn_ ? 0 : tiles_.columnEntry_[px]].keep;
    }
    // Puts cells first ... last back as they were before openSaving wrote them, from the
    // values it saved for them: the written layer's tile as it was and the marks cleared (the
    // solid flag and the other marks are as it left them).
    void undo(MapTile* cell, int first, int last, ptrdiff_t layers,
              const uint64_t* originals) const {
      for (int px = first; px <= last; ++px, cell += layers) {
        cell[layer_] =
            tileFromBits((bitsOf(cell[layer_]) & kKeptBits) | (*originals++ & kWrittenBits));
        cell[0] = tileFromBits(bitsOf(cell[0]) & ~marks_);
      }
    }
    // Whether any cell was written.
    bool wrote() const { return keeps_ != kAll; }

   private:
    void write(MapTile* cell, const Entry& e) const {
      if (layer_ == 0) {
        cell[0] = tileFromBits((bitsOf(cell[0]) & e.keep) | e.set | marks_);
      } else {
        cell[layer_] = tileFromBits((bitsOf(cell[layer_]) & e.keep) | e.set);
        cell[0] = tileFromBits(bitsOf(cell[0]) | marks_);
      }
    }

    const FillTiles& tiles_;
    int layer_;
    uint64_t marks_;
    bool oneColumn_;
    uint64_t keeps_ = kAll;
  };
  bool prepared() const { return !entries_.empty(); }

 private:
  static constexpr int64_t kMaxEntries = 1 << 16;

  // The tile of pattern cell (ox, oy), and of map cell (px, py).
  int numberAt(int ox, int oy) const { return selX_ + ox + grid_.perRow * (selY_ + oy); }
  int number(int px, int py) const {
    return numberAt(patternOffset(px, startX_, selW_), patternOffset(py, startY_, selH_));
  }

  int startX_, startY_, selX_, selY_, selW_, selH_;
  bool clear_;
  int sheet_;
  SheetGrid grid_;
  std::vector<int> columnEntry_;
  std::vector<int> rowEntry_;
  int columnsOfEntries_ = 0;
  std::vector<Entry> entries_;
};

// Whether a cell holds the reference tile on its compared layer (see Reference), read through
// the cell's first record.
class CellTest {
 public:
  CellTest(const TileGrid& tiles, const std::vector<bool>& visible, int layer, int number,
           int sheet, bool testVisible)
      : layer_(layer),
        number_(number),
        reference_(tileBits(number, sheet, 0, 0, 0) & kTileBits),
        // A number or sheet that no record can hold matches nothing.
        possible_(number >= -kMaxTileNumber - 1 && number <= kMaxTileNumber &&
                  sheet >= INT16_MIN && sheet <= INT16_MAX),
        testVisible_(testVisible) {
    if (!testVisible) return;
    for (int k = tiles.layers() - 1; k >= 0; --k)
      if (static_cast<size_t>(k) < visible.size() && visible[k]) visibleFromTop_.push_back(k);
  }

  bool operator()(const MapTile* cell) const {
    if (!testVisible_) return same(cell[layer_]);
    for (int k : visibleFromTop_) {
      const MapTile& t = cell[k];
      if ((t.number >= 0) & (t.sheet >= 0)) return same(t);
    }
    return number_ < 0 && same(cell[0]);
  }

  // The `count` cells (at most 64) from `cell` on, `layers` records apart, as bits of two
  // words: `like` for the cells that hold the tile, `marked` for those whose layer-0 record
  // carries the mark `mark` (one flag bit). Without the right-button mode the compared record
  // is read and compared without a branch.
  void testCells(const MapTile* cell, int count, ptrdiff_t layers, uint64_t mark,
                 uint64_t& like, uint64_t& marked) const {
    const int markShift = std::countr_zero(mark);
    uint64_t l = 0;
    uint64_t m = 0;
    if (!testVisible_) {
      int b = 0;
#if defined(__SSE2__)
      // Two cells at a time: their records side by side, compared and their marks taken as the
      // sign bits of the two halves.
      const __m128i tileBitsMask = _mm_set1_epi64x(static_cast<long long>(kTileBits));
      const __m128i reference = _mm_set1_epi64x(static_cast<long long>(reference_));
      const __m128i markToSign = _mm_cvtsi32_si128(63 - markShift);
      for (; b + 1 < count; b += 2, cell += 2 * layers) {
        const __m128i firsts = _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cell)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cell + layers)));
        const __m128i compared =
            layer_ == 0 ? firsts
                        : _mm_unpacklo_epi64(
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cell + layer_)),
                              _mm_loadl_epi64(
                                  reinterpret_cast<const __m128i*>(cell + layers + layer_)));
        // Equal halves of 64 bits: both of their 32-bit halves equal.
        const __m128i eq32 = _mm_cmpeq_epi32(_mm_and_si128(compared, tileBitsMask), reference);
        const __m128i eq64 = _mm_and_si128(eq32, _mm_shuffle_epi32(eq32, 0xB1));
        l |= static_cast<uint64_t>(_mm_movemask_pd(_mm_castsi128_pd(eq64))) << b;
        m |= static_cast<uint64_t>(
                 _mm_movemask_pd(_mm_castsi128_pd(_mm_sll_epi64(firsts, markToSign))))
             << b;
      }
#endif
      for (; b < count; ++b, cell += layers) {
        const uint64_t first = bitsOf(cell[0]);
        const uint64_t compared = bitsOf(cell[layer_]);
        l |= static_cast<uint64_t>((compared & kTileBits) == reference_) << b;
        m |= (first >> markShift & 1) << b;
      }
      if (!possible_) l = 0;
    } else {
      for (int b = 0; b < count; ++b, cell += layers) {
        l |= static_cast<uint64_t>((*this)(cell) ? 1 : 0) << b;
        m |= (bitsOf(cell[0]) >> markShift & 1) << b;
      }
    }
    like = l;
    marked = m;
  }

 private:
  bool same(const MapTile& t) const {
    return ((bitsOf(t) & kTileBits) == reference_) & possible_;
  }

  int layer_;
  int number_;
  uint64_t reference_;
  bool possible_;
  bool testVisible_;
  std::vector<int> visibleFromTop_;
};

// The grid as the searches walk it: a cell is addressed by its first record, its neighbours
// lie one cell or one row of records away. The records are read in place; every write through
// them is announced first (willWrite), so that of the chunks the undo history shares only
// those the search writes are copied, and of those only the layers it writes (`writes`, bit k
// for layer k: the cells' marks on layer 0 and the layer painted).
struct GridWalk {
  GridWalk(TileGrid& tiles, uint64_t writes)
      : owner(&tiles),
        writes(writes),
        records(tiles.recordsForAnnouncedWrites()),
        width(tiles.width()),
        height(tiles.height()),
        layers(tiles.layers()),
        rowRecords(static_cast<ptrdiff_t>(tiles.width()) * tiles.layers()) {
    if (tiles.sharesRecords() && !tiles.empty())
      claimed.assign(TileGrid::chunkOfRecord(static_cast<size_t>(rowRecords) * height - 1) + 1, 0);
  }

  // Before a write to `count` records from `first` on.
  void willWrite(const MapTile* first, size_t count) const {
    if (claimed.empty() || count == 0) return;
    const size_t i = static_cast<size_t>(first - records);
    bool taken = true;
    for (size_t c = TileGrid::chunkOfRecord(i), last = TileGrid::chunkOfRecord(i + count - 1);
         c <= last; ++c) {
      if (!claimed[c]) taken = false;
      claimed[c] = 1;
    }
    if (!taken) owner->announceWrite(i, count, writes);
  }
  // Before writes to cells first ... last of row y.
  void willWriteRun(int first, int last, int y) const {
    willWrite(cell(first, y), static_cast<size_t>(last - first + 1) * layers);
  }
  // Whether cells first ... last of row y lie in chunks that this walk has written (or no
  // stored copy shares the records): writing them then takes no chunk more.
  bool writtenAlready(int first, int last, int y) const {
    if (claimed.empty()) return true;
    const size_t i = static_cast<size_t>(cell(first, y) - records);
    const size_t end = i + static_cast<size_t>(last - first + 1) * layers - 1;
    for (size_t c = TileGrid::chunkOfRecord(i); c <= TileGrid::chunkOfRecord(end); ++c)
      if (!claimed[c]) return false;
    return true;
  }

  MapTile* cell(int x, int y) const {
    return records + (y * static_cast<ptrdiff_t>(width) + x) * layers;
  }
  MapTile* row(int y) const { return records + y * rowRecords; }
  // Asks for row y (if it is one) to be read into the cache while other work goes on.
  void prefetchRow(int y) const {
    if (y < 0 || y >= height) return;
    const char* first = reinterpret_cast<const char*>(row(y));
    const char* end = reinterpret_cast<const char*>(row(y) + rowRecords);
    for (const char* p = first; p < end; p += 64) __builtin_prefetch(p);
  }

  // Calls visit(neighbour, nx, ny) for the neighbours of (x, y) inside the map, in search
  // order: left, right, below, above.
  template <typename Visit>
  void neighbours(MapTile* at, int x, int y, Visit visit) const {
    if (x > 0) visit(at - layers, x - 1, y);
    if (x + 1 < width) visit(at + layers, x + 1, y);
    if (y + 1 < height) visit(at + rowRecords, x, y + 1);
    if (y > 0) visit(at - rowRecords, x, y - 1);
  }

  TileGrid* owner;
  uint64_t writes;
  MapTile* records;
  int width;
  int height;
  int layers;
  ptrdiff_t rowRecords;
  // The chunks written so far, while stored copies share the records.
  mutable std::vector<uint8_t> claimed;
};

// The layers a fill of `layer` writes: that one and the marks on layer 0.
uint64_t fillWrites(int layer) { return TileGrid::layerBit(0) | TileGrid::layerBit(layer); }

// One step of the contiguous fill at (px, py), inside the map; true when it wrote the cell.
template <typename Stack>
bool fillStep(const GridWalk& grid, int layer, const CellTest& same, FillTiles& pattern, int px,
              int py, Stack& stack) {
  MapTile* at = grid.cell(px, py);
  grid.neighbours(at, px, py, [&](const MapTile* n, int nx, int ny) {
    if ((n[0].flags & TILE_VISITED) == 0 && same(n)) stack.push(mkpoint(nx, ny));
  });
  grid.willWrite(at, static_cast<size_t>(grid.layers));
  const bool wrote = same(at) && pattern.write(at[layer], px, py);
  at[0].flags |= TILE_VISITED;
  return wrote;
}

// One step of the contiguous wand at (px, py), inside the map: pushes the neighbours whose
// TILE_SELECTED bit is `walk`, then hands the cell to `handle` when it holds the tile.
template <typename Stack, typename Handle>
void wandStep(const GridWalk& grid, const CellTest& same, uint8_t walk, int px, int py,
              Stack& stack, Handle handle) {
  MapTile* at = grid.cell(px, py);
  grid.neighbours(at, px, py, [&](const MapTile* n, int nx, int ny) {
    if ((n[0].flags & TILE_SELECTED) == walk && same(n)) stack.push(mkpoint(nx, ny));
  });
  if (same(at)) handle(px, py);
}

// The work stack of the searches that start_fill and wand_press run themselves.
using WorkStack = std::stack<TLV_Point, std::vector<TLV_Point>>;

// The fill's search in fill()'s order: the marks cleared, then depth first from (x, y)
// one step at a time. True when it wrote a tile.
bool fillDepthFirst(const GridWalk& grid, int layer, const CellTest& same, FillTiles& pattern,
                    int x, int y) {
  const size_t cells = static_cast<size_t>(grid.width) * grid.height;
  MapTile* record = grid.records;
  for (size_t i = 0; i < cells; ++i, record += grid.layers) {
    if ((record->flags & TILE_VISITED) == 0) continue;
    grid.willWrite(record, 1);
    record->flags &= static_cast<uint8_t>(~TILE_VISITED);
  }
  // A cell can be pushed again before it is first visited. Visiting it a second time would
  // change nothing: its tile is written from its position alone, and its unvisited neighbours
  // of the same tile were pushed at the first visit and are still waiting on the stack. Those
  // repeat visits are skipped.
  bool wrote = false;
  WorkStack stack;
  stack.push(mkpoint(x, y));
  while (!stack.empty()) {
    const TLV_Point p = stack.top();
    stack.pop();
    const int px = static_cast<int>(p.x);
    const int py = static_cast<int>(p.y);
    if (grid.cell(px, py)->flags & TILE_VISITED) continue;
    wrote |= fillStep(grid, layer, same, pattern, px, py, stack);
  }
  return wrote;
}

// The connected runs of a map: every row's runs of cells that a test accepts, and the runs
// joined into regions where a run shares a column with one in the next row. The map is read
// once, so the cost does not depend on the region's shape: from the seed's row down to the
// last row, then from the row above the seed's up to the first, each row joined to the one read
// before it (the seed's row to the row above it when that one is read). A run that is joined to
// the seed's run once its row is read belongs to the seed's region for certain and is handed
// over at once, while its row is still in the cache. Where the search can write a row without
// taking a chunk of the map that it does not write anyway, all the row's runs are taken on
// trust instead, its open cells written at once; forEachRun later confirms each of them or has
// it put back. The rest wait for forEachRun. In a winding region (a maze) nearly every
// run is joined to the seed's only through rows read after it: taking them on trust spares a
// second visit to nearly every cell.
class ConnectedRuns {
 public:
  // A run of open cells of a row: its first and last column.
  struct Run {
    int first, last;
  };

  // Words of 64 cells that hold a row's bits; the last is always clear past the row's end.
  static size_t wordsOfRow(int width) { return static_cast<size_t>(width) / 64 + 1; }
  static int cellsOfWord(int width, size_t w) {
    return std::clamp(width - static_cast<int>(w * 64), 0, 64);
  }

  // Reads the map for `search` (a RunSearch). search.testRow(y, open, kept) is called once for
  // every row, in the order above, and sets wordsOfRow(width) words of each: `open` the bits
  // of the row's open cells (cell x is bit x % 64 of word x / 64, cellsOfWord cells a word),
  // `kept` bits that forEachKept gives back later. It may change the cells' marks. Of each
  // row's runs found joined to the run holding (seedX, seedY), if that cell is open, the first
  // has its write announced to the grid (it is written for certain, so the row's chunk is taken
  // anyway). Then search.writeRow(y, runs, count, open)
  // may write all the row's runs at once, as take would, and says whether it did; if so they are
  // all taken on trust (those joined to the seed's too: forEachRun confirms them with the
  // rest). Otherwise each joined run goes to search.take(first, last, y), which may change its
  // cells. seedY is a row of the map.
  template <typename Search>
  ConnectedRuns(const GridWalk& grid, int seedX, int seedY, Search& search)
      : grid_(grid), words_(wordsOfRow(grid.width)) {
    runs_.clear();
    parent_.clear();
    handed_.clear();
    rowFirst_.assign(static_cast<size_t>(grid.height), 0);
    rowEnd_.assign(static_cast<size_t>(grid.height), 0);
    waiting_.assign(static_cast<size_t>(grid.height), 0);
    trusted_.assign(static_cast<size_t>(grid.height), 0);
    // Every row's open cells as bits, and the first cells of its runs: the cells are tested
    // without a branch on their outcome, the runs are found and joined a word at a time, and a
    // cell's run is counted out of the first cells.
    const size_t words = words_ * static_cast<size_t>(grid.height);
    lists_.bits.resize(words);
    lists_.starts.resize(words);
    lists_.startsBefore.resize(words);
    lists_.kept.resize(words);
    if (kMachineCountsBits)
      readRows<true>(seedX, seedY, search);
    else
      readRows<false>(seedX, seedY, search);
  }

  // Calls visit(x) for each cell x of first ... last of row y whose `kept` bit testRow set.
  template <typename Visit>
  void forEachKept(int first, int last, int y, Visit&& visit) const {
    const uint64_t* kept = lists_.kept.data() + words_ * static_cast<size_t>(y);
    for (size_t w = static_cast<size_t>(first) / 64; w <= static_cast<size_t>(last) / 64; ++w) {
      uint64_t word = kept[w];
      const int base = static_cast<int>(w * 64);
      if (first > base) word &= ~uint64_t{0} << (first - base);
      if (last - base < 63) word &= ~(~uint64_t{0} << (last - base + 1));
      for (; word != 0; word &= word - 1) visit(base + std::countr_zero(word));
    }
  }

  // The region of cell (x, y), or -1 when no run holds it.
  int64_t regionOf(int x, int y) {
    for (uint32_t r = rowFirst_[y]; r < rowEnd_[y]; ++r)
      if (runs_[r].first <= x && x <= runs_[r].last) return root(r);
    return -1;
  }

  // Whether any run was taken on trust (and so must be confirmed or put back).
  bool anyTrusted() const {
    return std::find(trusted_.begin(), trusted_.end(), 1) != trusted_.end();
  }

  // Row by row, left to right: of the runs that were neither handed over nor taken on trust
  // while reading, calls search.take(first, last, y) for those of the regions in `regions` and
  // search.other(first, last, y) for the rest; of the runs taken on trust, search.confirm(first,
  // last, y) for those of the regions and search.putBack(first, last, y, before) for the rest,
  // `before` the row's open cells left of `first`; or search.confirmRow(runs, count, y) for all
  // of a row's runs at once where they all lie in the regions.
  template <typename Search>
  void forEachRun(const std::vector<int64_t>& regions, Search& search) {
    // A run's parent never comes before it, so from the last run back each parent is already
    // the root of its region when its children are reached: one step puts every run on its root.
    for (uint32_t r = static_cast<uint32_t>(parent_.size()); r-- > 0;)
      parent_[r] = parent_[parent_[r]];
    std::vector<uint8_t>& taken = lists_.taken;
    taken.assign(runs_.size(), 0);
    for (int64_t region : regions)
      if (region >= 0) taken[static_cast<size_t>(region)] = 1;
    const size_t rows = rowFirst_.size();
    size_t ahead = 0;  // the next row after y with runs waiting: its cells are read next
    for (size_t y = 0; y < rows; ++y) {
      const int row = static_cast<int>(y);
      if (trusted_[y]) {
        // Nearly always the whole row lies in the regions.
        bool whole = true;
        for (uint32_t r = rowFirst_[y]; r < rowEnd_[y]; ++r) whole &= taken[parent_[r]] != 0;
        if (whole) {
          search.confirmRow(runs_.data() + rowFirst_[y], rowEnd_[y] - rowFirst_[y], row);
          continue;
        }
        int before = 0;
        for (uint32_t r = rowFirst_[y]; r < rowEnd_[y]; ++r) {
          const Run run = runs_[r];
          if (taken[parent_[r]])
            search.confirm(run.first, run.last, row);
          else
            search.putBack(run.first, run.last, row, before);
          before += run.last - run.first + 1;
        }
        continue;
      }
      if (!waiting_[y]) continue;
      if (ahead <= y)
        for (ahead = y + 1; ahead < rows && !waiting_[ahead];) ++ahead;
      if (ahead < rows) grid_.prefetchRow(static_cast<int>(ahead));
      for (uint32_t r = rowFirst_[y]; r < rowEnd_[y]; ++r) {
        if (handed_[r] != kWaiting) continue;
        if (taken[parent_[r]])
          search.take(runs_[r].first, runs_[r].last, row);
        else
          search.other(runs_[r].first, runs_[r].last, row);
      }
    }
  }

 private:
  static constexpr uint32_t kNoRun = UINT32_MAX;
  // What became of a run of a row not taken on trust while reading (handed_).
  static constexpr uint8_t kWaiting = 0;
  static constexpr uint8_t kHanded = 1;

  // Every row, in the order above.
  template <bool kCountsBits, typename Search>
  void readRows(int seedX, int seedY, Search& search) {
    for (int y = seedY; y < grid_.height; ++y) {
      grid_.prefetchRow(y + 1 < grid_.height ? y + 1 : seedY - 1);
      readRow<kCountsBits>(y, y > seedY ? y - 1 : -1, seedX, seedY, search);
    }
    for (int y = seedY - 1; y >= 0; --y) {
      grid_.prefetchRow(y - 1);
      readRow<kCountsBits>(y, y + 1, seedX, seedY, search);
    }
  }

  // Row y, its runs joined to those of row `next` (-1: none) that share a column with them.
  template <bool kCountsBits, typename Search>
  void readRow(int y, int next, int seedX, int seedY, Search& search) {
    const size_t words = words_;
    const size_t row = words * static_cast<size_t>(y);
    uint64_t* const open = lists_.bits.data() + row;
    uint64_t* const starts = lists_.starts.data() + row;
    uint32_t* const before = lists_.startsBefore.data() + row;
    search.testRow(y, open, lists_.kept.data() + row);

    // The runs' first cells, then their last cells, in order.
    uint32_t count = 0;
    uint64_t carry = 0;  // the last bit of the word before
    for (size_t w = 0; w < words; ++w) {
      const uint64_t o = open[w];
      const uint64_t s = o & ~(o << 1 | carry);
      carry = o >> 63;
      starts[w] = s;
      before[w] = count;
      count += bitCount<kCountsBits>(s);
    }
    const uint32_t firstRun = static_cast<uint32_t>(runs_.size());
    rowFirst_[y] = firstRun;
    rowEnd_[y] = firstRun + count;
    runs_.resize(firstRun + count);
    parent_.resize(firstRun + count);
    handed_.resize(firstRun + count);
    Run* const runs = runs_.data() + firstRun;
    uint32_t* const parent = parent_.data();
    for (size_t w = 0, r = 0; w < words; ++w) {
      const int base = static_cast<int>(w * 64);
      for (uint64_t b = starts[w]; b != 0; b &= b - 1) runs[r++].first = base + std::countr_zero(b);
    }
    for (size_t w = 0, r = 0; w < words; ++w) {
      const uint64_t o = open[w];
      const uint64_t after = w + 1 < words ? open[w + 1] << 63 : 0;  // the next word's first
      const int base = static_cast<int>(w * 64);
      for (uint64_t b = o & ~(o >> 1 | after); b != 0; b &= b - 1)
        runs[r++].last = base + std::countr_zero(b);
    }
    for (uint32_t r = firstRun; r < firstRun + count; ++r) parent[r] = r;

    if (y == seedY && (open[seedX / 64] >> (seedX % 64) & 1))
      seedRoot_ = runAt(y, static_cast<size_t>(seedX) / 64, seedX % 64);
    // Each stretch of cells open in both rows joins the run above it to the run below it.
    if (next >= 0) {
      const size_t nextRow = words * static_cast<size_t>(next);
      const uint64_t* const nextOpen = lists_.bits.data() + nextRow;
      const uint64_t* const nextStarts = lists_.starts.data() + nextRow;
      const uint32_t* const nextBefore = lists_.startsBefore.data() + nextRow;
      const uint32_t nextFirst = rowFirst_[next] - 1;
      carry = 0;
      uint32_t seedRoot = seedRoot_;  // in a register while the parents are written
      for (size_t w = 0; w < words; ++w) {
        const uint64_t both = open[w] & nextOpen[w];
        const uint64_t stretches = both & ~(both << 1 | carry);
        carry = both >> 63;
        const uint32_t here = firstRun - 1 + before[w];
        const uint32_t there = nextFirst + nextBefore[w];
        for (uint64_t b = stretches; b != 0; b &= b - 1) {
          const uint64_t upTo = b ^ (b - 1);  // the stretch's first bit and those below it
          joinRow(parent, here + bitCount<kCountsBits>(starts[w] & upTo),
                  there + bitCount<kCountsBits>(nextStarts[w] & upTo), seedRoot);
        }
      }
      seedRoot_ = seedRoot;
    }
    // Where the search writes the whole row (a run joined to the seed's is written for certain,
    // so the row's chunks are taken anyway), all its runs are taken on trust; otherwise the
    // joined ones are handed over one by one. So is a row of a few runs, all joined, which
    // needs no trust.
    uint8_t* const handed = handed_.data() + firstRun;
    waiting_[y] = 0;
    trusted_[y] = 0;
    if (count == 0) return;
    uint32_t joined = count;  // the first run joined to the seed's
    if (seedRoot_ != kNoRun) {
      for (uint32_t r = 0; r < count && joined == count; ++r)
        if (root(parent, firstRun + r) == seedRoot_) joined = r;
    }
    constexpr uint32_t kFewRuns = 8;
    bool allJoined = false;
    if (joined == 0 && count <= kFewRuns) {
      allJoined = true;
      for (uint32_t r = joined + 1; r < count; ++r)
        allJoined &= root(parent, firstRun + r) == seedRoot_;
    }
    if (!allJoined) {
      if (joined < count) grid_.willWriteRun(runs[joined].first, runs[joined].last, y);
      if (search.writeRow(y, static_cast<const Run*>(runs), count,
                          static_cast<const uint64_t*>(open))) {
        trusted_[y] = 1;
        return;
      }
    }
    std::fill(handed, handed + count, kWaiting);
    uint32_t taken = 0;
    for (uint32_t r = joined; r < count; ++r) {
      if (r > joined && !allJoined && root(parent, firstRun + r) != seedRoot_) continue;
      handed[r] = kHanded;
      taken++;
      search.take(runs[r].first, runs[r].last, y);
    }
    waiting_[y] = taken < count;
  }

  // The run of row y that holds the open cell at bit `bit` of word w: the last one that starts
  // at or before it.
  uint32_t runAt(int y, size_t w, int bit) const {
    const size_t i = words_ * static_cast<size_t>(y) + w;
    const uint64_t upTo = ~uint64_t{0} >> (63 - bit);
    return rowFirst_[y] + lists_.startsBefore[i] + bitCount<false>(lists_.starts[i] & upTo) - 1;
  }

  // A run's root is nearly always the run itself, its parent or its parent's parent, so those
  // are tested without a branch on which it is (the run is put on its grandparent); a longer
  // path is walked and every run on it put on the root.
  static uint32_t root(uint32_t* parent, uint32_t r) {
    const uint32_t p = parent[r];
    const uint32_t q = parent[p];
    if (parent[q] == q) {
      parent[r] = q;
      return q;
    }
    uint32_t top = parent[q];
    while (parent[top] != top) top = parent[top];
    while (parent[r] != top) {
      const uint32_t up = parent[r];
      parent[r] = top;
      r = up;
    }
    return top;
  }
  uint32_t root(uint32_t r) { return root(parent_.data(), r); }
  // The region of run b joins that of `here`, a run of the row being read, which stands for it:
  // the roots thus stay among the runs of the rows read last, in the cache. The row's runs are
  // read after every run of the rows before, so they have the highest ids, and its stretches
  // come left to right; so `here` is always the root of its own region at this point (a run of
  // the row stops being a root only when a later one of the row joins its region), and every
  // other root has a lower id.
  // `seedRoot` is the seed's root, kept up to date.
  static void joinRow(uint32_t* parent, uint32_t here, uint32_t b, uint32_t& seedRoot) {
    b = root(parent, b);
    // Without a branch: b already in here's region (b == here) is left as it is.
    parent[b] = here;
    seedRoot = seedRoot == b ? here : seedRoot;
  }

  // The lists a row adds to are written in full before they are read, so growing them leaves
  // the new entries unwritten.
  template <typename T>
  using Unwritten = std::vector<T, UnwrittenOnResize<T>>;
  // The searches' lists, kept from one search to the next with their storage: a search then
  // allocates nothing while it reads and writes the map, beyond the chunks it takes. One
  // search at a time.
  struct Lists {
    Unwritten<Run> runs;
    Unwritten<uint32_t> parent;
    Unwritten<uint8_t> handed;
    std::vector<uint8_t> taken, waiting, trusted;
    std::vector<uint32_t> rowFirst, rowEnd;
    // By row, wordsOfRow words a row: the open cells, the runs' first cells, the runs that
    // start before each word, and testRow's kept bits.
    std::vector<uint64_t> bits, starts;
    std::vector<uint32_t> startsBefore;
    std::vector<uint64_t> kept;
  };
  static Lists& lists() {
    static thread_local Lists kept;
    return kept;
  }

  Lists& lists_ = lists();
  Unwritten<Run>& runs_ = lists_.runs;  // in the order they were found
  Unwritten<uint32_t>& parent_ = lists_.parent;
  // Runs handed over while reading; not read for the rows taken on trust.
  Unwritten<uint8_t>& handed_ = lists_.handed;
  std::vector<uint32_t>& rowFirst_ = lists_.rowFirst;  // each row's runs
  std::vector<uint32_t>& rowEnd_ = lists_.rowEnd;
  std::vector<uint8_t>& waiting_ = lists_.waiting;  // rows with runs neither handed nor trusted
  std::vector<uint8_t>& trusted_ = lists_.trusted;  // rows whose runs were taken on trust
  uint32_t seedRoot_ = kNoRun;  // the root of the seed cell's run, once found
  const GridWalk& grid_;
  size_t words_;
};

// How a search by connected runs treats the mark it sets. Fresh: every cell holding the
// reference tile is open; the old mark is cleared at once where a cell does not hold the tile
// and kept (as ConnectedRuns' kept bits) where it does, for clearKeptMarks to clear in the
// runs that the search does not take. Unmarked, Marked: only the cells holding the tile whose
// mark is clear (set) are open, and no mark is cleared.
enum class MarkWalk { Fresh, Unmarked, Marked };

// What a search by connected runs does with the runs it finds; see ConnectedRuns for when each
// is called.
template <typename TestRow, typename Take, typename WriteRow, typename Confirm,
          typename ConfirmRow, typename Other, typename PutBack>
struct RunSearch {
  TestRow testRow;
  Take take;
  WriteRow writeRow;
  Confirm confirm;
  ConfirmRow confirmRow;
  Other other;
  PutBack putBack;
};
// (Spelled out for compilers that do not deduce an aggregate's arguments.)
template <typename TestRow, typename Take, typename WriteRow, typename Confirm,
          typename ConfirmRow, typename Other, typename PutBack>
RunSearch(TestRow, Take, WriteRow, Confirm, ConfirmRow, Other, PutBack)
    -> RunSearch<TestRow, Take, WriteRow, Confirm, ConfirmRow, Other, PutBack>;

// The row test of such a search, for ConnectedRuns.
auto rowTest(const GridWalk& grid, const CellTest& same, uint64_t mark, MarkWalk walk) {
  return [&grid, &same, mark, walk](int y, uint64_t* open, uint64_t* kept) {
    MapTile* const row = grid.row(y);
    for (size_t w = 0, words = ConnectedRuns::wordsOfRow(grid.width); w < words; ++w) {
      MapTile* const cells = row + static_cast<ptrdiff_t>(w * 64) * grid.layers;
      uint64_t like = 0;
      uint64_t marked = 0;
      same.testCells(cells, ConnectedRuns::cellsOfWord(grid.width, w), grid.layers, mark, like,
                     marked);
      kept[w] = 0;
      switch (walk) {
        case MarkWalk::Fresh:
          open[w] = like;
          kept[w] = like & marked;
          for (uint64_t drop = marked & ~like; drop != 0; drop &= drop - 1) {
            MapTile* cell = cells + std::countr_zero(drop) * grid.layers;
            grid.willWrite(cell, 1);
            cell[0] = tileFromBits(bitsOf(cell[0]) & ~mark);
          }
          break;
        case MarkWalk::Unmarked:
          open[w] = like & ~marked;
          break;
        case MarkWalk::Marked:
          open[w] = like & marked;
          break;
      }
    }
  };
}

// Clears `mark` in the cells of first ... last of row y whose kept bit a Fresh row test set.
void clearKeptMarks(const GridWalk& grid, const ConnectedRuns& runs, uint64_t mark, int first,
                    int last, int y) {
  runs.forEachKept(first, last, y, [&](int x) {
    MapTile* cell = grid.cell(x, y);
    grid.willWrite(cell, 1);
    cell[0] = tileFromBits(bitsOf(cell[0]) & ~mark);
  });
}

// The records that a fill's rows taken on trust held before it wrote them, to put back the
// runs that turn out to lie outside its region: one value an open cell, row after row. Kept
// from one fill to the next with its storage, unless that grew past 16 MB.
class SavedRows {
 public:
  // After a fill.
  void done() {
    if (values_.capacity() * sizeof(uint64_t) > (size_t{16} << 20)) {
      decltype(values_)().swap(values_);
      std::vector<size_t>().swap(start_);
    }
  }
  static SavedRows& cleared(int height) {
    static thread_local SavedRows kept;
    kept.values_.clear();
    kept.start_.resize(static_cast<size_t>(height));
    return kept;
  }
  // Room for up to `cells` values of row y; keep() then keeps those up to `end`.
  uint64_t* save(int y, size_t cells) {
    start_[y] = values_.size();
    values_.resize(values_.size() + cells);
    return values_.data() + start_[y];
  }
  void keep(const uint64_t* end) { values_.resize(static_cast<size_t>(end - values_.data())); }
  // The value of the open cell of row y with `before` open cells left of it.
  const uint64_t* at(int y, int before) const { return values_.data() + start_[y] + before; }

 private:
  std::vector<uint64_t, UnwrittenOnResize<uint64_t>> values_;
  std::vector<size_t> start_;  // by row
};

// The same search for a fill whose start cell holds the reference tile, by connected runs: the
// map is read once, finding the runs of like cells and clearing the old marks of the others,
// and filling and marking the runs found joined to the start cell's, with the rest of their
// rows on trust where the fill writes those rows anyway; then the rest of the start cell's
// region is filled and marked, the runs outside it that were taken on trust put back, and the
// old marks of the other runs cleared. True when it wrote a tile.
bool fillByRuns(const GridWalk& grid, int layer, const CellTest& same, FillTiles& pattern,
                int x, int y) {
  constexpr uint64_t visited = markBits(TILE_VISITED);
  // fillRun(cell, first, last, py) writes a run of the region and sets its marks; writeRow,
  // confirm, confirmRow and putBack are as RunSearch has them.
  auto search = [&](auto& fillRun, auto& writeRow, auto& confirm, auto& confirmRow,
                    auto& putBack) {
    ConnectedRuns* found = nullptr;
    RunSearch runSearch{
        rowTest(grid, same, visited, MarkWalk::Fresh),
        [&](int first, int last, int py) {
          grid.willWriteRun(first, last, py);
          fillRun(grid.cell(first, py), first, last, py);
        },
        writeRow,
        confirm,
        confirmRow,
        [&](int first, int last, int py) {
          clearKeptMarks(grid, *found, visited, first, last, py);
        },
        putBack};
    ConnectedRuns runs(grid, x, y, runSearch);
    found = &runs;
    runs.forEachRun({runs.regionOf(x, y)}, runSearch);
  };
  if (pattern.prepared()) {
    FillTiles::Writer writer(pattern, layer, visited);
    SavedRows& saved = SavedRows::cleared(grid.height);
    auto fillRun = [&](MapTile* cell, int first, int last, int py) {
      writer.run(cell, first, last, py, grid.layers);
    };
    auto writeRow = [&](int py, const ConnectedRuns::Run* runs, uint32_t count,
                        const uint64_t* open) {
      if (!grid.writtenAlready(runs[0].first, runs[count - 1].last, py)) return false;
      uint64_t* values = saved.save(py, static_cast<size_t>(grid.width));
      saved.keep(writer.openSaving(grid.row(py), open, ConnectedRuns::wordsOfRow(grid.width), py,
                                   grid.layers, values));
      return true;
    };
    auto confirm = [&](int first, int last, int py) { writer.account(first, last, py); };
    auto confirmRow = [&](const ConnectedRuns::Run* runs, uint32_t count, int py) {
      for (uint32_t r = 0; r < count && !writer.wrote(); ++r)
        writer.account(runs[r].first, runs[r].last, py);
    };
    auto putBack = [&](int first, int last, int py, int before) {
      writer.undo(grid.cell(first, py), first, last, grid.layers, saved.at(py, before));
    };
    search(fillRun, writeRow, confirm, confirmRow, putBack);
    saved.done();
    return writer.wrote();
  }
  bool wrote = false;
  auto fillRun = [&](MapTile* cell, int first, int last, int py) {
    for (int px = first; px <= last; ++px, cell += grid.layers) {
      wrote |= pattern.write(cell[layer], px, py);
      cell[0] = tileFromBits(bitsOf(cell[0]) | visited);
    }
  };
  // Without a prepared pattern every run is written once it is known to be in the region.
  auto never = [](int, const ConnectedRuns::Run*, uint32_t, const uint64_t*) { return false; };
  auto none = [](int, int, int) {};
  auto noneOfRow = [](const ConnectedRuns::Run*, uint32_t, int) {};
  auto noneBefore = [](int, int, int, int) {};
  search(fillRun, never, none, noneOfRow, noneBefore);
  return wrote;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Fill

void T_Leveleditor::start_fill(int tool, int x, int y, int layer, int selX, int selY, int selW,
                               int selH) {
  const bool testVisible = tool == TOOL_FILL_VISIBLE;
  const bool clear = altHeld();
  int refLayer = layer;
  if (testVisible) refLayer = std::max(0, topVisibleLayer(tiles, layerVisible, x, y));
  const MapTile& ref = std::as_const(tiles).at(x, y, refLayer);
  const int refNumber = ref.number;
  const int refSheet = ref.sheet;

  if (ctrlHeld()) {
    fill_non_contiguous(x, y, layer, refNumber, refSheet, testVisible, clear, selX, selY, selW,
                        selH);
    return;
  }
  const GridWalk grid(tiles, fillWrites(layer));
  const CellTest same(tiles, layerVisible, layer, refNumber, refSheet, testVisible);
  FillTiles pattern(x, y, selX, selY, selW, selH, clear, currentSheet);
  pattern.prepare(grid.width, grid.height);
  // By connected runs wherever the start cell holds the reference tile, but for a right-button
  // fill that paints the layer its region was found on: that one keeps the depth-first order.
  const bool byRuns = same(grid.cell(x, y)) && !(testVisible && refLayer == layer);
  const bool wrote = byRuns ? fillByRuns(grid, layer, same, pattern, x, y)
                            : fillDepthFirst(grid, layer, same, pattern, x, y);
  if (wrote) changed = true;
}

void T_Leveleditor::fill(int startX, int startY, int layer, int px, int py, int refNumber,
                         int refSheet, std::stack<TLV_Point>& stack, bool testVisible, bool clear,
                         int selX, int selY, int selW, int selH) {
  if (!tiles.contains(px, py)) return;
  const CellTest same(tiles, layerVisible, layer, refNumber, refSheet, testVisible);
  FillTiles pattern(startX, startY, selX, selY, selW, selH, clear, currentSheet);
  if (fillStep(GridWalk(tiles, fillWrites(layer)), layer, same, pattern, px, py, stack))
    changed = true;
}

void T_Leveleditor::fill_non_contiguous(int startX, int startY, int layer, int refNumber,
                                        int refSheet, bool testVisible, bool clear, int selX,
                                        int selY, int selW, int selH) {
  selW = std::max(1, selW);
  selH = std::max(1, selH);
  const SheetGrid sheetGrid;
  const Reference ref{tiles, layerVisible, layer, refNumber, refSheet, testVisible};
  for (int r = 0; r < getHeight(); ++r) {
    for (int c = 0; c < getWidth(); ++c) {
      if (!ref.matches(c, r)) continue;
      const int number = selX + patternOffset(c, startX, selW) +
                         sheetGrid.perRow * (selY + patternOffset(r, startY, selH));
      if (writeFillTile(tiles.at(c, r, layer), clear, number, currentSheet, sheetGrid))
        changed = true;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Magic wand

void T_Leveleditor::wand_press(int cx, int cy) {
  if (!tiles.contains(cx, cy)) return;
  // A contiguous search clears the old marks of a new selection as it reads the map.
  const bool contiguous = !ctrlHeld();
  const SelectionPress press = begin_selection_press(cx, cy, !contiguous);
  editing = true;
  marquee.marked = true;
  if (press == SelectionPress::DragBlock) return;

  const bool testVisible = rightButton;
  const bool subtract = press == SelectionPress::Subtract;
  int refLayer = currentLayer;
  if (testVisible) refLayer = std::max(0, topVisibleLayer(tiles, layerVisible, cx, cy));
  const MapTile& ref = std::as_const(tiles).at(cx, cy, refLayer);
  const int refSheet = ref.sheet;
  const int refNumber = refSheet < 0 ? -1 : ref.number;

  switch (press) {
    case SelectionPress::New:
      marquee.left = marquee.right = cx;
      marquee.top = marquee.bottom = cy;
      break;
    case SelectionPress::Add:
      marquee.left = std::min(marquee.left, cx);
      marquee.top = std::min(marquee.top, cy);
      marquee.right = std::max(marquee.right, cx);
      marquee.bottom = std::max(marquee.bottom, cy);
      break;
    default:
      unmark({cx, cy});
      break;
  }

  if (!contiguous) {
    magic_non_contiguous(cx, cy, currentLayer, refNumber, refSheet, testVisible, subtract);
    return;
  }
  // The search sets each cell's mark, counts and bounding box as add_sub_magic does. The menu
  // requests of many add_sub_magic calls come to those of the last one (a repeated request only
  // renews itself, and a selection that becomes full or empty stays so to the end), so they are
  // made once, at the end.
  const GridWalk grid(tiles, TileGrid::layerBit(0));
  const CellTest same(tiles, layerVisible, currentLayer, refNumber, refSheet, testVisible);
  constexpr uint64_t mark = markBits(TILE_SELECTED);
  // A new selection treats every old mark as cleared (the search clears them); adding walks
  // the cells not selected yet, subtracting the ones still selected.
  const MarkWalk walk = press == SelectionPress::New ? MarkWalk::Fresh
                        : subtract                   ? MarkWalk::Marked
                                                     : MarkWalk::Unmarked;
  auto open = [&](const MapTile* cell) {
    const bool marked = (bitsOf(cell[0]) & mark) != 0;
    return same(cell) && (walk == MarkWalk::Fresh || marked == (walk == MarkWalk::Marked));
  };
  const int32_t change = subtract ? -1 : 1;
  // Cells first ... last of row y marked (or unmarked) and counted by `by`.
  int32_t* const columnCount = selectedInColumn.data();
  const ptrdiff_t layers = grid.layers;
  auto markRun = [&, columnCount, layers](int first, int last, int y, bool set, int32_t by) {
    MapTile* cell = grid.cell(first, y);
    const uint64_t keep = set ? ~uint64_t{0} : ~mark;
    const uint64_t add = set ? mark : 0;
    for (int x = first; x <= last; ++x, cell += layers) {
      cell[0] = tileFromBits((bitsOf(cell[0]) & keep) | add);
      columnCount[x] += by;
    }
    selectedInRow[y] += by * (last - first + 1);
    selectedCount += by * (last - first + 1);
  };
  // The bounding box of the runs taken, for the marquee at the end.
  struct Box {
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
  } box;
  auto widen = [&box](int first, int last, int y) {
    box.left = std::min(box.left, first);
    box.right = std::max(box.right, last);
    box.top = std::min(box.top, y);
    box.bottom = std::max(box.bottom, y);
  };
  // All the runs of row y at once, where that takes no chunk the search does not write.
  auto writeRow = [&, columnCount, layers](int y, const ConnectedRuns::Run* runs, uint32_t count,
                                           const uint64_t* openCells) {
    if (!grid.writtenAlready(runs[0].first, runs[count - 1].last, y)) return false;
    MapTile* const row = grid.row(y);
    const uint64_t keep = subtract ? ~mark : ~uint64_t{0};
    const uint64_t add = subtract ? 0 : mark;
    int32_t cells = 0;
    for (size_t w = 0, words = ConnectedRuns::wordsOfRow(grid.width); w < words; ++w) {
      MapTile* const base = row + static_cast<ptrdiff_t>(w * 64) * layers;
      int32_t* const counts = columnCount + w * 64;
      for (uint64_t b = openCells[w]; b != 0; b &= b - 1, ++cells) {
        const int i = std::countr_zero(b);
        MapTile* const cell = base + i * layers;
        cell[0] = tileFromBits((bitsOf(cell[0]) & keep) | add);
        counts[i] += change;
      }
    }
    selectedInRow[y] += change * cells;
    selectedCount += change * cells;
    return true;
  };
  const ConnectedRuns* found = nullptr;
  RunSearch runSearch{
      rowTest(grid, same, mark, walk),
      [&](int first, int last, int y) {
        grid.willWriteRun(first, last, y);
        markRun(first, last, y, !subtract, change);
        widen(first, last, y);
      },
      writeRow,
      widen,
      [&](const ConnectedRuns::Run* runs, uint32_t count, int y) {
        widen(runs[0].first, runs[count - 1].last, y);
      },
      [&](int first, int last, int y) {
        if (walk == MarkWalk::Fresh) clearKeptMarks(grid, *found, mark, first, last, y);
      },
      [&](int first, int last, int y, int) { markRun(first, last, y, subtract, -change); }};

  MapTile* const start = grid.cell(cx, cy);
  // The pressed cell is handled even when its mark predates the press; the search then goes on
  // from its neighbours, those that are open before the search changes any mark.
  const bool startOpen = open(start);
  if (!startOpen && same(start)) add_sub_magic({cx, cy}, subtract);
  std::vector<std::pair<int, int>> openNeighbours;
  if (!startOpen) {
    grid.neighbours(start, cx, cy, [&](const MapTile* n, int nx, int ny) {
      if (open(n)) openNeighbours.emplace_back(nx, ny);
    });
  }
  // From the pressed cell when it is open, its region's runs taken as they are found.
  ConnectedRuns runs(grid, cx, cy, runSearch);
  found = &runs;
  std::vector<int64_t> regions;
  if (startOpen) regions.push_back(runs.regionOf(cx, cy));
  for (const auto& [nx, ny] : openNeighbours) regions.push_back(runs.regionOf(nx, ny));
  if (!regions.empty() || walk == MarkWalk::Fresh || runs.anyTrusted())
    runs.forEachRun(regions, runSearch);
  const bool took = box.left <= box.right;
  if (took && !subtract) {
    marquee.left = std::min(marquee.left, box.left);
    marquee.right = std::max(marquee.right, box.right);
    marquee.top = std::min(marquee.top, box.top);
    marquee.bottom = std::max(marquee.bottom, box.bottom);
  }
  if (!took) return;
  if (subtract) {
    enable_select_all_menu_item();
    if (selectedCount == 0) disable_selection_menu_items();
  } else {
    enable_selection_menu_items();
    if (static_cast<int64_t>(selectedCount) == static_cast<int64_t>(getWidth()) * getHeight())
      disable_select_all_menu_item();
  }
}

void T_Leveleditor::magic(int, int, int layer, int px, int py, int refNumber, int refSheet,
                          std::stack<TLV_Point>& stack, bool testVisible, bool subtract) {
  if (!tiles.contains(px, py)) return;
  const CellTest same(tiles, layerVisible, layer, refNumber, refSheet, testVisible);
  // Adding walks the cells not selected yet, subtracting the ones still selected; either way
  // a cell stops being walked once add_sub_magic has handled it.
  const uint8_t walk = subtract ? TILE_SELECTED : 0;
  wandStep(GridWalk(tiles, TileGrid::layerBit(0)), same, walk, px, py, stack,
           [this, subtract](int x, int y) { add_sub_magic({x, y}, subtract); });
}

void T_Leveleditor::magic_non_contiguous(int, int, int layer, int refNumber, int refSheet,
                                         bool testVisible, bool subtract) {
  const Reference ref{tiles, layerVisible, layer, refNumber, refSheet, testVisible};
  for (int r = 0; r < getHeight(); ++r)
    for (int c = 0; c < getWidth(); ++c)
      if (ref.matches(c, r)) add_sub_magic({c, r}, subtract);
}

void T_Leveleditor::add_sub_magic(std::pair<int, int> cell, bool subtract) {
  if (subtract) {
    unsel(cell.first, cell.second);
    return;
  }
  sel(cell.first, cell.second);
  marquee.left = std::min(marquee.left, cell.first);
  marquee.top = std::min(marquee.top, cell.second);
  marquee.right = std::max(marquee.right, cell.first);
  marquee.bottom = std::max(marquee.bottom, cell.second);
}
