/*
 * Runs a function in a forked child that has a small tmpfs mounted over a folder, and brings its
 * text back through a pipe. The child enters its own namespaces, mounts, runs the body, writes the
 * result and exits; the parent reads to the end of the pipe and then collects the exit status.
 * That status separates a refused mount from a failed run. The filling helper is meant to be
 * called from within the body, where the folder is the small disk.
 */
#include "small_disk.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace {

// Exit status by which the child reports that the mount could not be set up, apart from the 1 of a
// failed send.
constexpr int kNoMount = 77;

bool writeText(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The text must go out in one write, as the kernel requires for the id maps; a short write
  // counts as failure.
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

// In the child: a user and mount namespace of its own, in which it keeps its user id, and
// the small file system over `folder`.
bool mountSmallDisk(const std::filesystem::path& folder, size_t bytes) {
  // Read before unshare: in the new user namespace the ids are unmapped until the maps are
  // written.
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  // The kernel demands this before an unprivileged process may write gid_map.
  writeText("/proc/self/setgroups", "deny");
  // Maps a single id: with uid 1000 the line is "0 1000 1", so 0 inside stands for 1000 outside.
  if (!writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
    return false;
  // Makes all mounts private first, so that the tmpfs does not propagate out of this namespace.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

}  // namespace

std::optional<std::string> runOnSmallDisk(const std::filesystem::path& folder, size_t bytes,
                                          const std::function<std::string()>& body) {
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(channel[0]);
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    if (!mountSmallDisk(folder, bytes)) ::_exit(kNoMount);
    const std::string result = body();
    const bool sent =
        ::write(channel[1], result.data(), result.size()) == static_cast<ssize_t>(result.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(channel[1]);
  // Reading ends when the last write end closes, hence the close above. It comes before waitpid
  // because a child with more text than the pipe holds would block in write and never exit.
  std::string result;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) result.append(buffer, n);
  ::close(channel[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return "(the child was lost)";
  // Tested before the general failure below, which would also match this status.
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoMount) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "(the child failed with status " + std::to_string(status) + ")";
  return result;
}

void fillDisk(const std::filesystem::path& folder) {
  const int fd =
      ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::vector<char> block(4096, 'f');
  // Whole blocks first for speed, until a write returns 0 or an error; the single bytes that
  // follow use up what is left.
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  // The last partial block.
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}
