// Undo and redo: the step limit, what a snapshot holds and puts back, the layer chooser and
// the menu items that follow the two stacks.
#include <allegro5/allegro.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include <string>
#include <vector>

#include "editor_fixture.h"
#include "shell/general/clock.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "vela/vela.h"
#include "widgets/combobox.h"
#include "widgets/tileselector.h"

namespace {

constexpr int kPerRow = 4;

// An 8 x 5 map with 2 layers, one 4 x 3-tile sheet and a tile selector. Edits are made as
// the user makes them: a pencil press and release on a cell.
class HistoryTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    useSheetAndSelector(selector, kPerRow, 3, 8, 5, 2);
    timing::setTestClock(10.0);
  }
  void TearDown() override {
    timing::useRealClock();
    layerCombo = nullptr;
    EditorTest::TearDown();
  }

  // Paints tile `number` into cell (column, row) with the pencil as one edit.
  void paint(int column, int row, int number = 1) {
    chooseTool(TOOL_PENCIL);
    selector.setSelected(number % kPerRow, number / kPerRow, 1, 1);
    ed().setTile(number);
    const int px = 16 * 3;
    ed().mouseDown(column * px + 1, row * px + 1, 0, 0, 1);
    ed().mouseUp(0, 0, 0, 0, 1);
  }
  int painted() {
    int n = 0;
    for (const MapTile& t : grid().records()) n += t.number >= 0;
    return n;
  }
  // The menu item's flags once the queued requests have taken effect.
  int menuFlags(int id) {
    timing::advanceTestClock(0.2);
    apply_menu_item_changes();
    return ui.flags(id);
  }
  bool enabled(int id) { return menuFlags(id) == 0; }

  T_Tileselector selector{nullptr};
};

TEST_F(HistoryTest, OnlyTheLatest32EditsCanBeUndone) {
  for (int i = 0; i < 40; i++) paint(i % 8, i / 8);
  EXPECT_EQ(ed().undoCount(), 32u);
  for (int undone = 1; undone <= 32; undone++) {
    ed().doUndo();
    ASSERT_EQ(painted(), 40 - undone) << undone;
  }
  EXPECT_EQ(ed().redoCount(), 32u);
  const TileGrid oldest = grid();
  ed().doUndo();
  EXPECT_EQ(grid(), oldest);
  EXPECT_EQ(ed().redoCount(), 32u);

  for (int redone = 1; redone <= 32; redone++) {
    ed().doRedo();
    ASSERT_EQ(painted(), 8 + redone) << redone;
  }
  ed().doRedo();
  EXPECT_EQ(painted(), 40);
  EXPECT_EQ(ed().undoCount(), 32u);
}

TEST_F(HistoryTest, BothStacksDropTheirOldestStepPastTheLimit) {
  for (int i = 0; i < 33; i++) {
    grid().at(i % 8, i / 8, 0) = tile(1, 0, kPerRow);
    ed().push_redo();
  }
  EXPECT_EQ(ed().redoCount(), 32u);
  paint(0, 4);  // clears the redo steps
  for (int i = 0; i < 32; i++) ed().push_redo();
  ed().doUndo();  // a full redo stack still takes the undone step
  EXPECT_EQ(ed().redoCount(), 32u);
  ed().doRedo();
  EXPECT_EQ(grid().at(0, 4, 0).number, 1);
  EXPECT_EQ(ed().undoCount(), 1u);
  for (int i = 0; i < 31; i++) ed().doRedo();
  EXPECT_EQ(ed().undoCount(), 32u);
  ed().doRedo();
  EXPECT_EQ(ed().undoCount(), 32u);
  EXPECT_EQ(ed().redoCount(), 0u);
}

