#pragma once
// The map's tile record and the flat grids that hold it.
#include <bit>
#include <cstddef>
#include <type_traits>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// One tile of one cell on one layer, packed into 8 bytes.
//
// `number` has 24 bits: every tile of a sheet whose grid the tile selector can show (256
// columns and rows of a sheet up to 32768 tiles wide) and every position the tagged and compact
// formats can store has a number that fits. The record's `x` and `y` are the tile's sheet
// column and row as far as they are known; see `tilePosition` for which of the two (number,
// or x and y) identifies a tile.
struct MapTile {
  int32_t number : 24;  // x + y * tilesPerRow in its sheet; negative = no tile, -777 = unresolved
  uint32_t solid : 1;   // 1 when the cell is solid (which layer counts depends on the format)
  uint32_t flags : 7;   // per-cell marks, kept on the layer-0 record only
  int16_t sheet;        // index into tileSheets; -1 for an empty cell
  uint8_t x;            // column of the tile in its sheet; 255 when empty
  uint8_t y;            // row of the tile in its sheet; 255 when empty
  bool operator==(const MapTile&) const = default;
};
static_assert(sizeof(MapTile) == 8, "a tile record is 8 bytes");

// The storage of a grid's records: a std::vector whose resize without a value leaves the new
// records unwritten (reshapeForOverwrite's callers write every one, and a fresh map's records
// are not written twice); every other way of making records gives them their values.
template <typename T>
struct UnwrittenOnResize : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UnwrittenOnResize<U>;
  };
  UnwrittenOnResize() = default;
  template <typename U>
  UnwrittenOnResize(const UnwrittenOnResize<U>&) noexcept {}
  template <typename U>
  void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(at)) U;
  }
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
using TileRecords = std::vector<MapTile, UnwrittenOnResize<MapTile>>;

// The largest tile number a record holds.
constexpr int kMaxTileNumber = (1 << 23) - 1;
// The widest sheet 0, in tiles, whose numbers all fit a record: column 255 of row 255 of a
// sheet this wide is the largest number the formats and the tile selector can name.
constexpr int kMaxTilesPerRow = (kMaxTileNumber - 255) / 255;

constexpr uint8_t TILE_VISITED = 1;   // reached by the flood fill under way
constexpr uint8_t TILE_SELECTED = 2;  // part of the cell selection

// A record's eight bytes as one little-endian value: number in bits 0-23, solid bit 24, flags
// bits 25-31, sheet bits 32-47, x bits 48-55, y bits 56-63 (the layout g++ gives the fields on
// little-endian machines, checked below). Building a record this way is one store instead of
// a read, modify and write per field.
constexpr uint64_t tileBits(int number, int sheet, int solid, int x, int y, int flags = 0) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(number)) & 0xFFFFFF) |
         static_cast<uint64_t>(solid != 0) << 24 | static_cast<uint64_t>(flags & 0x7F) << 25 |
         static_cast<uint64_t>(static_cast<uint16_t>(sheet)) << 32 |
         static_cast<uint64_t>(static_cast<uint8_t>(x)) << 48 |
         static_cast<uint64_t>(static_cast<uint8_t>(y)) << 56;
}

// The record of such a value, and the value of a record. At run time the bytes are copied as
// they are; in constant expressions, where not every compiler can copy bit-fields, field by
// field.
constexpr MapTile tileFromBits(uint64_t v) {
  if (!std::is_constant_evaluated() && std::endian::native == std::endian::little)
    return std::bit_cast<MapTile>(v);
  MapTile t{};
  t.number = static_cast<int32_t>(static_cast<uint32_t>(v) << 8) >> 8;
  t.solid = static_cast<uint32_t>(v >> 24 & 1);
  t.flags = static_cast<uint32_t>(v >> 25 & 0x7F);
  t.sheet = static_cast<int16_t>(v >> 32);
  t.x = static_cast<uint8_t>(v >> 48);
  t.y = static_cast<uint8_t>(v >> 56);
  return t;
}
constexpr uint64_t bitsOf(const MapTile& t) {
  if (!std::is_constant_evaluated() && std::endian::native == std::endian::little)
    return std::bit_cast<uint64_t>(t);
  return tileBits(t.number, t.sheet, t.solid, t.x, t.y, t.flags);
}

