// Clone, macro recording and replay, the layer mover and groups, driven the way the window
// drives the editor: pointer events in content pixels, keys with modifiers held in the
// toolkit's key state, and the shell's copy of the tile selector and layer chooser into the
// editor before each event.
#include <allegro5/allegro.h>

#include <array>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "editor_fixture.h"
#include "shell/general/general.h"
#include "vela/vela.h"
#include "widgets/combobox.h"
#include "widgets/tileselector.h"

namespace {

constexpr int kSheetColumns = 8;
constexpr int kSheetRows = 6;

template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& c) {
  return c.param.name;
}

void sendKey(ALLEGRO_EVENT_TYPE type, int keyCode) {
  ALLEGRO_EVENT event{};
  event.type = type;
  event.keyboard.type = type;
  event.keyboard.keycode = keyCode;
  vela::handleEvent(&event);
}

class MacroMoverTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    vela::init(nullptr);
    vela::clearKeyState();
    addSheet(kSheetColumns * 16, kSheetRows * 16);
    blank.reset(kSheetRows, kSheetColumns, 1);
    editor = std::make_unique<T_Leveleditor>(nullptr, General::startLayers, &selector);
    layerCombo = &combo;
    combo.setNumItems(ed().getNumLayers());
  }
  void TearDown() override {
    layerCombo = nullptr;
    blank.reset(0, 0, 0);
    vela::clearKeyState();
    vela::shutdown();
    EditorTest::TearDown();
  }

  // What the shell hands the editor before every event.
  void beforeEvent() {
    if (std::string(ed().getTool()) == "Layer Mover") ed().setMoverDestLayer(combo.getSelected());
    int sx = 0;
    int sy = 0;
    selector.getSelected(&sx, &sy, nullptr, nullptr);
    ed().setTile(kSheetColumns * sy + sx);
    ed().setSheet(0);
  }

  static int pixel(int cell) { return cell * General::tileSize * General::scale + 5; }
  void move(int column, int row) {
    beforeEvent();
    ed().mouseMove(pixel(column), pixel(row), 0, 0);
  }
  void press(int column, int row, int button = 1) {
    move(column, row);
    beforeEvent();
    ed().mouseDown(pixel(column), pixel(row), 0, 0, button);
  }
  void release() {
    beforeEvent();
    ed().mouseUp(0, 0, 0, 0, 1);
  }
  // A press at the first cell, moves over the others, a release.
  void stroke(std::initializer_list<std::pair<int, int>> cells) {
    bool first = true;
    for (auto [column, row] : cells) {
      if (first)
        press(column, row);
      else
        move(column, row);
      first = false;
    }
    release();
  }
  void key(int keyCode, std::initializer_list<int> held = {}) {
    for (int k : held) sendKey(ALLEGRO_EVENT_KEY_DOWN, k);
    beforeEvent();
    ed().keyDown(keyCode);
    for (int k : held) sendKey(ALLEGRO_EVENT_KEY_UP, k);
  }
  void pick(int column, int row) { selector.setSelected(column, row, 1, 1); }
  // The layer chooser's callback: the chosen layer becomes current.
  void chooseLayer(int layer) {
    combo.setSelected(layer);
    ed().setLayer(layer);
  }

  int numberAt(int column, int row, int layer) { return grid().at(column, row, layer).number; }
  int filledCells() {
    int n = 0;
    for (const MapTile& t : grid().records()) n += t.number >= 0 ? 1 : 0;
    return n;
  }
  bool movedAt(int column, int row, int layer) {
    bool moved = false;
    ed().getTile(column, row, layer, nullptr, nullptr, nullptr, &moved);
    return moved;
  }
  static int number(int column, int row) { return column + kSheetColumns * row; }

  T_Tileselector selector{nullptr};
  T_Combobox combo{7, al_map_rgb(0, 216, 255), al_map_rgb(0, 0, 0), al_map_rgb(0, 162, 191)};
};

// ---------------------------------------------------------------------------------------
// Clone

