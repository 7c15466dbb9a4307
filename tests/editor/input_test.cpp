// The editor's tools and input: presses, drags and releases per tool, writing one cell, the
// block pencil, the right-button pick, the cell view with a floating block, and the keys.
#include <allegro5/allegro.h>

#include <functional>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "shell/general/clock.h"
#include "shell/general/general.h"
#include "vela/vela.h"
#include "widgets/combobox.h"
#include "widgets/tileselector.h"

namespace {

// The fixture builds its sheet and tile numbers from this width: number = 4 * row + column, so
// tile 6 is at column 2, row 1.
constexpr int kPerRow = 4;  // the test sheet is 4 x 3 tiles
// 4 * 2 + 3 = 11, the sheet's last position. It is inside the sheet, so only the blank mark set in
// SetUp can keep it from being painted.
constexpr int kBlankTile = 11;  // sheet tile (3, 2) is fully transparent

// A record as text, for comparisons that show what differs.
std::string text(const MapTile& t) {
  return std::to_string(t.number) + "/" + std::to_string(t.sheet) + " at " +
         std::to_string(t.x) + "," + std::to_string(t.y) + " solid " + std::to_string(t.solid) +
         " flags " + std::to_string(t.flags);
}

// A 6 x 5 map with 2 layers, one 4 x 3-tile sheet with one blank tile, and a tile selector
// the editor reads. Pointer positions are given in cells and sent as content pixels.
class InputTest : public EditorTest {
 protected:
  // The base fixture comes first because the sheet, selector and map are built on it. Each test
  // starts with tile 0 chosen as a single cell and with a clock that moves only when a test
  // advances it.
  void SetUp() override {
    EditorTest::SetUp();
    useSheetAndSelector(selector, kPerRow, 3, 6, 5, 2);
    // The arguments run row, column, sheet: row 2, column 3 of sheet 0 is kBlankTile.
    blank.set(2, 3, 0, true);
    choose(0, 0, 1, 1);
    timing::setTestClock(10.0);
  }
  // Key state, clock and the global pointers outlive a test, so they are put back here before the
  // base fixture is taken down. Some tests point layerCombo at a combobox on their own stack or
  // destroy the queue themselves; by now those pointers lead nowhere and must be nulled.
  void TearDown() override {
    vela::clearKeyState();
    timing::useRealClock();
    layerCombo = nullptr;
    queue = nullptr;
    EditorTest::TearDown();
  }

 public:
  using EditorTest::ed;
  // A cell is 16 * 3 = 48 content pixels wide, and the 7 lands the pointer inside it rather than
  // on its edge: cell 2 gives 103, within 96 to 143. This and the helpers below are public because
  // the lambdas in the RightPressRow table call them from outside the class.
  static int px(int cell) { return cell * 16 * 3 + 7; }
  void press(int cx, int cy, int button = 1) { ed().mouseDown(px(cx), px(cy), 0, 0, button); }
  void move(int cx, int cy) { ed().mouseMove(px(cx), px(cy), 0, 0); }
  // The release is sent at (0, 0) with button 1 whatever was pressed and wherever the drag ended.
  // The last cell of a stroke must therefore come from the press or the last move.
  void release() { ed().mouseUp(0, 0, 0, 0, 1); }
  void stroke(int cx, int cy) {
    press(cx, cy);
    release();
  }

  // What the shell does before each event: the selector's rectangle and its top-left tile.
  void choose(int x, int y, int w, int h) {
    // The selector keeps the whole rectangle while the editor gets only the number of its top-left
    // tile: choose(3, 1, 2, 2) sets tile 4 * 1 + 3 = 7. Both must be set, since the block pencil
    // needs the size as well as the number.
    selector.setSelected(x, y, w, h);
    ed().setTile(kPerRow * y + x);
  }
  // Feeds a key-down event into the library's key state and leaves the key held until
  // clearKeyState. Use it directly when a modifier has to stay down during a pointer stroke, which
  // key() cannot do.
  static void hold(int key) {
    ALLEGRO_EVENT e{};
    e.type = ALLEGRO_EVENT_KEY_DOWN;
    e.keyboard.keycode = key;
    vela::handleEvent(&e);
  }
  // Presses `key` with the given modifiers held, then lets the modifiers go.
  void key(int code, const std::vector<int>& modifiers = {}) {
    // Only the modifiers enter the held-key state; `code` itself goes straight to the editor's
    // keyDown. The modifiers must be down before that call, because that is when the editor looks
    // at them.
    for (int m : modifiers) hold(m);
    ed().keyDown(code);
    vela::clearKeyState();
  }
  int tool() { return ed().getToolNum(); }

  // Writes the record straight into the grid, past the tools. It adds no undo step and does not
  // set the changed flag, so tests can prepare a map and still expect undoCount() 0 and
  // getChanged() false.
  void put(int column, int row, int layer, int number, bool solid = false) {
    grid().at(column, row, layer) = tile(number, 0, kPerRow, solid);
  }
  // An empty cell reads as -1, which is what the tests compare with for "nothing written".
  int number(int column, int row, int layer = 0) { return grid().at(column, row, layer).number; }

