// Recovery copies: the schedule on the event loop, the worker that writes them, the instance
// locks, and the offers at start-up and when a map is opened.
//
//   Writer                     the worker thread and the all-or-nothing write
//   Taking the copy            what the loop pays: a stored copy of the map
//   State                      the folder, this instance's id and lock, the timer
//   Copies of other editors    claiming a copy whose lock is free, reading it, moving it aside
//   Offers                     the "Recover Map" box and what Yes and No do
//   State and start/finish     start(), finish()
//   Watching the map           on_event, tick, discard
#include "shell/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "editor/leveleditor.h"
#include "shell/general/clock.h"
#include "shell/general/file_io.h"
#include "shell/general/general.h"
#include "shell/general/native_ui.h"
#include "shell/recovery_file.h"
#include "shell/shell.h"
#include "vela/vela.h"

namespace recovery {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCopySuffix = ".tvr";
constexpr const char* kLockSuffix = ".lock";
constexpr const char* kTempSuffix = ".tvr.tmp";
constexpr const char* kDeclined = "declined";
constexpr const char* kUnreadable = "unreadable";
// The timer that wakes the loop while a copy is due, and how long after input that may have
// edited the map it keeps looking (an edit by a menu command is followed by no other event).
constexpr double kTimerSeconds = 0.25;
constexpr double kWatchSeconds = 1.0;

bool endsWith(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// This machine's name as it goes into file names: letters, digits, '.', '_'.
std::string hostTag() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "host";
  std::string out(name);
  for (char& c : out)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') c = '_';
  return out;
}

// --- Writer ----------------------------------------------------------------------------------

// One worker thread with one job slot: a newer copy replaces one not yet begun. A discard
// raises the generation, so that a copy begun before it is never renamed into place after it.
class Writer {
 public:
  void begin(std::string target, std::string temp) {
    target_ = std::move(target);
    temp_ = std::move(temp);
    thread_ = std::thread([this] { run(); });
  }
  void end() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      job_.reset();
      generation_++;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  void post(RecoveryCopy&& copy) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = std::move(copy);
      jobGeneration_ = generation_;
    }
    wake_.notify_all();
  }
  bool busy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return writing_ || job_.has_value();
  }
  bool onDisk() {
    std::lock_guard<std::mutex> lock(mutex_);
    return onDisk_;
  }
  // Removes the copy and drops whatever is on its way.
  void discard() {
    std::lock_guard<std::mutex> lock(mutex_);
    generation_++;
    job_.reset();
    ::unlink(target_.c_str());
    onDisk_ = false;
  }
  // Puts the file at `from` in place as the copy, for a recovered map.
  bool adopt(const std::string& from) {
    std::lock_guard<std::mutex> lock(mutex_);
    generation_++;
    job_.reset();
    onDisk_ = ::rename(from.c_str(), target_.c_str()) == 0;
    return onDisk_;
  }
  void waitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !writing_ && !job_; });
  }

 private:
  // The header, then the records a block at a time from the copy's own storage, then the
  // check.
  bool write(const RecoveryCopy& copy, std::string& reason) {
    encodeRecoveryHeader(copy, header_);
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
      reason = std::strerror(errno);
      return false;
    }
    uint64_t check = recoveryCheckStart(header_.data(), header_.size());
    bool ok = writeAll(fd, header_.data(), header_.size());
    // The chunks are small (32 KB); they go out gathered a megabyte at a time.
    constexpr size_t kGather = size_t{1} << 20;
    gather_.clear();
    gather_.reserve(kGather);
    auto flush = [&] {
      ok = ok && writeAll(fd, gather_.data(), gather_.size());
      gather_.clear();
    };
    forEachRecordBlock(copy.map.tiles, scratch_, [&](const uint8_t* bytes, size_t size) {
      check = recoveryCheckContinue(check, bytes, size);
      if (gather_.size() + size > kGather) flush();
      if (size >= kGather) {
        ok = ok && writeAll(fd, bytes, size);
      } else {
        gather_.insert(gather_.end(), bytes, bytes + size);
      }
    });
    for (int i = 0; i < 8; i++) gather_.push_back(static_cast<uint8_t>(check >> (8 * i)));
    flush();
    int error = errno;
    ok = syncAndClose(fd, ok, error);
    if (!ok) {
      ::unlink(temp_.c_str());
      reason = std::strerror(error);
    }
    return ok;
  }

  void run() {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || job_.has_value(); });
      if (stop_) return;
      RecoveryCopy copy = std::move(*job_);
      job_.reset();
      const uint64_t generation = jobGeneration_;
      writing_ = true;
      lock.unlock();

      std::string reason;
      bool ok = write(copy, reason);
      // The stored copy lets go of its chunks here, off the loop.
      copy = RecoveryCopy{};
      lock.lock();
      // Only the rename is made under the lock: a discard then comes wholly before or after
      // it, and the loop never waits for the write itself.
      bool renamed = false;
      if (ok && generation == generation_) {
        renamed = ::rename(temp_.c_str(), target_.c_str()) == 0;
        if (!renamed) reason = std::strerror(errno);
        ok = renamed;
        if (renamed) onDisk_ = true;
      }
      if (!renamed) ::unlink(temp_.c_str());
      writing_ = false;
      const bool report = !ok && !failureReported_;
      if (!ok) failureReported_ = true;
      if (ok) failureReported_ = false;
      lock.unlock();
      if (renamed) syncFolder(fs::path(target_).parent_path().string());
      idle_.notify_all();
      if (report)
        std::fprintf(stderr, "tilvane: the recovery copy %s could not be written: %s\n",
                     target_.c_str(), reason.c_str());
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::thread thread_;
  std::string target_;
  std::string temp_;
  std::optional<RecoveryCopy> job_;
  std::vector<uint8_t> header_;
  std::vector<uint8_t> scratch_;
  std::vector<uint8_t> gather_;
  uint64_t jobGeneration_ = 0;
  uint64_t generation_ = 0;
  bool writing_ = false;
  bool stop_ = false;
  bool onDisk_ = false;
  bool failureReported_ = false;
};

