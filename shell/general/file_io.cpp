/*
 * Replaces files by writing the new contents beside the old and renaming them into place, so each
 * path holds either the old bytes or the new. add() checks the target, then writes and syncs a
 * temporary file in the target's folder; commit() renames the temporaries over their targets and
 * syncs the folders. The destructor removes what was staged but not renamed. System call failures
 * reach the user as sentences made from errno, which is therefore saved before another call can
 * change it.
 */
#include "shell/general/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>

namespace {

constexpr std::string_view kTempPrefix = ".tilvane-save-";

std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The mask can only be read by setting it, so it is set to 0 and put straight back. With a mask of
// 022 a new file gets 0666 & ~022 = 0644.
mode_t newFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// This machine's name as it goes into temporary file names: letters, digits, '.', '_' and '-'.
const std::string& hostTag() {
  static const std::string tag = [] {
    // The last byte stays zero, so a name cut to fit is still terminated.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return std::string("host");
    std::string out(name);
    for (char& c : out)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-') c = '_';
    return out;
  }();
  return tag;
}

// The start of the names of this machine's temporary files, up to the process id.
std::string ourTempPrefix() { return std::string(kTempPrefix) + hostTag() + "-"; }

// The process id in `name` when it is one of this machine's temporary file names; 0 otherwise.
pid_t tempOwner(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return 0;
  name.remove_prefix(prefix.size());
  size_t digits = 0;
  long pid = 0;
  while (digits < name.size() && digits < 10 && name[digits] >= '0' && name[digits] <= '9')
    pid = pid * 10 + (name[digits++] - '0');
  // The random part never holds a '-', which keeps apart the names of a host whose name is
  // this one's followed by "-" and digits.
  if (digits == 0 || digits == name.size() || name[digits] != '-' || pid > INT_MAX) return 0;
  // On host pc, a name ending in "pc-123-Ab3xYz" gives 123. One from host pc-7, ending in
  // "pc-7-123-Ab3xYz", leaves "123-Ab3xYz" here and gives 0. The ".old" ending of a backup passes,
  // so backups left behind are found too.
  const std::string_view rest = name.substr(digits + 1);
  if (rest.empty() || rest.find('-') != std::string_view::npos) return 0;
  return static_cast<pid_t>(pid);
}

// Removes this user's temporary files in `folder` whose process is gone.
void removeStaleTemporaries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  const int fd = ::dirfd(dir);
  const std::string prefix = ourTempPrefix();
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t pid = tempOwner(entry->d_name, prefix);
    if (pid <= 0 || pid == self) continue;
    // Signal 0 only asks whether the process exists. ESRCH alone proves it gone; EPERM means it
    // runs under another user.
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // A link or folder that happens to have a matching name stays.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    ::unlinkat(fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

// A failed system call on the way to `folder`, as a sentence for the user.
std::string describe(int error, const std::string& folder) {
  switch (error) {
    case ENOSPC:
      return "The disk is full.";
    case EDQUOT:
      return "The disk quota is used up.";
    case EFBIG:
      return "The file is too large for the disk.";
    case EROFS:
      return "The disk is mounted read-only.";
    case EACCES:
    case EPERM:
      return "Writing in the folder " + folder + " is not permitted.";
    case ENOENT:
      return "The folder " + folder + " does not exist.";
    case ENAMETOOLONG:
      return "The path is too long.";
    case ENOTDIR:
      return "A part of the path is not a folder.";
    case ELOOP:
      return "The path goes through too many symbolic links.";
    case EIO:
      return "The disk reported an error.";
    default:
      return std::string(std::strerror(error)) + ".";
  }
}

bool failWith(std::string& reason, std::string text) {
  reason = std::move(text);
  return false;
}

// The file a symbolic link at `path` leads to, in `target`; false with the reason when it
// leads nowhere.
bool followLink(const std::string& path, std::string& target, std::string& reason) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved)) {
    target = resolved;
    return true;
  }
  const int error = errno;
  // ENOENT means the link's end is missing, so readlink fetches what it points to for the message.
  if (error != ENOENT) return failWith(reason, describe(error, folderOf(path)));
  char link[PATH_MAX] = {};
  const ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
  const std::string to = n > 0 ? std::string(link, static_cast<size_t>(n)) : std::string("?");
  return failWith(reason, "The path is a symbolic link to " + to + ", which does not exist.");
}

}  // namespace

// --- Reading ------------------------------------------------------------------------------------

