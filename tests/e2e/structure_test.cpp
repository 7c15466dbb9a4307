// Macros, rows and layers in the real window.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

constexpr int kViewY = 51 + 28;
constexpr int kSheetX = 502;
constexpr int kCell = 48;
constexpr int kLayerMenuX = 106;
constexpr int kInsertLayerAfterY = 37;
const Rgb kGreen{0, 255, 0};
const Rgb kListBox{0, 216, 255};
const Rgb kListHover{0, 162, 191};
const Rgb kArrowHover{0, 39, 255};

class StructureTest : public ::testing::Test {
 protected:
  void start(int layers, const std::vector<TestTile>& tiles) {
    writeTestSheet(session.home() / "tiles");
    writeFile(session.home() / "map.qv2", taggedMap(8, 5, layers, tiles));
    session.writeConfig(Config{});
    ASSERT_TRUE(session.start({"-tiles", (session.home() / "tiles").string(), "-load",
                               (session.home() / "map.qv2").string()}));
    session.move(300, 300);
  }

  Rgb pixel(int x, int y) {
    int ox = 0, oy = 0;
    session.origin(&ox, &oy);
    return session.capture().at(ox + x, oy + y);
  }
  Rgb cellColour(int c, int r) { return pixel(cx(c), cy(r)); }
  bool waitForCell(int c, int r, Rgb want) {
    return waitUntil([&] { return cellColour(c, r) == want; });
  }
  int cx(int c) { return c * kCell + kCell / 2; }
  int cy(int r) { return kViewY + r * kCell + kCell / 2; }

  Session session;
};

TEST_F(StructureTest, RecordedMacroReplaysAndUndoes) {
  start(2, {{7, 4, 0, 0, 0, 0}});
  ASSERT_TRUE(waitForCell(7, 4, testTileColour(0, 0)));
  session.click(kSheetX + 2 * kCell + kCell / 2, kViewY + kCell + kCell / 2);  // tile (2, 1)
  session.key("r");
  session.click(cx(0), cy(0));
  session.click(cx(1), cy(1));
  session.key("r");
  ASSERT_TRUE(waitForCell(1, 1, testTileColour(2, 1)));
  session.key("m");
  session.click(cx(4), cy(2));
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
  session.move(cx(2), cy(1));
  session.key("ctrl+Up");
  EXPECT_TRUE(waitForCell(2, 2, testTileColour(4, 0)));
  EXPECT_EQ(cellColour(2, 1), kGreen);
  EXPECT_TRUE(waitForCell(2, 5, testTileColour(5, 0))) << "the map grew to 6 rows";
}

TEST_F(StructureTest, InsertLayerAfterFromTheMenuGrowsTheLayerList) {
  start(2, {});
  ASSERT_TRUE(waitUntil([&] { return pixel(10, 60) == kListBox; }));
  ASSERT_TRUE(session.chooseMenuEntry(kLayerMenuX, kInsertLayerAfterY));
  // Open the layer list: three entries between the two arrow rows.
  auto listRows = [&] {
    int rows = 0;
    for (int y = 51 + 14; y < 51 + 14 + 28 * 8; y += 28)
      if (Rgb c = pixel(200, y); c == kListBox || c == kListHover || c == kArrowHover) rows++;
    return rows;
  };
  EXPECT_TRUE(waitUntil([&] {
    session.click(200, 51 + 14);
    bool open = waitUntil([&] { return listRows() > 1; }, std::chrono::seconds(2));
    return open;
  }));
  EXPECT_EQ(listRows(), 3 + 2) << "three layers and the two arrow rows";
}

TEST_F(StructureTest, SixteenLayersRefuseAnotherOne) {
  start(16, {});
  ASSERT_TRUE(waitUntil([&] { return pixel(10, 60) == kListBox; }));
  ASSERT_TRUE(session.chooseMenuEntry(kLayerMenuX, kInsertLayerAfterY));
  EXPECT_TRUE(session.answerBox("Error", 0, 1));
  EXPECT_TRUE(session.running());
}

}  // namespace
}  // namespace e2e
