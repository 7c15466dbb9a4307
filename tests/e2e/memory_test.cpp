// Memory in the real window: painting on a big map costs what the edits touched, not a copy of
// the map per undo step.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

class BigMapMemoryTest : public MapWindowTest, public ::testing::WithParamInterface<int> {};

// A side x side map with 8 layers: 64 MB of tile records at 1024, 256 MB at 2048.
TEST_P(BigMapMemoryTest, FortyClicksStayUnderTwiceItsMemoryAfterOpening) {
  const int side = GetParam();
  ASSERT_TRUE(startWithMap(taggedMap(side, side, 8, {})));
  ASSERT_TRUE(waitForCell(0, 0, kGreen));
  const size_t opened = session.residentBytes();
  ASSERT_GT(opened, 0u);

  pickFromSheet(2, 1);
  // Forty cells of the view, ten to a row, each its own click and so its own undo step.
  for (int i = 0; i < 40; i++) clickCell(i % 10, i / 10);
  ASSERT_TRUE(waitForCell(9, 3, testTileColour(2, 1)));
  EXPECT_EQ(cellColour(0, 0), testTileColour(2, 1));
  const size_t painted = session.residentBytes();
  std::printf("%d x %d x 8: resident after opening %.1f MB, after 40 clicks %.1f MB (%.2fx)\n",
              side, side, static_cast<double>(opened) / (1 << 20),
              static_cast<double>(painted) / (1 << 20),
              static_cast<double>(painted) / static_cast<double>(opened));
  EXPECT_LT(painted, 2 * opened);

  // With the undo stack full, from a press to the painted cell on screen; printed for the
  // record (it includes the wait for a frame and the captures that look for it).
  const auto pressed = std::chrono::steady_clock::now();
  session.press(cx(0), cy(5));
  ASSERT_TRUE(waitForCell(0, 5, testTileColour(2, 1)));
  const auto shown = std::chrono::steady_clock::now();
  session.release();
  std::printf("%d x %d x 8: press to painted cell on screen %.0f ms\n", side, side,
              std::chrono::duration<double, std::milli>(shown - pressed).count());

  // The steps are still there to undo, the newest first.
  session.move(300, 300);
  session.key("ctrl+z");
  ASSERT_TRUE(waitForCell(0, 5, kGreen));
  session.key("ctrl+z");
  ASSERT_TRUE(waitForCell(9, 3, kGreen));
  EXPECT_EQ(cellColour(8, 3), testTileColour(2, 1));
}

INSTANTIATE_TEST_SUITE_P(Sides, BigMapMemoryTest, ::testing::Values(1024, 2048),
                         [](const ::testing::TestParamInfo<int>& side) {
                           return std::to_string(side.param) + "x" + std::to_string(side.param);
                         });

}  // namespace
}  // namespace e2e
