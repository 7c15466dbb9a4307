#include "editor/tile_grid.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>
#include <unordered_map>
#include <cstdint>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Copies `count` records of a chunk that a stored copy keeps, `stride` apart in the grid's
// storage (1 for the whole chunk, the layer count for one layer's records), one after the
// other in `to`. From a grid too large for the caches (`large`) the copy is written past them
// where the processor can: nothing reads it soon, while the grid goes on with the records it
// was copied from, now in the cache. A smaller grid and its copies stay in the cache, and the
// copy is written there.
void copyForStoredCopy(MapTile* to, const MapTile* from, size_t count, size_t stride,
                       bool large) {
  size_t i = 0;
#if defined(__SSE2__)
  if (large && reinterpret_cast<uintptr_t>(to) % 16 == 0) {
    auto* out = reinterpret_cast<__m128i*>(to);
    auto at = [from](size_t record) { return reinterpret_cast<const __m128i*>(from + record); };
    if (stride == 1) {
      for (; i + 1 < count; i += 2) _mm_stream_si128(out++, _mm_loadu_si128(at(i)));
    } else {
      for (; i + 1 < count; i += 2)
        _mm_stream_si128(out++, _mm_unpacklo_epi64(_mm_loadl_epi64(at(i * stride)),
                                                   _mm_loadl_epi64(at((i + 1) * stride))));
    }
    _mm_sfence();
  }
#endif
  static_cast<void>(large);
  if (stride == 1) {
    std::memcpy(to + i, from + i, (count - i) * sizeof(MapTile));
    return;
  }
  for (; i < count; ++i) to[i] = from[i * stride];
}

// Every layer of a grid of `layers` (up to 64), one bit each.
uint64_t allLayers(int layers) {
  return layers == 64 ? ~uint64_t{0} : (uint64_t{1} << layers) - 1;
}

// Grids of more records than this count as too large for the caches (16 MB).
constexpr size_t kRecordsPastTheCaches = size_t{2} << 20;

// The storage of chunk copies that have gone, kept for the next ones: a history that is full
// lets go of its oldest step's chunks while each edit copies new ones, and their memory is
// reused as it is rather than given back to the system and asked for again page by page.
// Chunks go on any thread, hence the lock. Holds storage of one size, up to kKeptBytes; whole
// chunks and the copies of a chunk's layers (planes) are kept apart.
class ChunkStorage {
 public:
  static std::unique_ptr<MapTile[]> take(size_t count, bool plane = false) {
    ChunkStorage& kept = instance(plane);
    {
      const std::lock_guard<std::mutex> hold(kept.lock_);
      if (count == kept.count_ && !kept.free_.empty()) {
        std::unique_ptr<MapTile[]> storage = std::move(kept.free_.back());
        kept.free_.pop_back();
        return storage;
      }
    }
    return std::unique_ptr<MapTile[]>(new MapTile[count]);
  }
  static void give(std::unique_ptr<MapTile[]> storage, size_t count, bool plane = false) {
    ChunkStorage& kept = instance(plane);
    const std::lock_guard<std::mutex> hold(kept.lock_);
    if (kept.free_.empty()) kept.count_ = count;
    if (count != kept.count_ || (kept.free_.size() + 1) * count * sizeof(MapTile) > kKeptBytes)
      return;  // freed on the way out
    kept.free_.push_back(std::move(storage));
  }

 private:
  static constexpr size_t kKeptBytes = size_t{32} << 20;
  // Never destroyed, so that chunks that go while the program ends still find it.
  static ChunkStorage& instance(bool plane) {
    static ChunkStorage* chunks = new ChunkStorage;
    static ChunkStorage* planes = new ChunkStorage;
    return *(plane ? planes : chunks);
  }

  std::mutex lock_;
  size_t count_ = 0;
  std::vector<std::unique_ptr<MapTile[]>> free_;
};

}  // namespace

