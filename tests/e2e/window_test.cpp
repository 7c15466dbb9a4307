// The editor window as a person first meets it: opening, drawing, keys, status line, closing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

class WindowTest : public MapWindowTest {
 protected:
  // 4 x 3 cells, 2 layers: a narrow map, so the view shows magenta to its right.
  bool startWithTestMap() {
    // Cell (3, 2) has a tile on layer 1 alone, so hiding that layer leaves green there; cell (1,
    // 1) is empty on both.
    return startWithMap(taggedMap(4, 3, 2,
                                  {{0, 0, 0, 1, 0, 0}, {1, 0, 0, 2, 1, 0}, {3, 2, 1, 0, 1, 0},
                                   {2, 2, 0, 5, 2, 0}}));
  }

  // Centre of map cell (c, r) at `scale` with 16-pixel tiles.
  Rgb cellColour(int c, int r, int scale) {
    // At scale 3 a cell is 48 pixels, so cell (1, 0) is read at x = 72, 24 pixels below kViewY.
    int cell = 16 * scale;
    return pixel(c * cell + cell / 2, kViewY + r * cell + cell / 2);
  }
  bool waitForCell(int c, int r, int scale, Rgb want) {
    return waitUntil([&] { return cellColour(c, r, scale) == want; });
  }
};

TEST_F(WindowTest, OpensAtTheConfiguredSizeWithTheMapInTheTitle) {
  ASSERT_TRUE(startWithTestMap());
  EXPECT_TRUE(waitUntil([&] { return session.windowTitle() == "Tilvane - map.qv2"; }))
      << session.windowTitle();
  int w = 0, h = 0;
  session.clientSize(&w, &h);
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 700) << "the drawing area below the menu bar";
}

TEST_F(WindowTest, DrawsTheMapAtScaleThree) {
  ASSERT_TRUE(startWithTestMap());
  // Only the first cell is waited for; once it shows, the others are read straight away.
  EXPECT_TRUE(waitForCell(0, 0, 3, testTileColour(1, 0))) << cellColour(0, 0, 3);
  EXPECT_EQ(cellColour(1, 0, 3), testTileColour(2, 1));
  EXPECT_EQ(cellColour(2, 2, 3), testTileColour(5, 2));
  EXPECT_EQ(cellColour(3, 2, 3), testTileColour(0, 1)) << "layer 1 over layer 0";
  EXPECT_EQ(cellColour(1, 1, 3), kGreen) << "green under an empty cell";
  // Four cells of 48 pixels end at x = 192; this point lies 20 pixels beyond.
  EXPECT_EQ(pixel(4 * 48 + 20, kViewY + 20), kMagenta)
      << "magenta right of the map";
}

TEST_F(WindowTest, DigitKeyChangesTheScale) {
  ASSERT_TRUE(startWithTestMap());
  ASSERT_TRUE(waitForCell(1, 0, 3, testTileColour(2, 1)));
  session.key("1");
  // The centre of cell (1, 0) is now at x = 24, which at scale 3 belonged to cell (0, 0) with
  // another tile, so a match proves the new scale.
  EXPECT_TRUE(waitForCell(1, 0, 1, testTileColour(2, 1))) << cellColour(1, 0, 1);
  EXPECT_EQ(pixel(4 * 16 + 10, kViewY + 10), kMagenta);
  session.key("2");
  // At scale 1 this point, 112 pixels across, lay beyond the 64-pixel map.
  EXPECT_TRUE(waitForCell(3, 2, 2, testTileColour(0, 1)));
}

TEST_F(WindowTest, F2ChoosesLayerOneThenHidesIt) {
  ASSERT_TRUE(startWithTestMap());
  ASSERT_TRUE(waitForCell(3, 2, 3, testTileColour(0, 1)));
  session.key("F2");  // layer 1 becomes current
  session.key("F2");  // and is hidden
  EXPECT_TRUE(waitForCell(3, 2, 3, kGreen)) << cellColour(3, 2, 3);
  EXPECT_EQ(cellColour(0, 0, 3), testTileColour(1, 0)) << "layer 0 still shown";
  session.key("F2");
  EXPECT_TRUE(waitForCell(3, 2, 3, testTileColour(0, 1)));
}

TEST_F(WindowTest, StatusLineFollowsThePointer) {
  ASSERT_TRUE(startWithTestMap());
  ASSERT_TRUE(waitForCell(0, 0, 3, testTileColour(1, 0)));
  // The bottom 30 rows of the drawing area as one run of pixels. The text is not read: the test
  // asks only that some pixel changes when the pointer goes from cell (0, 0) to cell (2, 2).
  auto statusRow = [&] {
    int ox = 0, oy = 0;
    session.origin(&ox, &oy);
    Image shot = session.capture();
    std::vector<Rgb> row;
    for (int y = 700 - 30; y < 700; y++)
      for (int x = 0; x < 600; x++) row.push_back(shot.at(ox + x, oy + y));
    return row;
  };
  session.move(10, kViewY + 10);
  ASSERT_TRUE(waitUntil([&] { return !statusRow().empty(); }));
  std::vector<Rgb> before = statusRow();
  session.move(2 * 48 + 10, kViewY + 2 * 48 + 10);
  EXPECT_TRUE(waitUntil([&] { return statusRow() != before; }));
}

TEST_F(WindowTest, ClosingAnUnchangedMapExitsAndWritesTheGeometry) {
  ASSERT_TRUE(startWithTestMap());
  ASSERT_TRUE(waitForCell(0, 0, 3, testTileColour(1, 0)));
  // Removed first, so the settings read below can only be those written on closing.
  std::filesystem::remove(session.settingsFile());
  // The map is unchanged, so no question has to be answered before the exit.
  session.requestClose();
  EXPECT_EQ(session.waitForExit(), 0);
  std::ifstream in(session.settingsFile());
  std::stringstream text;
  text << in.rdbuf();
  // The three lines must follow each other in this order.
  EXPECT_NE(text.str().find("window_w=1000\nwindow_h=700\nwindow_maximized=0\n"), std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find("recent0=" + (session.home() / "map.qv2").string()), std::string::npos);
}

}  // namespace
}  // namespace e2e