  T_Tileselector selector{nullptr};
};

// --- Presses per tool -----------------------------------------------------------------------

struct RightPressRow {
  std::string name;
  int tool;
  std::function<void(InputTest&)> prepare;  // makes a left press at (1, 1) change the map
};

// Runs one scenario per tool: a right-button drag must leave no trace, and then a left press on
// the same cell must edit. The second half shows that the preparation was sufficient, so the first
// half cannot pass merely because the tool had nothing to do.
class RightPressTest : public InputTest, public ::testing::WithParamInterface<RightPressRow> {};

TEST_P(RightPressTest, RightPressIgnoredLeftPressEdits) {
  put(1, 1, 0, 5);
  GetParam().prepare(*this);
  chooseTool(GetParam().tool);
  // Taken after the preparation, so that edits made there, such as the macro's stroke, count as
  // part of the starting state.
  const TileGrid before = grid();
  const size_t steps = ed().undoCount();

  // The drag goes on to a second cell to show that the ignored press did not start an edit that a
  // later move would continue.
  press(1, 1, 2);
  move(2, 1);
  release();
  EXPECT_EQ(grid(), before);
  EXPECT_EQ(ed().undoCount(), steps);
  EXPECT_FALSE(ed().getChanged());

  press(1, 1, 1);
  release();
  EXPECT_NE(grid(), before);
  EXPECT_EQ(ed().undoCount(), steps + 1);
}

// The last argument turns each row's name into the test's name. GoogleTest accepts only letters,
// digits and underscores there, so the names have no spaces, and they must be unique within the
// suite.
INSTANTIATE_TEST_SUITE_P(
    Tools, RightPressTest,
    ::testing::Values(
        RightPressRow{"Solids", TOOL_SOLIDS, [](InputTest&) {}},
        RightPressRow{"Clear", TOOL_CLEAR, [](InputTest&) {}},
        RightPressRow{"Clone", TOOL_CLONE, [](InputTest& f) {
                        // The pointer is put on (1, 1) before the test body chooses the clone
                        // tool. CloneKeyWaitsForThePointer shows that the key for this tool also
                        // needs a pointer position first.
                        f.chooseTool(TOOL_PENCIL);
                        f.move(1, 1);
                        f.choose(2, 0, 1, 1);
                      }},
        RightPressRow{"LayerMover", TOOL_LAYER_MOVER,
                      [](InputTest& f) {
                        // Tile 5 lies on layer 0, so with layer 1 as the destination a press at
                        // (1, 1) has something to move.
                        f.key(ALLEGRO_KEY_V);
                        f.ed().setMoverDestLayer(1);
                      }},
        RightPressRow{"Macro", TOOL_MACRO,
                      [](InputTest& f) {
                        // The first R starts recording and the second stops it, with one pencil
                        // stroke of tile 2 at (4, 4) in between as the macro's content.
                        f.key(ALLEGRO_KEY_R);
                        f.chooseTool(TOOL_PENCIL);
                        f.choose(2, 0, 1, 1);
                        f.stroke(4, 4);
                        f.key(ALLEGRO_KEY_R);
                        // The recorded stroke was a real edit. Its undo step and changed flag are
                        // wiped here, otherwise the check that the right press leaves getChanged()
                        // false would fail.
                        f.ed().clear_undoes_redoes();
                        Access::changed(f.ed()) = false;
                      }}),
    [](const ::testing::TestParamInfo<RightPressRow>& row) { return row.param.name; });

// The trace on layer 1: A goes 0 to 1 on the press, B goes 0 to 1 on entry, and A goes back to 0
// when entered again. Repeated moves inside a cell do nothing, and the whole drag is one undo
// step.
TEST_F(InputTest, SolidsInvertEachCellOnEnteringIt) {
  ed().setLayer(1);
  chooseTool(TOOL_SOLIDS);
  press(1, 1);  // A
  move(1, 1);   // staying in A inverts nothing
  move(2, 1);   // B
  move(2, 1);
  move(1, 1);   // back to A
  release();
  EXPECT_EQ(grid().at(1, 1, 1).solid, 0);
  EXPECT_EQ(grid().at(2, 1, 1).solid, 1);
  EXPECT_EQ(grid().at(2, 1, 0).solid, 0) << "only the current layer without one solids layer";
  EXPECT_TRUE(ed().getChanged());
  EXPECT_EQ(ed().undoCount(), 1u);

  // A new press starts afresh: the same cell inverts again at once.
  one_solids_layer = true;
  // Layer 0 goes from 0 to 1 while layer 1 keeps the 1 left by the first drag. With
  // one_solids_layer set, the layers are thus not each inverted on their own, which would have
  // turned layer 1 back to 0.
  stroke(2, 1);
  EXPECT_EQ(grid().at(2, 1, 0).solid, 1);
  EXPECT_EQ(grid().at(2, 1, 1).solid, 1);
}

TEST_F(InputTest, ClearEmptiesTheCurrentLayerOrAllWithShiftAndKeepsSolids) {
  put(1, 1, 0, 1, true);
  put(1, 1, 1, 2);
  put(2, 1, 0, 1);
  put(2, 1, 1, 2, true);
  ed().setLayer(1);
  chooseTool(TOOL_CLEAR);
  stroke(1, 1);
  EXPECT_EQ(number(1, 1, 0), 1);
  EXPECT_EQ(text(grid().at(1, 1, 1)), text(emptyTile()));

  // Shift is held through the whole stroke with hold() and let go by hand, since the clear tool
  // reads it during pointer events and not during a key press.
  hold(ALLEGRO_KEY_RSHIFT);
  stroke(2, 1);
  vela::clearKeyState();
  // Clearing removes the tile but not the solid mark. Layer 1 of (2, 1) was put down solid, so the
  // expected record is an empty tile with solid still 1; layer 0 had no mark and becomes plainly
  // empty.
  MapTile solidEmpty = emptyTile();
  solidEmpty.solid = 1;
  EXPECT_EQ(text(grid().at(2, 1, 0)), text(emptyTile()));
  EXPECT_EQ(text(grid().at(2, 1, 1)), text(solidEmpty));
  EXPECT_TRUE(ed().getChanged());
}

// Undoing the first stroke leaves one redo entry to watch. A release without a press must keep it,
// while the next press drops it at once, before the button is released.
TEST_F(InputTest, ReleaseEndsTheEditAndEmptiesRedoOnlyAfterAnEdit) {
  chooseTool(TOOL_PENCIL);
  choose(1, 0, 1, 1);
  stroke(0, 0);
  ed().doUndo();
  ASSERT_EQ(ed().redoCount(), 1u);
  release();  // no edit under way
  EXPECT_EQ(ed().redoCount(), 1u);
  move(3, 3);  // not editing: writes nothing
  EXPECT_EQ(number(3, 3), -1);

  press(1, 0);
  EXPECT_EQ(ed().redoCount(), 0u);
  move(2, 0);
  release();
  move(3, 0);
  EXPECT_EQ(number(2, 0), 1);
  EXPECT_EQ(number(3, 0), -1);
  EXPECT_EQ(ed().undoCount(), 1u);
}

// The press at column 8 opens the undo step although no cell was written, so the step count is 1
// while the changed flag is still false. Tile 1 is written only when the drag enters the map at
// (5, 1).
TEST_F(InputTest, PressOutsideTheMapStillStartsTheDrag) {
  chooseTool(TOOL_PENCIL);
  choose(1, 0, 1, 1);
  press(8, 1);  // right of the 6-column map
  EXPECT_EQ(ed().undoCount(), 1u);
  EXPECT_FALSE(ed().getChanged());
  move(9, 1);
  move(5, 1);
  release();
  EXPECT_EQ(number(5, 1), 1);
}

TEST_F(InputTest, PressesNeedASheetAndButtonOneOrTwoOnTheEditor) {
  chooseTool(TOOL_PENCIL);
  choose(1, 0, 1, 1);
  // Three presses that must each be ignored, for different reasons: x = -1 is off the editor,
  // button 3 is neither left nor right, and the last one comes after the sheets are gone. The undo
  // count of 0 shows that none of them even opened a step.
  ed().mouseDown(-1, px(1), 0, 0, 1);
  press(1, 1, 3);
  dropSheets();
  press(1, 1);
  EXPECT_EQ(ed().undoCount(), 0u);
  EXPECT_EQ(number(1, 1), -1);
}

// --- Pencil ---------------------------------------------------------------------------------

struct PencilRow {
  std::string name;
  int number;
  int sheet;
  bool writes;
};

// Strokes a cell that already holds solid tile 1, so each row shows either a complete replacement
// or an untouched record, never a half-written one.
class PencilTest : public InputTest, public ::testing::WithParamInterface<PencilRow> {};

TEST_P(PencilTest, WritesOnlyTilesThatExistOnTheSheet) {
  const PencilRow& row = GetParam();
  put(2, 2, 0, 1, true);
  const MapTile before = grid().at(2, 2, 0);
  // The number goes to the editor directly and not through choose(), because values such as -1 or
  // 12 have no position on the 4 x 3 sheet. The selector keeps its single-cell rectangle from
  // SetUp, so just one cell is stamped.
  ed().setTile(row.number);
  ed().setSheet(row.sheet);
  stroke(2, 2);
  // The press opens an undo step even when the tile is refused; only the changed flag tells
  // whether something was written.
  EXPECT_EQ(ed().undoCount(), 1u);
  if (row.writes) {
    const MapTile t = grid().at(2, 2, 0);
    EXPECT_EQ(t.number, row.number);
    // The position is derived from the number: 6 gives x = 6 % 4 = 2 and y = 6 / 4 = 1. The solid
    // mark is not part of the brush and stays 1 from the old record.
    EXPECT_EQ(t.x, row.number % kPerRow);
    EXPECT_EQ(t.y, row.number / kPerRow);
    EXPECT_EQ(t.sheet, row.sheet);
    EXPECT_EQ(t.solid, 1);
    EXPECT_TRUE(ed().getChanged());
  } else {
    EXPECT_EQ(text(grid().at(2, 2, 0)), text(before));
    EXPECT_FALSE(ed().getChanged());
  }
}

// The rows sit on both sides of each limit: 10 is the last tile with pixels, 11 is on the sheet
// but blank, 12 would start a fourth row on a three-row sheet, and sheet 1 is not loaded here.
INSTANTIATE_TEST_SUITE_P(Tiles, PencilTest,
                         ::testing::Values(PencilRow{"Painted", 6, 0, true},
                                           PencilRow{"LastTile", 10, 0, true},
                                           PencilRow{"BlankTile", kBlankTile, 0, false},
                                           PencilRow{"BelowTheSheet", 12, 0, false},
                                           PencilRow{"Negative", -1, 0, false},
                                           PencilRow{"NoSuchSheet", 6, 1, false}),
                         [](const ::testing::TestParamInfo<PencilRow>& row) {
                           return row.param.name;
                         });

TEST_F(InputTest, BlockPencilClipsAtTheMapEdgeAndStampsOnEachNewCell) {
  choose(1, 0, 3, 2);  // sheet tiles 1 2 3 / 5 6 7
  // The block would cover columns 5 to 7, but the map ends at 5, so only its first column, 1 over
  // 5, is stamped. It is cut off, not shifted left to fit, which is why (4, 1) stays empty.
  press(5, 1);         // last column
  EXPECT_EQ(number(5, 1), 1);
  EXPECT_EQ(number(5, 2), 5);
  EXPECT_EQ(number(4, 1), -1);
  EXPECT_EQ(number(5, 3), -1);

  // Entering a new cell stamps the whole block again over the previous stamp: (5, 2) changes from
  // 5 to 1, and 5 moves down to (5, 3). The changes of the whole drag share one undo step.
  move(5, 2);
  EXPECT_EQ(number(5, 2), 1);
  EXPECT_EQ(number(5, 3), 5);

  move(2, 3);
  release();
  EXPECT_EQ(number(2, 3), 1);
  EXPECT_EQ(number(3, 3), 2);
  EXPECT_EQ(number(4, 3), 3);
  EXPECT_EQ(number(2, 4), 5);
  EXPECT_EQ(number(4, 4), 7);
  EXPECT_EQ(ed().undoCount(), 1u);
}

TEST_F(InputTest, BlockPencilNumbersRunOnIntoTheNextSheetRows) {
  // Each cell's number is 7 + column + 4 * row, with no stop at the sheet's right edge: 7 and 8 on
  // top, 11 and 12 below. Tile 8 is drawn from column 0 of sheet row 2; 11 is blank and 12 does
  // not exist, so the lower cells stay empty.
  choose(3, 1, 2, 2);  // (3,1) (4,1)=(0,2) / (3,2) blank (4,2)=past the sheet's bottom
  stroke(0, 0);
  EXPECT_EQ(number(0, 0), 7);
  EXPECT_EQ(number(1, 0), 8);
  EXPECT_EQ(grid().at(1, 0, 0).x, 0);
  EXPECT_EQ(grid().at(1, 0, 0).y, 2);
  EXPECT_EQ(number(0, 1), -1);
  EXPECT_EQ(number(1, 1), -1);
}

// Tile 9 on layer 1 maps to selector position (1, 2), and once that layer is hidden tile 6 on
// layer 0 gives (2, 1). A pick also shrinks the 2 x 2 selection to a single tile.
TEST_F(InputTest, RightButtonPicksTheTopmostVisibleTile) {
  put(2, 2, 0, 6);
  put(2, 2, 1, 9);
  ed().setSheet(0);
  choose(0, 0, 2, 2);

  press(2, 2, 2);
  int sx, sy, sw, sh;
  selector.getSelected(&sx, &sy, &sw, &sh);
  EXPECT_EQ((std::vector<int>{sx, sy, sw, sh}), (std::vector<int>{1, 2, 1, 1}));

  ed().toggleLayerVisibility(1);
  press(2, 2, 2);
  selector.getSelected(&sx, &sy, &sw, &sh);
  EXPECT_EQ((std::vector<int>{sx, sy, sw, sh}), (std::vector<int>{2, 1, 1, 1}));

  // Moves the selection to a place neither pick would give, so that it still being at (3, 0) shows
  // that presses on an empty cell and outside the map changed nothing.
  selector.setSelected(3, 0, 1, 1);
  press(3, 3, 2);  // empty cell
  press(7, 2, 2);  // outside the map
  selector.getSelected(&sx, &sy, &sw, &sh);
  EXPECT_EQ((std::vector<int>{sx, sy}), (std::vector<int>{3, 0}));
  EXPECT_EQ(Access::currentSheet(ed()), 0);
  EXPECT_EQ(ed().undoCount(), 0u);
  EXPECT_FALSE(ed().getChanged());
}

struct PickRow {
  const char* name;
  // The records of cell (2, 2) on layers 0 and 1 (number, sheet; x and y as stored).
  int number0, sheet0, x0, y0;
  // Layer 1 lies above layer 0, so its tile is the one picked whenever it can be shown. Number -1
  // with sheet -1 stands for an empty record.
  int number1, sheet1, x1, y1;
  int sheetShown;  // the sheet list's choice before the pick
  int pickX, pickY, pickSheet;
};

// Two sheets of 4 x 3 tiles, the sheet list beside the tile selector.
class PickTest : public InputTest, public ::testing::WithParamInterface<PickRow> {
 protected:
  // The second sheet has the same 4 x 3 size, so a number means the same position on either one
  // and only the sheet choice tells the two tiles apart.
  void SetUp() override {
    InputTest::SetUp();
    addSheet(kPerRow * 16, 3 * 16);
    blank.reset(3, kPerRow, 2);
    sheetCombo = &sheets;
    sheets.addValue("Sheet 0");
    sheets.addValue("Sheet 1");
  }
  void TearDown() override {
    // The list is a member of this fixture and goes away with it, so the global pointer must not
    // keep its address after the test.
    sheetCombo = nullptr;
    InputTest::TearDown();
  }
  // Stores x and y as given, unlike put(), which has them worked out from the number. This allows
  // records whose stored position disagrees with their number.
  void putRecord(int layer, int number, int sheet, int x, int y) {
    MapTile& t = grid().at(2, 2, layer);
    t = emptyTile();
    t.number = number;
    t.sheet = sheet;
    t.x = x;
    t.y = y;
  }
  // What the shell copies into the editor before each event.
  void beforeEvent() {
    int sx = 0, sy = 0;
    selector.getSelected(&sx, &sy, nullptr, nullptr);
    ed().setTile(kPerRow * sy + sx);
    ed().setSheet(sheets.getSelected());
  }