TEST_F(HistoryTest, ANewEditEmptiesTheRedoSteps) {
  paint(0, 0);
  paint(1, 0);
  ed().doUndo();
  ed().doUndo();
  ASSERT_EQ(ed().redoCount(), 2u);
  paint(2, 0);
  EXPECT_EQ(ed().redoCount(), 0u);
  ed().doRedo();
  EXPECT_EQ(painted(), 1);
  EXPECT_EQ(grid().at(2, 0, 0).number, 1);

  // The snapshots reused for the next steps hold their own states, not stale ones.
  paint(3, 0, 2);
  paint(4, 0, 3);
  ed().doUndo();
  EXPECT_EQ(painted(), 2);
  EXPECT_EQ(grid().at(3, 0, 0).number, 2);
  ed().doUndo();
  ed().doUndo();
  EXPECT_EQ(painted(), 0);
}

// Ctrl+Z while the button is still down takes the edit under way back; the release then ends
// that edit as any other, which leaves nothing to redo.
TEST_F(HistoryTest, UndoWhileTheButtonIsHeldLeavesNoRedoStepAfterTheRelease) {
  paint(0, 0);
  selector.setSelected(2, 0, 1, 1);
  ed().setTile(2);
  ed().mouseDown(1 * 48 + 1, 1, 0, 0, 1);
  ASSERT_EQ(grid().at(1, 0, 0).number, 2);
  ALLEGRO_EVENT ctrl{};
  ctrl.type = ALLEGRO_EVENT_KEY_DOWN;
  ctrl.keyboard.keycode = ALLEGRO_KEY_LCTRL;
  vela::handleEvent(&ctrl);
  ed().keyDown(ALLEGRO_KEY_Z);
  vela::clearKeyState();
  EXPECT_EQ(grid().at(1, 0, 0).number, -1);
  ASSERT_EQ(ed().redoCount(), 1u);

  ed().mouseUp(0, 0, 0, 0, 1);
  EXPECT_EQ(ed().redoCount(), 0u);
  EXPECT_FALSE(enabled(EDIT_REDO_ID));
  const TileGrid released = grid();
  ed().doRedo();
  EXPECT_EQ(grid(), released);
  EXPECT_EQ(grid().at(0, 0, 0).number, 1);
}

TEST_F(HistoryTest, UndoKeepsTheToolAndRestoresTheChangeFlag) {
  chooseFormat(LEVEL_TYPE_TAGGED);
  ASSERT_TRUE(ed().save(path("a.qv2"), LEVEL_TYPE_UNSET));
  ASSERT_TRUE(ed().load(path("a.qv2")));
  ASSERT_FALSE(ed().getChanged());

  chooseTool(TOOL_FILL);
  selector.setSelected(1, 0, 1, 1);
  ed().setTile(1);
  ed().mouseDown(1, 1, 0, 0, 1);
  ed().mouseUp(0, 0, 0, 0, 1);
  ASSERT_EQ(painted(), 8 * 5);
  chooseTool(TOOL_PENCIL);

  ed().doUndo();
  EXPECT_EQ(painted(), 0);
  EXPECT_FALSE(ed().getChanged());
  EXPECT_EQ(ed().getToolNum(), TOOL_PENCIL);
  ed().doRedo();
  EXPECT_TRUE(ed().getChanged());
  EXPECT_EQ(painted(), 8 * 5);
  EXPECT_EQ(ed().getToolNum(), TOOL_PENCIL);
}

struct Marks {
  int x1, y1, x2, y2;
  bool marked, floating, clipboard;
  int floatX, floatY;
  bool operator==(const Marks&) const = default;
};

