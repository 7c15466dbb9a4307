// Inserting and deleting rows, columns and layers: limits and their boxes, groups, selection
// counters, the layer lists, the all-layers clipboard, the layer chooser and the undo step.
#include <allegro5/allegro.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "widgets/combobox.h"

namespace {

template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& c) {
  return c.param.name;
}

// +1 when an enable of `id` is queued, -1 for a disable, 0 for neither.
int queuedMenuChange(int id) {
  auto has = [id](const std::vector<EnableDisableMenuItem>& list) {
    return std::any_of(list.begin(), list.end(),
                       [id](const EnableDisableMenuItem& e) { return e.id == id; });
  };
  return has(enable_menu_items) ? 1 : has(disable_menu_items) ? -1 : 0;
}

class RowsLayersTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    layerCombo = &combo;
    combo.setNumItems(ed().getNumLayers());
    draw_solids.assign(ed().getNumLayers(), true);
    // Leave the queue to what the operation under test asks for.
    enable_menu_items.clear();
    disable_menu_items.clear();
  }
  void TearDown() override {
    layerCombo = nullptr;
    EditorTest::TearDown();
  }

  void select(int column, int row) { ed().sel(column, row); }
  bool selected(int column, int row) { return grid().at(column, row, 0).flags & TILE_SELECTED; }

  // The counters recomputed from the marks must match the kept ones.
  void expectCountersConsistent() {
    std::vector<int32_t> columns(ed().getWidth(), 0);
    std::vector<int32_t> rows(ed().getHeight(), 0);
    int32_t total = 0;
    for (int r = 0; r < ed().getHeight(); r++)
      for (int c = 0; c < ed().getWidth(); c++)
        if (selected(c, r)) {
          columns[c]++;
          rows[r]++;
          total++;
        }
    EXPECT_EQ(Access::selectedCount(ed()), total);
    EXPECT_EQ(Access::selectedInColumn(ed()), columns);
    EXPECT_EQ(Access::selectedInRow(ed()), rows);
  }

  T_Combobox combo{7, al_map_rgb(0, 216, 255), al_map_rgb(0, 0, 0), al_map_rgb(0, 162, 191)};
};

// ---------------------------------------------------------------------------------------
// Refusals

struct Refusal {
  const char* name;
  int width, height, layers;
  void (T_Leveleditor::*op)(int);
  int arg;
  const char* text;
};

class RefusalTest : public RowsLayersTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, ShowsItsBoxAndChangesNothing) {
  const Refusal& p = GetParam();
  resizeMap(p.width, p.height, p.layers);
  combo.setNumItems(p.layers);
  draw_solids.assign(p.layers, true);
  grid().at(0, 0, 0) = tile(3, 0, 8);
  Access::groups(ed()).push_back({1, 0, 0, 0, 1, 1});
  const TileGrid before = grid();
  enable_menu_items.clear();
  disable_menu_items.clear();

  (ed().*p.op)(p.arg);

