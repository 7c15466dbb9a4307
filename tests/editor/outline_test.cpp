// Outlines of the cell selection and of the floating block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_fixture.h"
#include "shell/general/general.h"

namespace {

using Segment = T_Leveleditor::Segment;
using Segments = std::vector<Segment>;

Segment seg(float x1, float y1, float x2, float y2) { return {{x1, y1}, {x2, y2}}; }

// Edges of cell (c, r) for a cell of t pixels, in the order the outline emits them.
Segment top(int c, int r, int t) { return seg(c * t, r * t + 1, (c + 1) * t, r * t + 1); }
Segment left(int c, int r, int t) { return seg(c * t + 1, r * t, c * t + 1, (r + 1) * t); }
Segment right(int c, int r, int t) { return seg((c + 1) * t, r * t, (c + 1) * t, (r + 1) * t); }
Segment bottom(int c, int r, int t) {
  return seg(c * t, (r + 1) * t, (c + 1) * t, (r + 1) * t);
}

}  // namespace

// A 4 x 3 map at tile size 16 and scale 2: one cell is 32 content pixels.
class OutlineTest : public EditorTest {
 protected:
  static constexpr int T = 32;
  void SetUp() override {
    EditorTest::SetUp();
    General::tileSize = 16;
    General::scale = 2;
    resizeMap(4, 3, 2);
  }
  void select(int c, int r) { ed().sel(c, r); }
  Segments marked() const { return editor->get_marked_bounds(0, 0, 0, 0); }
  Segments floatingBlock() const { return editor->get_floating_bounds(0, 0, 0, 0); }
  // A block whose present cells are the non-space characters of `rows`, floated at (x, y).
  void floatBlock(const std::vector<std::string>& rows, int x, int y) {
    TileBlock& block = Access::marquee(ed()).block;
    block.assign(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 2);
    for (size_t i = 0; i < rows.size(); ++i)
      for (size_t j = 0; j < rows[i].size(); ++j)
        block.setPresent(static_cast<int>(j), static_cast<int>(i), rows[i][j] != ' ');
    Access::marquee(ed()).floatX = x;
    Access::marquee(ed()).floatY = y;
  }
};

TEST_F(OutlineTest, NothingSelectedNoSegments) {
  EXPECT_TRUE(marked().empty());
  EXPECT_TRUE(floatingBlock().empty());
}

TEST_F(OutlineTest, SingleCellFourEdgesInOrder) {
  select(1, 1);
  EXPECT_EQ(marked(), (Segments{top(1, 1, T), left(1, 1, T), right(1, 1, T), bottom(1, 1, T)}));
}

// Neighbours share no edge; the map's own last column and row close the outline.
TEST_F(OutlineTest, AdjacentCellsShareNoEdgeAndMapBorderCloses) {
  select(2, 2);
  select(3, 2);
  select(3, 1);
  EXPECT_EQ(marked(), (Segments{
                          top(3, 1, T), left(3, 1, T), right(3, 1, T),
                          top(2, 2, T), left(2, 2, T), bottom(2, 2, T),
                          right(3, 2, T), bottom(3, 2, T),
                      }));
}

TEST_F(OutlineTest, OnlyLayerZeroMarksCount) {
  grid().at(0, 0, 1).flags |= TILE_SELECTED;
  EXPECT_TRUE(marked().empty());
}

// Block cells without entries are holes; coordinates are offset by the float position and the
// block's own edges bound it even where map cells continue.
TEST_F(OutlineTest, FloatingBlockOutlineAtFloatPosition) {
  floatBlock({"x ", "xx"}, 1, 0);
  EXPECT_EQ(floatingBlock(), (Segments{
                                 top(1, 0, T), left(1, 0, T), right(1, 0, T),
                                 left(1, 1, T), bottom(1, 1, T),
                                 top(2, 1, T), right(2, 1, T), bottom(2, 1, T),
                             }));
}

TEST_F(OutlineTest, FloatingBlockIgnoresMapMarks) {
  select(0, 0);
  floatBlock({"x"}, 2, 2);
  EXPECT_EQ(floatingBlock(), (Segments{top(2, 2, T), left(2, 2, T), right(2, 2, T),
                                       bottom(2, 2, T)}));
}
