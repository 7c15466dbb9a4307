/*
 * Makes the PNG of a map in bands that pass between worker threads and the calling thread. A
 * worker composes a band and deflates it, but a band with overlays goes through toMark_ to the
 * calling thread, which draws them, and returns through toDeflate_. The calling thread writes
 * finished bands strictly in order. One mutex guards the queues, counters and flags, and one
 * condition variable announces every change to them.
 */
#include "shell/map_picture.h"

#include <allegro5/allegro.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "shell/png_encoder.h"

namespace {

// About this many bytes of pixels a band, so that a band's work is large against handing
// it out and small against the whole.
constexpr size_t kBandBytes = size_t{1} << 20;
// Bands per worker at the least, for the load to even out between the workers.
constexpr int kBandsPerWorker = 4;

// A band is worked on by one thread at a time. Its index is handed on under the job's mutex, so
// the pixels and the PNG data need no lock of their own.
struct Band {
  int firstRow = 0, endRow = 0;
  std::vector<uint8_t> pixels;  // while it is made
  PngBand png;
  bool done = false;  // deflated
};

class PictureJob {
 public:
  PictureJob(const MapComposer& composer, const MapPictureWork& work)
      : composer_(composer), work_(work) {
    const int ts = composer.tileSize();
    pitch_ = static_cast<size_t>(composer.width()) * 4;
    const size_t rowBytes = std::max<size_t>(pitch_ * ts, 1);
    const int rows = composer.mapRows();
    // For example, a map 1600 pixels wide with 16-pixel tiles has 102400 bytes a map row, so 10
    // rows fit kBandBytes. With 100 map rows and 4 threads, spread is 100 / 16 = 6, which wins: 17
    // bands, the last of 4 rows.
    int perBand = static_cast<int>(std::max<size_t>(1, kBandBytes / rowBytes));
    const int spread = std::max(1, rows / std::max(1, work.threads * kBandsPerWorker));
    perBand = std::max(1, std::min(perBand, spread));
    for (int r = 0; r < rows; r += perBand) {
      Band b;
      b.firstRow = r;
      b.endRow = std::min(rows, r + perBand);
      bands_.push_back(std::move(b));
    }
    // Limits how many bands may be taken but not yet written: 10 for 4 threads.
    window_ = 2 * std::max(1, work.threads) + 2;
  }

  bool run() {
    std::vector<uint8_t> head = png_head(composer_.width(), composer_.height());
    if (!work_.write(head.data(), head.size())) return false;
    std::vector<std::thread> workers;
    // At least one worker is needed, because the calling thread never composes or deflates.
    for (int t = 0; t < std::max(1, work_.threads); ++t) workers.emplace_back([this] { workerLoop(); });
    mainLoop();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      failed_ = failed_ || written_ < bands_.size();
      stop_ = true;
    }
    // Wakes the workers that sleep in changed_.wait, which would otherwise never see stop_ and
    // block the joins.
    changed_.notify_all();
    for (std::thread& t : workers) t.join();
    if (failed_) return false;
    const std::vector<uint8_t> tail = png_tail(adler_);
    return work_.write(tail.data(), tail.size());
  }

 private:
  using Clock = std::chrono::steady_clock;

  // Must be called without the mutex, which it locks itself at the end. Only the last band
  // finishes the deflate stream; the others end in a sync flush, on a byte boundary, so that the
  // bands can be joined.
  void deflate(Band& b, bool last) {
    const int ts = composer_.tileSize();
    const int rows = (b.endRow - b.firstRow) * ts;
    b.png.deflated.resize(png_band_bound(composer_.width(), rows));
    const size_t length = png_deflate_band(b.pixels.data(), pitch_, composer_.width(), rows, last,
                                           b.png.deflated.data(), b.png.deflated.size(),
                                           &b.png.adler);
    b.png.deflated.resize(length);
    b.png.deflated.shrink_to_fit();
    // Each pixel row has one filter byte in front: 96 rows with a pitch of 6400 give 96 * 6401 =
    // 614496 bytes. Combining the checksums needs this length.
    b.png.filteredLength = static_cast<uint64_t>(rows) * (1 + pitch_);
    // Assigning a new vector gives the memory back; clear() would keep it while the band waits to
    // be written.
    b.pixels = std::vector<uint8_t>();
    std::lock_guard<std::mutex> lock(mutex_);
    if (length == 0) failed_ = true;
    b.done = true;
    changed_.notify_all();
  }