// A chunk of a grid's records as its stored copies hold it: a range of the grid's storage,
// until the grid is about to write into that range while copies still hold the chunk; from
// then on a copy of its own, which nothing writes again.
//
// A write to some layers only (the fill, the wand, a single record) copies only those layers:
// the chunk then keeps a copy of each layer written (its planes) and goes on reading the other
// layers from the grid's storage, until the grid writes them too. The grid keeps track of such
// chunks (Buffer::partials) to copy the next layers it writes into before it writes them.
//
// Only the grid's thread changes a chunk, and only in keepOwnCopy() and keepOwnLayers(), under
// `lock`. Other threads read a chunk under the same lock (copyOut), so that they never read
// the grid's storage while the grid writes into it: they read only the layers the chunk does
// not hold a copy of, which the grid does not write.
struct TileGrid::Chunk {
  mutable std::mutex lock;
  // The storage whose records the chunk shares; none once it holds its own copy.
  std::shared_ptr<Buffer> borrowed;
  size_t offset = 0;  // its first record in that storage
  size_t count = 0;
  int layers = 1;  // records a cell
  std::unique_ptr<MapTile[]> own;
  // While it borrows: bit k set when planes[k] holds the chunk's records of layer k, in order.
  uint64_t ownLayers = 0;
  std::vector<std::unique_ptr<MapTile[]>> planes;
  // Copies in the set of joinSet that hold the chunk (the grid's thread only).
  size_t setHolders = 0;

  Chunk() = default;
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;
  ~Chunk() {
    if (own) ChunkStorage::give(std::move(own), count);
    dropPlanes();
  }

  // The chunk's first record of layer k, and how many it holds of that layer.
  size_t firstOfLayer(int k) const {
    const auto l = static_cast<size_t>(layers);
    return (static_cast<size_t>(k) + l - offset % l) % l;
  }
  size_t recordsOfLayer(int k) const {
    const size_t first = firstOfLayer(k);
    return first < count ? (count - 1 - first) / static_cast<size_t>(layers) + 1 : 0;
  }
  // The storage of a plane: room for the records of any layer of the chunk.
  size_t planeRecords() const {
    return (count + static_cast<size_t>(layers) - 1) / static_cast<size_t>(layers);
  }
  void dropPlanes() {
    for (std::unique_ptr<MapTile[]>& plane : planes)
      if (plane) ChunkStorage::give(std::move(plane), planeRecords(), true);
    planes.clear();
  }
  const MapTile* borrowedRecords() const { return borrowed->records.data() + offset; }
  bool large() const { return borrowed->records.size() > kRecordsPastTheCaches; }

