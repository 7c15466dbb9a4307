// Outlines of the cell selection and of the floating block.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/draw.h"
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

// The outline a view is given: built from the cells that can show in it only, it must put
// the very dashes on the screen that the whole outline puts there, whichever way the view
// lies over the cells (on a cell border, one pixel past it, in the middle of a cell, past the
// map's end).
class ViewOutlineTest : public OutlineTest {
 protected:
  static constexpr int kScreenX = 100;
  static constexpr int kScreenY = 50;
  struct View {
    int left, top, width, height;
  };

  // The line-list vertices the map drawing makes of `segments` for the view at `phase`.
  static std::vector<ALLEGRO_VERTEX> vertices(const Segments& segments, const View& v,
                                              double seconds) {
    std::vector<ALLEGRO_VERTEX> buffer;
    const AntsBounds bounds{float(kScreenX), float(kScreenY), float(kScreenX + v.width),
                            float(kScreenY + v.height)};
    const int n = build_marquee_vertices(segments, ants_phase(seconds), T,
                                         float(kScreenX - v.left), float(kScreenY - v.top),
                                         bounds, buffer);
    buffer.resize(static_cast<size_t>(n));
    return buffer;
  }

  void expectSameDashes(const Segments& whole) {
    const View views[] = {
        {0, 0, 12 * T, 9 * T},    {2 * T, T, 5 * T, 4 * T},      {2 * T + 1, T + 1, 5 * T, 4 * T},
        {2 * T - 1, T - 1, 3 * T, 3 * T}, {T + 13, 2 * T + 7, 70, 45}, {9 * T, 6 * T, 5 * T, 5 * T},
        {T + 1, T + 1, 5 * T, 3 * T}, {5 * T, 3 * T, 0, 0},    {12 * T, 0, 2 * T, 2 * T},
    };
    for (const View& v : views) {
      Segments part;
      const int64_t read = ed().view_outline(v.left, v.top, v.width, v.height, part);
      // The cells that can show in the view: at most one more row and column than it covers.
      EXPECT_LE(read, int64_t{v.width / T + 2} * (v.height / T + 2))
          << "view at " << v.left << "," << v.top;
      for (double seconds : {0.1, 0.35, 1.6}) {
        const std::vector<ALLEGRO_VERTEX> want = vertices(whole, v, seconds);
        const std::vector<ALLEGRO_VERTEX> got = vertices(part, v, seconds);
        ASSERT_EQ(got.size(), want.size()) << "view at " << v.left << "," << v.top;
        for (size_t i = 0; i < want.size(); ++i) {
          EXPECT_EQ(got[i].x, want[i].x) << i;
          EXPECT_EQ(got[i].y, want[i].y) << i;
          EXPECT_EQ(got[i].color.r, want[i].color.r) << i;
        }
      }
    }
  }

  void SetUp() override {
    OutlineTest::SetUp();
    resizeMap(12, 9, 2);
  }
};

TEST_F(ViewOutlineTest, MarkedCellsGiveTheWholeOutlinesDashes) {
  // A ring, a lone cell on the map's edge and a block in the last corner.
  for (int c = 1; c <= 6; ++c) {
    select(c, 1);
    select(c, 5);
  }
  for (int r = 2; r <= 4; ++r) {
    select(1, r);
    select(6, r);
  }
  select(0, 8);
  select(10, 7);
  select(11, 7);
  select(11, 8);
  Access::marquee(ed()).marked = true;
  expectSameDashes(marked());
}

TEST_F(ViewOutlineTest, FloatingBlockGivesTheWholeOutlinesDashes) {
  floatBlock({"xxx ", "x  x", " xxx"}, 3, 2);
  Access::marquee(ed()).floating = true;
  expectSameDashes(floatingBlock());
  // Partly off the map to the left and above.
  floatBlock({"xxx ", "x  x", " xxx"}, -2, -1);
  expectSameDashes(floatingBlock());
}

// The cells read depend on the view, not on the map: a selection of a whole large map costs a
// view's worth of cells.
TEST_F(ViewOutlineTest, SelectAllOfALargeMapReadsAViewsCells) {
  resizeMap(1000, 800, 1);
  ed().selectAll();
  Segments part;
  const int64_t read = ed().view_outline(5 * T + 3, 7 * T, 10 * T, 6 * T, part);
  EXPECT_LE(read, 12 * 8);
  EXPECT_TRUE(part.empty()) << "the outline runs along the map's border, far from this view";
  EXPECT_GT(ed().view_outline(0, 0, 10 * T, 6 * T, part), 0);
  EXPECT_FALSE(part.empty());
}