  T_Combobox sheets{7, al_map_rgb(0, 216, 255), al_map_rgb(0, 0, 0), al_map_rgb(0, 162, 191)};
};

// The pick is the tile the view shows: the topmost visible layer's tile of a loaded sheet.
// The selector shows the sheet position that gives its number back, the sheet list and the
// editor's sheet become its sheet, and the pencil then paints that very tile.
TEST_P(PickTest, RightButtonPicksTheTileWithItsSheet) {
  const PickRow& row = GetParam();
  putRecord(0, row.number0, row.sheet0, row.x0, row.y0);
  putRecord(1, row.number1, row.sheet1, row.x1, row.y1);
  sheets.setSelected(row.sheetShown);
  choose(0, 0, 1, 1);
  beforeEvent();

  press(2, 2, 2);
  release();
  int sx, sy, sw, sh;
  selector.getSelected(&sx, &sy, &sw, &sh);
  EXPECT_EQ((std::vector<int>{sx, sy, sw, sh}), (std::vector<int>{row.pickX, row.pickY, 1, 1}));
  EXPECT_EQ(sheets.getSelected(), row.pickSheet);
  EXPECT_EQ(Access::currentSheet(ed()), row.pickSheet);
  EXPECT_EQ(ed().undoCount(), 0u);

  // Repeats the copy before painting, so the stroke has the right tile and sheet only if the pick
  // also updated the selector and the sheet list.
  beforeEvent();
  stroke(0, 0);
  EXPECT_EQ(number(0, 0), row.pickX + kPerRow * row.pickY);
  EXPECT_EQ(grid().at(0, 0, 0).sheet, row.pickSheet);
}

// In PositionFromTheNumber the record says (0, 3), but number 5 gives (5 % 4, 5 / 4) = (1, 1). In
// UnloadedSheetIsSeenThrough layer 1 refers to sheet 7 while only 0 and 1 are loaded, so tile 6 of
// layer 0 is picked, at (2, 1).
INSTANTIATE_TEST_SUITE_P(
    Picks, PickTest,
    ::testing::Values(
        PickRow{"SheetOneTileWhileSheetZeroShows", -1, -1, 255, 255, 6, 1, 2, 1, 0, 2, 1, 1},
        PickRow{"SheetZeroTileWhileSheetOneShows", 9, 0, 1, 2, -1, -1, 255, 255, 1, 1, 2, 0},
        // Stored at another sheet width: the number decides what is picked and painted.
        PickRow{"PositionFromTheNumber", 5, 1, 0, 3, -1, -1, 255, 255, 0, 1, 1, 1},
        // The top tile's sheet is not loaded, so the view shows the one below.
        PickRow{"UnloadedSheetIsSeenThrough", 6, 1, 2, 1, 3, 7, 3, 0, 0, 2, 1, 1}),
    [](const ::testing::TestParamInfo<PickRow>& p) { return std::string(p.param.name); });

// With the fill tool a right press does edit. The region is taken from what is visible, here tile
// 2 in columns 0 to 2, but tile 1 is written to the current layer 0. Judged by layer 0 alone the
// region would be the whole empty map, and (3, 0) would be filled too.
TEST_F(InputTest, RightPressWithFillFindsTheRegionOnTheVisibleTop) {
  // Layer 1 shows tile 2 over the left half; the current layer 0 is empty everywhere.
  for (int c = 0; c < 3; c++)
    for (int r = 0; r < 5; r++) put(c, r, 1, 2);
  chooseTool(TOOL_FILL);
  choose(1, 0, 1, 1);
  press(0, 0, 2);
  release();
  EXPECT_EQ(number(2, 4), 1);
  EXPECT_EQ(number(3, 0), -1);
  EXPECT_EQ(ed().undoCount(), 1u);
}

// --- The cell view --------------------------------------------------------------------------

TEST_F(InputTest, GetTileShowsTheFloatingBlockOverTheMap) {
  put(2, 1, 0, 1);
  put(3, 1, 0, 2);
  put(4, 1, 0, 3);
  // The block is set up by hand at (2, 1), one layer deep, with a different case in each column: a
  // tile, an empty entry that is solid, and a cell that is not present.
  TileBlock& block = Access::marquee(ed()).block;
  block.assign(3, 1, 1);
  block.entry(0, 0, 0) = tile(5, 0, kPerRow);
  block.entry(1, 0, 0) = emptyTile();
  block.entry(1, 0, 0).solid = 1;
  block.setPresent(0, 0, true);
  block.setPresent(1, 0, true);  // (2, 0) holds no entries
  Access::marquee(ed()).floating = true;
  Access::marquee(ed()).floatX = 2;
  Access::marquee(ed()).floatY = 1;

  struct Expect {
    int x, layer, number;
    bool solid;
  };
  // Over the map's 1, 2, 3 the view shows the block's 5 at x = 2. At x = 3 it shows the map's 2
  // through the empty entry, but with the block's solid mark, and at x = 4 plain map. The last two
  // rows lie beside the block and on a layer it does not cover.
  for (const Expect& e : {Expect{2, 0, 5, false}, Expect{3, 0, 2, true}, Expect{4, 0, 3, false},
                          Expect{1, 0, -1, false}, Expect{2, 1, -1, false}}) {
    // The starting values differ from every expected result, so a value that getTile failed to
    // write would show up as a mismatch.
    int n = 99, s = 99;
    bool solid = true, moved = true;
    EXPECT_TRUE(ed().getTile(e.x, 1, e.layer, &n, &s, &solid, &moved));
    EXPECT_EQ(n, e.number) << e.x << "," << e.layer;
    EXPECT_EQ(s, e.number >= 0 ? 0 : -1) << e.x << "," << e.layer;
    EXPECT_EQ(solid, e.solid) << e.x << "," << e.layer;
    EXPECT_FALSE(moved);
  }
  bool moved = true;
  // Number, sheet and solid may be null when the caller does not want them.
  EXPECT_TRUE(ed().getTile(2, 1, 0, nullptr, nullptr, nullptr, &moved));
  Access::marquee(ed()).floating = false;
  int n = 0;
  ed().getTile(2, 1, 0, &n, nullptr, nullptr, &moved);
  EXPECT_EQ(n, 1);
}

// A pasted block floats over the map: an all-layers block shows each layer its own entry; a
// block of one layer shows on the layer current at the paste, which need not be layer 0, and
// the other layers show the map.
TEST_F(InputTest, GetTileReadsTheBlockOnItsLayers) {
  struct Row {
    const char* name;
    bool allLayers;
    int pasteLayer;
    int layer0, layer1;  // the numbers shown at (0, 0)
  };
  // The copy is made with 6 on layer 0 and 4 on layer 1; afterwards the map holds 2 and nothing.
  // The all-layers block shows 6 and 4 again. The one-layer block holds just the 6 and shows it on
  // layer 1, where it was pasted, while layer 0 shows the map's 2.
  for (const Row& row : {Row{"all layers", true, 0, 6, 4},
                         Row{"one layer pasted on layer 1", false, 1, 2, 6}}) {
    SCOPED_TRACE(row.name);
    put(0, 0, 1, 4);
    put(0, 0, 0, 6);
    ed().setLayer(0);
    ed().selectAll();
    ed().copy_cut(ALLEGRO_KEY_C, row.allLayers);
    put(0, 0, 0, 2);  // the map changes under the clipboard's copy
    grid().at(0, 0, 1) = emptyTile();
    ed().setLayer(row.pasteLayer);
    ed().paste();
    ASSERT_TRUE(ed().is_marquee_floating());
    int n = 0;
    bool moved;
    ed().getTile(0, 0, 1, &n, nullptr, nullptr, &moved);
    EXPECT_EQ(n, row.layer1);
    ed().getTile(0, 0, 0, &n, nullptr, nullptr, &moved);
    EXPECT_EQ(n, row.layer0);
    // Ends the floating state before the next row. Whatever anchoring leaves at (0, 0) does not
    // matter, because the next round first puts new tiles there on both layers.
    ed().anchor_marquee(false);
  }
}

// --- Keys -----------------------------------------------------------------------------------

struct ToolKeyRow {
  int key;
  int tool;
  const char* name;
};

// P comes last in the list because the pencil is also the tool at the start; pressed first, it
// would prove nothing.
TEST_F(InputTest, ToolKeysAndNames) {
  for (const ToolKeyRow& row :
       {ToolKeyRow{ALLEGRO_KEY_S, TOOL_SOLIDS, "Solids"},
        ToolKeyRow{ALLEGRO_KEY_C, TOOL_CLEAR, "Clear"},
        ToolKeyRow{ALLEGRO_KEY_Q, TOOL_MARQUEE, "Marquee"},
        ToolKeyRow{ALLEGRO_KEY_W, TOOL_MAGIC_WAND, "Magic Wand"},
        ToolKeyRow{ALLEGRO_KEY_M, TOOL_MACRO, "Macro"},
        ToolKeyRow{ALLEGRO_KEY_F, TOOL_FILL, "Fill"},
        ToolKeyRow{ALLEGRO_KEY_V, TOOL_LAYER_MOVER, "Layer Mover"},
        ToolKeyRow{ALLEGRO_KEY_P, TOOL_PENCIL, "Pencil"}}) {
    key(row.key);
    EXPECT_EQ(tool(), row.tool) << row.name;
    EXPECT_STREQ(ed().getTool(), row.name);
  }
  key(ALLEGRO_KEY_F, {ALLEGRO_KEY_LCTRL});  // the tool keys need no modifier condition
  EXPECT_EQ(tool(), TOOL_FILL);
  key(ALLEGRO_KEY_S, {ALLEGRO_KEY_LCTRL});  // Ctrl+S saves instead (cancelled dialog)
  EXPECT_EQ(tool(), TOOL_FILL);
  ed().chooseTool(TOOL_FILL_VISIBLE);  // which no key chooses
  EXPECT_STREQ(ed().getTool(), "?");
}

TEST_F(InputTest, CloneKeyWaitsForThePointer) {
  key(ALLEGRO_KEY_K);
  EXPECT_EQ(tool(), TOOL_PENCIL);
  move(1, 1);
  // A position of (-1, -1) counts as no pointer, so the earlier move to (1, 1) must not be
  // remembered. Column 9 is beyond the 6-column map but still over the editor, and that is enough
  // for the key.
  ed().mouseMove(-1, -1, 0, 0);  // the pointer left the editor again
  key(ALLEGRO_KEY_K);
  EXPECT_EQ(tool(), TOOL_PENCIL);
  move(9, 1);  // over the view beside the map
  key(ALLEGRO_KEY_K);
  EXPECT_EQ(tool(), TOOL_CLONE);
}

TEST_F(InputTest, CopyAndCutKeysNeedCtrl) {
  put(1, 1, 0, 1);
  put(2, 1, 0, 2);
  put(1, 1, 1, 3);
  put(2, 1, 1, 9);
  chooseTool(TOOL_MARQUEE);
  press(1, 1);
  move(2, 1);
  release();

  // Without Shift only the current layer is copied, hence depth 1; with Shift the cut takes both
  // layers, hence depth 2. The marked cells (1, 1) and (2, 1) make the block 2 wide, so its entry
  // (1, 0, 1) is cell (2, 1) on layer 1, tile 9.
  key(ALLEGRO_KEY_C, {ALLEGRO_KEY_RCTRL});
  EXPECT_TRUE(Access::marquee(ed()).clipboardFull);
  EXPECT_EQ(Access::marquee(ed()).block.width(), 2);
  EXPECT_EQ(Access::marquee(ed()).block.depth(), 1);
  EXPECT_EQ(tool(), TOOL_MARQUEE);
  EXPECT_EQ(number(1, 1), 1);

  key(ALLEGRO_KEY_X, {ALLEGRO_KEY_LSHIFT, ALLEGRO_KEY_LCTRL});
  EXPECT_EQ(Access::marquee(ed()).block.depth(), 2);
  for (int c : {1, 2})
    for (int layer : {0, 1}) EXPECT_EQ(number(c, 1, layer), -1) << c << "," << layer;
  EXPECT_EQ(Access::marquee(ed()).block.entry(1, 0, 1).number, 9);

  key(ALLEGRO_KEY_C);
  EXPECT_EQ(tool(), TOOL_CLEAR);
}

// The same key does two jobs: with Ctrl it pastes and keeps the marquee tool, without it the layer
// mover is chosen.
TEST_F(InputTest, PasteKeyNeedsCtrl) {
  put(1, 1, 0, 1);
  chooseTool(TOOL_MARQUEE);
  stroke(1, 1);
  key(ALLEGRO_KEY_C, {ALLEGRO_KEY_LCTRL});
  ASSERT_FALSE(ed().is_marquee_floating());
  key(ALLEGRO_KEY_V, {ALLEGRO_KEY_RCTRL});
  EXPECT_TRUE(ed().is_marquee_floating());
  EXPECT_EQ(tool(), TOOL_MARQUEE);
  key(ALLEGRO_KEY_V);
  EXPECT_EQ(tool(), TOOL_LAYER_MOVER);
}

TEST_F(InputTest, DeleteKeyThrowsAFloatingBlockAwayInOneStep) {
  put(1, 1, 0, 1);
  put(1, 1, 1, 2);
  chooseTool(TOOL_MARQUEE);
  stroke(1, 1);
  key(ALLEGRO_KEY_C, {ALLEGRO_KEY_LCTRL});
  ed().paste();
  ASSERT_TRUE(ed().is_marquee_floating());
  // Makes the map differ from the block, so that a Delete which wrote the block down or cleared
  // the cells beneath it would be noticed. The 3 and the 2 must both survive, even with Shift
  // held.
  put(1, 1, 0, 3);  // the map under the block no longer holds what the block does
  const size_t steps = ed().undoCount();
  key(ALLEGRO_KEY_DELETE, {ALLEGRO_KEY_LSHIFT});
  EXPECT_EQ(ed().undoCount(), steps + 1);
  EXPECT_FALSE(ed().is_marquee_floating());
  EXPECT_EQ(number(1, 1, 0), 3);
  EXPECT_EQ(number(1, 1, 1), 2);

  // The second half is the ordinary case: with no block floating, Delete empties the marked cell
  // of the map, again as one undo step.
  put(1, 1, 0, 1);
  key(ALLEGRO_KEY_Q);
  stroke(1, 1);
  const size_t before = ed().undoCount();
  key(ALLEGRO_KEY_DELETE);
  EXPECT_EQ(ed().undoCount(), before + 1);
  EXPECT_EQ(number(1, 1, 0), -1);
}

struct ColumnRowKey {
  std::string name;
  int key;
  int modifier;
  int width, height;  // of the map afterwards
  // -1 means the marker's own column or row was deleted, and its position is then not checked.
  int markerColumn, markerRow;  // where the marker placed at (3, 2) ends up
};

// Each row presses its key twice, first with the pointer beside the map and then on (3, 2). The
// final undo count of 1 thus also confirms that the first press recorded nothing.
class ColumnRowKeyTest : public InputTest, public ::testing::WithParamInterface<ColumnRowKey> {};

// The pointer is first beside the 6 x 5 map, where the keys do nothing, then on cell (3, 2).
TEST_P(ColumnRowKeyTest, ActsOnlyOnTheCellUnderThePointer) {
  const ColumnRowKey& row = GetParam();
  put(3, 2, 0, 6);
  move(8, 2);
  key(row.key, {row.modifier});
  EXPECT_EQ(ed().getWidth(), 6);
  EXPECT_EQ(ed().getHeight(), 5);
  EXPECT_EQ(ed().undoCount(), 0u);

  move(3, 2);
  key(row.key, {row.modifier});
  EXPECT_EQ(ed().getWidth(), row.width);
  EXPECT_EQ(ed().getHeight(), row.height);
  if (row.markerColumn >= 0) {
    EXPECT_EQ(number(row.markerColumn, row.markerRow), 6);
  }
  EXPECT_EQ(ed().undoCount(), 1u);
}

// Inserting before the pointer's cell pushes the marker from column 3 to 4 or from row 2 to 3,
// while inserting after leaves it in place. X and Y delete here because Alt or AltGr is held; with
// Ctrl they cut and redo.
INSTANTIATE_TEST_SUITE_P(
    Keys, ColumnRowKeyTest,
    ::testing::Values(
        ColumnRowKey{"CtrlLeftInsertsBefore", ALLEGRO_KEY_LEFT, ALLEGRO_KEY_LCTRL, 7, 5, 4, 2},
        ColumnRowKey{"CtrlRightInsertsAfter", ALLEGRO_KEY_RIGHT, ALLEGRO_KEY_RCTRL, 7, 5, 3, 2},
        ColumnRowKey{"AltXDeletes", ALLEGRO_KEY_X, ALLEGRO_KEY_ALT, 5, 5, -1, -1},
        ColumnRowKey{"CtrlUpInsertsAbove", ALLEGRO_KEY_UP, ALLEGRO_KEY_LCTRL, 6, 6, 3, 3},
        ColumnRowKey{"CtrlDownInsertsBelow", ALLEGRO_KEY_DOWN, ALLEGRO_KEY_LCTRL, 6, 6, 3, 2},
        ColumnRowKey{"AltGrYDeletes", ALLEGRO_KEY_Y, ALLEGRO_KEY_ALTGR, 6, 4, -1, -1}),
    [](const ::testing::TestParamInfo<ColumnRowKey>& row) { return row.param.name; });

// The pointer stays on (5, 4) between the two keys. The new column 6 and the new row 5 lie beyond
// the marker, so it keeps its place and the added cells are empty.
TEST_F(InputTest, CtrlRightAndDownOnTheLastColumnAndRowAppend) {
  put(5, 4, 0, 6);
  move(5, 4);
  key(ALLEGRO_KEY_RIGHT, {ALLEGRO_KEY_LCTRL});
  key(ALLEGRO_KEY_DOWN, {ALLEGRO_KEY_LCTRL});
  EXPECT_EQ(ed().getWidth(), 7);
  EXPECT_EQ(ed().getHeight(), 6);
  EXPECT_EQ(number(5, 4), 6);
  EXPECT_EQ(number(6, 4), -1);
  EXPECT_EQ(number(5, 5), -1);
}

struct LayerKey {
  std::string name;
  int key;
  std::vector<int> modifiers;
  bool allowed;     // General::can_add_and_delete_layers
  bool acts;
  int startLayer;
  int layers;       // afterwards, of the 2 there were
  int markerLayer;  // where the marker on the start layer ends up, -1 gone
};

// An open chooser stands in for the layer list on screen. A key that acts must close it, and one
// that does not must leave it open.
class LayerKeyTest : public InputTest, public ::testing::WithParamInterface<LayerKey> {};

TEST_P(LayerKeyTest, InsertsAndDeletesLayersAndClosesTheChooser) {
  const LayerKey& row = GetParam();
  // Set by each row, including those that allow the change, so no row depends on what an earlier
  // one left in this global.
  General::can_add_and_delete_layers = row.allowed;
  T_Combobox chooser(5, al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0));
  chooser.setNumItems(2);
  layerCombo = &chooser;
  chooser.mouseDown(0, 0, 0, 0, 1);
  ASSERT_TRUE(chooser.isOpen());
  ed().setLayer(row.startLayer);
  put(0, 0, row.startLayer, 6);

