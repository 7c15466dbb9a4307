/*
 * Turns a whole map into the bytes of a recovery copy and back. Encoding sizes the header exactly,
 * fills it through Writer, then hands on the grid's records block by block while a running hash
 * follows them; that hash ends the file. The steps are separate functions, so they must run in
 * file order: header, hash of the header, then the blocks. Decoding reads the same fields in the
 * same order through Reader, and builds the grid once the sizes add up to the bytes given and the
 * hash matches.
 */
#include "shell/recovery_file.h"

#include <bit>
#include <cstring>

namespace {

constexpr char kMagic[8] = {'T', 'L', 'V', 'R', 'E', 'C', 'O', 'V'};
// Magic, version, length, time, format, numbering, three sizes, group count.
constexpr size_t kFixedHeader = 8 + 4 + 8 + 8 + 4 + 4 + 12 + 4;
constexpr size_t kStampBytes = 1 + 5 * 8;
constexpr size_t kGroupBytes = 6 * 4;
constexpr size_t kCheckBytes = 8;

// A hash of 64-bit words (FNV-1a's step on words, then the last bytes one by one): fast enough
// for the records of a large map, and any cut, swapped or flipped byte changes it.
uint64_t checkOf(const uint8_t* data, size_t size, uint64_t h = 0xcbf29ce484222325ull) {
  constexpr uint64_t kPrime = 0x100000001b3ull;
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    // Copied out because data + i need not be aligned for a 64-bit read; the swap makes a
    // big-endian machine hash the same values as a little-endian one.
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    h = (h ^ word) * kPrime;
    h ^= h >> 29;
  }
  for (; i < size; i++) h = (h ^ data[i]) * kPrime;
  return h;
}

// Writes into a buffer sized beforehand.
class Writer {
 public:
  explicit Writer(uint8_t* p) : p_(p) {}
  void u64(uint64_t v) {
    for (int i = 0; i < 8; i++) *p_++ = static_cast<uint8_t>(v >> (8 * i));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; i++) *p_++ = static_cast<uint8_t>(v >> (8 * i));
  }
  void u8(uint8_t v) { *p_++ = v; }
  void bytes(const void* data, size_t n) {
    if (n) std::memcpy(p_, data, n);
    p_ += n;
  }
  void string(const std::string& s) {
    u32(static_cast<uint32_t>(s.size()));
    bytes(s.data(), s.size());
  }
  uint8_t* here() const { return p_; }
  void skip(size_t n) { p_ += n; }

 private:
  uint8_t* p_;
};

