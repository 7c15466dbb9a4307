#include "shell/cli.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage =
    "Usage: tilvane [options]\n"
    "\n"
    "Options (the scan stops at the first argument without a leading '-'):\n"
    "  -tiles DIR        load the tile sheets from DIR for this run\n"
    "  -tile_size N      tile edge in pixels for this run\n"
    "  -load FILE        open FILE at start-up (Save writes to FILE)\n"
    "  -zt3              use the compact map format\n"
    "  -zt2              use the indexed map format\n"
    "  -lk               use the wide map format\n"
    "  -use-filename-based-level-types\n"
    "                    choose each file's map format from its name\n"
    "\n"
    "  --help            print this text and exit\n"
    "  --version         print the version and exit\n";

}  // namespace

bool run_headless_option(int argc, char** argv, int* status) {
  if (argc < 2) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    *status = 0;
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("tilvane %s\n", TILVANE_VERSION);
    *status = 0;
    return true;
  }
  return false;
}