  key(row.key, row.modifiers);
  EXPECT_EQ(ed().getNumLayers(), row.layers);
  EXPECT_EQ(chooser.isOpen(), !row.acts);
  // Checks all remaining layers, so a marker that was copied or moved to a wrong layer fails too.
  // With markerLayer -1 no layer matches, and every one must be empty.
  for (int layer = 0; layer < ed().getNumLayers(); layer++)
    EXPECT_EQ(number(0, 0, layer), layer == row.markerLayer ? 6 : -1) << layer;
}

// Inserting before layer 1 pushes the marker to 2; inserting after a layer leaves it where it was.
// Alt+L on layer 0 takes the marker away with the layer. Holding Ctrl besides Alt, or no Alt at
// all, turns Up into something other than a layer key.
INSTANTIATE_TEST_SUITE_P(
    Keys, LayerKeyTest,
    ::testing::Values(
        LayerKey{"AltUpInsertsBefore", ALLEGRO_KEY_UP, {ALLEGRO_KEY_ALT}, true, true, 1, 3, 2},
        LayerKey{"AltDownInsertsAfter", ALLEGRO_KEY_DOWN, {ALLEGRO_KEY_ALT}, true, true, 0, 3, 0},
        LayerKey{"AltDownOnTheLastAppends", ALLEGRO_KEY_DOWN, {ALLEGRO_KEY_ALTGR}, true, true, 1, 3,
                 1},
        LayerKey{"AltLDeletes", ALLEGRO_KEY_L, {ALLEGRO_KEY_ALT}, true, true, 0, 1, -1},
        LayerKey{"CtrlAltUpIsNoLayerKey", ALLEGRO_KEY_UP, {ALLEGRO_KEY_ALT, ALLEGRO_KEY_LCTRL},
                 true, false, 0, 2, 0},
        LayerKey{"UpWithoutAltIsNoLayerKey", ALLEGRO_KEY_UP, {}, true, false, 0, 2, 0},
        LayerKey{"NotAllowedUp", ALLEGRO_KEY_UP, {ALLEGRO_KEY_ALT}, false, false, 0, 2, 0},
        LayerKey{"NotAllowedL", ALLEGRO_KEY_L, {ALLEGRO_KEY_ALT}, false, false, 0, 2, 0}),
    [](const ::testing::TestParamInfo<LayerKey>& row) { return row.param.name; });

