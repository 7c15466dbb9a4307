// The cell selection, the marquee, the clipboard and the floating block, driven through the
// editor's pointer handlers and its public operations.
#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "shell/general/clock.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "vela/vela.h"
#include "widgets/scrollpane.h"

namespace {

using Picture = std::vector<std::string>;
using Box = std::array<int, 4>;

void sendKey(ALLEGRO_EVENT_TYPE type, int keyCode) {
  ALLEGRO_EVENT event{};
  event.type = type;
  event.keyboard.type = type;
  event.keyboard.keycode = keyCode;
  vela::handleEvent(&event);
}
void hold(int keyCode) { sendKey(ALLEGRO_EVENT_KEY_DOWN, keyCode); }
void letGo(int keyCode) { sendKey(ALLEGRO_EVENT_KEY_UP, keyCode); }

constexpr int kCopy = 3;  // key codes of C and X
constexpr int kCut = 24;

}  // namespace

// A 20 x 20 map with 2 layers in a 200 x 300 level scroll pane (a 180 x 280 view beside the
// 20-pixel bars), one 256 x 256 tile sheet (16 x 16 tiles), the marquee tool and the test
// clock at 100 s. A cell is 48 content pixels (tile size 16, scale 3).
class SelectionTest : public EditorTest {
 protected:
  static constexpr int T = 48;

  void SetUp() override {
    EditorTest::SetUp();
    vela::init(nullptr);
    vela::clearKeyState();
    timing::setTestClock(100.0);
    addSheet(256, 256);
    resizeMap(20, 20, 2);
    pane = new T_Scrollpane(al_map_rgb(0, 0, 0), al_map_rgb(200, 200, 200));
    pane->setWidth(200);
    pane->setHeight(300);
    vela::addWidget(pane);
    pane->addScrollable(editor.get());
    ed().resizeScrollpane();
    chooseTool(TOOL_MARQUEE);
  }
  void TearDown() override {
    vela::clearKeyState();
    EditorTest::TearDown();
    vela::shutdown();
    timing::useRealClock();
  }

  // Pointer steps at the centre of cell (c, r).
  void press(int c, int r, int button = 1) {
    ed().mouseDown(c * T + T / 2, r * T + T / 2, 0, 0, button);
  }
  void moveTo(int c, int r) { ed().mouseMove(c * T + T / 2, r * T + T / 2, 0, 0); }
  void release() { ed().mouseUp(0, 0, 0, 0, 1); }
  void drag(int c1, int r1, int c2, int r2) {
    press(c1, r1);
    moveTo(c2, r2);
    release();
  }

  bool marked(int c, int r) { return (grid().at(c, r, 0).flags & TILE_SELECTED) != 0; }
  // Marks of the cells (0, 0) to (w - 1, h - 1): '#' marked, '.' not.
  Picture marks(int w, int h) {
    Picture p(h, std::string(w, '.'));
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        if (marked(c, r)) p[r][c] = '#';
    return p;
  }
  Box marquee() const {
    Box b{};
    editor->get_marquee(&b[0], &b[1], &b[2], &b[3]);
    return b;
  }
  // Gives every cell of `layer` a tile that depends on its position.
  void paintAll(int layer) {
    for (int r = 0; r < 20; ++r)
      for (int c = 0; c < 20; ++c) grid().at(c, r, layer) = tile((c + r * 20) % 256, 0, 16);
  }
  void settleMenu() {
    timing::advanceTestClock(0.2);
    apply_menu_item_changes();
  }
  bool enabled(int id) const { return ui.flags(id) == 0; }

  T_Scrollpane* pane = nullptr;
};

TEST_F(SelectionTest, MarqueeDragSelectsRectangleWithItsBoundingBox) {
  press(2, 1);
  moveTo(3, 1);
  moveTo(4, 2);
  release();
  EXPECT_EQ(marks(6, 4), (Picture{"......", "..###.", "..###.", "......"}));
  EXPECT_EQ(Access::selectedCount(ed()), 6);
  EXPECT_EQ(marquee(), (Box{2, 1, 5, 3}));
  EXPECT_TRUE(ed().is_marquee_marked());
  EXPECT_EQ(ed().undoCount(), 1u);
}

