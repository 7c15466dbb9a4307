// Painting as a person does it: pick a tile, paint a stroke, pick from the map, undo and redo by
// keys and by the Edit menu, save through the native file dialog, and leave a changed map.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

// The Edit label in the menu bar, and its first two entries (middles below the menu's top).
constexpr int kEditMenuX = 58;
constexpr int kUndoEntryY = 12;
constexpr int kRedoEntryY = 37;

class PaintingTest : public MapWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startWithMap(taggedMap(6, 4, 2, {{5, 3, 0, 4, 2, 0}})));
    ASSERT_TRUE(waitForCell(5, 3, testTileColour(4, 2)));
  }
  // A stroke along row r from column c0 to c1, one move per cell.
  void stroke(int r, int c0, int c1) {
    session.press(cx(c0), cy(r));
    for (int c = c0; c <= c1; c++) session.move(cx(c) + 1, cy(r));
    session.release();
  }
};

TEST_F(PaintingTest, PencilStrokePaintsEveryCellPassed) {
  pickFromSheet(2, 1);
  stroke(1, 0, 3);
  for (int c = 0; c <= 3; c++) EXPECT_TRUE(waitForCell(c, 1, testTileColour(2, 1))) << c;
  EXPECT_EQ(cellColour(4, 1), kGreen);
}

TEST_F(PaintingTest, RightClickPicksTheTileUnderThePointer) {
  pickFromSheet(1, 0);
  clickCell(5, 3, 3);  // xdotool's button 3 is the right button
  clickCell(0, 0);
  EXPECT_TRUE(waitForCell(0, 0, testTileColour(4, 2))) << cellColour(0, 0);
}

TEST_F(PaintingTest, UndoAndRedoByKeys) {
  pickFromSheet(3, 0);
  clickCell(1, 1);
  ASSERT_TRUE(waitForCell(1, 1, testTileColour(3, 0)));
  session.key("ctrl+z");
  EXPECT_TRUE(waitForCell(1, 1, kGreen));
  session.key("ctrl+y");
  EXPECT_TRUE(waitForCell(1, 1, testTileColour(3, 0)));
}

TEST_F(PaintingTest, UndoAndRedoFromTheEditMenu) {
  pickFromSheet(3, 0);
  clickCell(2, 2);
  ASSERT_TRUE(waitForCell(2, 2, testTileColour(3, 0)));
  ASSERT_TRUE(session.chooseMenuEntry(kEditMenuX, kUndoEntryY));
  EXPECT_TRUE(waitForCell(2, 2, kGreen));
  ASSERT_TRUE(session.chooseMenuEntry(kEditMenuX, kRedoEntryY));
  EXPECT_TRUE(waitForCell(2, 2, testTileColour(3, 0)));
}

TEST_F(PaintingTest, SaveAsWritesTheTaggedFile) {
  pickFromSheet(2, 1);
  clickCell(0, 0);
  ASSERT_TRUE(waitForCell(0, 0, testTileColour(2, 1)));
  session.move(300, 300);
  session.key("ctrl+shift+s");
  std::filesystem::path target = session.home() / "painted.qv2";
  ASSERT_TRUE(session.chooseFile("Save Area", target.string()));
  ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  EXPECT_EQ(readFile(target), taggedMap(6, 4, 2, {{0, 0, 0, 2, 1, 0}, {5, 3, 0, 4, 2, 0}}));
  EXPECT_TRUE(waitUntil([&] { return session.windowTitle() == "Tilvane - painted.qv2"; }));
}

TEST_F(PaintingTest, LeavingAChangedMapAsksFirst) {
  pickFromSheet(2, 1);
  clickCell(0, 0);
  ASSERT_TRUE(waitForCell(0, 0, testTileColour(2, 1)));
  session.requestClose();
  ASSERT_TRUE(session.answerBox("Confirm Exit", 0, 2));  // No
  EXPECT_TRUE(session.running());
  EXPECT_EQ(cellColour(0, 0), testTileColour(2, 1));
  session.requestClose();
  ASSERT_TRUE(session.answerBox("Confirm Exit", 1, 2));  // Yes
  EXPECT_EQ(session.waitForExit(), 0);
}

// Two sheets of the same size; the map holds a sheet-1 tile while the tile view shows sheet 0.
TEST_F(MapWindowTest, RightClickPicksASheetOneTileWithItsSheet) {
  writeTestSheet(session.home() / "tiles", 1);
  ASSERT_TRUE(startWithMap(taggedMap(6, 4, 2, {{5, 3, 1, 4, 2, 1}})));
  ASSERT_TRUE(waitForCell(5, 3, testTileColour(4, 2, 1)));
  const int sheetX = kSheetX + kCell / 2, sheetY = kViewY + kCell / 2;  // its tile (0, 0)
  ASSERT_EQ(pixel(sheetX, sheetY), testTileColour(0, 0, 0));
  pickFromSheet(1, 0);
  clickCell(5, 3, 3);
  EXPECT_TRUE(waitUntil([&] { return pixel(sheetX, sheetY) == testTileColour(0, 0, 1); }))
      << "the tile view shows sheet 1";
  clickCell(0, 0);
  EXPECT_TRUE(waitForCell(0, 0, testTileColour(4, 2, 1))) << cellColour(0, 0);
  clickCell(1, 0);
  EXPECT_TRUE(waitForCell(1, 0, testTileColour(4, 2, 1))) << cellColour(1, 0);
}

}  // namespace
}  // namespace e2e
