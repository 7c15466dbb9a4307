#pragma once
// Test tile sheets and maps for the real-window tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"

namespace e2e {

// The colour of tile (column, row) of the test sheet `sheet`: every tile is one flat colour.
Rgb testTileColour(int column, int row, int sheet = 0);

// Writes tiles0.png (8 x 4 tiles of 16 pixels, flat colours; tile (7, 3) all magenta, so it is
// blank) into `folder`; for another `sheet`, tiles<sheet>.png in that sheet's colours. Another
// size takes the top-left columns x rows tiles of that.
void writeTestSheet(const std::filesystem::path& folder, int sheet = 0, int columns = 8,
                    int rows = 4);

struct TestTile {
  int column, row;  // cell
  int layer;
  int x, y, sheet;  // tile in its sheet
};

// A tagged map ("QV3!") of width x height cells and `layers` layers.
std::vector<uint8_t> taggedMap(int width, int height, int layers, const std::vector<TestTile>& tiles,
                               const std::vector<std::pair<int, int>>& solids = {});
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
// The size of a PNG file, read with the platform library; false when it cannot be read.
bool pngSize(const std::filesystem::path& path, int* width, int* height);
std::vector<uint8_t> readFile(const std::filesystem::path& path);

}  // namespace e2e

#include <gtest/gtest.h>

namespace e2e {

// A test that opens the editor on the test sheet and a map, in a 1000 x 700 window at the
// screen's top-left, and reads and drives the map view in cell units at scale 3.
class MapWindowTest : public ::testing::Test {
 protected:
  // The map view lies below the 51-pixel tool bar row and the 28-pixel layer list; the tile
  // sheet view right of the work area's divider (half of 995 plus the 5-pixel divider).
  static constexpr int kViewY = 51 + 28;
  static constexpr int kSheetX = 502;
  static constexpr int kCell = 16 * 3;
  static constexpr Rgb kGreen{0, 255, 0};
  static constexpr Rgb kMagenta{255, 0, 255};

  // Writes the test sheet and `map` as map.qv2, then starts the editor on them.
  bool startWithMap(const std::vector<uint8_t>& map, std::vector<std::string> extraArgs = {});

  Rgb pixel(int x, int y);
  Rgb cellColour(int c, int r) { return pixel(cx(c), cy(r)); }
  bool waitForCell(int c, int r, Rgb want);
  static int cx(int c) { return c * kCell + kCell / 2; }
  static int cy(int r) { return kViewY + r * kCell + kCell / 2; }
  void clickCell(int c, int r, int button = 1) { session.click(cx(c), cy(r), button); }
  // Selects tile (column, row) of the sheet in the tile selector.
  void pickFromSheet(int column, int row) {
    session.click(kSheetX + column * kCell + kCell / 2, kViewY + row * kCell + kCell / 2);
  }
  // A press on one cell, a move just off its centre, a move to the other cell, a release.
  void drag(int c0, int r0, int c1, int r1);

  std::filesystem::path mapPath() const { return session.home() / "map.qv2"; }

  Session session;
};

}  // namespace e2e