// Reads what the header declared; every read checks that its bytes are there.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Compares with what is left, since pos_ + n could wrap for a huge n; relies on pos_ never
  // passing size_.
  bool has(size_t n) const { return size_ - pos_ >= n; }
  // The fixed-width reads and skip() move on without a test: the caller must first know, from
  // has() or a size check, that the bytes exist.
  uint64_t u64() {
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) v |= static_cast<uint64_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 8;
    return v;
  }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
  }
  uint8_t u8() { return data_[pos_++]; }
  // The length is tested against the bytes left before anything is copied. After false, pos_ may
  // already be past the length, so the caller has to give up.
  bool string(std::string& s) {
    if (!has(4)) return false;
    const uint32_t n = u32();
    if (!has(n)) return false;
    s.assign(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return true;
  }
  const uint8_t* here() const { return data_ + pos_; }
  void skip(size_t n) { pos_ += n; }
  size_t remaining() const { return size_ - pos_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

bool fail(std::string& reason, const char* text) {
  reason = text;
  return false;
}

}  // namespace

// The 12 is the three 4-byte string lengths. With empty strings and no groups the header takes 52
// + 12 + 41 = 105 bytes; each group adds 24.
size_t recoveryHeaderSize(const RecoveryCopy& copy) {
  const MapImage& map = copy.map;
  return kFixedHeader + 12 + map.lastSaveName.size() + map.operatingFilename.size() +
         map.diskPath.size() + kStampBytes + map.groups.size() * kGroupBytes;
}

void encodeRecoveryHeader(const RecoveryCopy& copy, std::vector<uint8_t>& out) {
  const MapImage& map = copy.map;
  const TileGrid& grid = map.tiles;
  const size_t headerSize = recoveryHeaderSize(copy);
  // Writer does not check bounds, so recoveryHeaderSize must count exactly the fields written
  // below. A field added here has to be added there and, at the same place, in decodeRecoveryCopy.
  out.resize(headerSize);
  Writer w(out.data());
  w.bytes(kMagic, sizeof kMagic);
  w.u32(kRecoveryVersion);
  const size_t records = static_cast<size_t>(grid.width()) * grid.height() * grid.layers();
  // The final length, known before a record is written: a 2 x 1 x 1 grid under a 105-byte header
  // gives 105 + 16 + 8 = 129.
  w.u64(headerSize + records * 8 + kCheckBytes);
  w.u64(static_cast<uint64_t>(copy.takenAt));
  w.u32(static_cast<uint32_t>(map.levelType));
  w.u32(static_cast<uint32_t>(map.numberedPerRow));
  w.u32(static_cast<uint32_t>(grid.width()));
  w.u32(static_cast<uint32_t>(grid.height()));
  w.u32(static_cast<uint32_t>(grid.layers()));
  w.u32(static_cast<uint32_t>(map.groups.size()));
  w.string(map.lastSaveName);
  w.string(map.operatingFilename);
  w.string(map.diskPath);
  const FileStamp& stamp = map.diskStamp;
  w.u8(stamp.exists ? 1 : 0);
  w.u64(stamp.device);
  w.u64(stamp.inode);
  w.u64(static_cast<uint64_t>(stamp.size));
  w.u64(static_cast<uint64_t>(stamp.modifiedSeconds));
  w.u64(static_cast<uint64_t>(stamp.modifiedNanoseconds));
  for (const MapGroup& g : map.groups)
    for (int32_t v : {g.type, g.layer, g.x, g.y, g.width, g.height})
      w.u32(static_cast<uint32_t>(v));
}

uint64_t recoveryCheckStart(const uint8_t* header, size_t size) { return checkOf(header, size); }

// Blocks hold whole records, 8 bytes each: continuing block by block hashes the same words as
// one pass over all the records would.
uint64_t recoveryCheckContinue(uint64_t check, const uint8_t* records, size_t size) {
  return checkOf(records, size, check);
}

void forEachRecordBlock(const TileGrid& grid, std::vector<uint8_t>& scratch,
                        const std::function<void(const uint8_t*, size_t)>& visit) {
  grid.forEachChunk([&](const MapTile* records, size_t count) {
    // On a little-endian machine the records in memory already are the file's bytes, so visit gets
    // the grid's own storage. Otherwise the next block overwrites scratch, so visit must be done
    // with the bytes when it returns.
    if constexpr (std::endian::native == std::endian::little) {
      visit(reinterpret_cast<const uint8_t*>(records), count * sizeof(MapTile));
    } else {
      scratch.resize(count * 8);
      Writer w(scratch.data());
      for (size_t i = 0; i < count; i++) w.u64(bitsOf(records[i]));
      visit(scratch.data(), scratch.size());
    }
  });
}

void encodeRecoveryCopy(const RecoveryCopy& copy, std::vector<uint8_t>& out) {
  encodeRecoveryHeader(copy, out);
  uint64_t check = recoveryCheckStart(out.data(), out.size());
  std::vector<uint8_t> scratch;
  forEachRecordBlock(copy.map.tiles, scratch, [&](const uint8_t* bytes, size_t size) {
    out.insert(out.end(), bytes, bytes + size);
    check = recoveryCheckContinue(check, bytes, size);
  });
  out.resize(out.size() + kCheckBytes);
  Writer(out.data() + out.size() - kCheckBytes).u64(check);
}

// Everything is read into a local result, so on failure the caller's copy is unchanged and only
// reason is set.
bool decodeRecoveryCopy(const uint8_t* data, size_t size, RecoveryCopy& copy,
                        std::string& reason) {
  if (size == 0) return fail(reason, "it is cut short");
  // Compares as much of the magic as there is: five bytes "TLVRE" pass here and are then reported
  // as cut short, while five other bytes are not a recovery copy.
  if (std::memcmp(data, kMagic, size < 8 ? size : 8) != 0)
    return fail(reason, "it is not a recovery copy");
  if (size < 12) return fail(reason, "it is cut short");
  Reader in(data, size);
  in.skip(8);
  const uint32_t version = in.u32();
  if (version > kRecoveryVersion) return fail(reason, "it was written by a newer version of Tilvane");
  if (version == 0) return fail(reason, "it is not a recovery copy");
  if (!in.has(8)) return fail(reason, "it is cut short");
  const uint64_t length = in.u64();
  if (length > size) return fail(reason, "it is cut short");
  if (length < size) return fail(reason, "it has bytes after its end");
  // From here on at least 52 + 8 = 60 bytes exist, which is why the fixed fields below are read
  // without has().
  if (size < kFixedHeader + kCheckBytes) return fail(reason, "it is cut short");
  // The header is read before the check, which needs its length: every size in it is checked
  // against the bytes there, so that a damaged header cannot make the reader allocate what
  // the file does not hold.
  Reader body(data, size - kCheckBytes);
  body.skip(8 + 4 + 8);
  RecoveryCopy result;
  MapImage& map = result.map;
  result.takenAt = static_cast<int64_t>(body.u64());
  const int32_t type = static_cast<int32_t>(body.u32());
  if (type < LEVEL_TYPE_UNSET || type > LEVEL_TYPE_WIDE) return fail(reason, "it is damaged");
  map.levelType = static_cast<LEVEL_TYPE>(type);
  map.numberedPerRow = static_cast<int32_t>(body.u32());
  const uint32_t width = body.u32();
  const uint32_t height = body.u32();
  const uint32_t layers = body.u32();
  const uint32_t groups = body.u32();
  // The grid takes its sizes as int. Read as unsigned, a stored -1 becomes 4294967295 and fails
  // the upper limit.
  if (width < 1 || height < 1 || layers < 1 || width > INT32_MAX || height > INT32_MAX ||
      layers > INT32_MAX || map.numberedPerRow < 0)
    return fail(reason, "it is damaged");
  if (!body.string(map.lastSaveName) || !body.string(map.operatingFilename) ||
      !body.string(map.diskPath) || !body.has(kStampBytes))
    return fail(reason, "it is damaged");
  FileStamp& stamp = map.diskStamp;
  stamp.exists = body.u8() != 0;
  stamp.device = body.u64();
  stamp.inode = body.u64();
  stamp.size = static_cast<int64_t>(body.u64());
  stamp.modifiedSeconds = static_cast<int64_t>(body.u64());
  stamp.modifiedNanoseconds = static_cast<int64_t>(body.u64());
  const uint64_t records = uint64_t{width} * height * layers;
  // The division shows that the groups fit before their size is subtracted, so the subtraction
  // cannot wrap. What remains must be exactly the records: with 1 group and 2 records, 40 bytes
  // are left, and 40 - 24 = 16 = 2 * 8.
  if (records > (uint64_t{1} << 60) / 8 || body.remaining() / kGroupBytes < groups ||
      body.remaining() - groups * kGroupBytes != records * 8)
    return fail(reason, "it is damaged");
  const size_t headerSize = size - kCheckBytes - records * 8;
  uint64_t stored = 0;
  for (int i = 0; i < 8; i++) stored |= static_cast<uint64_t>(data[size - 8 + i]) << (8 * i);
  // Header and records are hashed in two calls, as when encoding. A 105-byte header is 13 words
  // and one single byte; one pass over everything would join that byte with seven bytes of the
  // first record and give a different hash.
  if (stored != recoveryCheckContinue(recoveryCheckStart(data, headerSize), data + headerSize,
                                      records * 8))
    return fail(reason, "it is damaged");
  map.groups.resize(groups);
  for (MapGroup& g : map.groups) {
    g.type = static_cast<int32_t>(body.u32());
    g.layer = static_cast<int32_t>(body.u32());
    g.x = static_cast<int32_t>(body.u32());
    g.y = static_cast<int32_t>(body.u32());
    g.width = static_cast<int32_t>(body.u32());
    g.height = static_cast<int32_t>(body.u32());
  }
  map.tiles.reshapeForOverwrite(static_cast<int>(width), static_cast<int>(height),
                                static_cast<int>(layers));
  // The groups have been read, so body stands at the first record. The copy's length comes from
  // the grid, which must hold exactly width x height x layers records.
  TileRecords& out = map.tiles.records();
  const uint8_t* p = body.here();
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out.data(), p, out.size() * 8);
  } else {
    for (MapTile& t : out) {
      uint64_t v = 0;
      for (int i = 0; i < 8; i++) v |= static_cast<uint64_t>(p[i]) << (8 * i);
      t = tileFromBits(v);
      p += 8;
    }
  }
  copy = std::move(result);
  return true;
}