  EXPECT_EQ(boxTexts(), std::vector<std::string>{std::string("Error|Invalid input!|") + p.text});
  EXPECT_EQ(grid(), before);
  EXPECT_EQ(ed().getNumLayers(), p.layers);
  EXPECT_EQ(ed().getGroups(), (std::vector<MapGroup>{{1, 0, 0, 0, 1, 1}}));
  EXPECT_EQ(draw_solids.size(), static_cast<size_t>(p.layers));
  EXPECT_EQ(combo.getSize(), p.layers);
  EXPECT_EQ(ed().undoCount(), 0u);
  EXPECT_FALSE(ed().getChanged());
  EXPECT_TRUE(enable_menu_items.empty());
  EXPECT_TRUE(disable_menu_items.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Limits, RefusalTest,
    ::testing::Values(
        Refusal{"InsertRowAt256Rows", 20, 256, 4, &T_Leveleditor::insertRow, 3,
                "Maps cannot be more than 256 rows high!"},
        Refusal{"AppendRowPast256Rows", 20, 300, 4, &T_Leveleditor::insertRow, -1,
                "Maps cannot be more than 256 rows high!"},
        Refusal{"InsertColumnAt256Columns", 256, 20, 4, &T_Leveleditor::insertColumn, 0,
                "Maps cannot be more than 256 columns wide!"},
        Refusal{"InsertLayerAt16Layers", 20, 20, 16, &T_Leveleditor::insertLayer, 0,
                "Maps cannot have more than 16 layers!"},
        Refusal{"DeleteOnlyLayer", 20, 20, 1, &T_Leveleditor::deleteLayer, 0,
                "Cannot delete the only layer!"},
        Refusal{"DeleteOnlyRow", 20, 1, 4, &T_Leveleditor::deleteRow, 0,
                "Cannot delete the only row!"},
        Refusal{"DeleteOnlyColumn", 1, 20, 4, &T_Leveleditor::deleteColumn, 0,
                "Cannot delete the only column!"}),
    caseName<Refusal>);

TEST_F(RowsLayersTest, FullMapTakesARowAgainAfterOneIsDeleted) {
  resizeMap(20, 256, 4);
  ed().deleteRow(100);
  ed().insertRow(100);
  EXPECT_TRUE(ui.boxes().empty());
  EXPECT_EQ(ed().getHeight(), 256);
}

TEST_F(RowsLayersTest, IndexPastTheMapDeletesNothingAndPushesNoStep) {
  ed().deleteRow(20);
  ed().deleteColumn(25);
  EXPECT_EQ(grid(), TileGrid(20, 20, 4));
  EXPECT_TRUE(ui.boxes().empty());
  EXPECT_EQ(ed().undoCount(), 0u);
  EXPECT_FALSE(ed().getChanged());
}

// ---------------------------------------------------------------------------------------
// Rows and columns: the grid, the counters and the undo step

TEST_F(RowsLayersTest, RowsAndColumnsMoveTheCellsAndTheCounters) {
  resizeMap(5, 4, 2);
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 5; c++) grid().at(c, r, 1) = tile(c + 10 * r, 0, 100);
  select(1, 1);
  select(3, 2);

  ed().insertRow(1);
  ed().insertColumn(-1);
  ASSERT_EQ(ed().getHeight(), 5);
  ASSERT_EQ(ed().getWidth(), 6);
  EXPECT_EQ(grid().at(1, 1, 1).number, -1);  // the new row
  EXPECT_EQ(grid().at(1, 2, 1).number, 11);
  EXPECT_EQ(grid().at(5, 2, 1).number, -1);  // the appended column
  EXPECT_TRUE(selected(1, 2));
  EXPECT_TRUE(selected(3, 3));
  expectCountersConsistent();

  ed().deleteColumn(0);
  ed().deleteRow(0);
  EXPECT_EQ(grid().at(0, 1, 1).number, 11);
  EXPECT_TRUE(selected(0, 1));
  EXPECT_TRUE(selected(2, 2));
  expectCountersConsistent();
  EXPECT_TRUE(ed().getChanged());
}

TEST_F(RowsLayersTest, DeletingARowDropsItsSelectionAndUpdatesTheMenu) {
  resizeMap(4, 3, 2);
  for (int c = 0; c < 3; c++) select(c, 1);
  select(0, 2);

  ed().deleteRow(1);
  EXPECT_EQ(Access::selectedCount(ed()), 1);
  expectCountersConsistent();
  EXPECT_EQ(queuedMenuChange(EDIT_COPY_ID), 1);
  EXPECT_EQ(queuedMenuChange(EDIT_SELECT_NONE_ID), 1);
  EXPECT_EQ(queuedMenuChange(EDIT_SELECT_ALL_ID), 1);

  ed().deleteRow(1);
  EXPECT_EQ(Access::selectedCount(ed()), 0);
  EXPECT_EQ(queuedMenuChange(EDIT_DELETE_ALL_ID), -1);
  EXPECT_EQ(queuedMenuChange(EDIT_SELECT_NONE_ID), -1);
}

// Select All goes off only while every cell of the map stays selected.
TEST_F(RowsLayersTest, DeletingAColumnOfAFullySelectedMapKeepsSelectAllOff) {
  resizeMap(3, 2, 1);
  for (int r = 0; r < 2; r++)
    for (int c = 0; c < 3; c++) select(c, r);
  ed().deleteColumn(2);
  EXPECT_EQ(Access::selectedCount(ed()), 4);
  expectCountersConsistent();
  EXPECT_EQ(queuedMenuChange(EDIT_SELECT_ALL_ID), -1);
  EXPECT_EQ(queuedMenuChange(EDIT_CUT_ID), 1);
}