constexpr MapTile makeTile(int number, int sheet, int solid, int x, int y, int flags = 0) {
  return tileFromBits(tileBits(number, sheet, solid, x, y, flags));
}
#if defined(__GNUC__) && !defined(__clang__)
// g++ copies bit-fields in constant expressions too: the layout the run-time copy relies on.
static_assert(std::endian::native != std::endian::little ||
                  std::bit_cast<uint64_t>(tileFromBits(tileBits(-777, 300, 1, 7, 254, 3))) ==
                      tileBits(-777, 300, 1, 7, 254, 3),
              "a record's fields are where tileBits puts them");
#endif

// The empty record: number -1, sheet -1, not solid, x and y 255, no flags.
constexpr MapTile emptyTile() { return makeTile(-1, -1, 0, 255, 255); }

// Marker for a tile read while no tile sheet was loaded: its number is worked out from the
// stored x and y once sheets are loaded.
constexpr int UNRESOLVED_TILE = -777;

// Which sheet column and row a record's tile lies at, given the tiles per row of sheet 0 that
// its number was worked out with (0: no sheet was loaded). The tagged and compact formats
// store a tile by its column and row, the indexed and wide formats by its number; a record
// keeps what its file stored, so both stay exact through a load and a save:
//   - a record whose x and y give its number back (x + y * tilesPerRow == number) lies at
//     (x, y), even where x lies beyond the sheet's width, as a tagged file can say;
//   - an unresolved record (read without sheets from a tagged or compact file) lies at (x, y);
//   - any other record lies where its number says, (number mod tilesPerRow, number div
//     tilesPerRow), which can be beyond column or row 255 (its x and y are then cut to a byte);
//   - without sheets such a record's position is unknown, and it is marked x = y = 255.
// False when the position is unknown or the record holds no tile.
inline bool tilePosition(const MapTile& t, int tilesPerRow, int& x, int& y) {
  if (t.number == UNRESOLVED_TILE) {
    x = t.x;
    y = t.y;
    return true;
  }
  if (t.number < 0) return false;
  if (tilesPerRow > 0) {
    if (t.x + t.y * tilesPerRow == t.number) {
      x = t.x;
      y = t.y;
    } else {
      x = t.number % tilesPerRow;
      y = t.number / tilesPerRow;
    }
    return true;
  }
  if (t.x == 255 && t.y == 255) return false;
  x = t.x;
  y = t.y;
  return true;
}

// A width x height grid of cells with `layers` records each, stored in one block, row by row,
// column by column, layer by layer. Cells are addressed (column, row).
//
// Stored copies. The undo history keeps the map as it was before each edit, and a map can be
// far larger than the edits made to it. So a stored copy (store()) copies no records: it
// shares them with the grid, in chunks of chunkRecords() records, and with the stored copies
// taken before it. A chunk is copied only when the grid is about to write into it while a
// stored copy still shares it (copy on first write), and then only that chunk; and of it only
// the layers written, where the write says which (a single record, announceWrite with
// layers): the stored copy then goes on sharing the others until they are written too. A
// history of steps thus holds the map's records once plus what its edits wrote, and restore()
// puts a stored copy back by copying only what differs.
//
// Every write must therefore be announced before it is made, and the non-const accessors do
// that: at(), cell() and records() give the chunks they reach (records(): all of them) to the
// grid alone before they return, and the structural edits and assignments leave the shared
// records to the stored copies and carry on in storage of their own. Reading through them is
// correct but costs those copies: code that only reads takes the grid as const. What they
// return may be written through only until the next store(), which shares those records
// again; ask again after it.
//
// A stored copy holds no records of its own. It can be compared, copied (which shares its
// chunks again), counted (joinSet, leaveSet) and restored from; its const accessors must not
// be used, and a non-const one first makes it an ordinary grid holding its records.
class TileGrid {
 public:
  // Records per shared chunk: 4096 (32 KB); a pencil click writes into one or two of them.
  static size_t chunkRecords() { return size_t{1} << chunkShift_; }
  // Tests make chunks small to spread small maps over many of them. Only while no stored
  // copy exists.
  static void setChunkRecordsForTests(size_t powerOfTwo);

