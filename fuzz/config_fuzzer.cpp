// config.txt: the input is written to a settings file, read with read_settings and written
// back with write_settings, the way start-up and exit handle it. The settings must come out in
// range for the rest of the program (tile size and scale at least 1, ten recent files at most).
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "shell/general/general.h"
#include "shell/settings.h"

namespace {

void firstRunValues() {
  window_x = window_y = -1;
  window_w = 1280;
  window_h = 800;
  window_maximized = true;
  my_tile_size = save_tile_size = -1;
  General::tileSize = 16;
  General::scale = 3;
  last_scale = General::scale;
  tile_load_path = save_tile_load_path = ".";
  recent_files.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (fuzz::startPlatform(), true);
  static const std::string input = fuzz::scratchFile("config.txt");
  static const std::string output = fuzz::scratchFile("written.txt");
  (void)started;
  fuzz::writeBytes(input, data, size);
  firstRunValues();
  read_settings(input);
  fuzz::check(General::tileSize >= 1, "tile size below 1");
  fuzz::check(General::scale >= 1 && General::scale <= 10 && last_scale == General::scale,
              "scale out of the menu's range");
  fuzz::check(recent_files.size() <= 10, "more than ten recent files");
  write_settings(output);
  // What was written reads back to the same tile size.
  const int tileSize = save_tile_size;
  firstRunValues();
  read_settings(output);
  fuzz::check(save_tile_size == tileSize, "the written tile size reads back otherwise");
  return 0;
}
