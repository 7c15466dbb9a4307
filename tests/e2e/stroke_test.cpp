// A stroke as fast as the pointer can go: xdotool moves the pointer in one jump, so the program
// hears one motion between the press and the release.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

// A press on one cell, one jump to another, a release.
class StrokeWindowTest : public MapWindowTest {
 protected:
  void fastStroke(int r, int c0, int c1) {
    session.press(cx(c0), cy(r));
    session.move(cx(c1), cy(r));
    session.release();
  }
};

TEST_F(StrokeWindowTest, AFastDragAcrossARowPaintsEveryCell) {
  ASSERT_TRUE(startWithMap(taggedMap(10, 4, 1, {{9, 3, 0, 4, 2, 0}})));
  ASSERT_TRUE(waitForCell(9, 3, testTileColour(4, 2)));

  pickFromSheet(2, 1);
  fastStroke(1, 0, 8);
  ASSERT_TRUE(waitForCell(8, 1, testTileColour(2, 1)));
  for (int c = 0; c <= 8; c++) EXPECT_EQ(cellColour(c, 1), testTileColour(2, 1)) << c;
  EXPECT_EQ(cellColour(9, 1), kGreen);

  // A block of two sheet tiles is stamped on every cell on the way: each keeps the block's
  // first tile, the cell after the last one its second.
  session.press(kSheetX + 3 * kCell + kCell / 2, kViewY + kCell / 2);
  session.move(kSheetX + 4 * kCell + kCell / 2, kViewY + kCell / 2);
  session.release();
  fastStroke(2, 0, 8);
  ASSERT_TRUE(waitForCell(8, 2, testTileColour(3, 0)));
  for (int c = 0; c <= 8; c++) EXPECT_EQ(cellColour(c, 2), testTileColour(3, 0)) << c;
  EXPECT_EQ(cellColour(9, 2), testTileColour(4, 0));

  session.key("ctrl+z");
  EXPECT_TRUE(waitForCell(0, 2, kGreen)) << "one undo step takes the whole block stroke";
  for (int c = 0; c <= 9; c++) EXPECT_EQ(cellColour(c, 2), kGreen) << c;
  EXPECT_EQ(cellColour(4, 1), testTileColour(2, 1));
}

}  // namespace
}  // namespace e2e
