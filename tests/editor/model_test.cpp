// The map model: a new editor, layers, format choice by name, tile numbers after a sheet
// reload, and the file dialog.
#include <algorithm>

#include "editor_fixture.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "widgets/scrollpane.h"

namespace {

// Compares ids alone, so an entry counts as queued wherever it stands in the list and however
// often it was added.
bool queued(const std::vector<EnableDisableMenuItem>& list, int id) {
  return std::any_of(list.begin(), list.end(),
                     [id](const EnableDisableMenuItem& e) { return e.id == id; });
}

// Comparing with a fresh TileGrid shows that the map is untouched, but not what an untouched cell
// holds. The loop therefore spells the cell out: number and sheet -1, position 255, no solid or
// flag bits.
TEST_F(EditorTest, NewEditorHoldsAnEmptyDefaultMap) {
  EXPECT_EQ(ed().getWidth(), 20);
  EXPECT_EQ(ed().getHeight(), 20);
  EXPECT_EQ(ed().getNumLayers(), 4);
  EXPECT_EQ(grid(), TileGrid(20, 20, 4));
  for (const MapTile& t : grid().records()) {
    EXPECT_EQ(t.number, -1);
    EXPECT_EQ(t.sheet, -1);
    EXPECT_EQ(t.x, 255);
    EXPECT_EQ(t.y, 255);
    // The OR of the two fields is 0 only when both are 0.
    EXPECT_EQ(t.solid | t.flags, 0);
  }
  for (int layer = 0; layer < 4; layer++) EXPECT_TRUE(ed().isVisible(layer));
  // Layer 4 is one past the last of the four, and it reads as not visible.
  EXPECT_FALSE(ed().isVisible(4));
  EXPECT_EQ(ed().get_level_type(), LEVEL_TYPE_UNSET);
  EXPECT_FALSE(ed().getChanged());
  EXPECT_EQ(ed().getCurrentLayer(), 0);
  EXPECT_EQ(Access::currentTile(ed()), -1);
  EXPECT_EQ(Access::currentSheet(ed()), -1);
  EXPECT_EQ(Access::groupType(ed()), 0);
  EXPECT_TRUE(ed().getLastSaveName().empty());
  EXPECT_TRUE(ed().getOperatingFilename().empty());
  EXPECT_TRUE(ed().getGroups().empty());
  EXPECT_EQ(Access::selectedCount(ed()), 0);
  EXPECT_EQ(Access::selectedInColumn(ed()), std::vector<int32_t>(20, 0));
  EXPECT_EQ(Access::selectedInRow(ed()), std::vector<int32_t>(20, 0));
  EXPECT_EQ(Access::dialogPath(ed()), "");
  EXPECT_EQ(ed().undoCount() + ed().redoCount(), 0u);

  // A new map has no selection and no history, so the commands that need either must be queued for
  // disabling.
  for (int id : {EDIT_COPY_ID, EDIT_COPY_ALL_ID, EDIT_CUT_ID, EDIT_CUT_ALL_ID, EDIT_DELETE_ID,
                 EDIT_DELETE_ALL_ID, EDIT_SELECT_NONE_ID, EDIT_UNDO_ID, EDIT_REDO_ID})
    EXPECT_TRUE(queued(disable_menu_items, id)) << id;
  EXPECT_TRUE(queued(enable_menu_items, EDIT_SELECT_ALL_ID));
}

// State is dirtied before the call, so a value that new_level fails to reset shows up below.
TEST_F(EditorTest, NewLevelResetsEverythingButKeepsSettings) {
  Access::changed(ed()) = true;
  Access::levelType(ed()) = LEVEL_TYPE_WIDE;
  Access::groups(ed()).push_back({1, 0, 0, 0, 1, 1});
  Access::marquee(ed()).marked = true;
  Access::marquee(ed()).floating = true;
  Access::marquee(ed()).clipboardFull = true;
  ed().setLastSaveName("/x/y.qv2");
  ed().setLayer(2);
  // Differs from the 4 layers the editor started with, which proves that new_level takes its layer
  // count from this setting when it is called.
  General::startLayers = 6;

  // Width and height differ, so a mix-up of the two would show, also in the selection counters: 7
  // columns and 3 rows.
  ed().new_level(7, 3);
  EXPECT_EQ(ed().getWidth(), 7);
  EXPECT_EQ(ed().getHeight(), 3);
  EXPECT_EQ(ed().getNumLayers(), 6);
  EXPECT_EQ(ed().getCurrentLayer(), 0);
  EXPECT_FALSE(ed().getChanged());
  EXPECT_EQ(ed().get_level_type(), LEVEL_TYPE_UNSET);
  EXPECT_TRUE(ed().getGroups().empty());
  EXPECT_FALSE(ed().is_marquee_marked());
  EXPECT_FALSE(ed().is_marquee_floating());
  EXPECT_FALSE(Access::marquee(ed()).clipboardFull);
  EXPECT_TRUE(ed().getLastSaveName().empty());
  EXPECT_EQ(Access::layerVisible(ed()).size(), 6u);
  EXPECT_EQ(Access::selectedInColumn(ed()).size(), 7u);
  EXPECT_EQ(Access::selectedInRow(ed()).size(), 3u);
}

// Unlike new_level, size leaves groups, the change flag, the save name and the layer count alone.
// It does clear the tiles and the undo steps.
TEST_F(EditorTest, SizeKeepsLayersNamesGroupsAndChangeFlag) {
  Access::groups(ed()).push_back({1, 0, 0, 0, 1, 1});
  Access::changed(ed()) = true;
  ed().setLastSaveName("/x/y.qv2");
  ed().push_undo(true);
  // This cell also lies inside the new 3 x 2 map. The comparison with an empty grid after the
  // resize therefore shows that tiles are dropped, not carried over.
  grid().at(1, 1, 1).number = 5;

  ed().size(3, 2);
  EXPECT_EQ(grid(), TileGrid(3, 2, 4));
  EXPECT_EQ(ed().getGroups().size(), 1u);
  EXPECT_TRUE(ed().getChanged());
  EXPECT_EQ(ed().getLastSaveName(), "/x/y.qv2");
  EXPECT_EQ(ed().undoCount(), 0u);
}

// The requested layer is first clamped to 0..3, and the result is compared with the current layer.
// Asking for -1 on layer 0 gives 0 again, so the moved cells stay; asking for 99 on layer 1 gives
// 3, a real change, so they are cleared.
TEST_F(EditorTest, SetLayerClampsAndKeepsMovedCellsOnlyForTheSameLayer) {
  struct Row {
    int from;
    int requested;
    int expected;
    bool movedKept;
  };
  for (const Row& row : {Row{1, -5, 0, false}, Row{1, 99, 3, false}, Row{2, 2, 2, true},
                         Row{0, -1, 0, true}, Row{3, 4, 3, true}}) {
    // The starting layer is set before the moved cells are filled in, because this call may itself
    // clear them.
    ed().setLayer(row.from);
    Access::movedCells(ed()) = {{1, 2}};
    ed().setLayer(row.requested);
    EXPECT_EQ(ed().getLayer(), row.expected) << row.requested;
    EXPECT_EQ(Access::movedCells(ed()).empty(), !row.movedKept) << row.requested;
  }
}

TEST_F(EditorTest, LayerVisibilityToggles) {
  ed().toggleLayerVisibility(2);
  EXPECT_FALSE(ed().isVisible(2));
  EXPECT_TRUE(ed().isVisible(1));
  ed().toggleLayerVisibility(2);
  EXPECT_TRUE(ed().isVisible(2));
  ed().toggleLayerVisibility(9);  // outside the map: ignored
  // The number of flags is unchanged, so the toggle of layer 9 did not grow the list.
  EXPECT_EQ(Access::layerVisible(ed()).size(), 4u);
}

// The name starts after the last separator of either kind, even when a path mixes them. A path
// that ends in a separator has an empty name.
TEST(FileNamePart, SplitsOnBothSeparators) {
  EXPECT_EQ(file_name_part("/maps/a.qv2"), "a.qv2");
  EXPECT_EQ(file_name_part("C:\\maps\\b.map"), "b.map");
  EXPECT_EQ(file_name_part("x/y\\z.area"), "z.area");
  EXPECT_EQ(file_name_part("plain"), "plain");
  EXPECT_EQ(file_name_part("folder/"), "");
}

// get_level_type: the format and the settings it applies.
struct LevelTypeRow {
  // Becomes part of the test's name, so it must be unique among the rows and made of characters
  // GoogleTest accepts there.
  const char* name;
  // True picks the format from the path; false picks it from commandLineType and ignores the path.
  bool byFileName;
  // 1 to 4 stand for tagged, compact, indexed and wide; the row with 7 expects tagged.
  int commandLineType;
  // With -1 the format sets its own tile size. The rows with 20 and 24 expect General::tileSize to
  // be left as it was.
  int userTileSize;
  const char* path;
  LEVEL_TYPE expected;
  // False for names that match no format: the result is then tagged, but none of its settings are
  // applied. The next two fields are not read in that case.
  bool changesSettings;
  bool oneSolidsLayer;
  bool canAddLayers;
  int tileSize;
};

class LevelTypeTest : public EditorTest, public ::testing::WithParamInterface<LevelTypeRow> {};

TEST_P(LevelTypeTest, ChoosesFormatAndAppliesItsSettings) {
  const LevelTypeRow& row = GetParam();
  use_filename_based_level_types = row.byFileName;
  command_line_level_type = row.commandLineType;
  my_tile_size = row.userTileSize;
  // Values no format sets, so that an untouched setting shows.
  one_solids_layer = false;
  General::can_add_and_delete_layers = false;
  General::tileSize = 99;

  EXPECT_EQ(ed().get_level_type(row.path), row.expected);
  if (row.changesSettings) {
    EXPECT_EQ(one_solids_layer, row.oneSolidsLayer);
    EXPECT_EQ(General::can_add_and_delete_layers, row.canAddLayers);
  } else {
    EXPECT_FALSE(one_solids_layer);
    EXPECT_FALSE(General::can_add_and_delete_layers);
  }
  EXPECT_EQ(General::tileSize, row.tileSize);
}

constexpr bool kNames = true;
constexpr bool kLine = false;
// A base name of exactly "area" means wide, and case counts. Otherwise the extension decides:
// "Area" gives indexed while "AREA" matches nothing, yet "QV2" and "MAP" match in capitals. A dot
// in a folder name, as in "/a.map/x", is no extension. The row for "x.QV2" passes command line
// type 4 and still expects tagged, so the file name wins.
INSTANTIATE_TEST_SUITE_P(
    Names, LevelTypeTest,
    ::testing::Values(
        LevelTypeRow{"AreaBaseName", kNames, 1, -1, "/maps/area", LEVEL_TYPE_WIDE, true, false,
                     true, 16},
        LevelTypeRow{"AreaBaseNameBackslashes", kNames, 1, -1, "C:\\maps\\area",
                     LEVEL_TYPE_WIDE, true, false, true, 16},
        LevelTypeRow{"AreaWithoutFolder", kNames, 1, -1, "area", LEVEL_TYPE_WIDE, true, false,
                     true, 16},
        LevelTypeRow{"AreaCaseCounts", kNames, 1, -1, "/maps/Area", LEVEL_TYPE_TAGGED, false,
                     false, false, 99},
        LevelTypeRow{"AreaFolderOnly", kNames, 1, -1, "/area/x.txt", LEVEL_TYPE_TAGGED, false,
                     false, false, 99},
        LevelTypeRow{"ExtensionAreaMixedCase", kNames, 1, -1, "x.Area", LEVEL_TYPE_INDEXED,
                     true, true, false, 16},
        LevelTypeRow{"ExtensionAreaUpperCase", kNames, 1, -1, "x.AREA", LEVEL_TYPE_TAGGED, false,
                     false, false, 99},
        LevelTypeRow{"ExtensionTxt", kNames, 1, -1, "x.txt", LEVEL_TYPE_TAGGED, false, false,
                     false, 99},
        LevelTypeRow{"NoExtension", kNames, 1, -1, "/maps/x", LEVEL_TYPE_TAGGED, false, false,
                     false, 99},
        LevelTypeRow{"DotLast", kNames, 1, -1, "x.", LEVEL_TYPE_TAGGED, false, false, false, 99},
        LevelTypeRow{"DotInFolder", kNames, 1, -1, "/a.map/x", LEVEL_TYPE_TAGGED, false, false,
                     false, 99},
        LevelTypeRow{"ExtensionQv2", kNames, 4, -1, "x.QV2", LEVEL_TYPE_TAGGED, true, true, true,
                     16},
        LevelTypeRow{"ExtensionMap", kNames, 1, -1, "x.MAP", LEVEL_TYPE_COMPACT, true, true,
                     true, 12},
        LevelTypeRow{"ExtensionMapUserTileSize", kNames, 1, 20, "x.MAP", LEVEL_TYPE_COMPACT,
                     true, true, true, 99},
        LevelTypeRow{"LineTagged", kLine, 1, -1, "x.map", LEVEL_TYPE_TAGGED, true, true, true,
                     16},
        LevelTypeRow{"LineCompact", kLine, 2, -1, "area", LEVEL_TYPE_COMPACT, true, true, true,
                     12},
        LevelTypeRow{"LineIndexed", kLine, 3, 24, "x.qv2", LEVEL_TYPE_INDEXED, true, true, false,
                     99},
        LevelTypeRow{"LineWide", kLine, 4, -1, "x.area", LEVEL_TYPE_WIDE, true, false, true, 16},
        LevelTypeRow{"LineOtherValue", kLine, 7, -1, "x.map", LEVEL_TYPE_TAGGED, true, true,
                     true, 16}),
    [](const ::testing::TestParamInfo<LevelTypeRow>& row) { return row.param.name; });

// A tile number is y * tiles per row + x. The 256 pixel wide sheet has 16 tiles per row at size
// 16, so (3, 2) is 2 * 16 + 3 = 35. At size 8 it has 32, and the same position becomes 2 * 32 + 3
// = 67.
TEST_F(EditorTest, TilesLoadedRederivesNumbersForTheNewTileSize) {
  addSheet(256, 64);
  General::tileSize = 16;
  grid().at(0, 0, 0) = tile(35, 0, 16);  // x 3, y 2
  grid().at(1, 0, 2) = tile(35, 1, 16);
  // Has a position but no usable number yet, so the number must come from x and y.
  MapTile unresolved = emptyTile();
  unresolved.number = UNRESOLVED_TILE;
  unresolved.sheet = 2;
  unresolved.x = 3;
  unresolved.y = 2;
  grid().at(2, 0, 0) = unresolved;
  // The opposite case: the number is known and the position is not. With 32 tiles per row, 67
  // gives x = 67 % 32 = 3 and y = 67 / 32 = 2.
  MapTile positionUnknown = emptyTile();
  positionUnknown.number = 67;
  positionUnknown.sheet = 0;
  grid().at(3, 0, 1) = positionUnknown;

  // The new size must be in place before tilesLoaded, which works out the tiles per row from it.
  General::tileSize = 8;
  ed().tilesLoaded();
  EXPECT_EQ(grid().at(0, 0, 0).number, 67);
  EXPECT_EQ(grid().at(1, 0, 2).number, 67);
  EXPECT_EQ(grid().at(1, 0, 2).sheet, 1);
  EXPECT_EQ(grid().at(2, 0, 0).number, 67);
  EXPECT_EQ(grid().at(2, 0, 0).sheet, 2);
  const MapTile& resolved = grid().at(3, 0, 1);
  EXPECT_EQ(resolved.number, 67);
  EXPECT_EQ(resolved.x, 3);
  EXPECT_EQ(resolved.y, 2);
  // Empty cells are skipped. Put through the formula, their position of 255, 255 would give 255 *
  // 32 + 255 = 8415.
  EXPECT_EQ(grid().at(4, 0, 0).number, -1);
  EXPECT_EQ(grid().at(4, 0, 0).x, 255);
}

// Without a count of tiles per row, neither number nor position can be derived. Cells must stay as
// they are, including the unresolved mark.
TEST_F(EditorTest, TilesLoadedWithoutUsableSheetChangesNothing) {
  MapTile unresolved = emptyTile();
  unresolved.number = UNRESOLVED_TILE;
  unresolved.x = 3;
  unresolved.y = 2;
  unresolved.sheet = 0;
  grid().at(0, 0, 0) = unresolved;
  grid().at(1, 0, 0) = tile(35, 0, 16);
  TileGrid before = grid();

  ed().tilesLoaded();  // no sheet at all
  EXPECT_EQ(grid(), before);
  addSheet(8, 8);  // narrower than one tile: no tiles per row
  ed().tilesLoaded();
  EXPECT_EQ(grid(), before);
}

// The scroll size is cells * tile size * scale, so the default map gives 20 * 16 * 2 = 640 pixels
// each way.
TEST_F(EditorTest, ScrollSizeFollowsTheMapInAScrollPaneOnly) {
  ed().resizeScrollpane();  // no parent: nothing to do
  T_Scrollpane pane(al_map_rgb(0, 0, 0), al_map_rgb(255, 255, 255));
  ed().setParent(&pane);
  General::scale = 2;
  ed().resizeScrollpane();
  int w = 0;
  int h = 0;
  pane.getScrollSize(&w, &h);
  EXPECT_EQ(w, 20 * 16 * 2);
  EXPECT_EQ(h, 20 * 16 * 2);

  // A load sizes the pane to the new map.
  chooseFormat(LEVEL_TYPE_COMPACT);
  writeFile(path("small.map"), {3, 0, 2, 0, 1, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0});
  ASSERT_TRUE(ed().load(path("small.map")));
  pane.getScrollSize(&w, &h);
  // The pane goes from 640 x 640 to 96 x 64 with no call to resizeScrollpane here, so load must
  // have updated it.
  EXPECT_EQ(w, 3 * 16 * 2);
  EXPECT_EQ(h, 2 * 16 * 2);
  // The pane is a local that dies with this test, so the editor must let go of it first.
  ed().setParent(nullptr);
}

// The three answers are used in order: one path, none, two paths. Only a single path is returned
// and moves the remembered folder; the other two give an empty string and leave the folder alone.
TEST_F(EditorTest, LoadSaveDialogTitlesModesAndFolder) {
  ui.answerDialogs({{"/maps/sub/a.qv2"}, {}, {"/x/y.map", "/x/z.map"}});
  EXPECT_EQ(ed().getLoadSavePath(true), "/maps/sub/a.qv2");
  EXPECT_EQ(Access::dialogPath(ed()), "/maps/sub/");
  EXPECT_EQ(ed().getLoadSavePath(false), "");  // cancelled
  EXPECT_EQ(ed().getLoadSavePath(true), "");   // more than one path
  EXPECT_EQ(Access::dialogPath(ed()), "/maps/sub/");

  auto dialogs = ui.calls("fileDialog");
  ASSERT_EQ(dialogs.size(), 3u);
  EXPECT_EQ(dialogs[0].title, "Load Area");
  EXPECT_EQ(dialogs[0].flags, ALLEGRO_FILECHOOSER_FILE_MUST_EXIST);
  EXPECT_EQ(dialogs[0].buttons, "*.*");
  EXPECT_EQ(dialogs[0].text, "");  // a new map: the platform picks the folder
  EXPECT_EQ(dialogs[1].title, "Save Area");
  EXPECT_EQ(dialogs[1].flags, ALLEGRO_FILECHOOSER_SAVE);
  // The second dialog opens in the folder remembered from the first answer.
  EXPECT_EQ(dialogs[1].text, "/maps/sub/");
}

// Called without a path, load asks the file dialog, which has no answer prepared here. Cancelling
// is not an error: load returns false, shows no message box, and leaves the map, save name and
// dialog folder as they were.
TEST_F(EditorTest, CancelledLoadChangesNothing) {
  ed().setLastSaveName("/keep/me.qv2");
  grid().at(0, 0, 0) = tile(3, 0, 16);
  TileGrid before = grid();
  EXPECT_FALSE(ed().load());
  EXPECT_EQ(grid(), before);
  EXPECT_EQ(ed().getLastSaveName(), "/keep/me.qv2");
  EXPECT_EQ(Access::dialogPath(ed()), "");
  EXPECT_TRUE(ui.boxes().empty());
}

}  // namespace
