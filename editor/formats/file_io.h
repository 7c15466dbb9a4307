#pragma once
// Whole-file reads and all-or-nothing file replacement for the map files.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A file's bytes, read in one go.
struct FileBytes {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  const uint8_t* data() const { return bytes.get(); }
};

// False when `path` cannot be opened for reading. A read error after a successful open ends
// the data where it happened, as a stream reaching its end would.
bool readWholeFile(const std::string& path, FileBytes& file);

// Replaces the regular file at `path` (or creates it) with exactly `size` bytes, or leaves it
// as it was: the bytes go to a temporary file in the same folder, which is flushed to disk and
// then renamed over the target. The new file gets the old one's permission bits, or those of a
// newly created file. A target without any write permission bit is read-only and refused, even
// for a user whom the system would let write it, and so is a target in a folder without any.
// False on any failure.
bool writeFileAtomically(const std::string& path, const uint8_t* data, size_t size);