TEST_F(RowsLayersTest, UndoingARowDeletionBringsTheRowBackUnselected) {
  resizeMap(4, 3, 2);
  grid().at(2, 1, 1) = tile(7, 0, 8);
  for (int c = 0; c < 3; c++) select(c, 1);

  ed().deleteRow(1);
  ASSERT_EQ(ed().undoCount(), 1u);
  ed().doUndo();
  ASSERT_EQ(ed().getHeight(), 3);
  EXPECT_EQ(grid().at(2, 1, 1).number, 7);
  EXPECT_FALSE(selected(0, 1));
  EXPECT_EQ(Access::selectedCount(ed()), 0);
  expectCountersConsistent();
}

TEST_F(RowsLayersTest, UndoingAColumnDeletionBringsItsSelectionBack) {
  resizeMap(4, 3, 2);
  grid().at(1, 2, 1) = tile(7, 0, 8);
  for (int r = 0; r < 3; r++) select(1, r);

  ed().deleteColumn(1);
  EXPECT_EQ(Access::selectedCount(ed()), 0);
  ASSERT_EQ(ed().undoCount(), 1u);
  ed().doUndo();
  ASSERT_EQ(ed().getWidth(), 4);
  EXPECT_EQ(grid().at(1, 2, 1).number, 7);
  EXPECT_TRUE(selected(1, 0));
  EXPECT_EQ(Access::selectedCount(ed()), 3);
  expectCountersConsistent();
}

TEST_F(RowsLayersTest, EverySuccessfulEditIsOneUndoStep) {
  ed().insertRow(0);
  ed().insertColumn(0);
  ed().deleteRow(0);
  ed().deleteColumn(0);
  ed().insertLayer(-1);
  ed().deleteLayer(0);
  EXPECT_EQ(ed().undoCount(), 6u);
  ed().doUndo();  // the layer deletion
  EXPECT_EQ(ed().getNumLayers(), 5);
}

// ---------------------------------------------------------------------------------------
// Groups

enum class Edit { InsertRow, DeleteRow, InsertColumn, DeleteColumn };

struct GroupCase {
  const char* name;
  Edit edit;
  int index;
  int start, extent;                // position and size along the edited axis
  int expectStart, expectExtent;
};

class GroupEditTest : public RowsLayersTest, public ::testing::WithParamInterface<GroupCase> {};

// The group spans the same cells on the other axis, which must stay as it is.
TEST_P(GroupEditTest, GroupFollowsTheGrid) {
  const GroupCase& p = GetParam();
  const bool rows = p.edit == Edit::InsertRow || p.edit == Edit::DeleteRow;
  MapGroup g{5, 1, 4, 4, 2, 2};
  (rows ? g.y : g.x) = p.start;
  (rows ? g.height : g.width) = p.extent;
  Access::groups(ed()) = {g};

  switch (p.edit) {
    case Edit::InsertRow: ed().insertRow(p.index); break;
    case Edit::DeleteRow: ed().deleteRow(p.index); break;
    case Edit::InsertColumn: ed().insertColumn(p.index); break;
    case Edit::DeleteColumn: ed().deleteColumn(p.index); break;
  }

  (rows ? g.y : g.x) = p.expectStart;
  (rows ? g.height : g.width) = p.expectExtent;
  // A group left without rows or columns could never be selected or removed: it goes.
  EXPECT_EQ(ed().getGroups(),
            p.expectExtent == 0 ? std::vector<MapGroup>{} : std::vector<MapGroup>{g});
}