TEST_F(SelectionTest, DraggingBackToTheStartKeepsOnlyWhatWasThereBefore) {
  struct Row {
    const char* name;
    bool shift;
    Picture expected;
    Box box;
  };
  const std::vector<Row> rows = {
      {"new selection", false, {"......", "......", "......", "...#..", "......", "......"},
       {3, 3, 4, 4}},
      {"shift keeps earlier marks", true,
       {"##....", "##....", "......", "...#..", "......", "......"},
       {0, 0, 4, 4}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    drag(0, 0, 1, 1);
    if (row.shift) hold(ALLEGRO_KEY_LSHIFT);
    press(3, 3);
    moveTo(5, 5);
    moveTo(3, 3);
    release();
    if (row.shift) letGo(ALLEGRO_KEY_LSHIFT);
    EXPECT_EQ(marks(6, 6), row.expected);
    EXPECT_EQ(marquee(), row.box);
    EXPECT_EQ(Access::selectedCount(ed()), row.shift ? 5 : 1);
  }
}

TEST_F(SelectionTest, AltSubtractsAndLettingGoOfAltMarksTheRectangle) {
  drag(0, 0, 3, 3);
  hold(ALLEGRO_KEY_ALT);
  press(2, 2);
  moveTo(3, 3);
  EXPECT_EQ(marks(5, 4), (Picture{"####.", "####.", "##...", "##..."}));
  EXPECT_EQ(marquee(), (Box{0, 0, 4, 4}));
  letGo(ALLEGRO_KEY_ALT);
  moveTo(4, 3);
  release();
  EXPECT_EQ(marks(5, 4), (Picture{"####.", "####.", "#####", "#####"}));
  EXPECT_EQ(marquee(), (Box{0, 0, 5, 4}));
  EXPECT_EQ(Access::selectedCount(ed()), 18);
}

TEST_F(SelectionTest, SubtractingEveryCellLeavesTheEmptyMarker) {
  press(2, 2);
  release();
  hold(ALLEGRO_KEY_ALT);
  press(2, 2);
  release();
  letGo(ALLEGRO_KEY_ALT);
  EXPECT_TRUE(ed().is_marquee_marked());
  EXPECT_EQ(Access::selectedCount(ed()), 0);
  EXPECT_EQ(marquee(), (Box{0, 0, INT_MIN, INT_MIN}));

  paintAll(0);
  const TileGrid before = grid();
  Access::changed(ed()) = false;
  ed().delete_marquee(true, true);
  EXPECT_TRUE(grid() == before);
  EXPECT_FALSE(ed().getChanged());

  ed().copy_cut(kCopy, false);
  EXPECT_TRUE(Access::marquee(ed()).clipboardFull);
  EXPECT_TRUE(Access::marquee(ed()).block.empty());
  ed().paste();
  EXPECT_FALSE(ed().is_marquee_floating());
  EXPECT_TRUE(grid() == before);
}

TEST_F(SelectionTest, WandSelectionCopiesItsBoundingRectangleAndGapsStayTransparent) {
  for (int r = 0; r < 20; ++r)
    for (int c = 0; c < 20; ++c) grid().at(c, r, 0) = tile(9, 0, 16);
  for (auto [c, r] : {std::pair{1, 1}, {1, 2}, {2, 2}}) grid().at(c, r, 0) = tile(5, 0, 16, true);
  chooseTool(TOOL_MAGIC_WAND);
  press(1, 1);
  release();
  ed().copy_cut(kCopy, false);

  const TileBlock& block = Access::marquee(ed()).block;
  ASSERT_EQ(block.width(), 2);
  ASSERT_EQ(block.height(), 2);
  EXPECT_EQ(block.entryCount(0, 0), 1);
  EXPECT_EQ(block.entryCount(1, 0), 0);
  EXPECT_EQ(block.entryCount(0, 1), 1);
  EXPECT_EQ(block.entryCount(1, 1), 1);
  EXPECT_EQ(block.entry(1, 1, 0).number, 5);
  EXPECT_EQ(block.entry(1, 1, 0).solid, 1);

  // The view has not moved: the block floats over its source. Pressing one of its cells with
  // the wand drags it; a press on its gap would have anchored it instead.
  ed().paste();
  int fx = -1, fy = -1;
  ed().get_marquee_float_xy(&fx, &fy);
  EXPECT_EQ(fx, 1);
  EXPECT_EQ(fy, 1);
  press(1, 2);
  moveTo(2, 3);
  moveTo(4, 4);
  release();
  ed().get_marquee_float_xy(&fx, &fy);
  EXPECT_EQ(fx, 4);
  EXPECT_EQ(fy, 3);
  EXPECT_TRUE(ed().anchor_marquee(false));

  auto number = [this](int c, int r) { return static_cast<int>(grid().at(c, r, 0).number); };
  EXPECT_EQ(number(4, 3), 5);
  EXPECT_EQ(number(5, 3), 9);  // the gap of the block
  EXPECT_EQ(number(4, 4), 5);
  EXPECT_EQ(number(5, 4), 5);
  EXPECT_EQ(grid().at(5, 3, 0).solid, 0);
  EXPECT_EQ(grid().at(5, 4, 0).solid, 1);
  EXPECT_FALSE(ed().is_marquee_floating());
  EXPECT_FALSE(ed().is_marquee_marked());
}

struct PasteRow {
  const char* name;
  int scrollBeforeX, scrollBeforeY;  // pixels scrolled before the selection is made
  int scrollAfterX, scrollAfterY;    // and between the copy and the paste
  bool selectAll;                    // else cells (2, 3) to (3, 3)
  int floatX, floatY;
};

class PastePlacement : public SelectionTest, public ::testing::WithParamInterface<PasteRow> {};

// The horizontal range is 960 - 180 = 780 pixels and the vertical 960 - 280 = 680, so the
// steps below land on whole offsets (390 = half, 170 = a quarter).
TEST_P(PastePlacement, BlockLandsOverItsSourceOrCentredInTheView) {
  const PasteRow& row = GetParam();
  pane->scrollBy(row.scrollBeforeX, row.scrollBeforeY);
  if (row.selectAll)
    ed().selectAll();
  else
    drag(2, 3, 3, 3);
  ed().copy_cut(kCopy, false);
  pane->scrollBy(row.scrollAfterX, row.scrollAfterY);
  ed().paste();
  EXPECT_TRUE(ed().is_marquee_floating());
  EXPECT_FALSE(ed().is_marquee_marked());
  int fx = 0, fy = 0;
  ed().get_marquee_float_xy(&fx, &fy);
  EXPECT_EQ(fx, row.floatX);
  EXPECT_EQ(fy, row.floatY);
  EXPECT_EQ(ed().getToolNum(), TOOL_MARQUEE);
}

INSTANTIATE_TEST_SUITE_P(
    Views, PastePlacement,
    ::testing::Values(
        // Offsets (0, 0) then and now.
        PasteRow{"ViewUnmoved", 0, 0, 0, 0, false, 2, 3},
        // (390 + 100 - 48) / 16 / 3 = 9 and (170 + 150 - 24) / 16 / 3 = 6.
        PasteRow{"ScrolledAway", 0, 0, 390, 170, false, 9, 6},
        // A 960-pixel block in a view at (0, 0): (100 - 480) / 16 / 3 = -7 and
        // (150 - 480) / 16 / 3 = -6, truncated toward zero.
        PasteRow{"LargerThanTheView", 390, 170, -390, -170, true, -7, -6}),
    [](const ::testing::TestParamInfo<PasteRow>& param) { return param.param.name; });

TEST_F(SelectionTest, AnchoringABlockOverTheMapEdgeWritesOnlyCellsInside) {
  paintAll(0);
  grid().at(8, 6, 0) = emptyTile();  // a selected empty cell: its entry leaves the map alone
  const TileGrid source = grid();
  pane->scrollBy(390, 170);
  ed().selectAll();
  ed().copy_cut(kCopy, false);
  pane->scrollBy(-390, -170);
  ed().paste();
  ASSERT_TRUE(ed().is_marquee_floating());
  EXPECT_TRUE(ed().anchor_marquee(true));

  // The block's top-left is at (-7, -6): map cell (c, r) receives block cell (c + 7, r + 6),
  // the empty one landing on (1, 0).
  for (int r = 0; r < 20; ++r) {
    for (int c = 0; c < 20; ++c) {
      SCOPED_TRACE(testing::Message() << "cell " << c << "," << r);
      const bool covered = c + 7 < 20 && r + 6 < 20 && source.at(c + 7, r + 6, 0).number >= 0;
      const MapTile& expected = covered ? source.at(c + 7, r + 6, 0) : source.at(c, r, 0);
      EXPECT_EQ(grid().at(c, r, 0).number, expected.number);
    }
  }
  EXPECT_FALSE(ed().anchor_marquee(true));
}

TEST_F(SelectionTest, CutOfAFloatingBlockTakesItAndLeavesTheMapUnderIt) {
  paintAll(0);
  drag(2, 2, 3, 3);
  ed().copy_cut(kCopy, false);
  pane->scrollBy(390, 170);  // the 2 x 2 block floats centred in the view, at (9, 5)
  ed().paste();
  const size_t steps = ed().undoCount();

  ed().copy_cut(kCut, false);
  EXPECT_EQ(ed().undoCount(), steps + 1);
  EXPECT_FALSE(ed().is_marquee_floating());
  EXPECT_TRUE(Access::marquee(ed()).clipboardFull);
  for (int r = 5; r < 7; ++r)
    for (int c = 9; c < 11; ++c) EXPECT_EQ(grid().at(c, r, 0).number, c + r * 20);
  EXPECT_EQ(grid().at(2, 2, 0).number, 2 + 2 * 20);  // the source keeps its tiles
  EXPECT_EQ(Access::selectedCount(ed()), 0);

  ed().doUndo();
  EXPECT_TRUE(ed().is_marquee_floating());
  EXPECT_EQ(grid().at(9, 5, 0).number, 9 + 5 * 20);  // as it was before the cut
}

TEST_F(SelectionTest, DeleteClearsTilesAndSolidFlags) {
  struct Row {
    const char* name;
    bool oneSolidsLayer;
    bool allLayers;
  };
  for (const Row& row : {Row{"all layers, solids per layer", false, true},
                         Row{"current layer, one solids layer", true, false}}) {
    SCOPED_TRACE(row.name);
    one_solids_layer = row.oneSolidsLayer;
    for (int k = 0; k < 2; ++k)
      for (int c = 0; c < 3; ++c) grid().at(c, 0, k) = tile(4 + k, 0, 16, true);
    ed().setLayer(1);
    drag(0, 0, 1, 0);
    ed().delete_marquee(row.allLayers, true);
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(grid().at(c, 0, 1).number, -1);
      EXPECT_EQ(grid().at(c, 0, 1).x, 255);
      EXPECT_EQ(grid().at(c, 0, 1).sheet, -1);
      EXPECT_EQ(grid().at(c, 0, 0).number, row.allLayers ? -1 : 4);
      EXPECT_EQ(grid().at(c, 0, 0).solid, 0);
      EXPECT_EQ(grid().at(c, 0, 1).solid, row.oneSolidsLayer ? 1 : 0);
    }
    EXPECT_EQ(grid().at(2, 0, 0).solid, 1);  // not selected
    EXPECT_EQ(grid().at(2, 0, 1).number, 5);
    EXPECT_EQ(Access::selectedCount(ed()), 0);
    EXPECT_TRUE(ed().is_marquee_marked());
  }
}