size_t readUpTo(int fd, uint8_t* data, size_t size) {
  // A read may return less than asked before the end of the file, so this goes on until `size`
  // bytes, the end or an error. The last two look alike to the caller: a count below `size`.
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

FdCloser::~FdCloser() { ::close(fd_); }

const char* fileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

uint64_t physicalMemory() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  // An unknown amount of memory counts as unlimited.
  if (pages <= 0 || pageSize <= 0) return UINT64_MAX;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

// --- Writing ------------------------------------------------------------------------------------

bool syncAndClose(int fd, bool ok, int& error) {
  // The first failure wins: with `ok` false on entry the sync is skipped and `error` stays as the
  // caller set it, but the descriptor is closed either way.
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    error = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  return ok;
}

// A rename lasts through a power cut only once its folder is synced too. Failures are ignored, as
// the files are already in place by then.
void syncFolder(const std::string& folder) {
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

bool writeAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write of 0 bytes sets no errno, so one is chosen here for the caller to report; trying
    // again could loop forever.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// commit() empties the list when it succeeds, so this has work only after a failure or when
// commit() was never called.
FileReplacement::~FileReplacement() {
  for (const Staged& s : staged_) {
    if (!s.renamed) ::unlink(s.temp.c_str());
    if (!s.backup.empty()) ::unlink(s.backup.c_str());
  }
}

bool FileReplacement::add(const std::string& path, const uint8_t* data, size_t size,
                          std::string& reason) {
  Staged staged;
  staged.target = path;
  struct stat st {};
  // lstat sees the link itself. Staging the file it leads to keeps the link, which a rename onto
  // `path` would replace.
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode) && !followLink(path, staged.target, reason)) return false;
  } else if (const int error = errno; error != ENOENT) {
    return failWith(reason, describe(error, folderOf(path)));
  }

  const std::string folder = folderOf(staged.target);
  mode_t mode = newFileMode();
  if (::stat(staged.target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode))
      return failWith(reason, "The path is " + std::string(fileKind(st.st_mode)) + ", not a file.");
    // Tested by hand because a rename needs write permission on the folder only, and would replace
    // a read-only file without complaint.
    if ((st.st_mode & 0222) == 0) return failWith(reason, "The file is read-only.");
    staged.existed = true;
    mode = st.st_mode & 07777;
  } else if (const int error = errno; error != ENOENT) {
    return failWith(reason, describe(error, folder));
  }
  struct stat folderStat {};
  if (::stat(folder.c_str(), &folderStat) != 0) {
    const int error = errno;
    return failWith(reason, describe(error, folder));
  }
  if (!S_ISDIR(folderStat.st_mode)) return failWith(reason, describe(ENOTDIR, folder));
  if ((folderStat.st_mode & 0222) == 0)
    return failWith(reason, "The folder " + folder + " is read-only.");

  removeStaleTemporaries(folder);
  // The temporary lies in the target's folder because rename cannot cross file systems. mkstemp
  // replaces the X's in place, so `temp` then holds the real name.
  staged.temp = folder + "/" + ourTempPrefix() + std::to_string(::getpid()) + "-XXXXXX";
  const int fd = ::mkstemp(staged.temp.data());
  if (fd < 0) {
    const int error = errno;
    return failWith(reason, describe(error, folder));
  }
  // mkstemp creates the file with mode 0600, so the wanted mode is set before the file takes the
  // target's name.
  bool ok = writeAll(fd, data, size) && ::fchmod(fd, mode) == 0;
  if (ok && staged.existed && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
    // Keeping the owner fails for an ordinary user; the contents matter more.
    [[maybe_unused]] int ignored = ::fchown(fd, st.st_uid, st.st_gid);
  }
  // Taken before the close can change errno; it counts only when `ok` is already false.
  int error = errno;
  ok = syncAndClose(fd, ok, error);
  if (!ok) {
    ::unlink(staged.temp.c_str());
    return failWith(reason, describe(error, folder));
  }
  staged_.push_back(std::move(staged));
  return true;
}

// Undoes the first `count` renames: a backup goes back over its target, and a target that did not
// exist before is removed. Clearing `backup` tells the destructor that this name is gone.
void FileReplacement::restore(size_t count) {
  for (size_t i = 0; i < count; i++) {
    Staged& s = staged_[i];
    if (!s.backup.empty()) {
      if (::rename(s.backup.c_str(), s.target.c_str()) == 0) s.backup.clear();
    } else if (!s.existed) {
      ::unlink(s.target.c_str());
    }
  }
}

bool FileReplacement::commit(std::string& reason) {
  // With several files, each old one keeps a second name until all are in place, so that a
  // failed rename can put back the ones replaced before it.
  if (staged_.size() > 1) {
    for (Staged& s : staged_) {
      if (!s.existed) continue;
      std::string backup = s.temp + ".old";
      // A hard link keeps the old contents reachable when the rename takes over the target's name,
      // without copying them.
      if (::link(s.target.c_str(), backup.c_str()) == 0) s.backup = std::move(backup);
    }
  }
  // If the third of three renames fails, `i` is 2 and restore() handles entries 0 and 1; the
  // failed rename left its own target untouched.
  for (size_t i = 0; i < staged_.size(); i++) {
    Staged& s = staged_[i];
    if (::rename(s.temp.c_str(), s.target.c_str()) != 0) {
      const int error = errno;
      restore(i);
      return failWith(reason, describe(error, folderOf(s.target)));
    }
    s.renamed = true;
  }
  // A set, so a folder that holds several of the files is synced once.
  std::set<std::string> folders;
  for (const Staged& s : staged_) folders.insert(folderOf(s.target));
  for (const std::string& folder : folders) syncFolder(folder);
  for (const Staged& s : staged_)
    if (!s.backup.empty()) ::unlink(s.backup.c_str());
  staged_.clear();
  return true;
}

bool writeFileAtomically(const std::string& path, const uint8_t* data, size_t size,
                         std::string* reason) {
  FileReplacement replacement;
  std::string why;
  // When add() fails, commit() is skipped and `why` holds the reason from whichever step failed.
  const bool ok = replacement.add(path, data, size, why) && replacement.commit(why);
  if (!ok && reason) *reason = why;
  return ok;
}

std::string saveFailureText(const std::string& reason) {
  return reason.empty() ? kSaveFailed : std::string(kSaveFailed) + " " + reason;
}
