// Strokes at any speed: a drag writes every cell the pointer passed over between two pointer
// events, with each stroke tool, and stays one undo step.
#include <allegro5/allegro.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor_fixture.h"
#include "shell/general/general.h"
#include "widgets/tileselector.h"

namespace {

constexpr int kPerRow = 4;  // the test sheet is 4 x 3 tiles
constexpr int kRow = 1;     // the row the jumps run along

using Cells = std::set<std::pair<int, int>>;

// A 12 x 5 map with 2 layers at scale 3 (cells of 48 pixels), one 4 x 3-tile sheet and a
// tile selector the editor reads.
class StrokeTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    useSheetAndSelector(selector, kPerRow, 3, 12, 5, 2);
    choose(1, 0, 1, 1);
  }

 public:
  using EditorTest::ed;
  using EditorTest::grid;
  static constexpr int kCell = 16 * 3;
  static int px(int cell) { return cell * kCell + 7; }
  void pressAt(int x, int y) { ed().mouseDown(x, y, 0, 0, 1); }
  void moveTo(int x, int y) { ed().mouseMove(x, y, 0, 0); }
  void release() { ed().mouseUp(0, 0, 0, 0, 1); }
  // A press on cell (c0, r0), one pointer event on (c1, r1), a release.
  void jump(int c0, int r0, int c1, int r1) {
    pressAt(px(c0), px(r0));
    moveTo(px(c1), px(r1));
    release();
  }
  void choose(int x, int y, int w, int h) {
    selector.setSelected(x, y, w, h);
    ed().setTile(kPerRow * y + x);
  }
  void put(int column, int row, int layer, int number) {
    grid().at(column, row, layer) = tile(number, 0, kPerRow);
  }
  int number(int column, int row, int layer = 0) { return grid().at(column, row, layer).number; }
  // The cells of layer 0 whose solid flag is set.
  Cells solidCells() {
    Cells cells;
    for (int r = 0; r < grid().height(); r++)
      for (int c = 0; c < grid().width(); c++)
        if (grid().at(c, r, 0).solid) cells.insert({c, r});
    return cells;
  }

  T_Tileselector selector{nullptr};
};

// --- Every stroke tool along a row -----------------------------------------------------------

struct JumpRow {
  std::string name;
  int tool;
  std::function<void(StrokeTest&)> prepare;
  int from, to;  // columns of the press and of the one move, on kRow
  // What column c of the map holds afterwards, checked on every column.
  std::function<void(StrokeTest&, int c)> expectColumn;
};
void PrintTo(const JumpRow& row, std::ostream* out) { *out << row.name; }

class StrokeJump : public StrokeTest, public ::testing::WithParamInterface<JumpRow> {};

// One press, one pointer event eight cells further, one release: every cell between is
// written as a slow drag over each of them would write it, in one undo step.
TEST_P(StrokeJump, WritesEveryCellPassedOverInOneUndoStep) {
  const JumpRow& row = GetParam();
  row.prepare(*this);
  chooseTool(row.tool);
  ed().clear_undoes_redoes();
  const TileGrid before = grid();

  jump(row.from, kRow, row.to, kRow);
  for (int c = 0; c < grid().width(); c++) {
    SCOPED_TRACE("column " + std::to_string(c));
    row.expectColumn(*this, c);
  }
  EXPECT_EQ(ed().undoCount(), 1u);
  ed().doUndo();
  EXPECT_EQ(grid(), before);
}

bool passed(int c, int from, int to) { return c >= std::min(from, to) && c <= std::max(from, to); }

INSTANTIATE_TEST_SUITE_P(
    Tools, StrokeJump,
    ::testing::Values(
        JumpRow{"Pencil", TOOL_PENCIL, [](StrokeTest&) {}, 1, 9,
                [](StrokeTest& f, int c) {
                  EXPECT_EQ(f.number(c, kRow), passed(c, 1, 9) ? 1 : -1);
                  EXPECT_EQ(f.number(c, kRow + 1), -1);
                }},
        JumpRow{"PencilLeftwards", TOOL_PENCIL, [](StrokeTest&) {}, 9, 1,
                [](StrokeTest& f, int c) { EXPECT_EQ(f.number(c, kRow), passed(c, 1, 9) ? 1 : -1); }},
        // A 2 x 1 block stamped on each cell entered: each leaves its first tile, the last
        // one both.
        JumpRow{"BlockPencil", TOOL_PENCIL, [](StrokeTest& f) { f.choose(1, 0, 2, 1); }, 1, 9,
                [](StrokeTest& f, int c) {
                  EXPECT_EQ(f.number(c, kRow), c == 10 ? 2 : passed(c, 1, 9) ? 1 : -1);
                }},
        JumpRow{"Clear", TOOL_CLEAR,
                [](StrokeTest& f) {
                  for (int c = 0; c < 12; c++) f.put(c, kRow, 0, 2);
                },
                1, 9,
                [](StrokeTest& f, int c) { EXPECT_EQ(f.number(c, kRow), passed(c, 1, 9) ? -1 : 2); }},
        JumpRow{"Solids", TOOL_SOLIDS, [](StrokeTest&) {}, 1, 9,
                [](StrokeTest& f, int c) {
                  EXPECT_EQ(f.grid().at(c, kRow, 0).solid, passed(c, 1, 9) ? 1 : 0);
                }},
        // The macro: one pencil step and one below it, replayed at each cell.
        JumpRow{"Macro", TOOL_MACRO,
                [](StrokeTest& f) {
                  f.ed().record();
                  f.jump(0, 3, 0, 4);
                  f.ed().record();
                  f.grid() = TileGrid(12, 5, 2);
                },
                1, 9,
                [](StrokeTest& f, int c) {
                  EXPECT_EQ(f.number(c, kRow), passed(c, 1, 9) ? 1 : -1);
                  EXPECT_EQ(f.number(c, kRow + 1), passed(c, 1, 9) ? 1 : -1);
                }},
        // The clone takes the sheet tile at each cell's offset from the press, wrapping
        // around the sheet's four columns; the selector ends on the last one.
        JumpRow{"Clone", TOOL_CLONE,
                [](StrokeTest& f) {
                  f.moveTo(f.px(1), f.px(kRow));
                  f.choose(0, 0, 1, 1);
                },
                1, 8,
                [](StrokeTest& f, int c) {
                  EXPECT_EQ(f.number(c, kRow), passed(c, 1, 8) ? (c - 1) % kPerRow : -1);
                  int sx = -1;
                  f.selector.getSelected(&sx, nullptr, nullptr, nullptr);
                  EXPECT_EQ(sx, 3);
                }},
        JumpRow{"LayerMover", TOOL_LAYER_MOVER,
                [](StrokeTest& f) {
                  for (int c = 0; c < 12; c++) f.put(c, kRow, 0, 2);
                  f.ed().keyDown(ALLEGRO_KEY_V);
                  f.ed().setMoverDestLayer(1);
                },
                1, 9,
                [](StrokeTest& f, int c) {
                  EXPECT_EQ(f.number(c, kRow, 0), passed(c, 1, 9) ? -1 : 2);
                  EXPECT_EQ(f.number(c, kRow, 1), passed(c, 1, 9) ? 2 : -1);
                }}),
    [](const ::testing::TestParamInfo<JumpRow>& row) { return row.param.name; });

