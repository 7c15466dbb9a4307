// The fill and the magic wand in the real window on a map of a million cells: the region is
// found, painted and selected whole, and bounded where it should be.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

constexpr int kSide = 1024;
constexpr int kWall = 3;  // the column of tile (1, 0) from the top row to the bottom one

// A tagged map of kSide x kSide cells and 4 layers, empty but for the wall on layer 0: the
// three columns left of it are one region, the rest of the map right of it another.
std::vector<uint8_t> walledMap() {
  std::vector<TestTile> wall;
  for (int r = 0; r < kSide; r++) wall.push_back({kWall, r, 0, 1, 0, 0});
  return taggedMap(kSide, kSide, 4, wall);
}

using BigMapFillTest = MapWindowTest;

TEST_F(BigMapFillTest, FillAndWandReachTheWholeRegionOfAMillionCells) {
  ASSERT_TRUE(startWithMap(walledMap()));
  ASSERT_TRUE(waitForCell(kWall, 0, testTileColour(1, 0)));

  pickFromSheet(2, 1);
  session.key("f");
  const auto pressed = std::chrono::steady_clock::now();
  clickCell(5, 2);
  ASSERT_TRUE(waitForCell(9, 6, testTileColour(2, 1)));
  std::printf("%d x %d x 4: fill click to the painted region on screen %.0f ms\n", kSide, kSide,
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressed)
                  .count());
  EXPECT_EQ(cellColour(kWall + 1, 0), testTileColour(2, 1));
  EXPECT_EQ(cellColour(kWall, 4), testTileColour(1, 0)) << "the wall is not the region's tile";
  EXPECT_EQ(cellColour(0, 4), kGreen) << "the wall bounds the region";

  // The wand on the painted region, then Delete: every selected cell is emptied, so the map
  // saved is the one opened if the wand reached every cell the fill painted.
  session.key("w");
  clickCell(8, 3);
  session.key("Delete");
  ASSERT_TRUE(waitForCell(9, 6, kGreen));
  EXPECT_EQ(cellColour(kWall + 1, 0), kGreen);
  EXPECT_EQ(cellColour(kWall, 4), testTileColour(1, 0));
  session.key("ctrl+s");
  ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  EXPECT_TRUE(readFile(mapPath()) == walledMap());

  // Undo gives the painted region back.
  session.move(300, 300);
  session.key("ctrl+z");
  EXPECT_TRUE(waitForCell(9, 6, testTileColour(2, 1)));
  EXPECT_EQ(cellColour(0, 4), kGreen);
}

}  // namespace
}  // namespace e2e