TEST_F(SelectionTest, InvertMarksTheRestAndRescansTheBox) {
  resizeMap(4, 3, 1);
  drag(0, 0, 1, 0);
  ed().invertSelection();
  EXPECT_EQ(marks(4, 3), (Picture{"..##", "####", "####"}));
  EXPECT_EQ(marquee(), (Box{0, 0, 4, 3}));
  ed().invertSelection();
  EXPECT_EQ(marks(4, 3), (Picture{"##..", "....", "...."}));
  EXPECT_EQ(marquee(), (Box{0, 0, 2, 1}));
  EXPECT_EQ(ed().undoCount(), 3u);
}

TEST_F(SelectionTest, SelectAllOnAMapTallerThanWideMarksEveryRow) {
  resizeMap(3, 5, 1);
  ed().selectAll();
  EXPECT_EQ(marks(3, 5), Picture(5, "###"));
  EXPECT_EQ(Access::selectedCount(ed()), 15);
  EXPECT_EQ(marquee(), (Box{0, 0, 3, 5}));
}

// A copy of a floating block first puts the block down as a selection of its own shape, so
// the copy, the marquee and a group made from it are as wide and as high as the block.
TEST_F(SelectionTest, CopyOfAFloatingBlockKeepsItsShapeForTheMarqueeAndAGroup) {
  paintAll(0);
  drag(2, 3, 4, 3);
  ed().copy_cut(kCopy, false);
  pane->scrollBy(390, 170);  // the block floats centred in the view
  ed().paste();
  int fx = 0, fy = 0;
  ed().get_marquee_float_xy(&fx, &fy);
  ASSERT_NE(std::make_pair(fx, fy), std::make_pair(2, 3));

  ed().copy_cut(kCopy, false);
  const TileBlock& block = Access::marquee(ed()).block;
  ASSERT_EQ(block.width(), 3);
  ASSERT_EQ(block.height(), 1);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(block.entry(j, 0, 0).number, 2 + j + 3 * 20) << j;
  EXPECT_FALSE(ed().is_marquee_floating());
  EXPECT_TRUE(ed().is_marquee_marked());
  EXPECT_EQ(marquee(), (Box{fx, fy, fx + 3, fy + 1}));
  EXPECT_EQ(Access::selectedCount(ed()), 3);

  ed().set_group_type(4);
  ed().keyDown(ALLEGRO_KEY_G);
  EXPECT_EQ(ed().getGroups(), (std::vector<MapGroup>{{4, 0, fx, fy, 3, 1}}));
}

