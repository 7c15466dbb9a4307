/*
 * Handles the options that finish without opening the editor's window. The first argument is
 * compared with each option name in turn: the two text options print to standard output and set
 * status 0, while the two map tools receive the argument list and their return value becomes the
 * status. A result of true tells the caller that the work is done and the status is set. On false
 * the status is left untouched, so the caller must not read it then.
 */
#include "shell/cli.h"

#include <cstdio>
#include <cstring>

#include "shell/headless.h"

namespace {

const char* const kUsage =
    "Usage: tilvane [options] [FILE]\n"
    "\n"
    "Options (the scan stops at the first argument without a leading '-', which names\n"
    "a map to open as -load FILE would):\n"
    "  -tiles DIR        load the tile sheets from DIR for this run\n"
    "  -tile_size N      tile edge in pixels for this run\n"
    "  -load FILE        open FILE at start-up (Save writes to FILE)\n"
    "  -zt3              use the compact map format\n"
    "  -zt2              use the indexed map format\n"
    "  -lk               use the wide map format\n"
    "  -use-filename-based-level-types\n"
    "                    choose each file's map format from its name\n"
    "\n"
    "Tools without a window (only as the first argument):\n"
    "  --export IN OUT [-tiles DIR] [-tile_size N]\n"
    "                    convert the map IN to OUT, each in the format its name\n"
    "                    selects (.qv2, .map, .area, a file named area; .tmx writes\n"
    "                    a Tiled map)\n"
    "  --render IN OUT.png [-tiles DIR] [-tile_size N]\n"
    "                    draw the whole map IN, one pixel per map pixel, into OUT.png\n"
    "                    as the screenshot does\n"
    "                    an IN ending in .tmx is a Tiled map: it is imported, its sheets\n"
    "                    written into DIR (or OUT's folder) by --export; what it holds\n"
    "                    that Tilvane cannot is said, and the import refused unless\n"
    "                    --lossy is given\n"
    "                    -tiles defaults to the current folder; no settings file is\n"
    "                    read or written; exit status 0 on success, 1 on failure\n"
    "\n"
    "  --help            print this text and exit\n"
    "  --version         print the version and exit\n";

}  // namespace

bool run_headless_option(int argc, char** argv, int* status) {
  // With no argument, argv[1] is the null pointer that ends argv, and strcmp must not be given
  // null.
  if (argc < 2) return false;
  if (std::strcmp(argv[1], "--help") == 0) {
    // fputs writes the text as it stands, so a percent sign in it needs no escaping, and it adds
    // no newline of its own.
    std::fputs(kUsage, stdout);
    *status = 0;
    return true;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("tilvane %s\n", TILVANE_VERSION);
    *status = 0;
    return true;
  }
  // The tools get the arguments unshifted, so what follows the option begins at argv[2].
  if (std::strcmp(argv[1], "--export") == 0) {
    *status = run_export(argc, argv);
    return true;
  }
  if (std::strcmp(argv[1], "--render") == 0) {
    *status = run_render(argc, argv);
    return true;
  }
  return false;
}