  TileGrid() = default;
  TileGrid(int width, int height, int layers) { assign(width, height, layers); }
  TileGrid(const TileGrid& other);
  TileGrid(TileGrid&& other) noexcept;
  TileGrid& operator=(const TileGrid& other);
  TileGrid& operator=(TileGrid&& other) noexcept;
  ~TileGrid();

  int width() const { return width_; }
  int height() const { return height_; }
  int layers() const { return layers_; }
  bool empty() const { return width_ == 0 || height_ == 0; }
  bool contains(int column, int row) const {
    return column >= 0 && row >= 0 && column < width_ && row < height_;
  }

  MapTile& at(int column, int row, int layer) {
    const size_t i = index(column, row, layer);
    willWrite(i, 1);
    return buffer_->records[i];
  }
  const MapTile& at(int column, int row, int layer) const {
    return buffer_->records[index(column, row, layer)];
  }
  // The first record of a cell; its `layers()` records follow it.
  MapTile* cell(int column, int row) {
    const size_t i = index(column, row, 0);
    willWrite(i, static_cast<size_t>(layers_));
    return buffer_->records.data() + i;
  }
  const MapTile* cell(int column, int row) const {
    return buffer_->records.data() + index(column, row, 0);
  }

  TileRecords& records();
  const TileRecords& records() const { return buffer_ ? buffer_->records : kNoRecords; }

  // For code that reads much of the map and writes a part it learns only while it reads (the
  // fill, the wand): the records in place, no chunk taken, and announceWrite(), which must
  // come before every write through them and takes the chunks the write reaches. The records
  // stay where they are, so the pointer stays good through the announcements.
  MapTile* recordsForAnnouncedWrites();
  void announceWrite(size_t first, size_t count) { willWrite(first, count); }
  // The same for writes to only some layers of those records: `layers` has bit k set for
  // layer k (layerBit()). The chunks stay shared for the other layers, so a write to one
  // layer copies only that layer's records for the stored copies.
  void announceWrite(size_t first, size_t count, uint64_t layers) {
    if (!chunks_.empty() && count > 0)
      claim(first >> chunkShift_, (first + count - 1) >> chunkShift_, layers);
  }
  // The bit of `layer` in the layer sets of announceWrite (every bit past the 64th layer).
  static uint64_t layerBit(int layer) { return layer < 64 ? uint64_t{1} << layer : ~uint64_t{0}; }
  // Whether stored copies share any of the records (else no announcement takes anything).
  bool sharesRecords() const { return !chunks_.empty(); }
  static size_t chunkOfRecord(size_t record) { return record >> chunkShift_; }

  // Every record empty.
  void assign(int width, int height, int layers);
  // Gives the grid a new size keeping its storage where it can; the records' contents are
  // unspecified until the caller has written every one (the map readers do).
  void reshapeForOverwrite(int width, int height, int layers);
  void clear() { assign(0, 0, 0); }

  // Structural edits. An insert position equal to the count appends.
  void insertRow(int row);
  void eraseRow(int row);
  void insertColumn(int column);
  void eraseColumn(int column);
  void insertLayer(int layer);
  void eraseLayer(int layer);

  bool operator==(const TileGrid& other) const;

