// Settings files from the fuzzers' seed corpus (tests/data/corpus/config/) and every settings
// file a fuzzer ever found a fault with (tests/data/regressions/config/, once there is one), read
// and written back as start-up and exit do: the settings come out in the range the rest of the
// program needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "scripted_ui.h"
#include "shell/general/general.h"
#include "shell/settings.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(SettingsInputs, EveryKeptInputIsReadAndWrittenBackInRange) {
  ScriptedUi ui;
  TempDir dir;
  std::vector<fs::path> files;
  for (const char* kind : {"corpus", "regressions"}) {
    fs::path folder = fs::path(TILVANE_TEST_DATA) / kind / "config";
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    General::tileSize = 16;
    General::scale = last_scale = 3;
    my_tile_size = save_tile_size = -1;
    recent_files.clear();
    read_settings(file.string());
    EXPECT_GE(General::tileSize, 1);
    EXPECT_TRUE(window_w >= 960 && window_w <= 16384) << window_w;
    EXPECT_TRUE(window_h >= 540 && window_h <= 16384) << window_h;
    EXPECT_TRUE(General::scale >= 1 && General::scale <= 10) << General::scale;
    EXPECT_EQ(last_scale, General::scale);
    EXPECT_LE(recent_files.size(), 10u);
    const std::string written = dir.file("config.txt");
    write_settings(written);
    const int tileSize = save_tile_size;
    read_settings(written);
    EXPECT_EQ(save_tile_size, tileSize);
  }
  General::tileSize = 16;
  General::scale = last_scale = 3;
  my_tile_size = save_tile_size = -1;
  recent_files.clear();
  tile_load_path = save_tile_load_path = ".";
  window_x = window_y = -1;
  window_w = 1280;
  window_h = 800;
  window_maximized = true;
}

}  // namespace