  // All the records into `to`: the layers it holds no copy of from the grid's storage, the
  // others from their planes.
  void assemble(MapTile* to) const {
    const auto stride = static_cast<size_t>(layers);
    for (int k = 0; k < layers; ++k) {
      if (ownLayers >> k & 1) continue;
      const MapTile* from = borrowedRecords() + firstOfLayer(k);
      MapTile* out = to + firstOfLayer(k);
      for (size_t i = 0, n = recordsOfLayer(k); i < n; ++i) out[i * stride] = from[i * stride];
    }
    writeOwnLayers(to);
  }
  // The records, on the grid's thread: a copy of its own, the grid's storage, or (holding
  // some layers) put together in `scratch`.
  const MapTile* read(std::vector<MapTile>& scratch) const {
    if (own) return own.get();
    if (ownLayers == 0) return borrowedRecords();
    scratch.resize(count);
    assemble(scratch.data());
    return scratch.data();
  }
  // The records, on any thread: a copy of its own never changes; records still in the grid's
  // storage are copied into `scratch` under the lock.
  const MapTile* copyOut(std::vector<MapTile>& scratch) const {
    const std::lock_guard<std::mutex> hold(lock);
    if (own) return own.get();
    scratch.resize(count);
    if (ownLayers != 0)
      assemble(scratch.data());
    else
      std::memcpy(scratch.data(), borrowedRecords(), count * sizeof(MapTile));
    return scratch.data();
  }
  void keepOwnCopy() {
    if (own) return;
    std::unique_ptr<MapTile[]> copy = ChunkStorage::take(count);
    if (ownLayers != 0)
      assemble(copy.get());
    else
      copyForStoredCopy(copy.get(), borrowedRecords(), count, 1, large());
    const std::lock_guard<std::mutex> hold(lock);
    own = std::move(copy);
    borrowed.reset();
    dropPlanes();
    ownLayers = 0;
  }
  // Before the grid writes layers `mask` (bit k for layer k) of the chunk's records. A chunk
  // that comes to hold every layer this way takes them into a copy of its own.
  void keepOwnLayers(uint64_t mask) {
    if (own) return;
    const uint64_t all = allLayers(layers);
    mask &= all & ~ownLayers;
    if (mask == 0) return;
    if ((ownLayers | mask) == all) {
      keepOwnCopy();
      return;
    }
    for (uint64_t m = mask; m != 0; m &= m - 1) {
      const int k = std::countr_zero(m);
      std::unique_ptr<MapTile[]> copy = ChunkStorage::take(planeRecords(), true);
      copyForStoredCopy(copy.get(), borrowedRecords() + firstOfLayer(k), recordsOfLayer(k),
                        static_cast<size_t>(layers), large());
      const std::lock_guard<std::mutex> hold(lock);
      if (planes.empty()) planes.resize(static_cast<size_t>(layers));
      planes[static_cast<size_t>(k)] = std::move(copy);
      ownLayers |= uint64_t{1} << k;
    }
  }
  // Writes the layers it holds copies of into `to` (the chunk's place in the grid's storage,
  // or a copy of the whole chunk).
  void writeOwnLayers(MapTile* to) const {
    const auto stride = static_cast<size_t>(layers);
    for (uint64_t m = ownLayers; m != 0; m &= m - 1) {
      const int k = std::countr_zero(m);
      const MapTile* from = planes[static_cast<size_t>(k)].get();
      MapTile* out = to + firstOfLayer(k);
      for (size_t i = 0, n = recordsOfLayer(k); i < n; ++i) out[i * stride] = from[i];
    }
  }
  size_t bytes() const { return sizeof(Chunk) + count * sizeof(MapTile); }
};

namespace {

// A copy of records in one memory copy (a vector with its own allocator copies them one by
// one).
TileRecords copyOfRecords(const TileRecords& from) {
  TileRecords copy;
  copy.resize(from.size());
  if (!from.empty()) std::memcpy(copy.data(), from.data(), from.size() * sizeof(MapTile));
  return copy;
}

}  // namespace

const TileRecords TileGrid::kNoRecords;
const std::vector<uint8_t> TileBlock::kNoCells;

namespace {

size_t chunkCount(size_t records) {
  return (records + TileGrid::chunkRecords() - 1) / TileGrid::chunkRecords();
}

// Nothing but `p` holds what it points to. A holder on another thread may have let go of it
// just now: the fence orders its last reads before the writes that follow.
template <typename T>
bool heldAlone(const std::shared_ptr<T>& p) {
  if (p.use_count() != 1) return false;
  std::atomic_thread_fence(std::memory_order_acquire);
  return true;
}

}  // namespace

void TileGrid::setChunkRecordsForTests(size_t powerOfTwo) {
  int shift = 0;
  while ((size_t{1} << (shift + 1)) <= powerOfTwo) shift++;
  chunkShift_ = shift;
}

TileGrid::TileGrid(const TileGrid& other)
    : width_(other.width_), height_(other.height_), layers_(other.layers_) {
  if (other.buffer_)
    buffer_ = std::make_shared<Buffer>(Buffer{copyOfRecords(other.buffer_->records), true});
  else
    chunks_ = other.chunks_;
}