// The group that went with its last row or column comes back with undo, in its place in the
// list; the others shrank or moved and come back as they were.
TEST_F(RowsLayersTest, UndoBringsBackAGroupThatLostItsLastLine) {
  const std::vector<MapGroup> groups = {
      {1, 0, 0, 0, 2, 2}, {2, 0, 3, 1, 1, 1}, {4, 0, 2, 1, 3, 1}, {8, 0, 1, 5, 3, 4}};
  for (bool rows : {true, false}) {
    SCOPED_TRACE(rows ? "row 1" : "column 3");
    Access::groups(ed()) = groups;
    std::vector<MapGroup> left;
    if (rows) {
      ed().deleteRow(1);
      left = {{1, 0, 0, 0, 2, 1}, {8, 0, 1, 4, 3, 4}};
    } else {
      ed().deleteColumn(3);
      left = {{1, 0, 0, 0, 2, 2}, {4, 0, 2, 1, 2, 1}, {8, 0, 1, 5, 2, 4}};
    }
    EXPECT_EQ(ed().getGroups(), left);
    ed().doUndo();
    EXPECT_EQ(ed().getGroups(), groups);
    ed().doRedo();
    EXPECT_EQ(ed().getGroups(), left);
    ed().doUndo();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GroupEditTest,
    ::testing::Values(GroupCase{"InsertAtItsTopMovesIt", Edit::InsertRow, 2, 2, 3, 3, 3},
                      GroupCase{"InsertInsideGrowsIt", Edit::InsertRow, 3, 2, 3, 2, 4},
                      GroupCase{"InsertRightBelowLeavesIt", Edit::InsertRow, 5, 2, 3, 2, 3},
                      GroupCase{"AppendLeavesIt", Edit::InsertRow, -1, 2, 3, 2, 3},
                      GroupCase{"DeleteFarBelowLeavesIt", Edit::DeleteRow, 10, 2, 3, 2, 3},
                      GroupCase{"DeleteItsTopShrinksIt", Edit::DeleteRow, 2, 2, 3, 2, 2},
                      GroupCase{"DeleteItsBottomShrinksIt", Edit::DeleteRow, 4, 2, 3, 2, 2},
                      GroupCase{"DeleteAboveMovesIt", Edit::DeleteRow, 1, 2, 3, 1, 3},
                      GroupCase{"DeleteItsOnlyRowRemovesIt", Edit::DeleteRow, 7, 7, 1, 7, 0}),
    caseName<GroupCase>);

INSTANTIATE_TEST_SUITE_P(
    Columns, GroupEditTest,
    ::testing::Values(GroupCase{"InsertAtItsLeftMovesIt", Edit::InsertColumn, 2, 2, 3, 3, 3},
                      GroupCase{"InsertInsideGrowsIt", Edit::InsertColumn, 4, 2, 3, 2, 4},
                      GroupCase{"AppendLeavesIt", Edit::InsertColumn, -1, 2, 3, 2, 3},
                      GroupCase{"DeleteLeftMovesIt", Edit::DeleteColumn, 0, 2, 3, 1, 3},
                      GroupCase{"DeleteInsideShrinksIt", Edit::DeleteColumn, 3, 2, 3, 2, 2},
                      GroupCase{"DeleteRightLeavesIt", Edit::DeleteColumn, 5, 2, 3, 2, 3},
                      GroupCase{"DeleteItsOnlyColumnRemovesIt", Edit::DeleteColumn, 7, 7, 1, 7,
                                0}),
    caseName<GroupCase>);

TEST_F(RowsLayersTest, LayerEditsLeaveGroupsAlone) {
  Access::groups(ed()) = {{5, 2, 1, 1, 3, 3}};
  ed().insertLayer(0);
  ed().deleteLayer(3);
  EXPECT_EQ(ed().getGroups(), (std::vector<MapGroup>{{5, 2, 1, 1, 3, 3}}));
}

// ---------------------------------------------------------------------------------------
// Layers

struct LayerCase {
  const char* name;
  LEVEL_TYPE type;
  bool insert;
  int arg;
  int current;                      // current layer before the edit
  std::vector<int> order;           // which old layer each layer holds afterwards, -1 new
  std::vector<bool> drawSolids;     // starting from {T, F, T, F}
  int expectCurrent;
};

class LayerEditTest : public RowsLayersTest, public ::testing::WithParamInterface<LayerCase> {};

// Four layers, each holding its own index as the tile at (1, 1) and a visibility of
// {T, F, T, F}; draw_solids starts as {T, F, T, F} too.
TEST_P(LayerEditTest, LayerListsAndChooserFollow) {
  const LayerCase& p = GetParam();
  Access::levelType(ed()) = p.type;
  for (int k = 0; k < 4; k++) grid().at(1, 1, k) = tile(k, 0, 8);
  Access::layerVisible(ed()) = {true, false, true, false};
  draw_solids = {true, false, true, false};
  ed().setLayer(p.current);

  if (p.insert)
    ed().insertLayer(p.arg);
  else
    ed().deleteLayer(p.arg);

  const int layers = static_cast<int>(p.order.size());
  ASSERT_EQ(ed().getNumLayers(), layers);
  ASSERT_EQ(grid().layers(), layers);
  std::vector<int> order;
  std::vector<bool> visible;
  const std::vector<bool> oldVisible{true, false, true, false};
  for (int k = 0; k < layers; k++) {
    order.push_back(grid().at(1, 1, k).number);
    visible.push_back(ed().isVisible(k));
  }
  EXPECT_EQ(order, p.order);
  std::vector<bool> expectVisible;
  for (int old : p.order) expectVisible.push_back(old < 0 ? true : oldVisible[old]);
  EXPECT_EQ(visible, expectVisible);
  EXPECT_EQ(draw_solids, p.drawSolids);
  EXPECT_EQ(ed().getCurrentLayer(), p.expectCurrent);
  EXPECT_EQ(combo.getSize(), layers);
  EXPECT_EQ(combo.getValues().back(), "Layer " + std::to_string(layers - 1));
  EXPECT_EQ(combo.getSelected(), p.expectCurrent);
  EXPECT_TRUE(ed().getChanged());
}

INSTANTIATE_TEST_SUITE_P(
    Layers, LayerEditTest,
    ::testing::Values(
        LayerCase{"TaggedInsertAt1", LEVEL_TYPE_TAGGED, true, 1, 3, {0, -1, 1, 2, 3},
                  {true, false, true, false, true}, 1},
        LayerCase{"WideInsertAt1", LEVEL_TYPE_WIDE, true, 1, 3, {0, -1, 1, 2, 3},
                  {true, true, false, true, false}, 1},
        LayerCase{"WideAppend", LEVEL_TYPE_WIDE, true, -1, 0, {0, 1, 2, 3, -1},
                  {true, false, true, false, true}, 4},
        LayerCase{"TaggedDelete2", LEVEL_TYPE_TAGGED, false, 2, 1, {0, 1, 3},
                  {true, true, false}, 1},
        LayerCase{"WideDelete2", LEVEL_TYPE_WIDE, false, 2, 1, {0, 1, 3}, {true, false, false},
                  1},
        LayerCase{"DeleteTheLastCurrentLayer", LEVEL_TYPE_COMPACT, false, 3, 3, {0, 1, 2},
                  {true, true, false}, 2}),
    caseName<LayerCase>);

// The cells that show as solid: with one solid flag per cell a cell is solid when any of its
// records is (as the overlay and the writers read it); with solids per layer, those of
// `layer`.
std::vector<std::pair<int, int>> solidCells(const TileGrid& g, bool oneSolidsLayer, int layer) {
  std::vector<std::pair<int, int>> cells;
  for (int r = 0; r < g.height(); r++)
    for (int c = 0; c < g.width(); c++) {
      bool solid = false;
      for (int k = 0; k < g.layers(); k++)
        if ((oneSolidsLayer || k == layer) && g.at(c, r, k).solid) solid = true;
      if (solid) cells.emplace_back(c, r);
    }
  return cells;
}

struct SolidsCase {
  const char* name;
  bool oneSolidsLayer;
};

class LayerZeroSolidsTest : public RowsLayersTest,
                            public ::testing::WithParamInterface<SolidsCase> {};

// Three layers; cell (2, 1) is selected and solid on layer 0, cell (0, 0) carries a solid flag
// on layer 1 (with one flag per cell, one left there by a map made before its format was
// known). Inserting a layer at 0 and deleting layer 0 keep the marks on layer 0. With one
// solid flag per cell no cell's solid changes, and the flag is on layer 0, where the Solids
// tool works; with solids per layer each layer's flags go with it.
TEST_P(LayerZeroSolidsTest, LayerZeroEditsKeepTheMarksAndTheSolidsTheUserSees) {
  const bool one = GetParam().oneSolidsLayer;
  one_solids_layer = one;
  resizeMap(3, 2, 3);
  select(2, 1);
  grid().at(2, 1, 0).solid = 1;
  grid().at(0, 0, 1).solid = 1;
  const auto layer0 = solidCells(grid(), one, 0);
  const auto layer1 = solidCells(grid(), one, 1);

  ed().insertLayer(0);
  EXPECT_TRUE(selected(2, 1));
  EXPECT_EQ(grid().at(2, 1, 1).flags, 0);
  EXPECT_EQ(solidCells(grid(), one, 1), layer0) << "old layer 0, now layer 1";
  EXPECT_EQ(grid().at(2, 1, 0).solid, one ? 1 : 0);

  ed().deleteLayer(0);
  EXPECT_EQ(solidCells(grid(), one, 0), layer0);
  ed().deleteLayer(0);
  ASSERT_EQ(ed().getNumLayers(), 2);
  EXPECT_TRUE(selected(2, 1));
  EXPECT_EQ(Access::selectedCount(ed()), 1);
  EXPECT_EQ(solidCells(grid(), one, 0), one ? layer0 : layer1);
  if (one) {
    EXPECT_EQ(grid().at(2, 1, 0).solid, 1);
    EXPECT_EQ(grid().at(0, 0, 0).solid, 1);
    grid().at(1, 1, 1).solid = 1;
    const auto shown = solidCells(grid(), one, 0);
    ed().deleteLayer(1);
    EXPECT_EQ(solidCells(grid(), one, 0), shown) << "a deleted upper layer's flag stays too";
    EXPECT_EQ(grid().at(1, 1, 0).solid, 1);

    // The Solids tool reaches the flag that came through the edits.
    ed().use_tool(TOOL_SOLIDS, 2, 1, 0, -1, -1, 0, 0, 1, 1);
    EXPECT_EQ(solidCells(grid(), one, 0), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}}));
  }
}

