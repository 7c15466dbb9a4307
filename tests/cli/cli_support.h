#pragma once
// Running the built program's command-line tools as a user would, and the fixtures they share:
// test tile sheets, maps written by the formats' own writers, images read back, and the
// editor's own state (built as start-up builds it) as the oracle.
#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/formats/map_formats.h"
#include "scripted_ui.h"
#include "temp_dir.h"

namespace cli {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;  // exit status; -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs the tilvane binary with `args` in `folder`, with DISPLAY unset and HOME set to `home`.
RunResult runTilvane(const std::vector<std::string>& args, const fs::path& folder,
                     const fs::path& home);

// Runs a program found on PATH (Tiled's tools); status -1 when it could not be started.
RunResult runProgram(const std::vector<std::string>& args, const fs::path& folder);
// True when `program` is found on PATH.
bool onPath(const std::string& program);

std::vector<uint8_t> readBytes(const fs::path& path);
void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes);

// Writes the test sheets into `folder`: tiles0.png, 8 x 4 tiles of 16 pixels, and tiles1.png,
// 4 x 3 tiles (narrower, so that the drawing decodes its numbers with another width). Every
// tile is one flat colour with a magenta square (transparent once loaded) in some tiles and a
// few fully transparent pixels in others.
void writeTestSheets(const fs::path& folder);

// A map of the given size filled from a fixed pseudo-random sequence: tiles on sheets 0 and
// 1 (numbers up to 31, so some lie below sheet 1's last row), some empty cells, a few tiles
// on sheet 2 (not loaded) when `unloadedSheet` is set, and solid flags on layer 0 or, with
// `solidsPerLayer`, on every layer.
MapData testMap(int width, int height, int layers, bool solids, bool solidsPerLayer,
                bool unloadedSheet);

// The bytes of `map` in `type`'s format, as sheet 0 (8 tiles per row) gives them.
std::vector<uint8_t> mapBytes(LEVEL_TYPE type, const MapData& map);

// RGBA pixels of an image, alpha as stored (not premultiplied on loading).
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};
Pixels readPng(const fs::path& path);
Pixels pixelsOf(ALLEGRO_BITMAP* bitmap);
// Pixels that differ in any channel; pixels with alpha 0 on both sides count as equal,
// whatever their colour. Images of different sizes differ in every pixel.
long differingPixels(const Pixels& a, const Pixels& b);

// A folder with the test sheets, a home for the program and the process-wide settings at
// their start values; the editor-side oracles need them, the program runs use them too.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  RunResult tilvane(const std::vector<std::string>& args) {
    return runTilvane(args, work.path(), home.path());
  }
  fs::path path(const std::string& name) const { return work.path() / name; }
  std::string tilesArg() const { return (work.path() / "tiles").string(); }

  // The bytes the editor's own Save As writes: `in` opened in an editor, then saved as `out`
  // (the format-change question answered Yes). `tileSize` as "-tile_size" gives it, or -1.
  std::vector<uint8_t> editorSaveAs(const fs::path& in, const fs::path& out, int tileSize = -1);

  // The editor as start-up builds it (widget tree, the test sheets, marker images), with
  // `path` opened as "-load" opens it; closeEditor() takes it down again.
  void openInEditor(const fs::path& path, int tileSize = -1);
  void closeEditor();

  TempDir work;
  TempDir home;
  ScriptedUi ui;
};

}  // namespace cli
