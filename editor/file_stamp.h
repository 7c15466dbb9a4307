#pragma once
// What a file on disk looked like when the editor last read or wrote it, to tell whether
// something else has changed it since.
#include <cstdint>
#include <string>

struct FileStamp {
  bool exists = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path` now (a link is followed); `exists` false when there is none.
FileStamp stampOf(const std::string& path);
