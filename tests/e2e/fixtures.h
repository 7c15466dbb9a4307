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
// blank) into `folder`.
void writeTestSheet(const std::filesystem::path& folder);

struct TestTile {
  int column, row;  // cell
  int layer;
  int x, y, sheet;  // tile in its sheet
};

// A tagged map ("QV3!") of width x height cells and `layers` layers.
std::vector<uint8_t> taggedMap(int width, int height, int layers, const std::vector<TestTile>& tiles,
                               const std::vector<std::pair<int, int>>& solids = {});
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readFile(const std::filesystem::path& path);

}  // namespace e2e