INSTANTIATE_TEST_SUITE_P(Layers, LayerZeroSolidsTest,
                         ::testing::Values(SolidsCase{"OneSolidFlagPerCell", true},
                                           SolidsCase{"SolidsPerLayer", false}),
                         caseName<SolidsCase>);

// An all-layers clipboard block with one solid flag per cell keeps it on entry 0, where
// anchoring reads it, through the same edits.
TEST_F(RowsLayersTest, AllLayersBlockKeepsItsSolidsThroughLayerZeroEdits) {
  one_solids_layer = true;
  TileBlock& block = Access::marquee(ed()).block;
  block.assign(1, 1, 4);
  block.setPresent(0, 0, true);
  block.entry(0, 0, 0).solid = 1;
  Access::marquee(ed()).clipboardFull = true;
  Access::marquee(ed()).allLayers = true;
  ed().insertLayer(0);
  EXPECT_EQ(block.entry(0, 0, 0).solid, 1);
  ed().deleteLayer(0);
  ed().deleteLayer(0);
  EXPECT_EQ(block.entry(0, 0, 0).solid, 1);
}

TEST_F(RowsLayersTest, LayerLimitsSwitchTheLayerMenuItems) {
  resizeMap(2, 2, 15);
  ed().insertLayer(-1);
  EXPECT_EQ(queuedMenuChange(LAYER_BEFORE_ID), -1);
  EXPECT_EQ(queuedMenuChange(LAYER_AFTER_ID), -1);
  EXPECT_EQ(queuedMenuChange(LAYER_DELETE_ID), 1);

  resizeMap(2, 2, 2);
  ed().deleteLayer(1);
  EXPECT_EQ(queuedMenuChange(LAYER_DELETE_ID), -1);
  EXPECT_EQ(queuedMenuChange(LAYER_BEFORE_ID), 1);
  EXPECT_EQ(queuedMenuChange(LAYER_AFTER_ID), 1);
}

