// Selecting, copying, pasting, dragging and anchoring blocks, filling and the magic wand, in the
// real window.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

constexpr int kViewY = 51 + 28;
constexpr int kSheetX = 502;
constexpr int kCell = 48;
const Rgb kGreen{0, 255, 0};

class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeTestSheet(session.home() / "tiles");
    // Row 0: tiles (1,0) and (2,0) at columns 0 and 1; a 3-wide strip of (3,1) on row 2.
    writeFile(session.home() / "map.qv2",
              taggedMap(8, 5, 2,
                        {{0, 0, 0, 1, 0, 0}, {1, 0, 0, 2, 0, 0}, {0, 2, 0, 3, 1, 0},
                         {1, 2, 0, 3, 1, 0}, {2, 2, 0, 3, 1, 0}}));
    session.writeConfig(Config{});
    ASSERT_TRUE(session.start({"-tiles", (session.home() / "tiles").string(), "-load",
                               (session.home() / "map.qv2").string()}));
    ASSERT_TRUE(waitForCell(0, 0, testTileColour(1, 0)));
    session.move(300, 300);
  }

  Image shot() { return session.capture(); }
  Rgb at(const Image& image, int x, int y) {
    int ox = 0, oy = 0;
    session.origin(&ox, &oy);
    return image.at(ox + x, oy + y);
  }
  Rgb cellColour(int c, int r) {
    return at(shot(), c * kCell + kCell / 2, kViewY + r * kCell + kCell / 2);
  }
  bool waitForCell(int c, int r, Rgb want) {
    return waitUntil([&] { return cellColour(c, r) == want; });
  }
  int cx(int c) { return c * kCell + kCell / 2; }
  int cy(int r) { return kViewY + r * kCell + kCell / 2; }
  void drag(int c0, int r0, int c1, int r1) {
    session.press(cx(c0), cy(r0));
    session.move(cx(c0) + 3, cy(r0) + 3);
    session.move(cx(c1), cy(r1));
    session.release();
  }

  Session session;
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
    std::vector<Rgb> line = edge(shot());
    return std::count(line.begin(), line.end(), Rgb{255, 255, 255}) > 0;
  }));
  std::vector<Rgb> first = edge(shot());
  EXPECT_TRUE(waitUntil([&] { return edge(shot()) != first; }, std::chrono::seconds(3)))
      << "the dashes move a pixel every quarter second";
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
  session.click(cx(6), cy(4));
  session.key("ctrl+s");
  ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  EXPECT_EQ(readFile(session.home() / "map.qv2"),
            taggedMap(8, 5, 2,
                      {{0, 0, 0, 1, 0, 0}, {1, 0, 0, 2, 0, 0}, {0, 2, 0, 3, 1, 0},
                       {1, 2, 0, 3, 1, 0}, {2, 2, 0, 3, 1, 0}, {0, 3, 0, 1, 0, 0},
                       {1, 3, 0, 2, 0, 0}}));
}

TEST_F(SelectionTest, FillAndUndo) {
  session.click(kSheetX + 5 * kCell + kCell / 2, kViewY + kCell / 2);  // tile (5, 0)
  session.key("f");
  session.click(cx(4), cy(1));
  EXPECT_TRUE(waitForCell(7, 4, testTileColour(5, 0)));
  EXPECT_EQ(cellColour(0, 2), testTileColour(3, 1)) << "other tiles bound the region";
  session.key("ctrl+z");
  EXPECT_TRUE(waitForCell(7, 4, kGreen));
}

TEST_F(SelectionTest, MagicWandThenDelete) {
  session.key("w");
  session.click(cx(1), cy(2));
  session.key("Delete");
  for (int c = 0; c < 3; c++) EXPECT_TRUE(waitForCell(c, 2, kGreen)) << c;
  EXPECT_EQ(cellColour(0, 0), testTileColour(1, 0));
}

}  // namespace
}  // namespace e2e