TileGrid::TileGrid(TileGrid&& other) noexcept
    : width_(other.width_),
      height_(other.height_),
      layers_(other.layers_),
      buffer_(std::move(other.buffer_)),
      chunks_(std::move(other.chunks_)) {
  other.width_ = other.height_ = other.layers_ = 0;
  other.chunks_.clear();
}

TileGrid& TileGrid::operator=(const TileGrid& other) {
  if (this == &other) return *this;
  if (other.buffer_) {
    ownStorage() = copyOfRecords(other.buffer_->records);
  } else {
    dropStorage();
    chunks_ = other.chunks_;
  }
  width_ = other.width_;
  height_ = other.height_;
  layers_ = other.layers_;
  return *this;
}

TileGrid& TileGrid::operator=(TileGrid&& other) noexcept {
  if (this == &other) return *this;
  dropStorage();
  buffer_ = std::move(other.buffer_);
  chunks_ = std::move(other.chunks_);
  width_ = other.width_;
  height_ = other.height_;
  layers_ = other.layers_;
  other.width_ = other.height_ = other.layers_ = 0;
  other.chunks_.clear();
  return *this;
}

TileGrid::~TileGrid() { dropStorage(); }

void TileGrid::dropStorage() noexcept {
  if (buffer_) buffer_->live = false;
  buffer_.reset();
  chunks_.clear();
}

TileRecords& TileGrid::ownStorage() {
  for (std::shared_ptr<Chunk>& chunk : chunks_)
    if (heldAlone(chunk)) chunk.reset();
  if (!buffer_ || !heldAlone(buffer_)) {
    dropStorage();
    buffer_ = std::make_shared<Buffer>();
  }
  chunks_.clear();
  buffer_->partials.clear();
  return buffer_->records;
}

void TileGrid::materialise() {
  const TileGrid stored = std::move(*this);
  restore(stored);
}

TileRecords& TileGrid::records() {
  if (isStored()) materialise();
  if (!buffer_) buffer_ = std::make_shared<Buffer>();
  claimAll();
  return buffer_->records;
}

MapTile* TileGrid::recordsForAnnouncedWrites() {
  if (isStored()) materialise();
  if (!buffer_) buffer_ = std::make_shared<Buffer>();
  return buffer_->records.data();
}

void TileGrid::claim(size_t firstChunk, size_t lastChunk, uint64_t layers) {
  if (!buffer_) materialise();
  if (chunks_.empty()) return;
  lastChunk = std::min(lastChunk, chunks_.size() - 1);
  // A write to some of the layers, or to all: past 64 layers every write counts as one to all.
  bool someLayers = false;
  if (layers_ <= 64) {
    const uint64_t all = allLayers(layers_);
    layers &= all;
    if (layers == 0) return;  // no layer written
    // (A chunk that holds copies of some layers thus holds at least one: the grid's storage
    // keeps track of it, apart from the one chunk that copies taken since share whole.)
    someLayers = layers != all;
  }
  auto keep = [&](Chunk& chunk) {
    if (someLayers)
      chunk.keepOwnLayers(layers);
    else
      chunk.keepOwnCopy();
  };
  std::vector<Buffer::Partials>& partials = buffer_->partials;
  if (someLayers && partials.size() != chunks_.size()) partials.resize(chunks_.size());
  for (size_t c = firstChunk; c <= lastChunk; c++) {
    std::shared_ptr<Chunk>& chunk = chunks_[c];
    if (!chunk && someLayers && (layers & ~partials[c].covered) == 0) continue;
    // Stored copies that still read these records from the grid's storage keep them: the
    // layers written, or all of them.
    if (chunk && chunk->borrowed == buffer_ && !heldAlone(chunk)) {
      keep(*chunk);
      if (!chunk->own) {
        partials[c].chunks.push_back(chunk);
        partials[c].covered &= chunk->ownLayers;
      }
    }
    chunk.reset();
    if (c >= partials.size()) continue;
    std::vector<std::weak_ptr<Chunk>>& partial = partials[c].chunks;
    partials[c].covered = someLayers ? partials[c].covered | layers : 0;
    for (size_t i = 0; i < partial.size();) {
      const std::shared_ptr<Chunk> held = partial[i].lock();
      if (held) keep(*held);
      if (!held || held->own) {
        partial[i] = std::move(partial.back());
        partial.pop_back();
      } else {
        i++;
      }
    }
  }
}

