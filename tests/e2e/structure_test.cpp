// Macros, rows and layers in the real window.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

constexpr int kLayerMenuX = 106;
constexpr int kInsertLayerAfterY = 37;
constexpr int kDeleteLayerY = 62;
const Rgb kListBox{0, 216, 255};
const Rgb kListHover{0, 162, 191};
const Rgb kArrowHover{0, 39, 255};

class StructureTest : public MapWindowTest {
 protected:
  // ASSERT_TRUE returns from this helper only, so each test follows the call with an ASSERT_TRUE
  // of its own that waits for something drawn.
  void start(int layers, const std::vector<TestTile>& tiles) {
    ASSERT_TRUE(startWithMap(taggedMap(8, 5, layers, tiles)));
  }
  // Rows of the open layer list: one per layer and the two arrow rows.
  int listRows() {
    int rows = 0;
    // Samples eight rows, 28 pixels apart, in their middle: y = 65, 93 and so on to 261. Rows
    // further down are not counted, so the lists compared here must stay short.
    for (int y = 51 + 14; y < 51 + 14 + 28 * 8; y += 28)
      if (Rgb c = pixel(200, y); c == kListBox || c == kListHover || c == kArrowHover) rows++;
    return rows;
  }
  // Opens the layer list and counts its layers.
  int layersListed() {
    // Clicks again only when two seconds pass without a second row in a list colour. The result is
    // dropped: a list that stays shut gives a count below zero, which the callers' comparison
    // reports.
    waitUntil([&] {
      session.click(200, 51 + 14);
      return waitUntil([&] { return listRows() > 1; }, std::chrono::seconds(2));
    });
    return listRows() - 2;
  }
};

TEST_F(StructureTest, RecordedMacroReplaysAndUndoes) {
  start(2, {{7, 4, 0, 0, 0, 0}});
  ASSERT_TRUE(waitForCell(7, 4, testTileColour(0, 0)));
  // The clicks between the two r keys lie one cell apart, right and down, so the replay at (4, 2)
  // also paints (5, 3).
  pickFromSheet(2, 1);
  session.key("r");
  clickCell(0, 0);
  clickCell(1, 1);
  session.key("r");
  ASSERT_TRUE(waitForCell(1, 1, testTileColour(2, 1)));
  session.key("m");
  clickCell(4, 2);
  EXPECT_TRUE(waitForCell(4, 2, testTileColour(2, 1)));
  EXPECT_TRUE(waitForCell(5, 3, testTileColour(2, 1)));
  session.key("ctrl+z");
  EXPECT_TRUE(waitForCell(4, 2, kGreen));
  EXPECT_TRUE(waitForCell(5, 3, kGreen));
  EXPECT_EQ(cellColour(1, 1), testTileColour(2, 1));
}

TEST_F(StructureTest, CtrlUpInsertsARowUnderThePointer) {
  start(1, {{2, 1, 0, 4, 0, 0}, {2, 4, 0, 5, 0, 0}});
  ASSERT_TRUE(waitForCell(2, 1, testTileColour(4, 0)));
  // The pointer chooses the row, so it must be over row 1 before the key. The tile of row 1 moves
  // to row 2 and that of row 4 to row 5, which the five-row map did not have.
  session.move(cx(2), cy(1));
  session.key("ctrl+Up");
  EXPECT_TRUE(waitForCell(2, 2, testTileColour(4, 0)));
  EXPECT_EQ(cellColour(2, 1), kGreen);
  EXPECT_TRUE(waitForCell(2, 5, testTileColour(5, 0))) << "the map grew to 6 rows";
}

TEST_F(StructureTest, InsertLayerAfterFromTheMenuGrowsTheLayerList) {
  start(2, {});
  // An empty map has no tile to wait for; the list's colour tells that the window is drawn.
  ASSERT_TRUE(waitUntil([&] { return pixel(10, 60) == kListBox; }));
  ASSERT_TRUE(session.chooseMenuEntry(kLayerMenuX, kInsertLayerAfterY));
  EXPECT_EQ(layersListed(), 3);
}

// The insert items are greyed on a map that has 16 layers already; the keys are refused.
TEST_F(StructureTest, SixteenLayersRefuseAnotherOne) {
  start(16, {});
  ASSERT_TRUE(waitUntil([&] { return pixel(10, 60) == kListBox; }));
  EXPECT_TRUE(
      waitUntil([&] { return !session.menuEntryEnabled(kLayerMenuX, kInsertLayerAfterY); }));
  session.move(300, 300);
  session.key("alt+Down");
  EXPECT_TRUE(session.answerBox("Error", 0, 1));
  EXPECT_TRUE(session.running());
}

// Undo and redo put the layer count back, and the Layer menu follows it.
TEST_F(StructureTest, LayerMenuFollowsUndoAndRedo) {
  start(2, {{1, 1, 0, 3, 0, 0}});  // on layer 0, which Delete Layer takes
  ASSERT_TRUE(waitForCell(1, 1, testTileColour(3, 0)));
  ASSERT_TRUE(session.chooseMenuEntry(kLayerMenuX, kDeleteLayerY));
  ASSERT_TRUE(waitForCell(1, 1, kGreen));
  // The tile is waited for first at each step, so the menu is read after the change has reached
  // the map.
  EXPECT_TRUE(waitUntil([&] { return !session.menuEntryEnabled(kLayerMenuX, kDeleteLayerY); }))
      << "one layer left";
  session.move(300, 300);
  session.key("ctrl+z");
  ASSERT_TRUE(waitForCell(1, 1, testTileColour(3, 0))) << "the layer is back";
  EXPECT_TRUE(waitUntil([&] { return session.menuEntryEnabled(kLayerMenuX, kDeleteLayerY); }));
  session.key("ctrl+y");
  ASSERT_TRUE(waitForCell(1, 1, kGreen));
  EXPECT_TRUE(waitUntil([&] { return !session.menuEntryEnabled(kLayerMenuX, kDeleteLayerY); }));
  session.key("ctrl+z");
  ASSERT_TRUE(waitForCell(1, 1, testTileColour(3, 0)));
  ASSERT_TRUE(session.chooseMenuEntry(kLayerMenuX, kDeleteLayerY));
  EXPECT_EQ(layersListed(), 1);
}

}  // namespace
}  // namespace e2e
