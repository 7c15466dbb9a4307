/*
 * Works out from a map file's first bytes how long the file can be and how large a map it
 * declares. mapReadLimits() puts a ByteReader on the prefix and hands it to the function of the
 * chosen format, which takes the header fields in file order and ends in refused() or declared().
 * Nothing is allocated, and the cell data itself is not looked at.
 */
#include "editor/formats/read_limits.h"

#include <algorithm>

#include "editor/formats/byte_io.h"

// Each format's header is checked as its reader checks it, in the same order; a header the
// reader refuses needs no byte past the prefix for the reader to say why.
namespace {

// The group count and the most groups it can count (an int16).
constexpr uint64_t kTaggedGroupSection = 2 + 12 * 32767;
constexpr int kWideMaxSize = 65535;
constexpr int kWideMaxLayers = 4095;
constexpr int kIndexedMaxSize = 65535;
// Tied to kMapHeaderBytes: 12 + 4 * 255 = 1032 bytes hold the longest table, so raising this limit
// means enlarging the prefix too.
constexpr int kIndexedMaxTypes = 255;
constexpr int kIndexedMaxNumber = 4095;

MapReadLimits declared(int width, int height, int layers, uint64_t minBytes, uint64_t maxBytes) {
  MapReadLimits limits;
  limits.width = width;
  limits.height = height;
  limits.layers = layers;
  limits.minBytes = minBytes;
  limits.maxBytes = maxBytes;
  return limits;
}

// The sizes and minBytes keep their zero defaults, so records() gives 0.
MapReadLimits refused(size_t prefixSize) {
  MapReadLimits limits;
  limits.maxBytes = prefixSize;
  return limits;
}

// Widened before multiplying: 65535 * 65535 is 4294836225, too much for an int. Callers check
// first that both sizes are positive, as a negative one would turn into a huge count.
uint64_t cellsOf(int width, int height) {
  return static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
}

MapReadLimits taggedLimits(ByteReader& in, size_t size) {
  const int m0 = in.getByte();
  const int m1 = in.getByte();
  const int version = in.getByte();
  const int m3 = in.getByte();
  if (m0 != 'Q' || m1 != 'V' || (version != '2' && version != '3') || m3 != '!')
    return refused(size);
  const int width = in.read16();
  const int height = in.read16();
  if (width < 1 || height < 1) return refused(size);
  const int layers = in.getByte();
  if (layers < 1) return refused(size);
  const uint64_t cells = cellsOf(width, height);
  // A solid byte per cell, then per layer and cell an entry of one byte, or of four for a tile.
  const uint64_t minBytes = 9 + cells * (layers + 1);
  // The group count lies behind tile entries of varying length, out of the header's reach, so
  // version 3 gets room for the most groups. A version 2 map of 2 by 2 cells and one layer takes
  // 17 to 9 + 4 + 16 = 29 bytes.
  const uint64_t maxBytes =
      9 + cells + 4 * cells * layers + (version == '3' ? kTaggedGroupSection : 0);
  return declared(width, height, layers, minBytes, maxBytes);
}

MapReadLimits compactLimits(ByteReader& in, size_t size) {
  const int width = in.read16();
  const int height = in.read16();
  // A file starting with the bytes "PAXU" would otherwise pass as a map of 16720 by 21848 cells.
  if (width == ('P' | ('A' << 8)) && height == ('X' | ('U' << 8))) return refused(size);
  if (width < 1 || height < 1) return refused(size);
  const int layers = in.getByte();
  if (layers < 1) return refused(size);
  const uint64_t bytes = 5 + 2 * cellsOf(width, height) * layers;
  return declared(width, height, layers, bytes, bytes);
}

MapReadLimits indexedLimits(ByteReader& in, size_t size, int fixedLayers) {
  const int32_t width = in.read32();
  if (width <= 0 || width > kIndexedMaxSize) return refused(size);
  const int32_t height = in.read32();
  if (height <= 0 || height > kIndexedMaxSize) return refused(size);
  const int32_t count = in.read32();
  if (in.unreadable(count) || count > kIndexedMaxTypes) return refused(size);
  for (int32_t i = 0; i < count; i++) {
    const int32_t number = in.read32();
    if (in.unreadable(number) || number > kIndexedMaxNumber) return refused(size);
  }
  const int layers = std::max(fixedLayers, 0);
  // A negative count passes the check above and stands for an empty table.
  const uint64_t table = 4 * static_cast<uint64_t>(std::max(count, 0));
  // With 3 types, 4 layers and 10 by 10 cells: 12 + 12 + 17 * 100 = 1724 bytes.
  const uint64_t bytes = 12 + table + (4 * layers + 1) * cellsOf(width, height);
  return declared(width, height, layers, bytes, bytes);
}

MapReadLimits wideLimits(ByteReader& in, size_t size) {
  const int32_t width = in.read32();
  if (width <= 0 || width > kWideMaxSize) return refused(size);
  const int32_t height = in.read32();
  if (height <= 0 || height > kWideMaxSize) return refused(size);
  const int32_t layers = in.read32();
  if (layers < 1 || layers > kWideMaxLayers) return refused(size);
  const uint64_t bytes = 12 + 6 * cellsOf(width, height) * layers;
  return declared(width, height, layers, bytes, bytes);
}

}  // namespace

MapReadLimits mapReadLimits(LEVEL_TYPE type, const uint8_t* prefix, size_t size,
                            int fixedLayers) {
  ByteReader in(prefix, size);
  switch (type) {
    case LEVEL_TYPE_TAGGED:
      return taggedLimits(in, size);
    case LEVEL_TYPE_COMPACT:
      return compactLimits(in, size);
    case LEVEL_TYPE_INDEXED:
      return indexedLimits(in, size, fixedLayers);
    default:
      return wideLimits(in, size);
  }
}