void TileGrid::claimAll() {
  size_t shared = 0;
  for (size_t c = 0; c < chunks_.size(); c++) {
    std::shared_ptr<Chunk>& chunk = chunks_[c];
    bool sharedHere = false;
    if (chunk) {
      if (chunk->borrowed != buffer_ || heldAlone(chunk))
        chunk.reset();
      else
        sharedHere = true;
    }
    if (c < buffer_->partials.size()) {
      std::vector<std::weak_ptr<Chunk>>& partial = buffer_->partials[c].chunks;
      std::erase_if(partial, [](const std::weak_ptr<Chunk>& p) { return p.expired(); });
      sharedHere |= !partial.empty();
    }
    if (sharedHere) shared++;
  }
  if (shared == 0) {
    chunks_.clear();
    buffer_->partials.clear();
  } else if (shared * 2 > chunks_.size()) {
    // Most of the grid is shared: one copy of the whole storage for the grid, the old
    // storage staying with the stored copies (which restore() can then take back whole).
    auto copy = std::make_shared<Buffer>(Buffer{copyOfRecords(buffer_->records), true});
    dropStorage();
    buffer_ = std::move(copy);
  } else {
    claim(0, chunks_.size() - 1);
    chunks_.clear();
    buffer_->partials.clear();
  }
}

void TileGrid::assign(int width, int height, int layers) {
  TileRecords& records = ownStorage();
  width_ = width;
  height_ = height;
  layers_ = layers;
  records.assign(recordCount(), emptyTile());
}

void TileGrid::reshapeForOverwrite(int width, int height, int layers) {
  TileRecords& records = ownStorage();
  width_ = width;
  height_ = height;
  layers_ = layers;
  records.resize(recordCount());
}

void TileGrid::insertRow(int row) {
  if (isStored()) materialise();
  const TileRecords& old = std::as_const(*this).records();
  const auto split = static_cast<std::ptrdiff_t>(static_cast<size_t>(row) * width_ * layers_);
  TileRecords grown;
  grown.reserve(old.size() + static_cast<size_t>(width_) * layers_);
  grown.insert(grown.end(), old.begin(), old.begin() + split);
  grown.insert(grown.end(), static_cast<size_t>(width_) * layers_, emptyTile());
  grown.insert(grown.end(), old.begin() + split, old.end());
  ownStorage() = std::move(grown);
  height_++;
}

void TileGrid::eraseRow(int row) {
  if (isStored()) materialise();
  const TileRecords& old = std::as_const(*this).records();
  const size_t rowRecords = static_cast<size_t>(width_) * layers_;
  const auto first = old.begin() + static_cast<std::ptrdiff_t>(row * rowRecords);
  TileRecords shrunk;
  shrunk.reserve(old.size() - rowRecords);
  shrunk.insert(shrunk.end(), old.begin(), first);
  shrunk.insert(shrunk.end(), first + static_cast<std::ptrdiff_t>(rowRecords), old.end());
  ownStorage() = std::move(shrunk);
  height_--;
}

void TileGrid::insertColumn(int column) {
  if (isStored()) materialise();
  const TileGrid& from = *this;
  TileGrid wider(width_ + 1, height_, layers_);
  for (int r = 0; r < height_; r++)
    for (int c = 0; c < width_; c++)
      std::memcpy(wider.cell(c < column ? c : c + 1, r), from.cell(c, r),
                  sizeof(MapTile) * layers_);
  *this = std::move(wider);
}

