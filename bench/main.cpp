// Benchmark entry: the platform library without a display, memory bitmaps, the settings
// folders in a private home and the shell as the host of the layers below it, then Google
// Benchmark's own main, then the goals' summary.
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "bench/goals.h"
#include "shell/general/general.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  char home[] = "/tmp/tilvane-bench-home-XXXXXX";
  if (!mkdtemp(home)) return 2;
  setenv("HOME", home, 1);
  al_set_org_name("Brambury");
  al_set_app_name("Tilvane");
  if (!al_install_system(ALLEGRO_VERSION_INT, nullptr)) return 2;
  al_init_image_addon();
  al_init_primitives_addon();
  al_init_user_event_source(&evtsrc);
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  install_shell_hosts();

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  bench_goals::printSummary(stdout);
  benchmark::Shutdown();

  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return 0;
}