TEST_F(HistoryTest, UndoAndRedoExchangeEveryPartOfTheState) {
  auto marks = [&] {
    Marks m{};
    ed().get_marquee(&m.x1, &m.y1, &m.x2, &m.y2);
    m.marked = ed().is_marquee_marked();
    m.floating = ed().is_marquee_floating();
    m.clipboard = Access::marquee(ed()).clipboardFull;
    ed().get_marquee_float_xy(&m.floatX, &m.floatY);
    return m;
  };
  auto marqueeDrag = [&](int fromX, int fromY, int toX, int toY) {
    chooseTool(TOOL_MARQUEE);
    ed().mouseDown(fromX * 48 + 1, fromY * 48 + 1, 0, 0, 1);
    ed().mouseMove(toX * 48 + 1, toY * 48 + 1, 0, 0);
    ed().mouseUp(0, 0, 0, 0, 1);
  };

  // State A: a selection copied to the clipboard, a group, a hidden layer, solids shown.
  grid().at(1, 1, 0) = tile(5, 0, kPerRow);
  grid().at(2, 1, 1) = tile(6, 0, kPerRow);
  draw_solids = {true, false};
  Access::groups(ed()).push_back({2, 0, 1, 1, 2, 2});
  ed().toggleLayerVisibility(1);
  ed().setLayer(1);
  const TileGrid pressedA = grid();
  marqueeDrag(1, 1, 2, 1);
  ed().copy_cut(ALLEGRO_KEY_C, true);
  grid().at(6, 4, 0) = tile(8, 0, kPerRow);
  Access::changed(ed()) = true;
  const Marks marksA = marks();
  const TileGrid tilesA = grid();
  const TileBlock blockA = Access::marquee(ed()).block;
  ASSERT_EQ(Access::selectedCount(ed()), 2);

  // State B: one edit later (a new selection), then every other part changed as well.
  const size_t steps = ed().undoCount();
  // The press keeps the map as it was once the old marks were gone.
  TileGrid pressedB = grid();
  for (MapTile& t : pressedB.records()) t.flags &= ~TILE_SELECTED;
  marqueeDrag(5, 3, 5, 3);
  ASSERT_EQ(ed().undoCount(), steps + 1);
  chooseTool(TOOL_PENCIL);
  Access::marquee(ed()).clipboardFull = false;
  Access::marquee(ed()).block.clear();
  Access::marquee(ed()).floating = true;
  Access::marquee(ed()).floatX = 4;
  grid().at(0, 0, 0) = tile(7, 0, kPerRow);
  draw_solids = {false, true};
  Access::groups(ed()).clear();
  ed().toggleLayerVisibility(0);
  ed().setLayer(0);
  Access::changed(ed()) = false;
  const Marks marksB = marks();
  const TileGrid tilesB = grid();
  ASSERT_NE(marksA, marksB);

  ed().doUndo();
  EXPECT_EQ(marks(), marksA);
  EXPECT_EQ(grid(), tilesA);
  EXPECT_EQ(Access::marquee(ed()).block, blockA);
  EXPECT_EQ(draw_solids, (std::vector<bool>{true, false}));
  EXPECT_EQ(Access::layerVisible(ed()), (std::vector<bool>{true, false}));
  EXPECT_EQ(ed().getGroups(), (std::vector<MapGroup>{{2, 0, 1, 1, 2, 2}}));
  EXPECT_EQ(ed().getCurrentLayer(), 1);
  EXPECT_EQ(Access::selectedCount(ed()), 2);
  EXPECT_EQ(Access::selectedInColumn(ed()), (std::vector<int32_t>{0, 1, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Access::selectedInRow(ed()), (std::vector<int32_t>{0, 2, 0, 0, 0}));
  EXPECT_TRUE(ed().getChanged());
  EXPECT_EQ(ed().getToolNum(), TOOL_PENCIL);
  EXPECT_EQ(Access::redoStack(ed()).back().state.marquee.snapshot, pressedB);

  ed().doRedo();
  EXPECT_EQ(marks(), marksB);
  EXPECT_EQ(grid(), tilesB);
  EXPECT_TRUE(Access::marquee(ed()).block.empty());
  EXPECT_EQ(draw_solids, (std::vector<bool>{false, true}));
  EXPECT_EQ(Access::layerVisible(ed()), (std::vector<bool>{false, false}));
  EXPECT_TRUE(ed().getGroups().empty());
  EXPECT_EQ(ed().getCurrentLayer(), 0);
  EXPECT_FALSE(ed().getChanged());
  EXPECT_EQ(Access::selectedCount(ed()), 1);
  EXPECT_EQ(Access::selectedInColumn(ed()), (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(Access::selectedInRow(ed()), (std::vector<int32_t>{0, 0, 0, 1, 0}));
  EXPECT_EQ(Access::undoStack(ed()).back().state.marquee.snapshot, pressedA);
}

TEST_F(HistoryTest, UndoRestoresTheClipboardWithTheSelectionAndItsMenuItems) {
  chooseTool(TOOL_MARQUEE);
  grid().at(1, 1, 0) = tile(5, 0, kPerRow);
  ed().mouseDown(1 * 48 + 1, 1 * 48 + 1, 0, 0, 1);
  ed().mouseUp(0, 0, 0, 0, 1);
  ed().copy_cut(ALLEGRO_KEY_C, false);
  paint(4, 4);  // the snapshot holds the clipboard and the selection

  // The clipboard and the selection are lost without a step of their own.
  Access::marquee(ed()).clipboardFull = false;
  Access::marquee(ed()).block.clear();
  ed().selectNone();
  disable_paste_menu_item();
  ASSERT_EQ(menuFlags(EDIT_PASTE_ID), ALLEGRO_MENU_ITEM_DISABLED);
  ASSERT_EQ(menuFlags(EDIT_COPY_ID), ALLEGRO_MENU_ITEM_DISABLED);

  ed().doUndo();
  EXPECT_TRUE(Access::marquee(ed()).clipboardFull);
  EXPECT_EQ(Access::marquee(ed()).block.entry(0, 0, 0).number, 5);
  EXPECT_EQ(Access::selectedCount(ed()), 1);
  EXPECT_TRUE(grid().at(1, 1, 0).flags & TILE_SELECTED);
  for (int id : {EDIT_PASTE_ID, EDIT_COPY_ID, EDIT_COPY_ALL_ID, EDIT_CUT_ID, EDIT_CUT_ALL_ID,
                 EDIT_DELETE_ID, EDIT_DELETE_ALL_ID, EDIT_SELECT_NONE_ID, EDIT_SELECT_ALL_ID})
    EXPECT_TRUE(enabled(id)) << id;

  // Back to the state without clipboard and selection.
  ed().doRedo();
  for (int id : {EDIT_PASTE_ID, EDIT_COPY_ID, EDIT_DELETE_ALL_ID, EDIT_SELECT_NONE_ID})
    EXPECT_EQ(menuFlags(id), ALLEGRO_MENU_ITEM_DISABLED) << id;
  EXPECT_TRUE(enabled(EDIT_SELECT_ALL_ID));
}

TEST_F(HistoryTest, SelectAllItemFollowsAWholeMapSelectionBackThroughUndo) {
  ed().selectAll();
  paint(0, 0);
  ed().selectNone();
  ed().doUndo();
  EXPECT_EQ(Access::selectedCount(ed()), 40);
  EXPECT_EQ(menuFlags(EDIT_SELECT_ALL_ID), ALLEGRO_MENU_ITEM_DISABLED);
}

TEST_F(HistoryTest, UndoingLayerEditsRestoresCountChooserAndLayerData) {
  T_Combobox chooser(5, al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0));
  chooser.setNumItems(2);
  layerCombo = &chooser;
  draw_solids = {true, false};
  grid().at(3, 3, 1) = tile(6, 0, kPerRow);
  ed().toggleLayerVisibility(1);
  ed().setLayer(1);
  chooser.setSelected(1);

  ed().insertLayer(-1);
  ASSERT_EQ(ed().getNumLayers(), 3);
  ASSERT_EQ(ed().getCurrentLayer(), 2);
  ed().doUndo();
  EXPECT_EQ(ed().getNumLayers(), 2);
  EXPECT_EQ(chooser.getSize(), 2);
  EXPECT_EQ(ed().getCurrentLayer(), 1);
  EXPECT_EQ(chooser.getSelected(), 1);
  ed().doRedo();
  EXPECT_EQ(ed().getNumLayers(), 3);
  EXPECT_EQ(chooser.getSize(), 3);
  EXPECT_EQ(chooser.getSelected(), 2);
  ed().doUndo();

  Access::levelType(ed()) = LEVEL_TYPE_WIDE;
  ed().deleteLayer(1);
  ASSERT_EQ(ed().getNumLayers(), 1);
  ed().doUndo();
  EXPECT_EQ(ed().getNumLayers(), 2);
  EXPECT_EQ(grid().at(3, 3, 1).number, 6);
  EXPECT_EQ(Access::layerVisible(ed()), (std::vector<bool>{true, false}));
  EXPECT_EQ(draw_solids, (std::vector<bool>{true, false}));
  EXPECT_EQ(chooser.getSize(), 2);
}

TEST_F(HistoryTest, UndoAndRedoItemsAreEnabledExactlyWhileTheirStackHoldsSteps) {
  auto expectItems = [&](bool undo, bool redo, const char* when) {
    EXPECT_EQ(enabled(EDIT_UNDO_ID), undo) << when;
    EXPECT_EQ(enabled(EDIT_REDO_ID), redo) << when;
    EXPECT_EQ(ed().undoCount() > 0, undo) << when;
    EXPECT_EQ(ed().redoCount() > 0, redo) << when;
  };
  paint(0, 0);
  expectItems(true, false, "one edit");
  paint(1, 0);
  ed().doUndo();
  expectItems(true, true, "one of two undone");
  ed().doUndo();
  expectItems(false, true, "both undone");
  ed().doUndo();
  expectItems(false, true, "nothing left to undo");
  ed().doRedo();
  expectItems(true, true, "one redone");
  ed().doRedo();
  expectItems(true, false, "both redone");
  ed().doUndo();
  paint(2, 0);
  expectItems(true, false, "an edit after an undo");
  ed().clear_undoes_redoes();
  expectItems(false, false, "cleared");
}

// The Layer menu follows each restored layer count, and whether the format allows layer
// edits at all, through undo and redo.
// Sheets cut anew at another tile size renumber the tiles of every step, which share their
// records with the map in chunks (16 records here, so the map lies in five).
TEST_F(HistoryTest, ARecutRenumbersTheTilesOfEveryStep) {
  TileGrid::setChunkRecordsForTests(16);
  paint(0, 0, 5);  // sheet position 1, 1
  paint(1, 0, 6);  // 2, 1
  paint(7, 4, 5);  // in the last chunk
  General::tileSize = 8;  // the 64-pixel sheet: 8 tiles to a row
  ed().tilesLoaded();
  EXPECT_EQ(grid().at(0, 0, 0).number, 1 + 8);
  EXPECT_EQ(grid().at(7, 4, 0).number, 1 + 8);
  ed().doUndo();
  EXPECT_EQ(grid().at(7, 4, 0).number, -1);
  EXPECT_EQ(grid().at(0, 0, 0).number, 1 + 8);
  EXPECT_EQ(grid().at(1, 0, 0).number, 2 + 8);
  ed().doUndo();
  EXPECT_EQ(grid().at(1, 0, 0).number, -1);
  ed().doRedo();
  ed().doRedo();
  EXPECT_EQ(grid().at(1, 0, 0).number, 2 + 8);
  EXPECT_EQ(grid().at(7, 4, 0).number, 1 + 8);
  EXPECT_EQ(painted(), 3);
  editor.reset();
  TileGrid::setChunkRecordsForTests(4096);
}

TEST_F(HistoryTest, LayerMenuItemsFollowTheRestoredState) {
  struct Step {
    const char* name;
    std::function<void()> act;
    bool insert, remove;  // Insert Layer Before and After; Delete Layer
  };
  auto insertUpTo16 = [&] {
    while (ed().getNumLayers() < 16) ed().insertLayer(-1);
  };
  const std::vector<Step> steps = {
      {"deleted down to one layer", [&] { ed().deleteLayer(1); }, true, false},
      {"the deletion undone", [&] { ed().doUndo(); }, true, true},
      {"and redone", [&] { ed().doRedo(); }, true, false},
      {"undone again", [&] { ed().doUndo(); }, true, true},
      {"filled to 16 layers", insertUpTo16, false, true},
      {"the last insert undone", [&] { ed().doUndo(); }, true, true},
      {"a format without layer edits, redone",
       [&] {
         General::can_add_and_delete_layers = false;
         ed().doRedo();
       },
       false, false},
      {"and undone", [&] { ed().doUndo(); }, false, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    EXPECT_EQ(enabled(LAYER_BEFORE_ID), step.insert);
    EXPECT_EQ(enabled(LAYER_AFTER_ID), step.insert);
    EXPECT_EQ(enabled(LAYER_DELETE_ID), step.remove);
  }
}

// The memory budget. Every snapshot of the 8 x 5 map has the same size, measured from the
// first edit; the budget is then set to hold a given number of them.
class HistoryBudgetTest : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    savedBudget = history_budget_bytes();
    paint(7, 4, 2);
    snapshotSize = ed().historyBytes();
    ed().doUndo();
    ed().clear_undoes_redoes();
  }
  void TearDown() override {
    set_history_budget_bytes(savedBudget);
    HistoryTest::TearDown();
  }
  // Room for `snapshots` snapshots and half of one more.
  void allow(size_t snapshots) {
    set_history_budget_bytes(snapshots * snapshotSize + snapshotSize / 2);
  }
  void expectItems(const char* when) {
    EXPECT_EQ(enabled(EDIT_UNDO_ID), ed().undoCount() > 0) << when;
    EXPECT_EQ(enabled(EDIT_REDO_ID), ed().redoCount() > 0) << when;
    EXPECT_LE(ed().historyBytes(), history_budget_bytes()) << when;
  }

  size_t savedBudget = 0;
  size_t snapshotSize = 0;
};

TEST_F(HistoryBudgetTest, DefaultIsAQuarterOfPhysicalMemory) {
  set_history_budget_bytes(savedBudget);
  const size_t physical = static_cast<size_t>(sysconf(_SC_PHYS_PAGES)) *
                          static_cast<size_t>(sysconf(_SC_PAGE_SIZE));
  // The fixture read the default before any test could set it.
  EXPECT_EQ(savedBudget, physical / 4);
}

TEST_F(HistoryBudgetTest, SixtyFourSnapshotsThatFitKeepThirtyTwoStepsEachWay) {
  allow(64);
  for (int i = 0; i < 40; i++) paint(i % 8, i / 8);
  EXPECT_EQ(ed().undoCount(), 32u);
  for (int undone = 1; undone <= 32; undone++) {
    ed().doUndo();
    ASSERT_EQ(painted(), 40 - undone) << undone;
  }
  EXPECT_EQ(ed().redoCount(), 32u);
  for (int redone = 1; redone <= 32; redone++) ed().doRedo();
  EXPECT_EQ(painted(), 40);
  expectItems("after 32 each way");
}

TEST_F(HistoryBudgetTest, OldestStepsGoFirstAndEditingGoesOn) {
  allow(5);
  for (int i = 0; i < 12; i++) {
    paint(i % 8, i / 8);
    ASSERT_EQ(ed().undoCount(), std::min<size_t>(i + 1, 5)) << i;
    expectItems("while editing");
  }
  // The five newest edits can be undone, the older ones stay.
  for (int undone = 1; undone <= 5; undone++) {
    ed().doUndo();
    ASSERT_EQ(painted(), 12 - undone) << undone;
    expectItems("while undoing");
  }
  ed().doUndo();
  EXPECT_EQ(painted(), 7);
  for (int redone = 1; redone <= 5; redone++) ed().doRedo();
  EXPECT_EQ(painted(), 12);
  expectItems("after redoing");
}

TEST_F(HistoryBudgetTest, UndoStepsGoBeforeRedoSteps) {
  allow(3);
  paint(0, 0);
  paint(1, 0);
  paint(2, 0);
  ed().doUndo();  // undo: the states before the first two edits; redo: the third edit
  ASSERT_EQ(ed().undoCount(), 2u);
  ed().push_redo();
  EXPECT_EQ(ed().undoCount(), 1u);
  EXPECT_EQ(ed().redoCount(), 2u);
  ed().doUndo();  // the step left is the newest one: the first edit stays
  EXPECT_EQ(painted(), 1);
  EXPECT_EQ(grid().at(0, 0, 0).number, 1);
  expectItems("undo steps gone first");
  // Steps of one and the same map share its records; each of these holds a map of its own.
  for (int i = 0; i < 3; i++) {
    grid().at(7, 4, 1).number = i;
    ed().push_redo();
  }
  EXPECT_EQ(ed().undoCount(), 0u);
  EXPECT_EQ(ed().redoCount(), 3u);
  expectItems("then the oldest redo steps");
}

TEST_F(HistoryBudgetTest, ASnapshotLargerThanTheBudgetLeavesNoHistory) {
  allow(2);
  paint(0, 0);
  paint(1, 0);
  ed().doUndo();
  ASSERT_EQ(ed().redoCount(), 1u);
  set_history_budget_bytes(snapshotSize / 2);
  paint(3, 3);
  EXPECT_EQ(grid().at(3, 3, 0).number, 1);
  EXPECT_EQ(ed().undoCount(), 0u);
  EXPECT_EQ(ed().redoCount(), 0u);
  EXPECT_EQ(ed().historyBytes(), 0u);
  expectItems("nothing fits");
  ed().doUndo();
  EXPECT_EQ(grid().at(3, 3, 0).number, 1);
  // The user is told, once for the map, and the edit itself is made all the same.
  paint(2, 3);
  EXPECT_EQ(grid().at(2, 3, 0).number, 1);
  const std::string budget = std::to_string(history_budget_bytes() >> 20);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{
                            "Undo|This edit cannot be undone.|One undo step of this map needs "
                            "more memory than undo may use (" + budget +
                            " MB), so edits of this map cannot be undone. Save your work often."});
  // With room again the history fills as before.
  allow(4);
  paint(4, 3);
  ed().doUndo();
  EXPECT_EQ(grid().at(4, 3, 0).number, -1);
  expectItems("room again");
}

// Undo and redo trade the live state for a stored one; a larger live state (a layer more)
// goes into the history, which then trims itself.
TEST_F(HistoryBudgetTest, UndoOfALargerStateTrimsTheHistory) {
  paint(0, 0);
  paint(1, 0);
  ed().insertLayer(-1);
  ASSERT_EQ(ed().undoCount(), 3u);
  // Exactly what the history holds now: the three-layer state it takes in is larger than
  // the two-layer one it gives back.
  set_history_budget_bytes(ed().historyBytes() + 1);
  ed().doUndo();
  EXPECT_EQ(ed().undoCount(), 1u);
  EXPECT_EQ(ed().redoCount(), 1u);
  expectItems("after the undo");
  ed().doUndo();
  EXPECT_EQ(painted(), 1);  // the oldest step went, the newer ones stay
  ed().doRedo();
  ed().doRedo();
  EXPECT_EQ(ed().getNumLayers(), 3);
  EXPECT_EQ(painted(), 2);
  expectItems("after the redo");
}

}  // namespace