void TileGrid::eraseColumn(int column) {
  if (isStored()) materialise();
  const TileGrid& from = *this;
  TileGrid narrower(width_ - 1, height_, layers_);
  for (int r = 0; r < height_; r++)
    for (int c = 0; c < width_; c++)
      if (c != column)
        std::memcpy(narrower.cell(c < column ? c : c - 1, r), from.cell(c, r),
                    sizeof(MapTile) * layers_);
  *this = std::move(narrower);
}

void TileGrid::insertLayer(int layer) {
  if (isStored()) materialise();
  const TileGrid& from = *this;
  TileGrid deeper(width_, height_, layers_ + 1);
  for (int r = 0; r < height_; r++)
    for (int c = 0; c < width_; c++)
      for (int k = 0; k < layers_; k++)
        deeper.at(c, r, k < layer ? k : k + 1) = from.at(c, r, k);
  *this = std::move(deeper);
}

void TileGrid::eraseLayer(int layer) {
  if (isStored()) materialise();
  const TileGrid& from = *this;
  TileGrid shallower(width_, height_, layers_ - 1);
  for (int r = 0; r < height_; r++)
    for (int c = 0; c < width_; c++)
      for (int k = 0; k < layers_; k++)
        if (k != layer) shallower.at(c, r, k < layer ? k : k - 1) = from.at(c, r, k);
  *this = std::move(shallower);
}

const MapTile* TileGrid::chunkRecords(size_t chunk, std::vector<MapTile>& scratch) const {
  return buffer_ ? buffer_->records.data() + chunk * chunkRecords()
                 : chunks_[chunk]->read(scratch);
}

bool TileGrid::operator==(const TileGrid& other) const {
  if (width_ != other.width_ || height_ != other.height_ || layers_ != other.layers_) return false;
  const size_t n = recordCount();
  if (n == 0) return true;
  if (buffer_ && other.buffer_)
    return std::memcmp(buffer_->records.data(), other.buffer_->records.data(),
                       n * sizeof(MapTile)) == 0;
  std::vector<MapTile> myScratch;
  std::vector<MapTile> theirScratch;
  for (size_t c = 0, count = chunkCount(n); c < count; c++) {
    const MapTile* mine = chunkRecords(c, myScratch);
    const MapTile* theirs = other.chunkRecords(c, theirScratch);
    const size_t records = std::min(chunkRecords(), n - c * chunkRecords());
    if (mine != theirs && std::memcmp(mine, theirs, records * sizeof(MapTile)) != 0) return false;
  }
  return true;
}

TileGrid TileGrid::store() {
  if (!buffer_) return *this;
  TileGrid stored;
  stored.width_ = width_;
  stored.height_ = height_;
  stored.layers_ = layers_;
  const size_t n = recordCount();
  if (n == 0) return stored;
  chunks_.resize(chunkCount(n));
  for (size_t c = 0; c < chunks_.size(); c++) {
    if (chunks_[c]) continue;
    auto chunk = std::make_shared<Chunk>();
    chunk->borrowed = buffer_;
    chunk->offset = c * chunkRecords();
    chunk->count = std::min(chunkRecords(), n - chunk->offset);
    chunk->layers = layers_;
    chunks_[c] = std::move(chunk);
  }
  stored.chunks_ = chunks_;
  return stored;
}

