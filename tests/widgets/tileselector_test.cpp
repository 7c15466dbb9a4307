/*
 * Checks how presses, moves and releases in content pixels become a selection of tiles. A subclass
 * reads the state in two forms: the stored anchor with its signed extent, and the normalised
 * rectangle that getSelected gives. The table replays short pointer sequences and compares both
 * forms and the drag flag after the last step.
 */
#include "widgets/tileselector.h"

#include <gtest/gtest.h>

#include "widget_fixture.h"

namespace widgets_test {
namespace {

class Selector : public T_Tileselector {
 public:
  Selector() : T_Tileselector(nullptr) {}
  std::vector<int> anchorAndExtent() const { return {selX, selY, selW, selH}; }
  std::vector<int> selected() const {
    std::vector<int> out(4);
    getSelected(&out[0], &out[1], &out[2], &out[3]);
    return out;
  }
};

struct Step {
  char kind;  // 'p' press, 'm' move, 'u' release, 'x' a press that is not on the selector
  int px, py;  // content pixels
};

// A point inside cell (column, row) at the default tile size 16 and zoom 3.
constexpr int at(int cell) { return cell * 48 + 5; }

struct SelectionRow {
  const char* name;
  std::vector<Step> steps;
  std::vector<int> expAnchorAndExtent;
  std::vector<int> expSelected;
  bool expDragging;
};

class TileselectorSelection : public WidgetTest,
                              public ::testing::WithParamInterface<SelectionRow> {};

TEST_P(TileselectorSelection, Drag) {
  Selector selector;
  // A selection that no pointer sequence here produces, so input that should be ignored is seen to
  // leave it untouched.
  selector.setSelected(7, 7, 2, 2);
  for (const Step& step : GetParam().steps) {
    switch (step.kind) {
      case 'p': selector.mouseDown(step.px, step.py, 0, 0, 1); break;
      case 'm': selector.mouseMove(step.px, step.py, 0, 0); break;
      // Released off the selector and with another button than the press, which still ends the
      // drag.
      case 'u': selector.mouseUp(-1, -1, 0, 0, 3); break;
      default: selector.mouseDown(-1, -1, 0, 0, 1); break;
    }
  }
  EXPECT_EQ(selector.anchorAndExtent(), GetParam().expAnchorAndExtent);
  EXPECT_EQ(selector.selected(), GetParam().expSelected);
  EXPECT_EQ(selector.isDragging(), GetParam().expDragging);
}

// Extents count both end cells and carry the direction of the drag. From column 4 to column 1 the
// stored width is 1 - 4 - 1 = -4, which normalises to x 4 - 4 + 1 = 1 and width 4. Cells are 48
// pixels wide, so 239 is still in column 4 and 240 is in column 5.
INSTANTIATE_TEST_SUITE_P(
    Tileselector, TileselectorSelection,
    ::testing::Values(
        SelectionRow{"click", {{'p', at(4), at(2)}, {'u', 0, 0}}, {4, 2, 1, 1}, {4, 2, 1, 1}, false},
        SelectionRow{"drag_left", {{'p', at(4), at(2)}, {'m', at(1), at(2)}}, {4, 2, -4, 1},
                     {1, 2, 4, 1}, true},
        SelectionRow{"drag_right_down", {{'p', at(1), at(1)}, {'m', at(3), at(4)}}, {1, 1, 3, 4},
                     {1, 1, 3, 4}, true},
        SelectionRow{"drag_up_left", {{'p', at(5), at(5)}, {'m', at(2), at(0)}}, {5, 5, -4, -6},
                     {2, 0, 4, 6}, true},
        SelectionRow{"back_on_the_anchor",
                     {{'p', at(4), at(2)}, {'m', at(1), at(0)}, {'m', at(4), at(2)}},
                     {4, 2, 1, 1}, {4, 2, 1, 1}, true},
        SelectionRow{"cell_edges", {{'p', 239, 47}, {'m', 240, 48}}, {4, 0, 2, 2}, {4, 0, 2, 2},
                     true},
        SelectionRow{"past_the_sheet", {{'p', at(1), at(1)}, {'m', at(90), at(1)}},
                     {1, 1, 90, 1}, {1, 1, 90, 1}, true},
        SelectionRow{"press_elsewhere_ignored", {{'x', 0, 0}, {'m', at(1), at(1)}},
                     {7, 7, 2, 2}, {7, 7, 2, 2}, false},
        SelectionRow{"release_ends_the_drag",
                     {{'p', at(1), at(1)}, {'u', 0, 0}, {'m', at(5), at(5)}}, {1, 1, 1, 1},
                     {1, 1, 1, 1}, false}),
    RowName());

TEST_F(WidgetTest, TileselectorStoresSetSelectionAsGivenAndSkipsNullOutputs) {
  Selector selector;
  // Stored with its sign; only getSelected normalises it, to x 5 - 2 + 1 = 4 and width 2.
  selector.setSelected(5, 6, -2, 3);
  EXPECT_EQ(selector.anchorAndExtent(), std::vector<int>({5, 6, -2, 3}));
  // No expected result is -9, so an output that was not written would show.
  int sy = -9;
  int sh = -9;
  selector.getSelected(nullptr, &sy, nullptr, &sh);
  EXPECT_EQ(std::make_pair(sy, sh), std::make_pair(6, 3));
  int sx = -9;
  int sw = -9;
  selector.getSelected(&sx, nullptr, &sw, nullptr);
  EXPECT_EQ(std::make_pair(sx, sw), std::make_pair(4, 2));
}

}  // namespace
}  // namespace widgets_test
