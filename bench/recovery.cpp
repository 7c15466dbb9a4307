// The cost of a recovery copy of a 1024 x 1024 map with 8 layers (64 MiB of records), in its
// two shares:
//   - the loop's: the tick that takes the copy and hands it to the worker, as the event loop
//     runs it. Goal: at most one frame (16.7 ms). The copy is a stored copy of the map, which
//     shares its records in chunks; for comparison, one memcpy of the records into memory
//     that was allocated and touched beforehand, timed in the same iteration.
//       recovery_loop_frame_ratio   tick / 16.7 ms        (goal at most 1)
//       recovery_loop_worst_frame_ratio  the slowest tick / 16.7 ms (informative: a machine
//                                   busy with other work shows here)
//       recovery_loop_memcpy_ratio  tick / memcpy         (informative: what a copy of the
//                                   records would cost)
//   - the worker's: from the hand-over until the copy is renamed into place (encoding, the
//     checked writes, fsync, rename), which the loop does not wait for. Lower bound: writing
//     the same number of bytes to a file in the same folder with one write and fsync.
//       recovery_worker_ratio       worker / write+fsync  (goal at most 2)
#include <allegro5/allegro.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/leveleditor.h"
#include "shell/general/clock.h"
#include "shell/general/file_io.h"
#include "shell/general/general.h"
#include "shell/recovery.h"

namespace {

constexpr int kSize = 1024;
constexpr int kLayers = 8;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kWorkerGoal = 2.0;

double msSince(std::chrono::steady_clock::time_point from) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
      .count();
}

// The editor on a changed 1024 x 1024 x 8 map with a tile in every record, and the recovery
// copies going to a folder of the benchmark's private home.
struct Fixture {
  int oldStartLayers = General::startLayers;
  int oldAreaSize = General::areaSize;
  std::unique_ptr<T_Leveleditor> editor;
  std::string folder;

  Fixture() {
    General::startLayers = kLayers;
    General::areaSize = 16;
    editor = std::make_unique<T_Leveleditor>(nullptr, kLayers, nullptr);
    MapImage image;
    image.tiles = TileGrid(kSize, kSize, kLayers);
    int n = 0;
    for (MapTile& t : image.tiles.records()) {
      t = makeTile(n % 256, 0, n % 7 == 0, n % 16, n % 256 / 16);
      n += 13;
    }
    image.levelType = LEVEL_TYPE_TAGGED;
    image.numberedPerRow = 16;
    image.lastSaveName = "/tmp/large.qv2";
    editor->restore_map_image(std::move(image));
    folder = std::string(getenv("HOME")) + "/recovery-bench";
    recovery::start(editor.get(), nullptr, folder);
  }
  ~Fixture() {
    recovery::finish();
    timing::useRealClock();
    editor.reset();
    General::startLayers = oldStartLayers;
    General::areaSize = oldAreaSize;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  size_t bytes() const {
    return static_cast<size_t>(kSize) * kSize * kLayers * sizeof(MapTile);
  }
};

void sayGoal(benchmark::State& state, bool met, const std::string& goal) {
  state.SetLabel(met ? "goal " + goal : "MISSED: goal " + goal);
}

void BM_RecoveryWrite(benchmark::State& state) {
  Fixture fx;
  std::vector<uint8_t> from(fx.bytes(), 1);
  std::vector<uint8_t> to(fx.bytes(), 2);
  const std::string rawPath = fx.folder + "/raw-write";
  double loop = 0, memcpyMs = 0, worker = 0, raw = 0;
  double worstLoop = 0;
  double clock = 1000.0;
  ALLEGRO_EVENT key{};
  key.type = ALLEGRO_EVENT_KEY_DOWN;
  for (auto _ : state) {
    // An edit, then the pause after which the copy is due.
    timing::setTestClock(clock);
    recovery::on_event(key);
    clock += 2.0;
    timing::setTestClock(clock);
    clock += 1.0;

    auto start = std::chrono::steady_clock::now();
    recovery::tick();
    const double tick = msSince(start);
    start = std::chrono::steady_clock::now();
    recovery::wait_for_writer();
    const double write = msSince(start) + tick;

    start = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
    const double copy = msSince(start);

    start = std::chrono::steady_clock::now();
    const int fd = ::open(rawPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool ok = fd >= 0 && writeAll(fd, from.data(), from.size()) && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    const double rawWrite = msSince(start);
    if (!ok) state.SkipWithError("raw write failed");
    if (!std::filesystem::exists(recovery::own_copy_path())) state.SkipWithError("no copy");

    loop += tick;
    worstLoop = std::max(worstLoop, tick);
    memcpyMs += copy;
    worker += write;
    raw += rawWrite;
    state.SetIterationTime(tick / 1000.0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["loop_ms"] = loop / n;
  state.counters["loop_worst_ms"] = worstLoop;
  state.counters["memcpy_ms"] = memcpyMs / n;
  state.counters["worker_ms"] = worker / n;
  state.counters["write_fsync_ms"] = raw / n;
  state.counters["recovery_loop_frame_ratio"] = loop / n / kFrameMs;
  state.counters["recovery_loop_worst_frame_ratio"] = worstLoop / kFrameMs;
  state.counters["recovery_loop_memcpy_ratio"] = loop / memcpyMs;
  state.counters["recovery_worker_ratio"] = worker / raw;
  const bool loopMet = loop / n <= kFrameMs;
  const bool workerMet = worker / raw <= kWorkerGoal;
  sayGoal(state, loopMet && workerMet,
          std::string("loop at most 1 frame") + (loopMet ? "" : " (missed)") +
              ", worker at most 2 x write+fsync" + (workerMet ? "" : " (missed)"));
}

}  // namespace

BENCHMARK(BM_RecoveryWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);