  // The mutex is held at the top of each round and released while composing or deflating. Marked
  // bands come first, as their pixels already take up memory.
  void workerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (stop_ || failed_) return;
      if (!toDeflate_.empty()) {
        const size_t i = toDeflate_.front();
        toDeflate_.pop_front();
        lock.unlock();
        deflate(bands_[i], i + 1 == bands_.size());
        lock.lock();
        continue;
      }
      // Bands are taken in ascending order, so the one to be written next is always taken before
      // later ones and the limit cannot block it.
      if (next_ < bands_.size() && next_ < written_ + window_) {
        const size_t i = next_++;
        lock.unlock();
        Band& b = bands_[i];
        const int ts = composer_.tileSize();
        b.pixels.assign(pitch_ * static_cast<size_t>((b.endRow - b.firstRow) * ts), 0);
        composer_.compose(b.firstRow, b.endRow, b.pixels.data(), pitch_);
        if (composer_.overlaysReach(b.firstRow, b.endRow)) {
          lock.lock();
          toMark_.push_back(i);
          changed_.notify_all();
          continue;
        }
        deflate(b, i + 1 == bands_.size());
        lock.lock();
        continue;
      }
      changed_.wait(lock);
    }
  }

  // The outlines the composer leaves to the platform library over a band, drawn by the platform library into a bitmap of the
  // kind the current settings make (through the display in the editor, in memory without
  // one), as the map drawing draws them.
  bool mark(Band& b) {
    const int ts = composer_.tileSize();
    const int w = composer_.width();
    const int h = (b.endRow - b.firstRow) * ts;
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(w, h);
    if (!bitmap) return false;
    // Copies row by row because the locked region's pitch can differ from pitch_ and may be
    // negative.
    auto copy = [&](int flags, bool in) {
      ALLEGRO_LOCKED_REGION* region = al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, flags);
      if (!region) return false;
      for (int y = 0; y < h; ++y) {
        uint8_t* row = static_cast<uint8_t*>(region->data) + static_cast<ptrdiff_t>(y) * region->pitch;
        uint8_t* ours = b.pixels.data() + static_cast<size_t>(y) * pitch_;
        if (in)
          std::memcpy(row, ours, pitch_);
        else
          std::memcpy(ours, row, pitch_);
      }
      al_unlock_bitmap(bitmap);
      return true;
    };
    bool ok = copy(ALLEGRO_LOCK_WRITEONLY, true);
    if (ok) {
      // The caller's target is put back before the bitmap is destroyed.
      ALLEGRO_BITMAP* oldTarget = al_get_target_bitmap();
      al_set_target_bitmap(bitmap);
      composer_.drawOverlays(b.firstRow);
      al_set_target_bitmap(oldTarget);
      ok = copy(ALLEGRO_LOCK_READONLY, false);
    }
    al_destroy_bitmap(bitmap);
    return ok;
  }

  // Each round does one thing: mark a band, else write the next one, else report progress, else
  // wait. The mutex is released around the slow calls.
  void mainLoop() {
    const auto step = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(work_.progressSeconds));
    Clock::time_point lastProgress = Clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    while (written_ < bands_.size() && !failed_) {
      if (!toMark_.empty()) {
        const size_t i = toMark_.front();
        toMark_.pop_front();
        lock.unlock();
        const bool ok = mark(bands_[i]);
        lock.lock();
        if (!ok) failed_ = true;
        // Queued even after a failure, which does no harm: workers check failed_ before they take
        // a band.
        toDeflate_.push_back(i);
        changed_.notify_all();
      } else if (bands_[written_].done) {
        Band& b = bands_[written_];
        lock.unlock();
        std::vector<uint8_t> chunks;
        png_append_band(chunks, b.png);
        const bool ok = work_.write(chunks.data(), chunks.size());
        adler_ = png_adler_after(adler_, b.png);
        b.png = PngBand{};
        lock.lock();
        if (!ok) failed_ = true;
        // Moves the limit on by one band, so the notify below may let a waiting worker start
        // another.
        ++written_;
        changed_.notify_all();
      } else if (work_.progress && Clock::now() - lastProgress >= step) {
        lock.unlock();
        work_.progress(static_cast<double>(written_) / static_cast<double>(bands_.size()));
        lastProgress = Clock::now();
        lock.lock();
      } else {
        changed_.wait_for(lock, work_.progress ? step : std::chrono::milliseconds(100));
      }
    }
  }

  // Both are references, so the composer and the work must outlive the job.
  const MapComposer& composer_;
  const MapPictureWork& work_;
  size_t pitch_ = 0;
  std::vector<Band> bands_;
  size_t window_ = 1;
  // 1 is the Adler-32 value of no data, the start for combining the bands.
  uint32_t adler_ = 1;

  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_ = 0;     // the first band no worker has taken
  size_t written_ = 0;  // bands written out
  std::deque<size_t> toMark_, toDeflate_;
  // Ends the main loop and the workers early; stop_ releases the workers once the main loop is
  // over.
  bool failed_ = false;
  bool stop_ = false;
};

}  // namespace

bool write_map_picture(const MapComposer& composer, const MapPictureWork& work) {
  if (composer.width() <= 0 || composer.height() <= 0) return false;
  PictureJob job(composer, work);
  return job.run();
}

int available_cpus() {
  cpu_set_t set;
  // Counts the processors in the affinity mask, so a process bound to 2 of 8 gets 2. If the call
  // fails, 1 is returned.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return 1;
}
