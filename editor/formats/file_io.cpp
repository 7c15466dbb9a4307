#include "editor/formats/file_io.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Reads until the end of the file or an error; the bytes read so far are kept either way.
void readAll(int fd, FileBytes& file, size_t expected) {
  size_t capacity = expected > 0 ? expected : 65536;
  file.bytes.reset(new uint8_t[capacity]);
  file.size = 0;
  for (;;) {
    if (file.size == capacity) {
      // A full buffer usually holds the whole file, which a small read then confirms without
      // growing it. Otherwise the file grew while being read, or its size was unknown.
      uint8_t probe[4096];
      ssize_t n = ::read(fd, probe, sizeof probe);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      size_t bigger = capacity * 2;
      std::unique_ptr<uint8_t[]> grown(new uint8_t[bigger]);
      std::memcpy(grown.get(), file.bytes.get(), file.size);
      std::memcpy(grown.get() + file.size, probe, static_cast<size_t>(n));
      file.bytes = std::move(grown);
      file.size += static_cast<size_t>(n);
      capacity = bigger;
      continue;
    }
    ssize_t n = ::read(fd, file.bytes.get() + file.size, capacity - file.size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    file.size += static_cast<size_t>(n);
  }
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

mode_t newFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool readWholeFile(const std::string& path, FileBytes& file) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  size_t expected = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    expected = static_cast<size_t>(st.st_size);
  readAll(fd, file, expected);
  ::close(fd);
  return true;
}

bool writeFileAtomically(const std::string& path, const uint8_t* data, size_t size) {
  // A symbolic link stays in place; the file it leads to is replaced.
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) target = resolved;
  }

  bool exists = ::stat(target.c_str(), &st) == 0;
  mode_t mode = newFileMode();
  if (exists) {
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) return false;
    mode = st.st_mode & 07777;
  }

  std::string folder = folderOf(target);
  // A folder without write permission bits is read-only in the same way.
  struct stat folderStat {};
  if (::stat(folder.c_str(), &folderStat) == 0 && (folderStat.st_mode & 0222) == 0) return false;
  std::string temp = folder + "/.tilvane-save-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = writeAll(fd, data, size) && ::fchmod(fd, mode) == 0;
  if (ok && exists && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
    // Keeping the owner fails for an ordinary user; the contents matter more.
    [[maybe_unused]] int ignored = ::fchown(fd, st.st_uid, st.st_gid);
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}