TEST_F(InputTest, UndoAndRedoKeysCloseTheLayerChooser) {
  T_Combobox chooser(5, al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0));
  layerCombo = &chooser;
  choose(1, 0, 1, 1);
  stroke(0, 0);
  chooser.mouseDown(0, 0, 0, 0, 1);
  key(ALLEGRO_KEY_Z);  // without Ctrl nothing
  EXPECT_EQ(number(0, 0), 1);
  EXPECT_TRUE(chooser.isOpen());
  key(ALLEGRO_KEY_Z, {ALLEGRO_KEY_LCTRL});
  EXPECT_EQ(number(0, 0), -1);
  EXPECT_FALSE(chooser.isOpen());

  // The clock stands still unless told otherwise, so time is moved on by hand before the chooser
  // is pressed open a second time.
  timing::advanceTestClock(1.0);
  chooser.mouseDown(0, 0, 0, 0, 1);
  ASSERT_TRUE(chooser.isOpen());
  key(ALLEGRO_KEY_Y, {ALLEGRO_KEY_RCTRL});
  EXPECT_EQ(number(0, 0), 1);
  EXPECT_FALSE(chooser.isOpen());
}

TEST_F(InputTest, CtrlSSavesThenRefreshesTheTitle) {
  chooseFormat(LEVEL_TYPE_TAGGED);
  const std::string file = path("level.qv2");
  // With a save name already set, Ctrl+S writes to that file without asking, which the empty list
  // of fileDialog calls confirms. Adding Shift asks for a name even so, and the file chosen
  // becomes the operating file.
  ed().setLastSaveName(file);
  queue = al_create_event_queue();
  ALLEGRO_EVENT_SOURCE source;
  al_init_user_event_source(&source);
  al_register_event_source(queue, &source);
  ALLEGRO_EVENT pending{};
  pending.user.type = 1024;
  // One waiting event is left in the editor's global queue; after the save the queue must be
  // empty.
  al_emit_user_event(&source, &pending, nullptr);

  key(ALLEGRO_KEY_S, {ALLEGRO_KEY_LCTRL});
  EXPECT_FALSE(readFile(file).empty());
  EXPECT_TRUE(ui.calls("fileDialog").empty());
  EXPECT_TRUE(al_is_event_queue_empty(queue));

  ui.answerDialogs({{path("other.qv2")}});
  key(ALLEGRO_KEY_S, {ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_LSHIFT});
  EXPECT_EQ(ui.calls("fileDialog").size(), 1u);
  EXPECT_FALSE(readFile(path("other.qv2")).empty());
  EXPECT_EQ(ed().getOperatingFilename(), "other.qv2");

  // The queue goes before the source registered with it. The global pointer itself is nulled in
  // TearDown.
  al_destroy_event_queue(queue);
  al_destroy_user_event_source(&source);
}

