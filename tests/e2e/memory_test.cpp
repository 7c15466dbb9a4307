// Memory in the real window: painting on a big map costs what the edits touched, not a copy of
// the map per undo step.
#include <gtest/gtest.h>

#include <cstdio>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

// 1024 x 1024 cells with 8 layers: 64 MB of tile records.
TEST_F(MapWindowTest, FortyClicksOnABigMapStayUnderTwiceItsMemoryAfterOpening) {
  ASSERT_TRUE(startWithMap(taggedMap(1024, 1024, 8, {})));
  ASSERT_TRUE(waitForCell(0, 0, kGreen));
  const size_t opened = session.residentBytes();
  ASSERT_GT(opened, 0u);

  pickFromSheet(2, 1);
  // Forty cells of the view, ten to a row, each its own click and so its own undo step.
  for (int i = 0; i < 40; i++) clickCell(i % 10, i / 10);
  ASSERT_TRUE(waitForCell(9, 3, testTileColour(2, 1)));
  EXPECT_EQ(cellColour(0, 0), testTileColour(2, 1));
  const size_t painted = session.residentBytes();
  std::printf("resident after opening %.1f MB, after 40 clicks %.1f MB (%.2fx)\n",
              static_cast<double>(opened) / (1 << 20), static_cast<double>(painted) / (1 << 20),
              static_cast<double>(painted) / static_cast<double>(opened));
  EXPECT_LT(painted, 2 * opened);

  // Every step is still there to undo.
  session.move(300, 300);
  session.key("ctrl+z");
  ASSERT_TRUE(waitForCell(9, 3, kGreen));
  EXPECT_EQ(cellColour(8, 3), testTileColour(2, 1));
}

}  // namespace
}  // namespace e2e