void TileGrid::restore(const TileGrid& stored) {
  if (&stored == this) return;
  if (!stored.isStored()) {
    *this = stored;
    return;
  }
  const size_t n = stored.recordCount();
  const size_t count = stored.chunks_.size();

  // Storage that a grid left whole to its stored copies (a structural edit, or a write to
  // every record) is taken back as it is, when `stored` is exactly that storage.
  const std::shared_ptr<Buffer>& left = stored.chunks_[0]->borrowed;
  bool whole = left && !left->live && left->records.size() == n;
  for (size_t c = 0; whole && c < count; c++) {
    const Chunk& chunk = *stored.chunks_[c];
    whole = chunk.borrowed == left && chunk.offset == c * chunkRecords() && chunk.ownLayers == 0;
  }
  if (whole) {
    std::shared_ptr<Buffer> taken = left;
    dropStorage();
    buffer_ = std::move(taken);
    buffer_->live = true;
    chunks_ = stored.chunks_;
  } else if (buffer_ && width_ == stored.width_ && height_ == stored.height_ &&
             layers_ == stored.layers_) {
    chunks_.resize(count);
    std::vector<MapTile> scratch;
    for (size_t c = 0; c < count; c++) {
      const std::shared_ptr<Chunk>& theirs = stored.chunks_[c];
      if (chunks_[c] == theirs) continue;
      MapTile* to = buffer_->records.data() + c * chunkRecords();
      if (!theirs->own && theirs->ownLayers != 0 && theirs->borrowed == buffer_) {
        // A chunk that reads the layers it holds no copy of from this grid: only the layers
        // it holds differ. The grid shares it again (which it then no longer tracks apart).
        claim(c, c, theirs->ownLayers);
        theirs->writeOwnLayers(to);
        chunks_[c] = theirs;
        std::erase_if(buffer_->partials[c].chunks, [&](const std::weak_ptr<Chunk>& p) {
          return !p.owner_before(theirs) && !theirs.owner_before(p);
        });
        continue;
      }
      claim(c, c);
      std::memcpy(to, theirs->read(scratch), theirs->count * sizeof(MapTile));
      // A chunk with its own copy is immutable: the grid can share it again. One that
      // borrows other storage is not kept, so that it does not keep all that storage alive.
      if (theirs->own) chunks_[c] = theirs;
    }
  } else {
    dropStorage();
    auto buffer = std::make_shared<Buffer>();
    buffer->records.reserve(n);
    std::vector<MapTile> scratch;
    for (const std::shared_ptr<Chunk>& chunk : stored.chunks_) {
      const MapTile* records = chunk->read(scratch);
      buffer->records.insert(buffer->records.end(), records, records + chunk->count);
    }
    buffer_ = std::move(buffer);
    chunks_.resize(count);
    for (size_t c = 0; c < count; c++)
      if (stored.chunks_[c]->own) chunks_[c] = stored.chunks_[c];
  }
  width_ = stored.width_;
  height_ = stored.height_;
  layers_ = stored.layers_;
}

size_t TileGrid::joinSet() const {
  size_t bytes = chunks_.capacity() * sizeof(chunks_[0]);
  if (buffer_) return bytes + buffer_->records.capacity() * sizeof(MapTile);
  for (const std::shared_ptr<Chunk>& chunk : chunks_)
    if (chunk->setHolders++ == 0) bytes += chunk->bytes();
  return bytes;
}

size_t TileGrid::leaveSet() const {
  size_t bytes = chunks_.capacity() * sizeof(chunks_[0]);
  if (buffer_) return bytes + buffer_->records.capacity() * sizeof(MapTile);
  for (const std::shared_ptr<Chunk>& chunk : chunks_)
    if (--chunk->setHolders == 0) bytes += chunk->bytes();
  return bytes;
}

void TileGrid::forEachChunk(const std::function<void(const MapTile*, size_t)>& visit) const {
  const size_t n = recordCount();
  if (buffer_) {
    for (size_t first = 0; first < n; first += chunkRecords())
      visit(buffer_->records.data() + first, std::min(chunkRecords(), n - first));
    return;
  }
  std::vector<MapTile> scratch;
  for (const std::shared_ptr<Chunk>& chunk : chunks_) visit(chunk->copyOut(scratch), chunk->count);
}