TEST_F(InputTest, SelectionKeysAndTheVisibilityKey) {
  chooseTool(TOOL_PENCIL);
  key(ALLEGRO_KEY_A);
  EXPECT_FALSE(ed().is_marquee_marked());
  key(ALLEGRO_KEY_A, {ALLEGRO_KEY_LCTRL});
  EXPECT_TRUE(ed().is_marquee_marked());
  // 6 * 5 = 30, every cell of the map. Inverting a full selection then leaves 0 cells.
  EXPECT_EQ(Access::selectedCount(ed()), 30);
  key(ALLEGRO_KEY_I, {ALLEGRO_KEY_LCTRL});  // invert needs Shift as well
  EXPECT_EQ(Access::selectedCount(ed()), 30);
  key(ALLEGRO_KEY_I, {ALLEGRO_KEY_LCTRL, ALLEGRO_KEY_RSHIFT});
  EXPECT_EQ(Access::selectedCount(ed()), 0);
  key(ALLEGRO_KEY_D, {ALLEGRO_KEY_RCTRL});
  EXPECT_FALSE(ed().is_marquee_marked());

  // T switches only the current layer, so layer 0 must stay visible; with Ctrl held it does
  // nothing.
  ed().setLayer(1);
  key(ALLEGRO_KEY_T, {ALLEGRO_KEY_LCTRL});
  EXPECT_TRUE(ed().isVisible(1));
  key(ALLEGRO_KEY_T);
  EXPECT_FALSE(ed().isVisible(1));
  EXPECT_TRUE(ed().isVisible(0));
}

