// Selecting, copying, pasting, dragging and anchoring blocks, filling and the magic wand, in the
// real window.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

// Row 0: tiles (1,0) and (2,0) at columns 0 and 1; a 3-wide strip of (3,1) on row 2.
std::vector<uint8_t> selectionMap(std::vector<TestTile> more = {}) {
  std::vector<TestTile> tiles = {{0, 0, 0, 1, 0, 0}, {1, 0, 0, 2, 0, 0}, {0, 2, 0, 3, 1, 0},
                                 {1, 2, 0, 3, 1, 0}, {2, 2, 0, 3, 1, 0}};
  tiles.insert(tiles.end(), more.begin(), more.end());
  return taggedMap(8, 5, 2, tiles);
}

class SelectionTest : public MapWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startWithMap(selectionMap()));
    ASSERT_TRUE(waitForCell(0, 0, testTileColour(1, 0)));
  }
  Rgb at(const Image& image, int x, int y) {
    int ox = 0, oy = 0;
    session.origin(&ox, &oy);
    return image.at(ox + x, oy + y);
  }
};

TEST_F(SelectionTest, MarchingAntsMove) {
  session.key("q");
  drag(0, 0, 1, 0);
  // The outline runs along the top edge of the selected cells, one pixel below it.
  auto edge = [&](const Image& image) {
    std::vector<Rgb> line;
    for (int x = 0; x < 2 * kCell; x++) line.push_back(at(image, x, kViewY + 1));
    return line;
  };
  ASSERT_TRUE(waitUntil([&] {
    std::vector<Rgb> line = edge(session.capture());
    return std::count(line.begin(), line.end(), Rgb{255, 255, 255}) > 0;
  }));
  const Image before = session.capture();
  const std::vector<Rgb> first = edge(before);
  Image after;
  EXPECT_TRUE(waitUntil(
      [&] {
        after = session.capture();
        return edge(after) != first;
      },
      std::chrono::seconds(3)))
      << "the dashes move a pixel every quarter second";
  // A new phase is drawn over the frame kept from before: the map away from the outline is as
  // it was. (Only the map: the status line may still change after the drag on a busy machine.)
  int changed = 0;
  for (int y = kViewY; y < kViewY + 5 * kCell; y++)
    for (int x = 0; x < 8 * kCell; x++) {
      const bool nearOutline = x <= 2 * kCell + 2 && y <= kViewY + kCell + 2;
      if (!nearOutline && at(before, x, y) != at(after, x, y)) changed++;
    }
  EXPECT_EQ(changed, 0);
}

TEST_F(SelectionTest, CopyPasteDragAnchorAndSave) {
  session.key("q");
  drag(0, 0, 1, 0);
  session.key("ctrl+c");
  session.key("ctrl+v");
  // The view has not moved: the block floats over its source. Drag it three cells down.
  drag(0, 0, 0, 3);
  EXPECT_TRUE(waitForCell(0, 3, testTileColour(1, 0)));
  EXPECT_TRUE(waitForCell(1, 3, testTileColour(2, 0)));
  // A press elsewhere anchors the block.
  clickCell(6, 4);
  session.key("ctrl+s");
  ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  EXPECT_EQ(readFile(mapPath()), selectionMap({{0, 3, 0, 1, 0, 0}, {1, 3, 0, 2, 0, 0}}));
}

TEST_F(SelectionTest, FillAndUndo) {
  pickFromSheet(5, 0);
  session.key("f");
  clickCell(4, 1);
  EXPECT_TRUE(waitForCell(7, 4, testTileColour(5, 0)));
  EXPECT_EQ(cellColour(0, 2), testTileColour(3, 1)) << "other tiles bound the region";
  session.key("ctrl+z");
  EXPECT_TRUE(waitForCell(7, 4, kGreen));
}

TEST_F(SelectionTest, MagicWandThenDelete) {
  session.key("w");
  clickCell(1, 2);
  session.key("Delete");
  for (int c = 0; c < 3; c++) EXPECT_TRUE(waitForCell(c, 2, kGreen)) << c;
  EXPECT_EQ(cellColour(0, 0), testTileColour(1, 0));
}

// A pasted block dragged over other tiles and deleted: the tiles under it were never
// selected and stay; undo brings the block back.
TEST_F(SelectionTest, DeleteThrowsAFloatingBlockAwayAndKeepsTheTilesUnderIt) {
  session.key("q");
  drag(0, 0, 1, 0);
  session.key("ctrl+c");
  session.key("ctrl+v");
  drag(0, 0, 0, 2);  // over the strip of (3, 1)
  ASSERT_TRUE(waitForCell(1, 2, testTileColour(2, 0)));
  session.key("Delete");
  EXPECT_TRUE(waitForCell(0, 2, testTileColour(3, 1))) << cellColour(0, 2);
  EXPECT_TRUE(waitForCell(1, 2, testTileColour(3, 1))) << cellColour(1, 2);
  EXPECT_EQ(cellColour(0, 0), testTileColour(1, 0));
  session.key("ctrl+s");
  ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  EXPECT_EQ(readFile(mapPath()), selectionMap());
  session.key("ctrl+z");
  EXPECT_TRUE(waitForCell(0, 2, testTileColour(1, 0))) << "the block floats again";
  EXPECT_TRUE(waitForCell(1, 2, testTileColour(2, 0)));
}

}  // namespace
}  // namespace e2e