  // --- Stored copies ---------------------------------------------------------------------
  // A stored copy of the grid as it is now. Costs a reference per chunk and a new chunk for
  // each one written since the last stored copy; copies no records.
  TileGrid store();
  // Makes the grid equal to `stored` (a stored copy or an ordinary grid), copying only the
  // chunks in which they differ; chunks that `stored` holds alone are shared again.
  void restore(const TileGrid& stored);
  bool isStored() const { return !buffer_ && !chunks_.empty(); }
  // The memory a set of stored copies holds, with each chunk they share counted once:
  // joinSet() takes this copy into the set and returns the bytes it adds (its list of chunks,
  // and the chunks no copy in the set held yet); leaveSet() takes it out again and returns
  // the bytes that leave with it. The grid's records are counted as a whole chunk each,
  // whether a chunk still shares the grid's storage or holds its own copy, so the sum does not
  // change when the grid writes. One set per program: the undo history.
  size_t joinSet() const;
  size_t leaveSet() const;
  // Applies `rewrite` to every record of `grids` (grids and stored copies alike), each
  // record once although stored copies share chunks with the grids and with each other. For a
  // change that every version of the map takes alike (tile numbers worked out again for the
  // same sheet positions). The rewritten records go into new storage and new chunks, which
  // the grids share as before; stored copies outside `grids` keep the old ones unchanged.
  // For as long as it runs, the records are held twice.
  static void rewriteEverywhere(const std::vector<TileGrid*>& grids,
                                const std::function<void(MapTile*, size_t)>& rewrite);

  // --- Reading on another thread ---------------------------------------------------------
  // A stored copy can be handed to another thread and read there while this grid goes on
  // being edited: the grid copies a chunk before it writes into it, so the records of a
  // stored copy never change, and the chunks count their holders atomically
  // (std::shared_ptr). On that thread use only width(), height(), layers(), forEachChunk(),
  // plainCopy() and the destructor; take the copy (store()) on the grid's own thread.
  //
  // Calls visit(records, count) for the records in order, a chunk at a time (at most
  // chunkRecords() each). On a stored copy it may run on any thread; on a grid holding
  // records, only on the grid's thread.
  void forEachChunk(const std::function<void(const MapTile*, size_t)>& visit) const;
  // An ordinary grid holding the records (of a stored copy, too), as forEachChunk reads them.
  TileGrid plainCopy() const;

 private:
  struct Chunk;
  // The records of a grid. Stored copies that share them keep them alive after the grid has
  // moved on to other storage.
  struct Buffer {
    TileRecords records;
    // The storage of some grid, which writes into it; false once every grid has left it.
    bool live = true;
    // For each chunk, the chunks of stored copies that hold copies of the layers the grid
    // wrote since they were taken and read the others from here (empty until such a write).
    // They come back with the storage when restore() takes it back whole.
    struct Partials {
      std::vector<std::weak_ptr<Chunk>> chunks;
      // Layers that every one of them holds a copy of: writing those again takes nothing.
      uint64_t covered = 0;
    };
    std::vector<Partials> partials = {};
  };
  static const TileRecords kNoRecords;
  static inline int chunkShift_ = 12;

  size_t index(int column, int row, int layer) const {
    return (static_cast<size_t>(row) * width_ + column) * layers_ + layer;
  }
  size_t recordCount() const { return static_cast<size_t>(width_) * height_ * layers_; }
  // Before a write to `count` records from `first` on: the chunks they lie in become the
  // grid's alone, for the one layer of a single record, else for all.
  void willWrite(size_t first, size_t count) {
    if (!chunks_.empty() && count > 0)
      claim(first >> chunkShift_, (first + count - 1) >> chunkShift_,
            count == 1 ? layerBit(static_cast<int>(first % static_cast<size_t>(layers_)))
                       : ~uint64_t{0});
  }
  // The chunks firstChunk ... lastChunk become the grid's alone for the layers in `layers`.
  void claim(size_t firstChunk, size_t lastChunk, uint64_t layers = ~uint64_t{0});
  void claimAll();
  // The grid's storage, if no stored copy shares it (after letting go of chunks no copy
  // holds); otherwise the stored copies keep it and the grid gets new, empty storage.
  TileRecords& ownStorage();
  // Leaves the storage to the stored copies that share it (or frees it) and holds none.
  void dropStorage() noexcept;
  // A stored copy becomes an ordinary grid holding its records.
  void materialise();
  // The records of a chunk; `scratch` may hold them.
  const MapTile* chunkRecords(size_t chunk, std::vector<MapTile>& scratch) const;