struct CloneCase {
  const char* name;
  int selX, selY;      // tile selected when the press begins
  int pressX, pressY;  // map cells
  int dragX, dragY;
  int sourceX, sourceY;  // sheet tile expected at the drag cell
};

class CloneTest : public MacroMoverTest, public ::testing::WithParamInterface<CloneCase> {};

TEST_P(CloneTest, DragTakesTheSheetTileAtTheSameOffset) {
  const CloneCase& p = GetParam();
  move(p.pressX, p.pressY);  // K needs the pointer to have been over the map
  key(ALLEGRO_KEY_K);
  pick(p.selX, p.selY);
  press(p.pressX, p.pressY);
  EXPECT_EQ(numberAt(p.pressX, p.pressY, 0), number(p.selX, p.selY));

  move(p.dragX, p.dragY);
  const MapTile& t = grid().at(p.dragX, p.dragY, 0);
  EXPECT_EQ(t.number, number(p.sourceX, p.sourceY));
  EXPECT_EQ(t.x, p.sourceX);
  EXPECT_EQ(t.y, p.sourceY);
  EXPECT_EQ(t.sheet, 0);
  int sx = -1, sy = -1, sw = -1, sh = -1;
  selector.getSelected(&sx, &sy, &sw, &sh);
  EXPECT_EQ(std::vector<int>({sx, sy, sw, sh}), std::vector<int>({p.sourceX, p.sourceY, 1, 1}));
  release();
  EXPECT_EQ(ed().undoCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, CloneTest,
    ::testing::Values(CloneCase{"RightAndUp", 2, 3, 10, 10, 12, 9, 4, 2},
                      CloneCase{"TwoLeftOfTheFirstColumnWraps", 0, 0, 10, 10, 8, 10, 6, 0},
                      CloneCase{"PastTheLastRowWraps", 1, 5, 3, 3, 3, 4, 1, 0},
                      CloneCase{"AboveTheFirstRowWraps", 4, 0, 3, 3, 2, 2, 3, 5},
                      CloneCase{"AFullSheetWidthComesBack", 2, 1, 0, 0, 8, 0, 2, 1}),
    caseName<CloneCase>);

// A drag that was not begun with the clone tool has no press to measure from.
TEST_F(MacroMoverTest, CloneChosenInTheMiddleOfADragWritesTheSelectedTile) {
  pick(3, 1);
  press(5, 5);
  key(ALLEGRO_KEY_K);
  move(7, 6);
  release();
  EXPECT_EQ(numberAt(7, 6, 0), number(3, 1));
  int sx = -1;
  selector.getSelected(&sx, nullptr, nullptr, nullptr);
  EXPECT_EQ(sx, 3);
}

// ---------------------------------------------------------------------------------------
// Macros

struct OffsetCase {
  const char* name;
  std::vector<std::pair<int, int>> recorded;  // the steps' cells, with tiles (1, 0), (2, 0), ...
  int atX, atY;                               // where the replay is pressed
  std::vector<std::pair<int, int>> replayed;  // where each step lands
};

class ReplayOffsetTest : public MacroMoverTest, public ::testing::WithParamInterface<OffsetCase> {};

// Each step is measured from the first one, its column from the first column and its row from
// the first row, and goes to the layer it was recorded on.
TEST_P(ReplayOffsetTest, RepeatsTheStepsAtTheSameOffsetsOnTheirLayer) {
  const OffsetCase& p = GetParam();
  chooseLayer(1);
  key(ALLEGRO_KEY_R);
  ASSERT_TRUE(ed().getRecording());
  for (size_t i = 0; i < p.recorded.size(); i++) {
    pick(static_cast<int>(i) + 1, 0);
    stroke({p.recorded[i]});
  }
  key(ALLEGRO_KEY_R);
  ASSERT_FALSE(ed().getRecording());

  chooseLayer(0);
  key(ALLEGRO_KEY_M);
  pick(7, 5);  // what the selector shows at replay time does not matter
  stroke({{p.atX, p.atY}});

  for (size_t i = 0; i < p.replayed.size(); i++) {
    const auto [column, row] = p.replayed[i];
    EXPECT_EQ(numberAt(column, row, 1), number(static_cast<int>(i) + 1, 0)) << i;
  }
  EXPECT_EQ(filledCells(), 6);
}

// A first step off the diagonal tells the column offset from the row offset.
INSTANTIATE_TEST_SUITE_P(
    Starts, ReplayOffsetTest,
    ::testing::Values(OffsetCase{"OnTheDiagonal", {{2, 2}, {3, 2}, {3, 4}}, 10, 10,
                                 {{10, 10}, {11, 10}, {11, 12}}},
                      OffsetCase{"OffTheDiagonal", {{2, 5}, {3, 6}, {2, 7}}, 10, 4,
                                 {{10, 4}, {11, 5}, {10, 6}}}),
    caseName<OffsetCase>);

TEST_F(MacroMoverTest, BlockPencilStepsReplayTheirOwnTiles) {
  key(ALLEGRO_KEY_R);
  selector.setSelected(2, 3, 2, 2);
  stroke({{4, 4}});
  key(ALLEGRO_KEY_R);

  key(ALLEGRO_KEY_M);
  pick(0, 0);
  stroke({{0, 10}});
  EXPECT_EQ(numberAt(0, 10, 0), number(2, 3));
  EXPECT_EQ(numberAt(1, 10, 0), number(3, 3));
  EXPECT_EQ(numberAt(0, 11, 0), number(2, 4));
  EXPECT_EQ(numberAt(1, 11, 0), number(3, 4));
}

// The clear step was recorded without Shift; Shift held during the replay clears every layer.
TEST_F(MacroMoverTest, ReplayReadsTheModifiersHeldWhenItRuns) {
  key(ALLEGRO_KEY_C);
  key(ALLEGRO_KEY_R);
  stroke({{0, 0}});
  key(ALLEGRO_KEY_R);
  for (int k = 0; k < 4; k++) {
    grid().at(5, 5, k) = tile(1, 0, kSheetColumns);
    grid().at(6, 6, k) = tile(1, 0, kSheetColumns);
  }

  key(ALLEGRO_KEY_M);
  stroke({{5, 5}});
  EXPECT_EQ(numberAt(5, 5, 0), -1);
  EXPECT_EQ(numberAt(5, 5, 1), 1);

  sendKey(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_LSHIFT);
  stroke({{6, 6}});
  sendKey(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_LSHIFT);
  for (int k = 0; k < 4; k++) EXPECT_EQ(numberAt(6, 6, k), -1) << k;
}

TEST_F(MacroMoverTest, EmptyRecordingReplaysNothing) {
  key(ALLEGRO_KEY_R);
  key(ALLEGRO_KEY_R);
  key(ALLEGRO_KEY_M);
  stroke({{4, 4}, {5, 4}});
  EXPECT_EQ(grid(), TileGrid(20, 20, 4));
  EXPECT_FALSE(ed().getChanged());
}

// Starting a new recording discards the old steps, even if the new one stays empty.
TEST_F(MacroMoverTest, NewRecordingDiscardsTheLastOne) {
  key(ALLEGRO_KEY_R);
  stroke({{1, 1}});
  key(ALLEGRO_KEY_R);
  key(ALLEGRO_KEY_R);
  key(ALLEGRO_KEY_R);
  key(ALLEGRO_KEY_M);
  stroke({{8, 8}});
  EXPECT_EQ(filledCells(), 1);
}

struct EdgeCase {
  const char* name;
  int atX, atY;
  std::vector<std::pair<int, int>> written;
};

class ReplayEdgeTest : public MacroMoverTest, public ::testing::WithParamInterface<EdgeCase> {};

// Steps recorded at (5, 5), (4, 5) and (6, 6): offsets (0, 0), (-1, 0), (1, 1).
TEST_P(ReplayEdgeTest, OnlyStepsInsideTheMapAreWritten) {
  const EdgeCase& p = GetParam();
  key(ALLEGRO_KEY_R);
  for (auto [column, row] : {std::pair{5, 5}, {4, 5}, {6, 6}}) stroke({{column, row}});
  key(ALLEGRO_KEY_R);
  Access::tiles(ed()) = TileGrid(20, 20, 4);

  key(ALLEGRO_KEY_M);
  stroke({{p.atX, p.atY}});
  for (auto [column, row] : p.written) EXPECT_EQ(numberAt(column, row, 0), 0) << column << "," << row;
  EXPECT_EQ(filledCells(), static_cast<int>(p.written.size()));
}

INSTANTIATE_TEST_SUITE_P(
    MapEdges, ReplayEdgeTest,
    ::testing::Values(EdgeCase{"Inside", 10, 10, {{10, 10}, {9, 10}, {11, 11}}},
                      EdgeCase{"LeftEdge", 0, 3, {{0, 3}, {1, 4}}},
                      EdgeCase{"BottomRightCorner", 19, 19, {{19, 19}, {18, 19}}}),
    caseName<EdgeCase>);

// A step recorded on a layer that has since been deleted is skipped; the others still run.
// That holds for the tools that would not write the step's layer itself too: the solids of a
// format with one solids layer are on layer 0, and a clear with Shift empties every layer.
TEST_F(MacroMoverTest, StepsOfADeletedLayerAreSkipped) {
  struct Row {
    const char* name;
    int toolKey;
    bool shift;
    bool oneSolidsLayer;
    std::array<int, 3> liveNumbers;  // (11, 10) on each layer after the layer-0 step
    int liveSolid;                   // and its layer-0 solid flag
  };
  const Row rows[] = {{"pencil", ALLEGRO_KEY_P, false, false, {0, 1, 1}, 0},
                      {"solids", ALLEGRO_KEY_S, false, true, {1, 1, 1}, 1},
                      {"clear with Shift", ALLEGRO_KEY_C, true, false, {-1, -1, -1}, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    one_solids_layer = row.oneSolidsLayer;
    resizeMap(20, 20, 4);
    key(row.toolKey);
    key(ALLEGRO_KEY_R);
    chooseLayer(3);
    stroke({{2, 2}});
    chooseLayer(0);
    stroke({{3, 2}});
    key(ALLEGRO_KEY_R);
    ed().deleteLayer(3);
    for (int k = 0; k < 3; k++) {
      grid().at(10, 10, k) = tile(1, 0, kSheetColumns);
      grid().at(11, 10, k) = tile(1, 0, kSheetColumns);
    }

    key(ALLEGRO_KEY_M);
    if (row.shift) sendKey(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_LSHIFT);
    stroke({{10, 10}});
    if (row.shift) sendKey(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_LSHIFT);
    for (int k = 0; k < 3; k++) {
      EXPECT_EQ(grid().at(10, 10, k), tile(1, 0, kSheetColumns)) << k;
      EXPECT_EQ(numberAt(11, 10, k), row.liveNumbers[k]) << k;
    }
    EXPECT_EQ(grid().at(11, 10, 0).solid, row.liveSolid);
  }
}

// ---------------------------------------------------------------------------------------
// Layer mover

TEST_F(MacroMoverTest, MoverMovesEachCellOnce) {
  grid().at(4, 4, 0) = tile(number(5, 1), 0, kSheetColumns, true);
  key(ALLEGRO_KEY_V);
  EXPECT_STREQ(ed().getTool(), "Layer Mover");
  chooseLayer(2);

  stroke({{4, 4}, {5, 4}});
  EXPECT_EQ(numberAt(4, 4, 2), number(5, 1));
  EXPECT_EQ(grid().at(4, 4, 2).x, 5);
  EXPECT_EQ(grid().at(4, 4, 2).y, 1);
  EXPECT_EQ(grid().at(4, 4, 2).sheet, 0);
  EXPECT_EQ(numberAt(4, 4, 0), -1);
  EXPECT_EQ(grid().at(4, 4, 0).sheet, -1);
  EXPECT_EQ(grid().at(4, 4, 0).solid, 1);  // solid flags stay on their layers
  EXPECT_EQ(grid().at(4, 4, 2).solid, 0);
  EXPECT_TRUE(movedAt(4, 4, 2));
  EXPECT_FALSE(movedAt(4, 4, 0));
  EXPECT_TRUE(ed().getChanged());

  // Back over the cell in a new drag: it was moved already.
  grid().at(4, 4, 0) = tile(number(1, 1), 0, kSheetColumns);
  stroke({{5, 4}, {4, 4}});
  EXPECT_EQ(numberAt(4, 4, 0), number(1, 1));
  EXPECT_EQ(numberAt(4, 4, 2), number(5, 1));

  // V starts over.
  key(ALLEGRO_KEY_V);
  EXPECT_FALSE(movedAt(4, 4, 2));
  EXPECT_TRUE(Access::movedCells(ed()).empty());
}

TEST_F(MacroMoverTest, EmptySourceCellIsNotMarkedAsMoved) {
  key(ALLEGRO_KEY_V);
  chooseLayer(2);
  press(6, 6);
  EXPECT_FALSE(ed().getChanged());
  EXPECT_TRUE(Access::movedCells(ed()).empty());

  // The tile arriving later in the same drag is still moved.
  grid().at(6, 6, 0) = tile(3, 0, kSheetColumns);
  move(6, 6);
  release();
  EXPECT_EQ(numberAt(6, 6, 2), 3);
  EXPECT_EQ(numberAt(6, 6, 0), -1);
}

// Straight after V the layer chooser still names the source layer.
TEST_F(MacroMoverTest, MoverOntoItsOwnLayerLeavesTheTilesWhereTheyAre) {
  grid().at(2, 2, 1) = tile(3, 0, kSheetColumns, true);
  grid().at(3, 2, 1) = tile(4, 0, kSheetColumns);
  chooseLayer(1);
  key(ALLEGRO_KEY_V);
  const TileGrid before = grid();
  const size_t steps = ed().undoCount();

  stroke({{2, 2}, {3, 2}, {4, 2}, {2, 2}});
  EXPECT_EQ(grid(), before);
  EXPECT_FALSE(ed().getChanged());
  EXPECT_EQ(ed().undoCount(), steps + 1);
  EXPECT_TRUE(movedAt(2, 2, 1));
  EXPECT_TRUE(movedAt(3, 2, 1));
  EXPECT_FALSE(movedAt(4, 2, 1)) << "an empty cell is not moved";

  // Another destination chosen afterwards: the layer changed, so the cells move as usual.
  chooseLayer(2);
  stroke({{2, 2}});
  EXPECT_EQ(numberAt(2, 2, 2), 3);
  EXPECT_EQ(numberAt(2, 2, 1), -1);
  EXPECT_TRUE(ed().getChanged());
}

// Until the shell has handed over a destination the mover writes nothing.
TEST_F(MacroMoverTest, MoverWithoutADestinationDoesNothing) {
  grid().at(2, 2, 0) = tile(3, 0, kSheetColumns);
  key(ALLEGRO_KEY_V);
  ed().mouseMove(pixel(2), pixel(2), 0, 0);
  ed().mouseDown(pixel(2), pixel(2), 0, 0, 1);
  ed().mouseUp(0, 0, 0, 0, 1);
  EXPECT_EQ(numberAt(2, 2, 0), 3);
  EXPECT_TRUE(Access::movedCells(ed()).empty());
}

TEST_F(MacroMoverTest, ChangingLayerOrToolForgetsTheMovedCells) {
  grid().at(1, 1, 0) = tile(3, 0, kSheetColumns);
  grid().at(2, 1, 0) = tile(3, 0, kSheetColumns);
  key(ALLEGRO_KEY_V);
  chooseLayer(2);
  stroke({{1, 1}});
  chooseLayer(3);
  EXPECT_TRUE(Access::movedCells(ed()).empty());

  stroke({{2, 1}});
  ASSERT_EQ(Access::movedCells(ed()).size(), 1u);
  key(ALLEGRO_KEY_P);
  EXPECT_TRUE(Access::movedCells(ed()).empty());
}

// ---------------------------------------------------------------------------------------
// Groups

class GroupKeyTest : public MacroMoverTest {
 protected:
  // Marks the rectangle (2, 3) .. (4, 5) with the marquee.
  void markRectangle() {
    key(ALLEGRO_KEY_Q);
    stroke({{2, 3}, {4, 5}});
    ASSERT_TRUE(ed().is_marquee_marked());
    Access::changed(ed()) = false;
  }
  size_t undoSteps() { return ed().undoCount(); }
};

TEST_F(GroupKeyTest, GroupTypeZeroAddsNothingButMarksTheMapChanged) {
  markRectangle();
  const size_t steps = undoSteps();
  key(ALLEGRO_KEY_G);
  EXPECT_TRUE(ed().getGroups().empty());
  EXPECT_TRUE(ed().getChanged());
  EXPECT_EQ(undoSteps(), steps);
}

TEST_F(GroupKeyTest, GTwiceRetypesAndAltGRemoves) {
  markRectangle();
  chooseLayer(2);
  const size_t steps = undoSteps();
  ed().set_group_type(4);
  key(ALLEGRO_KEY_G);
  ed().set_group_type(9);
  key(ALLEGRO_KEY_G);
  EXPECT_EQ(ed().getGroups(), (std::vector<MapGroup>{{9, 2, 2, 3, 3, 3}}));

  Access::changed(ed()) = false;
  key(ALLEGRO_KEY_G, {ALLEGRO_KEY_ALT});
  EXPECT_TRUE(ed().getGroups().empty());
  EXPECT_TRUE(ed().getChanged());
  EXPECT_EQ(undoSteps(), steps);

  // Nothing left to remove: still marked changed.
  Access::changed(ed()) = false;
  key(ALLEGRO_KEY_G, {ALLEGRO_KEY_ALTGR});
  EXPECT_TRUE(ed().getChanged());
}

// Groups read from a file can share a rectangle: only the first one is retyped or erased.
TEST_F(GroupKeyTest, OnlyTheFirstGroupOfTheRectangleCounts) {
  markRectangle();
  const std::vector<MapGroup> start{{1, 0, 0, 0, 1, 1}, {2, 0, 2, 3, 3, 3}, {3, 1, 2, 3, 3, 3}};
  Access::groups(ed()) = start;
  ed().set_group_type(16);
  key(ALLEGRO_KEY_G);
  EXPECT_EQ(ed().getGroups(),
            (std::vector<MapGroup>{{1, 0, 0, 0, 1, 1}, {16, 0, 2, 3, 3, 3}, {3, 1, 2, 3, 3, 3}}));
  key(ALLEGRO_KEY_G, {ALLEGRO_KEY_ALT});
  EXPECT_EQ(ed().getGroups(), (std::vector<MapGroup>{{1, 0, 0, 0, 1, 1}, {3, 1, 2, 3, 3, 3}}));
}

// The last cell taken out of a selection leaves it marked with an empty bounding box.
TEST_F(GroupKeyTest, EmptyBoundingBoxNamesNoGroup) {
  key(ALLEGRO_KEY_Q);
  stroke({{6, 6}});
  sendKey(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_ALT);
  stroke({{6, 6}});
  sendKey(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_ALT);
  ASSERT_TRUE(ed().is_marquee_marked());
  Access::changed(ed()) = false;

  ed().set_group_type(2);
  key(ALLEGRO_KEY_G);
  EXPECT_TRUE(ed().getGroups().empty());
  EXPECT_TRUE(ed().getChanged());

  Access::groups(ed()) = {{1, 0, 6, 6, 1, 1}};
  key(ALLEGRO_KEY_G, {ALLEGRO_KEY_ALT});
  EXPECT_EQ(ed().getGroups().size(), 1u);
}

TEST_F(GroupKeyTest, NoSelectionNoGroupAndNoChange) {
  ed().set_group_type(2);
  key(ALLEGRO_KEY_G);
  EXPECT_TRUE(ed().getGroups().empty());
  EXPECT_FALSE(ed().getChanged());
}

}  // namespace