// --- Taking the copy -------------------------------------------------------------------------

// The one step of a copy that the loop pays for: the map as a stored copy, whose records are
// shared with the map in chunks (an edit afterwards copies the chunk it writes into), so it
// costs a reference per chunk and copies no records. The worker reads it as it is.
void takeCopy(T_Leveleditor& editor, RecoveryCopy& copy) {
  EditState stored = editor.storedState();
  editor.take_map_facts(copy.map);
  copy.map.tiles = std::move(stored.tiles);
}

// --- State -----------------------------------------------------------------------------------

struct State {
  T_Leveleditor* editor = nullptr;
  std::string folder;
  std::string id;
  std::string copyPath;
  std::string lockPath;
  int lockFd = -1;
  ALLEGRO_TIMER* timer = nullptr;
  bool timerRunning = false;
  WriteSchedule schedule;
  size_t snapshots = 0;
  bool wasChanged = false;
  int buttonsHeld = 0;
  double watchUntil = 0;
  Writer writer;
};

std::unique_ptr<State> state;

std::string userDataFolder() {
  ALLEGRO_PATH* path = al_get_standard_path(ALLEGRO_USER_DATA_PATH);
  if (!path) return {};
  std::string folder = al_path_cstr(path, '/');
  al_destroy_path(path);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

// A path as it is kept in a copy: absolute, so that the recovered map saves where it belongs
// whatever folder the next editor runs in.
std::string absolutePath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

// The name of a map's declined copy: one per map file, one for all maps never saved.
std::string declinedName(const std::string& mapPath) {
  if (mapPath.empty()) return std::string("new-map") + kCopySuffix;
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : absolutePath(mapPath)) h = (h ^ c) * 0x100000001b3ull;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
  return name + std::string(kCopySuffix);
}

void updateTimer(double now) {
  State& s = *state;
  if (!s.timer) return;
  const bool want = s.schedule.pending() || now < s.watchUntil;
  if (want == s.timerRunning) return;
  if (want)
    al_start_timer(s.timer);
  else
    al_stop_timer(s.timer);
  s.timerRunning = want;
}