TEST_F(InputTest, RecordAndGroupKeys) {
  // R switches recording whether or not Ctrl is held, so the second press stops what the first one
  // started.
  key(ALLEGRO_KEY_R, {ALLEGRO_KEY_LCTRL});
  EXPECT_TRUE(ed().getRecording());
  key(ALLEGRO_KEY_R);
  EXPECT_FALSE(ed().getRecording());

  ed().set_group_type(4);
  key(ALLEGRO_KEY_G);  // nothing marked
  EXPECT_TRUE(ed().getGroups().empty());
  chooseTool(TOOL_MARQUEE);
  press(1, 1);
  move(2, 3);
  release();
  key(ALLEGRO_KEY_G);
  ASSERT_EQ(ed().getGroups().size(), 1u);
  // The group takes the type set above, 4, and the corners of the marked rectangle, (1, 1) and (2,
  // 3). With nothing marked, the earlier G made no group.
  EXPECT_EQ(ed().getGroups()[0], (MapGroup{4, 0, 1, 1, 2, 3}));
  key(ALLEGRO_KEY_G, {ALLEGRO_KEY_ALTGR});
  EXPECT_TRUE(ed().getGroups().empty());
}

TEST_F(InputTest, LeavingTheLayerMoverEmptiesTheMovedCells) {
  put(1, 1, 0, 6);
  key(ALLEGRO_KEY_V);
  ed().setLayer(1);
  ed().setMoverDestLayer(1);
  // Tile 6 starts on layer 0 and ends on the destination layer 1. From then on getTile reports the
  // cell as moved, until the list of moved cells is emptied.
  stroke(1, 1);
  bool moved = false;
  ed().getTile(1, 1, 1, nullptr, nullptr, nullptr, &moved);
  ASSERT_TRUE(moved);
  EXPECT_EQ(number(1, 1, 1), 6);

  // This also hides layer 1, the current one, and getTile still reports the moved cell there.
  key(ALLEGRO_KEY_T);  // a key that keeps the tool keeps the cells
  ed().getTile(1, 1, 1, nullptr, nullptr, nullptr, &moved);
  EXPECT_TRUE(moved);

  key(ALLEGRO_KEY_W);
  EXPECT_TRUE(Access::movedCells(ed()).empty());
  ed().getTile(1, 1, 1, nullptr, nullptr, nullptr, &moved);
  EXPECT_FALSE(moved);
}

TEST_F(InputTest, SelectAllFromTheMoverAlsoEmptiesTheMovedCells) {
  key(ALLEGRO_KEY_V);
  // Fills the list directly, without a real move, because only its being emptied matters here.
  // Ctrl+A switches to the marquee tool, so it has to clean up like a tool key does.
  Access::movedCells(ed()).push_back({1, 1});
  key(ALLEGRO_KEY_A, {ALLEGRO_KEY_LCTRL});
  EXPECT_EQ(tool(), TOOL_MARQUEE);
  EXPECT_TRUE(Access::movedCells(ed()).empty());
}

}  // namespace
