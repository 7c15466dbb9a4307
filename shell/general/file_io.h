#pragma once
// Whole-file reads and all-or-nothing file replacement.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A file's bytes, read in one go.
struct FileBytes {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
  const uint8_t* data() const { return bytes.get(); }
};

// Reads from the descriptor until `size` bytes are in or the file ends or fails; the bytes
// read.
size_t readUpTo(int fd, uint8_t* data, size_t size);

// Writes all `size` bytes to the descriptor, going on after interruptions and short writes;
// false with errno set when the system refuses (a write of nothing counts as a full disk).
bool writeAll(int fd, const uint8_t* data, size_t size);

// Flushes a file written with `ok` so far to disk and closes it; false when anything failed,
// with the error of the first failure in `error` (left as it was when `ok` came in false).
bool syncAndClose(int fd, bool ok, int& error);
// Flushes a folder's entries (a rename in it) to disk; a failure is not reported.
void syncFolder(const std::string& folder);

// Closes a descriptor when it goes.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  ~FdCloser();
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;

 private:
  int fd_;
};

// What a path that is not a regular file is, as the end of a sentence: "a folder", "a pipe",
// "a device", "a socket" or "not a regular file".
const char* fileKind(mode_t mode);

// The machine's physical memory in bytes; UINT64_MAX when the system does not say.
uint64_t physicalMemory();

// Files that replace their targets all together or not at all. Each one is written to a
// temporary file in its target's folder and flushed to disk by add(); commit() renames them
// over their targets, and when a rename fails the targets replaced before it get their old
// contents back. Temporaries left by an object that is destroyed before commit() are removed.
//
// A target keeps its permission bits (a new one gets those of a newly created file) and, where
// the system allows, its owner. A symbolic link stays in place and the file it leads to is
// replaced; a link that leads nowhere is refused. A target without any write permission bit is
// read-only and refused, even for a user whom the system would let write it, and so is a
// target in a folder without any.
//
// Temporary files are named ".tilvane-save-HOST-PID-XXXXXX" after this machine and process.
// Before it writes one, add() removes the files of that pattern in the folder that belong to
// this user and were left by a process of this machine that no longer exists (a save that was
// killed); nothing else is touched.
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // False, with the reason as a sentence for the user, when the file cannot be written.
  bool add(const std::string& path, const uint8_t* data, size_t size, std::string& reason);
  // False, with the reason, when a target could not be replaced; every target is then as it
  // was, unless restoring one failed as well.
  bool commit(std::string& reason);

 private:
  struct Staged {
    std::string target;  // the file replaced: the path, or the file its link leads to
    std::string temp;
    std::string backup;  // a second name for the old file while several are replaced
    bool existed = false;
    bool renamed = false;
  };
  void restore(size_t count);
  std::vector<Staged> staged_;
};

// One file replaced as FileReplacement replaces it. False on any failure, with the reason in
// `reason` when that is given.
bool writeFileAtomically(const std::string& path, const uint8_t* data, size_t size,
                         std::string* reason = nullptr);

// The text of the "Save Error" box after a failed write: the general sentence, then the reason.
inline constexpr const char* kSaveFailed = "File could not be saved at this location!";
std::string saveFailureText(const std::string& reason);