TileGrid TileGrid::plainCopy() const {
  TileGrid plain;
  plain.reshapeForOverwrite(width_, height_, layers_);
  MapTile* to = plain.buffer_->records.data();
  forEachChunk([&](const MapTile* records, size_t count) {
    std::memcpy(to, records, count * sizeof(MapTile));
    to += count;
  });
  return plain;
}

void TileGrid::rewriteEverywhere(const std::vector<TileGrid*>& grids,
                                 const std::function<void(MapTile*, size_t)>& rewrite) {
  // Every storage and every chunk that the grids reach, rewritten once, in new storage and
  // new chunks: the old ones may be read on another thread meanwhile, and stay as they were
  // for whoever still holds them.
  std::unordered_map<const Buffer*, std::shared_ptr<Buffer>> buffers;
  auto rewritten = [&](const std::shared_ptr<Buffer>& old) {
    std::shared_ptr<Buffer>& fresh = buffers[old.get()];
    if (!fresh) {
      fresh = std::make_shared<Buffer>(Buffer{copyOfRecords(old->records), old->live});
      rewrite(fresh->records.data(), fresh->records.size());
    }
    return fresh;
  };
  std::unordered_map<const Chunk*, std::shared_ptr<Chunk>> chunks;
  auto replacement = [&](const std::shared_ptr<Chunk>& old) {
    std::shared_ptr<Chunk>& fresh = chunks[old.get()];
    if (!fresh) {
      fresh = std::make_shared<Chunk>();
      fresh->offset = old->offset;
      fresh->count = old->count;
      fresh->layers = old->layers;
      fresh->setHolders = old->setHolders;
      if (old->own || old->ownLayers != 0) {
        // A chunk holding some layers takes a copy of its own here: the new storage is not
        // the one it reads its other layers from.
        std::vector<MapTile> scratch;
        fresh->own = ChunkStorage::take(old->count);
        std::memcpy(fresh->own.get(), old->read(scratch), old->count * sizeof(MapTile));
        rewrite(fresh->own.get(), fresh->count);
      } else {
        fresh->borrowed = rewritten(old->borrowed);
      }
    }
    return fresh;
  };
  for (TileGrid* grid : grids) {
    if (grid->buffer_) {
      std::shared_ptr<Buffer> fresh = rewritten(grid->buffer_);
      grid->buffer_->live = false;
      grid->buffer_ = std::move(fresh);
    }
    for (std::shared_ptr<Chunk>& chunk : grid->chunks_)
      if (chunk) chunk = replacement(chunk);
  }
}

// ---------------------------------------------------------------------------------------
// TileBlock

void TileBlock::setPresent(int column, int row, bool present) {
  if (present_.use_count() > 1) present_ = std::make_shared<Presence>(Presence{present_->cells, 0});
  present_->cells[static_cast<size_t>(row) * width() + column] = present ? 1 : 0;
}

void TileBlock::assign(int width, int height, int depth) {
  entries_.assign(width, height, depth);
  if (!present_ || present_.use_count() > 1) present_ = std::make_shared<Presence>();
  present_->cells.assign(static_cast<size_t>(width) * height, 0);
}

TileBlock TileBlock::store() {
  TileBlock stored;
  stored.entries_ = entries_.store();
  stored.present_ = present_;
  return stored;
}

TileBlock TileBlock::plainCopy() const {
  TileBlock plain;
  plain.entries_ = entries_.plainCopy();
  plain.present_ = present_;
  return plain;
}

void TileBlock::restore(const TileBlock& stored) {
  entries_.restore(stored.entries_);
  present_ = stored.present_;
}

size_t TileBlock::joinSet() const {
  size_t bytes = entries_.joinSet();
  if (present_ && present_->setHolders++ == 0)
    bytes += sizeof(Presence) + present_->cells.capacity();
  return bytes;
}

size_t TileBlock::leaveSet() const {
  size_t bytes = entries_.leaveSet();
  if (present_ && --present_->setHolders == 0)
    bytes += sizeof(Presence) + present_->cells.capacity();
  return bytes;
}
