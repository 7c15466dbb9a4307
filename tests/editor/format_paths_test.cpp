// The readers and writers have loops of their own for processors with AVX2, chosen at run time.
// On a machine that has it, every format is run both ways on the same maps and the same
// (also damaged) files, and held to the same bytes, records and messages; elsewhere both runs
// take the same loops.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/formats/map_formats.h"
#include "guarded_bytes.h"

namespace {

const LEVEL_TYPE kFormats[] = {LEVEL_TYPE_TAGGED, LEVEL_TYPE_COMPACT, LEVEL_TYPE_INDEXED,
                               LEVEL_TYPE_WIDE};

// What a writer or a reader gives.
struct Written {
  bool ok = false;
  std::vector<uint8_t> bytes;
  std::string message;
};
struct Read {
  bool ok = false;
  MapData map;
  std::string message;
};

class FormatPathsTest : public ::testing::Test {
 protected:
  void TearDown() override { format_detail::avx2OffForTests() = false; }

  uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng() % n); }

  // Mostly tiles of a few sheet positions, given the way each kind of format keeps them, with
  // empty cells, solid flags and now and then an odd record a file can hold.
  MapTile randomRecord(int tilesPerRow) {
    const int solid = below(5) == 0 ? 1 : 0;
    switch (below(30)) {
      case 0:
        return makeTile(UNRESOLVED_TILE, static_cast<int>(below(3)), solid,
                        static_cast<int>(below(20)), static_cast<int>(below(20)));
      case 1:
        return makeTile(static_cast<int>(below(2000)), static_cast<int>(below(3)), solid, 255,
                        255);
      case 2:
        return makeTile(-1, -1, solid, 255, 255);
      default:
        break;
    }
    if (below(4) == 0) return makeTile(-1, -1, solid, 255, 255);
    const int perRow = tilesPerRow > 0 ? tilesPerRow : 16;
    const int x = static_cast<int>(below(static_cast<uint32_t>(std::min(perRow, 256))));
    const int y = static_cast<int>(below(8));
    return makeTile(x + y * perRow, static_cast<int>(below(3)), solid, x, y);
  }

  TileGrid randomGrid(int width, int height, int layers, int tilesPerRow) {
    TileGrid grid(width, height, layers);
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c)
        for (int k = 0; k < layers; ++k) grid.at(c, r, k) = randomRecord(tilesPerRow);
    return grid;
  }

  static Written write(LEVEL_TYPE type, const TileGrid& tiles,
                       const std::vector<MapGroup>& groups, const FormatContext& context) {
    Written w;
    w.ok = writeMap(type, tiles, groups, context, w.bytes, w.message);
    return w;
  }
  static Read read(LEVEL_TYPE type, const std::vector<uint8_t>& bytes,
                   const FormatContext& context) {
    const GuardedBytes file(bytes);
    Read r;
    r.ok = readMap(type, file.data(), file.size(), context, r.map, r.message);
    return r;
  }

  // The same writer output and the same reading of it (and of damaged copies of it) with and
  // without the AVX2 loops.
  void checkBothWays(LEVEL_TYPE type, const TileGrid& tiles, const std::vector<MapGroup>& groups,
                     const FormatContext& context) {
    format_detail::avx2OffForTests() = false;
    const Written fast = write(type, tiles, groups, context);
    format_detail::avx2OffForTests() = true;
    const Written plain = write(type, tiles, groups, context);
    ASSERT_EQ(fast.ok, plain.ok);
    ASSERT_EQ(fast.message, plain.message);
    ASSERT_TRUE(fast.bytes == plain.bytes);
    if (!fast.ok) return;

    std::vector<std::vector<uint8_t>> files = {fast.bytes};
    for (int damage = 0; damage < 6; ++damage) {
      std::vector<uint8_t> bytes = fast.bytes;
      if (damage == 0) {
        bytes.resize(below(static_cast<uint32_t>(bytes.size())));
      } else {
        for (int i = 0; i < damage; ++i) bytes[below(static_cast<uint32_t>(bytes.size()))] ^=
                                             static_cast<uint8_t>(1 + below(255));
      }
      files.push_back(std::move(bytes));
    }
    for (size_t f = 0; f < files.size(); ++f) {
      SCOPED_TRACE(f == 0 ? "the written file" : "damaged copy " + std::to_string(f));
      format_detail::avx2OffForTests() = false;
      const Read withAvx2 = read(type, files[f], context);
      format_detail::avx2OffForTests() = true;
      const Read without = read(type, files[f], context);
      ASSERT_EQ(withAvx2.ok, without.ok);
      ASSERT_EQ(withAvx2.message, without.message);
      if (!withAvx2.ok) continue;
      ASSERT_TRUE(withAvx2.map.tiles == without.map.tiles);
      ASSERT_TRUE(withAvx2.map.groups == without.map.groups);
    }
  }

  std::mt19937 rng{5150};
};

TEST_F(FormatPathsTest, EveryFormatGivesTheSameWithAndWithoutAvx2) {
  for (LEVEL_TYPE type : kFormats) {
    for (int scene = 0; scene < 120; ++scene) {
      // Widths around blocks of eight records and of the readers' blocks of cells; every
      // tenth map of more than 65,536 records, where the wide reader looks positions up in a
      // table.
      const bool big = scene % 10 == 0;
      const int width = big ? 280 + static_cast<int>(below(20))
                            : 1 + static_cast<int>(below(below(3) == 0 ? 300 : 40));
      const int height = big ? 60 : 1 + static_cast<int>(below(12));
      const int layers = type == LEVEL_TYPE_INDEXED ? 4
                         : big                      ? 4 + static_cast<int>(below(3))
                                                    : 1 + static_cast<int>(below(6));
      const int tilesPerRow = below(5) == 0 ? 0 : below(2) == 0 ? 16 : 300;
      FormatContext context;
      context.tilesPerRow = tilesPerRow;
      context.fixedLayers = 4;
      const TileGrid tiles = randomGrid(width, height, layers, tilesPerRow);
      std::vector<MapGroup> groups;
      for (uint32_t g = below(3); g > 0; --g)
        groups.push_back({1, 0, static_cast<int>(below(10)), static_cast<int>(below(10)),
                          1 + static_cast<int>(below(5)), 1 + static_cast<int>(below(5))});
      SCOPED_TRACE("format " + std::to_string(type) + ", scene " + std::to_string(scene) + ": " +
                   std::to_string(width) + " x " + std::to_string(height) + " x " +
                   std::to_string(layers) + ", " + std::to_string(tilesPerRow) +
                   " tiles a row");
      checkBothWays(type, tiles, groups, context);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