  int width_ = 0;
  int height_ = 0;
  int layers_ = 0;
  // The records; none for a stored copy (and for an empty grid that never had any).
  std::shared_ptr<Buffer> buffer_;
  // A stored copy: its chunks, in order. A grid holding records: for each chunk, the chunk
  // object that stored copies taken since its last write share, or none.
  std::vector<std::shared_ptr<Chunk>> chunks_;
};

// The clipboard block: a grid in which every cell either holds `depth()` entries (a cell that
// was selected when the block was copied) or none. Like the map grid, a block can be stored
// and restored sharing what did not change (the cell flags are shared whole until written).
class TileBlock {
 public:
  int width() const { return entries_.width(); }
  int height() const { return entries_.height(); }
  int depth() const { return entries_.layers(); }
  bool empty() const { return entries_.empty(); }
  // Entries held by a cell: depth() for a copied cell, 0 for one that was not selected.
  int entryCount(int column, int row) const {
    return presence()[static_cast<size_t>(row) * width() + column] ? depth() : 0;
  }
  MapTile& entry(int column, int row, int k) { return entries_.at(column, row, k); }
  const MapTile& entry(int column, int row, int k) const { return entries_.at(column, row, k); }
  void setPresent(int column, int row, bool present);

  void assign(int width, int height, int depth);
  void clear() { assign(0, 0, 0); }
  void insertLayer(int layer) { entries_.insertLayer(layer); }
  void eraseLayer(int layer) { entries_.eraseLayer(layer); }

  const TileGrid& grid() const { return entries_; }
  TileRecords& records() { return entries_.records(); }
  const std::vector<uint8_t>& presence() const {
    return present_ ? present_->cells : kNoCells;
  }
  bool operator==(const TileBlock& other) const {
    return entries_ == other.entries_ && presence() == other.presence();
  }

  // Stored copies, as for TileGrid.
  TileBlock store();
  // An ordinary block, as TileGrid::plainCopy.
  TileBlock plainCopy() const;
  void restore(const TileBlock& stored);
  size_t joinSet() const;
  size_t leaveSet() const;
  // The entries, for rewriting them with the map (TileGrid::rewriteEverywhere).
  TileGrid& entryGrid() { return entries_; }

 private:
  // The cell flags, shared between a block and its copies until one of them writes.
  struct Presence {
    std::vector<uint8_t> cells;
    size_t setHolders = 0;  // copies in the set of TileGrid::joinSet holding it
  };
  static const std::vector<uint8_t> kNoCells;

  TileGrid entries_;
  std::shared_ptr<Presence> present_;
};

// A typed rectangle laid over the map. Two groups are the same group when x, y, width and
// height are equal; type and layer do not count.
struct MapGroup {
  int32_t type;   // group type mask, never 0
  int32_t layer;  // current layer when the group was made; not stored in files
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  bool sameRectangle(const MapGroup& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
  bool operator==(const MapGroup& other) const = default;
};

// The map format of a map.
enum LEVEL_TYPE : int32_t {
  LEVEL_TYPE_UNSET = 0,     // no format chosen yet; as a save argument: work it out from the name
  LEVEL_TYPE_TAGGED = 1,    // magic "QV3!", groups
  LEVEL_TYPE_COMPACT = 2,   // two bytes per tile, 16-bit sizes
  LEVEL_TYPE_INDEXED = 3,   // tile-type table, fixed layer count
  LEVEL_TYPE_WIDE = 4,      // 32-bit tile numbers, solids per layer
};