TEST_F(RowsLayersTest, InsertsBelowTheLimitKeepTheInsertItems) {
  ed().insertLayer(0);
  EXPECT_EQ(queuedMenuChange(LAYER_BEFORE_ID), 0);
  EXPECT_EQ(queuedMenuChange(LAYER_DELETE_ID), 1);
  ed().deleteLayer(0);
  EXPECT_EQ(queuedMenuChange(LAYER_DELETE_ID), 1);  // still more than one layer
}

// An all-layers clipboard has one entry per map layer and must keep that in step; a
// one-layer clipboard is left alone.
TEST_F(RowsLayersTest, AllLayersClipboardFollowsTheLayers) {
  TileBlock& block = Access::marquee(ed()).block;
  block.assign(2, 1, 4);
  block.setPresent(0, 0, true);
  for (int k = 0; k < 4; k++) block.entry(0, 0, k) = tile(k, 0, 8);
  Access::marquee(ed()).clipboardFull = true;
  Access::marquee(ed()).allLayers = true;

  ed().insertLayer(1);
  ASSERT_EQ(block.depth(), 5);
  EXPECT_EQ(block.entry(0, 0, 1).number, -1);
  EXPECT_EQ(block.entry(0, 0, 2).number, 1);
  EXPECT_EQ(block.entryCount(1, 0), 0);

  ed().deleteLayer(0);
  ASSERT_EQ(block.depth(), 4);
  EXPECT_EQ(block.entry(0, 0, 0).number, -1);
  EXPECT_EQ(block.entry(0, 0, 3).number, 3);

  Access::marquee(ed()).allLayers = false;
  ed().insertLayer(0);
  ed().deleteLayer(2);
  EXPECT_EQ(block.depth(), 4);
}

TEST_F(RowsLayersTest, WorksWithoutALayerChooser) {
  layerCombo = nullptr;
  ed().insertLayer(-1);
  ed().deleteLayer(0);
  EXPECT_EQ(ed().getNumLayers(), 4);
  EXPECT_EQ(ed().getCurrentLayer(), 3);
}

}  // namespace
