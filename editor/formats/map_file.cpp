/*
 * Loads a map file into memory after checking that it is a regular file and that the computer can
 * hold it. The first bytes are read into a small buffer, and the limits derived from them cap how
 * much of the file is read and how many tile records are counted. Only then is the buffer
 * allocated, the prefix copied in and the rest read after it. Every refusal fills the ReadFailure
 * and returns false.
 */
#include "editor/formats/map_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "editor/formats/read_limits.h"

namespace {

constexpr const char* kOpenFailed = "Error opening file!";

bool notRegular(const std::string& path, mode_t mode, ReadFailure& failure) {
  failure.heading = kOpenFailed;
  failure.text = path + " is " + fileKind(mode) + ", not a map file.";
  return false;
}

// Decimal gigabytes to one place: 1,500,000,000 bytes give "1.5 GB".
std::string gigabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
  return text;
}

// Without a counted grid, `need` is just the planned file bytes, so the text speaks of length
// instead of cells.
bool tooLarge(const std::string& path, const MapReadLimits& limits, bool gridCounted,
              uint64_t need, uint64_t memory, ReadFailure& failure) {
  failure.heading = "Not enough memory!";
  if (gridCounted) {
    failure.text = path + " declares a map of " + std::to_string(limits.width) + "x" +
                   std::to_string(limits.height) + " cells and " + std::to_string(limits.layers) +
                   " layers; opening it needs " + gigabytes(need) +
                   " of memory, more than this computer has (" + gigabytes(memory) + ").";
  } else {
    failure.text = path + " is " + gigabytes(need) +
                   " long, more than the memory of this computer (" + gigabytes(memory) + ").";
  }
  return false;
}

}  // namespace

bool readMapFile(const std::string& path, LEVEL_TYPE type, int fixedLayers, FileBytes& file,
                 ReadFailure& failure, uint64_t memory) {
  failure = ReadFailure{};
  file.bytes.reset();
  file.size = 0;
  // Looked at before the open, so that a device is never opened, and again on the open file.
  // The open does not wait for a pipe's writer.
  struct stat st {};
  // A failed stat is not reported here; the open below then decides.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return notRegular(path, st.st_mode, failure);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    failure.heading = kOpenFailed;
    return false;
  }
  FdCloser closer(fd);
  if (::fstat(fd, &st) != 0) {
    failure.heading = kOpenFailed;
    return false;
  }
  // The path may have come to name something else since the stat, so the descriptor itself is
  // checked.
  if (!S_ISREG(st.st_mode)) return notRegular(path, st.st_mode, failure);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

  uint8_t prefix[kMapHeaderBytes];
  const size_t got = readUpTo(fd, prefix, sizeof prefix);
  const MapReadLimits limits = mapReadLimits(type, prefix, got, fixedLayers);
  // The file may have grown since fstat, so the length is never below what was already read.
  const uint64_t length = std::max<uint64_t>(static_cast<uint64_t>(st.st_size), got);
  const uint64_t planned = std::min(limits.maxBytes, length);
  // A file too short for the declared map is refused by its reader before the grid is made.
  const bool gridCounted = planned >= limits.minBytes && limits.records() > 0;
  const uint64_t records = gridCounted ? limits.records() : 0;
  const uint64_t bound = memory > 0 ? memory : physicalMemory();
  const uint64_t need = planned + records * sizeof(MapTile);
  if (need > bound || planned > SIZE_MAX)
    return tooLarge(path, limits, gridCounted, need, bound, failure);

  const size_t capacity = static_cast<size_t>(planned);
  try {
    // At least one byte is allocated, so an empty file still gets a non-null buffer.
    file.bytes = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(capacity, 1));
  } catch (const std::bad_alloc&) {
    return tooLarge(path, limits, gridCounted, need, bound, failure);
  }
  // The cap can be smaller than the prefix: with 20 bytes got and a capacity of 12, 12 are copied
  // and none remain to read.
  const size_t fromPrefix = std::min(got, capacity);
  std::memcpy(file.bytes.get(), prefix, fromPrefix);
  file.size = fromPrefix + readUpTo(fd, file.bytes.get() + fromPrefix, capacity - fromPrefix);
  return true;
}