TEST_F(SelectionTest, MenuItemsFollowTheSelection) {
  resizeMap(3, 2, 1);
  struct Step {
    const char* name;
    std::function<void()> act;
    bool copy, selectNone, selectAll, paste;
  };
  const std::vector<Step> steps = {
      {"one cell marked", [&] { drag(0, 0, 0, 0); }, true, true, true, false},
      {"select all", [&] { ed().selectAll(); }, true, true, false, false},
      {"one cell taken out", [&] { ed().unsel(2, 1); }, true, true, true, false},
      {"copied", [&] { ed().copy_cut(kCopy, false); }, true, true, true, true},
      {"nothing left", [&] { ed().selectNone(); }, false, false, true, true},
      {"pasted", [&] { ed().paste(); }, true, true, true, true},
      {"anchored", [&] { ed().anchor_marquee(false); }, false, false, true, true},
      {"marked again", [&] { ed().sel(1, 1); }, true, true, true, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    settleMenu();
    EXPECT_EQ(enabled(EDIT_COPY_ID), step.copy);
    EXPECT_EQ(enabled(EDIT_CUT_ALL_ID), step.copy);
    EXPECT_EQ(enabled(EDIT_DELETE_ID), step.copy);
    EXPECT_EQ(enabled(EDIT_SELECT_NONE_ID), step.selectNone);
    EXPECT_EQ(enabled(EDIT_SELECT_ALL_ID), step.selectAll);
    EXPECT_EQ(enabled(EDIT_PASTE_ID), step.paste);
  }
}

struct FloatDeleteRow {
  const char* name;
  bool copyAllLayers;
  bool deleteAllLayers;  // Shift+Delete, Delete (all layers); Ctrl+Shift+X for a cut
  bool dragged;          // the block was pressed and dragged before the Delete
  bool cut = false;      // Ctrl+X instead of Delete: the block stays in the clipboard
};

class FloatDelete : public SelectionTest, public ::testing::WithParamInterface<FloatDeleteRow> {};

// A 2 x 2 block floats over other tiles and solids. Delete throws it away, and Cut takes it
// into the clipboard: nothing under it was ever selected, so nothing there changes; one undo
// step brings the block back floating.
TEST_P(FloatDelete, ThrowsTheBlockAwayAndLeavesTheMapUnderIt) {
  const FloatDeleteRow& row = GetParam();
  one_solids_layer = true;
  paintAll(0);
  paintAll(1);
  for (int c = 8; c < 12; ++c) grid().at(c, 6, 0).solid = 1;
  drag(2, 2, 3, 3);
  ed().copy_cut(kCopy, row.copyAllLayers);
  pane->scrollBy(390, 170);
  ed().paste();  // centred in the view, at (9, 5)
  if (row.dragged) {
    press(9, 5);
    moveTo(10, 6);
    release();
  }
  int fx = 0, fy = 0;
  ed().get_marquee_float_xy(&fx, &fy);
  ASSERT_EQ(fy, row.dragged ? 6 : 5);
  auto tilesOf = [](const TileGrid& g) {
    std::vector<std::string> out;
    for (const MapTile& t : g.records())
      out.push_back(std::to_string(t.number) + "/" + std::to_string(t.sheet) + "/" +
                    std::to_string(t.solid));
    return out;
  };
  const auto under = tilesOf(grid());
  const size_t steps = ed().undoCount();
  const TileBlock block = Access::marquee(ed()).block;

  if (row.cut)
    ed().copy_cut(kCut, row.deleteAllLayers);
  else
    ed().delete_selection(row.deleteAllLayers);
  EXPECT_EQ(tilesOf(grid()), under);
  EXPECT_TRUE(Access::marquee(ed()).block == block) << "the clipboard holds the block";
  EXPECT_FALSE(ed().is_marquee_floating());
  EXPECT_FALSE(ed().is_marquee_marked());
  EXPECT_EQ(Access::selectedCount(ed()), 0);
  EXPECT_EQ(ed().undoCount(), steps + 1);
  EXPECT_TRUE(Access::marquee(ed()).clipboardFull) << "the clipboard keeps its copy";
  settleMenu();
  EXPECT_FALSE(enabled(EDIT_DELETE_ID));

  ed().delete_selection(row.deleteAllLayers);  // a second Delete finds nothing to clear
  EXPECT_EQ(tilesOf(grid()), under);
  EXPECT_EQ(ed().undoCount(), steps + 1);

  ed().doUndo();
  EXPECT_TRUE(ed().is_marquee_floating());
  int ux = 0, uy = 0;
  ed().get_marquee_float_xy(&ux, &uy);
  EXPECT_EQ(std::make_pair(ux, uy), std::make_pair(fx, fy));
  EXPECT_EQ(tilesOf(grid()), under);
  ed().doRedo();
  EXPECT_FALSE(ed().is_marquee_floating());
  EXPECT_EQ(tilesOf(grid()), under);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, FloatDelete,
    ::testing::Values(FloatDeleteRow{"Delete", false, false, false},
                      FloatDeleteRow{"DeleteAllLayersOfAOneLayerBlock", false, true, false},
                      FloatDeleteRow{"DeleteAllLayersOfAnAllLayersBlock", true, true, false},
                      FloatDeleteRow{"DeleteAfterDraggingTheBlock", true, false, true},
                      FloatDeleteRow{"Cut", false, false, false, true},
                      FloatDeleteRow{"CutAllLayersAfterDragging", true, true, true, true}),
    [](const ::testing::TestParamInfo<FloatDeleteRow>& param) { return param.param.name; });