// --- The cells a line passes over ------------------------------------------------------------

struct LineRow {
  std::string name;
  // Content pixels: the press, then each pointer event.
  std::vector<std::pair<int, int>> points;
  Cells flipped;  // cells of layer 0 left solid: each cell entered is flipped once
};
void PrintTo(const LineRow& row, std::ostream* out) { *out << row.name; }

class StrokeLine : public StrokeTest, public ::testing::WithParamInterface<LineRow> {};

TEST_P(StrokeLine, FlipsEachCellEnteredOnce) {
  const LineRow& row = GetParam();
  chooseTool(TOOL_SOLIDS);
  pressAt(row.points[0].first, row.points[0].second);
  for (size_t i = 1; i < row.points.size(); i++) moveTo(row.points[i].first, row.points[i].second);
  release();
  EXPECT_EQ(solidCells(), row.flipped);
}

constexpr int C = StrokeTest::kCell;
INSTANTIATE_TEST_SUITE_P(
    Lines, StrokeLine,
    ::testing::Values(
        // Through the cell corners: the staircase takes the cell beside each corner in x.
        LineRow{"DiagonalThroughCorners",
                {{7, 7}, {3 * C + 7, 3 * C + 7}},
                {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}}},
        // Steep: the column border is met between the third and the fourth row border.
        LineRow{"Steep",
                {{7, 7}, {C + 7, 4 * C + 7}},
                {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {1, 4}}},
        // The line follows the pixels, not the cells' centres: from near the bottom of cell
        // (0, 0) to (3, 1) it crosses into row 1 in the first column.
        LineRow{"ShallowFromACellsEdge",
                {{24, C - 2}, {3 * C + 24, C + 12}},
                {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}}},
        // Up and left, then back over the same cells: the cell turned in flips once, every
        // other one twice, the pressed cell too.
        LineRow{"ThereAndBack",
                {{5 * C + 7, 4 * C + 7}, {2 * C + 7, 2 * C + 7}, {5 * C + 7, 4 * C + 7}},
                {{2, 2}}},
        // Off the map's right edge and back in further down: the cells on the map along
        // both lines.
        LineRow{"OffTheMapAndBack",
                {{9 * C + 7, 7}, {14 * C + 7, 7}, {14 * C + 7, 3 * C + 7}, {10 * C + 7, 3 * C + 7}},
                {{9, 0}, {10, 0}, {11, 0}, {10, 3}, {11, 3}}},
        // The pointer was away from the editor in between: no line joins the two places.
        LineRow{"PointerAwayInBetween",
                {{7, 7}, {-1, -1}, {5 * C + 7, 7}},
                {{0, 0}, {5, 0}}}),
    [](const ::testing::TestParamInfo<LineRow>& row) { return row.param.name; });

// A fast stroke while recording records every cell it wrote, so the replay is continuous too.
TEST_F(StrokeTest, RecordingAFastStrokeKeepsEveryCell) {
  ed().record();
  jump(0, 0, 4, 0);
  ed().record();
  chooseTool(TOOL_MACRO);
  jump(2, 3, 2, 3);
  for (int c = 0; c < 12; c++) EXPECT_EQ(number(c, 3), c >= 2 && c <= 6 ? 1 : -1) << c;
}

// A change of scale in the middle of a drag: the old pixel position means another place now,
// so the stroke goes on from the new one.
TEST_F(StrokeTest, AScaleChangeStartsTheLineAfresh) {
  chooseTool(TOOL_SOLIDS);
  pressAt(px(0), px(0));
  General::scale = 2;
  moveTo(5 * 32 + 7, 7);
  release();
  EXPECT_EQ(solidCells(), (Cells{{0, 0}, {5, 0}}));
}

}  // namespace