// --- Copies of other editors -----------------------------------------------------------------

// A copy of an editor that has ended, whose lock this instance holds while it deals with it.
struct Claimed {
  std::string path;
  std::string lockPath;  // empty for a declined copy
  int lockFd = -1;
  RecoveryCopy copy;
};

void release(Claimed& c, bool removeLock) {
  if (c.lockFd < 0) return;
  if (removeLock) ::unlink(c.lockPath.c_str());
  ::close(c.lockFd);
  c.lockFd = -1;
}

bool readWhole(const std::string& path, std::vector<uint8_t>& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  FdCloser closer(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out.resize(static_cast<size_t>(st.st_size));
  out.resize(readUpTo(fd, out.data(), out.size()));
  return true;
}

// Moves a copy that cannot be read to unreadable/ and says so in one line.
void setAsideUnreadable(const std::string& path, const std::string& reason) {
  const std::string aside = state->folder + "/" + kUnreadable;
  std::error_code ignored;
  fs::create_directories(aside, ignored);
  const std::string to = aside + "/" + fs::path(path).filename().string();
  ::rename(path.c_str(), to.c_str());
  std::fprintf(stderr, "tilvane: the recovery copy %s cannot be read (%s); it was moved to %s\n",
               path.c_str(), reason.c_str(), to.c_str());
}

bool readCopy(const std::string& path, RecoveryCopy& copy) {
  std::vector<uint8_t> bytes;
  if (!readWhole(path, bytes)) return false;
  std::string reason;
  if (decodeRecoveryCopy(bytes.data(), bytes.size(), copy, reason)) return true;
  setAsideUnreadable(path, reason);
  return false;
}

// Takes the lock of instance `id`; -1 when its editor still runs (or the lock cannot be had).
int claimLock(const std::string& lockPath) {
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The copies of ended editors, newest first; each one's lock is held until it is released.
// Leftovers of ended editors that hold no copy (a lock file, a temporary file) are removed.
std::vector<Claimed> claimEndedCopies() {
  State& s = *state;
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(s.folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  std::set<std::string> copies;
  for (const std::string& name : names)
    if (endsWith(name, kCopySuffix) && name[0] != '.')
      copies.insert(name.substr(0, name.size() - std::strlen(kCopySuffix)));

  std::vector<Claimed> claimed;
  for (const std::string& name : names) {
    std::string id;
    if (endsWith(name, kLockSuffix))
      id = name.substr(0, name.size() - std::strlen(kLockSuffix));
    else if (name[0] == '.' && endsWith(name, kTempSuffix))
      id = name.substr(1, name.size() - 1 - std::strlen(kTempSuffix));
    else
      continue;
    if (id == s.id || copies.count(id)) continue;
    const std::string lockPath = s.folder + "/" + id + kLockSuffix;
    const int fd = claimLock(lockPath);
    if (fd < 0) continue;
    ::unlink((s.folder + "/" + name).c_str());
    ::unlink(lockPath.c_str());
    ::close(fd);
  }
  for (const std::string& id : copies) {
    if (id == s.id) continue;
    Claimed c;
    c.path = s.folder + "/" + id + kCopySuffix;
    c.lockPath = s.folder + "/" + id + kLockSuffix;
    c.lockFd = claimLock(c.lockPath);
    if (c.lockFd < 0) continue;
    ::unlink((s.folder + "/." + id + kTempSuffix).c_str());
    struct stat st {};
    // Gone meanwhile: another editor dealt with it first.
    if (::stat(c.path.c_str(), &st) != 0 || !readCopy(c.path, c.copy)) {
      release(c, true);
      continue;
    }
    claimed.push_back(std::move(c));
  }
  std::stable_sort(claimed.begin(), claimed.end(), [](const Claimed& a, const Claimed& b) {
    return a.copy.takenAt > b.copy.takenAt;
  });
  return claimed;
}

// --- Offers ----------------------------------------------------------------------------------

std::string localTime(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

bool askToRecover(const RecoveryCopy& copy) {
  const MapImage& map = copy.map;
  const std::string which =
      map.lastSaveName.empty() ? std::string("a new map") : file_name_part(map.lastSaveName);
  const int answer = native::ui().messageBox(
      display, "Recover Map",
      "Unsaved changes to " + which + " from " + localTime(copy.takenAt) + " were kept.",
      "Recover the unsaved changes?", nullptr, ALLEGRO_MESSAGEBOX_YES_NO);
  vela::clearKeyState();
  return answer == 1;
}

// Yes: the copy's map becomes the editor's, changed, and the copy file becomes this
// instance's copy, so that it is still there if this editor ends too.
void recover(Claimed& c) {
  State& s = *state;
  s.writer.discard();
  s.editor->restore_map_image(std::move(c.copy.map));
  map_refresh();
  s.writer.adopt(c.path);
  release(c, true);
  s.schedule.clear();
  s.wasChanged = true;
  s.snapshots = s.editor->snapshotsTaken();
}

// No: the copy goes to declined/, where each map keeps the newest copy declined.
void decline(Claimed& c) {
  const std::string aside = state->folder + "/" + kDeclined;
  std::error_code ignored;
  fs::create_directories(aside, ignored);
  const std::string to = aside + "/" + declinedName(c.copy.map.lastSaveName);
  std::vector<uint8_t> bytes;
  RecoveryCopy kept;
  std::string reason;
  if (readWhole(to, bytes) && decodeRecoveryCopy(bytes.data(), bytes.size(), kept, reason) &&
      kept.takenAt > c.copy.takenAt)
    ::unlink(c.path.c_str());
  else
    ::rename(c.path.c_str(), to.c_str());
  release(c, true);
}

// Asks about each copy in turn until one is recovered; the rest are left where they are.
// True when one was recovered.
bool offer(std::vector<Claimed>& copies) {
  bool recovered = false;
  for (Claimed& c : copies) {
    if (recovered) {
      release(c, false);
    } else if (askToRecover(c.copy)) {
      recover(c);
      recovered = true;
    } else {
      decline(c);
    }
  }
  return recovered;
}

// The declined copy of the map at `path`, unless its file was saved after the copy.
void offerDeclined(const std::string& path) {
  Claimed c;
  c.path = state->folder + "/" + kDeclined + "/" + declinedName(path);
  struct stat st {};
  if (::stat(c.path.c_str(), &st) != 0 || !readCopy(c.path, c.copy)) return;
  if (c.copy.map.lastSaveName != absolutePath(path)) return;
  const FileStamp file = stampOf(path);
  if (file.exists && file.modifiedSeconds > c.copy.takenAt) return;
  if (askToRecover(c.copy)) recover(c);
}

}  // namespace

// --- State and start/finish ------------------------------------------------------------------

bool start(T_Leveleditor* editor, ALLEGRO_EVENT_QUEUE* queue, const std::string& folder) {
  if (state) finish();
  auto s = std::make_unique<State>();
  s->editor = editor;
  s->folder = folder.empty() ? userDataFolder() + "/recovery" : folder;
  std::error_code error;
  fs::create_directories(s->folder, error);
  if (error || s->folder == "/recovery") {
    std::fprintf(stderr, "tilvane: no recovery copies: the folder %s cannot be made\n",
                 s->folder.c_str());
    return false;
  }
  s->id = hostTag() + "-" + std::to_string(::getpid()) + "-" +
          std::to_string(static_cast<long long>(std::time(nullptr)));
  s->copyPath = s->folder + "/" + s->id + kCopySuffix;
  s->lockPath = s->folder + "/" + s->id + kLockSuffix;
  s->lockFd = claimLock(s->lockPath);
  if (s->lockFd < 0) {
    std::fprintf(stderr, "tilvane: no recovery copies: the lock %s cannot be taken\n",
                 s->lockPath.c_str());
    return false;
  }
  if (queue) {
    s->timer = al_create_timer(kTimerSeconds);
    if (s->timer) al_register_event_source(queue, al_get_timer_event_source(s->timer));
  }
  s->writer.begin(s->copyPath, s->folder + "/." + s->id + kTempSuffix);
  state = std::move(s);
  return true;
}

void finish() {
  if (!state) return;
  State& s = *state;
  s.writer.end();
  s.writer.discard();
  if (s.timer) al_destroy_timer(s.timer);
  ::unlink(s.lockPath.c_str());
  ::close(s.lockFd);
  state.reset();
}

std::string folder() { return state ? state->folder : std::string(); }
std::string own_copy_path() { return state ? state->copyPath : std::string(); }
void wait_for_writer() {
  if (state) state->writer.waitIdle();
}

// --- Watching the map ------------------------------------------------------------------------

bool on_event(const ALLEGRO_EVENT& event) {
  if (!state) return false;
  State& s = *state;
  if (event.type == ALLEGRO_EVENT_TIMER && s.timer && event.timer.source == s.timer) {
    tick();
    return true;
  }
  bool input = false;
  switch (event.type) {
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
      s.buttonsHeld++;
      input = true;
      break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
      if (s.buttonsHeld > 0) s.buttonsHeld--;
      input = true;
      break;
    case ALLEGRO_EVENT_MOUSE_AXES:
      input = s.buttonsHeld > 0;
      break;
    case ALLEGRO_EVENT_KEY_DOWN:
    case ALLEGRO_EVENT_MENU_CLICK:
      input = true;
      break;
    default:
      break;
  }
  if (input) {
    // Only noted here: the event has not been handled yet, and a copy taken now would miss
    // its edit. Copies are taken on the timer, once the events before it are handled.
    const double now = timing::clockSeconds();
    s.watchUntil = now + kWatchSeconds;
    if (s.editor->getChanged()) s.schedule.edited(now);
    updateTimer(now);
  }
  return false;
}

void tick() {
  if (!state) return;
  State& s = *state;
  const double now = timing::clockSeconds();
  const size_t snapshots = s.editor->snapshotsTaken();
  if (!s.editor->getChanged()) {
    if (s.wasChanged || s.schedule.pending()) s.writer.discard();
    s.schedule.clear();
    s.wasChanged = false;
  } else {
    // An edit shows as input while the map is changed (noted by on_event; a drag adds to the
    // step its press began), a new undo step, or a map that has just become changed; a
    // changed map without a copy (its copy was discarded but the map kept) needs one too.
    if (!s.schedule.pending() &&
        (!s.wasChanged || snapshots != s.snapshots || !s.writer.onDisk()))
      s.schedule.edited(now);
    s.wasChanged = true;
    if (s.schedule.due(now) && !s.writer.busy()) {
      RecoveryCopy copy;
      copy.takenAt = static_cast<int64_t>(std::time(nullptr));
      takeCopy(*s.editor, copy);
      copy.map.lastSaveName = absolutePath(copy.map.lastSaveName);
      copy.map.diskPath = absolutePath(copy.map.diskPath);
      s.writer.post(std::move(copy));
      s.schedule.clear();
    }
  }
  s.snapshots = snapshots;
  updateTimer(now);
}

void discard() {
  if (!state) return;
  state->writer.discard();
  state->schedule.clear();
  state->wasChanged = false;
}

void offer_at_start(const std::string& openedMap) {
  if (!state) return;
  std::vector<Claimed> copies = claimEndedCopies();
  bool askedAboutOpened = false;
  for (const Claimed& c : copies)
    if (!openedMap.empty() && c.copy.map.lastSaveName == absolutePath(openedMap))
      askedAboutOpened = true;
  if (offer(copies) || askedAboutOpened || openedMap.empty()) return;
  offerDeclined(openedMap);
}

void offer_for_opened(const std::string& path) {
  if (!state || path.empty()) return;
  std::vector<Claimed> copies = claimEndedCopies();
  std::vector<Claimed> ofMap;
  for (Claimed& c : copies) {
    if (c.copy.map.lastSaveName == absolutePath(path))
      ofMap.push_back(std::move(c));
    else
      release(c, false);
  }
  if (!ofMap.empty()) {
    offer(ofMap);
    return;
  }
  offerDeclined(path);
}

}  // namespace recovery
