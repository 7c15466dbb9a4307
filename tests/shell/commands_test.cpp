// The menu commands and the map refresh, on the whole widget tree built without a display.
#include <gtest/gtest.h>

#include "editor/leveleditor.h"
#include "scripted_ui.h"
#include "shell/general/clock.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "shell/layout.h"
#include "shell/menu.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell_fixture.h"
#include "temp_dir.h"
#include "vela/vela.h"
#include "widgets/combobox.h"
#include "widgets/scrollpane.h"

namespace {

class CommandsTest : public ShellFixture {};

TEST_F(CommandsTest, ScaleItemsBehaveAsRadioButtons) {
  toggleCheckboxes(3);
  // The platform unmarks a marked check item when it is clicked, before the event arrives.
  ui.setFlags(SCALE_ID + 3, ALLEGRO_MENU_ITEM_CHECKBOX);
  run_menu_command(SCALE_ID + 3);
  EXPECT_EQ(ui.flags(SCALE_ID + 3), 3);
  run_menu_command(SCALE_ID + 5);
  EXPECT_EQ(General::scale, 5);
  EXPECT_EQ(last_scale, 5);
  EXPECT_EQ(ui.flags(SCALE_ID + 5), 3);
  EXPECT_EQ(ui.flags(SCALE_ID + 3), 1);
}

TEST_F(CommandsTest, ScaleResizesTheMapView) {
  run_menu_command(SCALE_ID + 2);
  EXPECT_EQ(levelScrollpane->getSizeX(), levelEditor->getWidth() * General::tileSize * 2);
}

TEST_F(CommandsTest, GroupItemsFormTheTypeMask) {
  ui.setFlags(GROUP_1_ID, ALLEGRO_MENU_ITEM_CHECKBOX | ALLEGRO_MENU_ITEM_CHECKED);
  ui.setFlags(GROUP_1_ID + 2, ALLEGRO_MENU_ITEM_CHECKBOX | ALLEGRO_MENU_ITEM_CHECKED);
  run_menu_command(GROUP_1_ID + 2);
  EXPECT_EQ(groupTypeOf(*levelEditor), 5);
}

TEST_F(CommandsTest, OpenAnsweredNoChangesNothing) {
  markChanged();
  ui.answerBoxes({0});
  run_menu_command(FILE_OPEN_ID);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].title, "Warning");
  EXPECT_EQ(ui.boxes()[0].heading, "The map has changed!");
  EXPECT_EQ(ui.boxes()[0].text, "Really load a new map?");
  EXPECT_EQ(ui.boxes()[0].flags, ALLEGRO_MESSAGEBOX_YES_NO);
  EXPECT_TRUE(ui.calls("fileDialog").empty());
  EXPECT_TRUE(levelEditor->getChanged());
}

TEST_F(CommandsTest, NewOnAChangedMapAsksFirst) {
  markChanged();
  ui.answerBoxes({0});
  new_map();
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, "Really create a new map?");
}

TEST_F(CommandsTest, OpenRecentLoadsAndShowsTheName) {
  TempDir dir;
  std::string path = dir.file("level.qv2");
  levelEditor->new_level(6, 5);
  ui.answerBoxes({1});
  ASSERT_TRUE(levelEditor->save(path, LEVEL_TYPE_UNSET));
  levelEditor->new_level(20, 20);
  recent_files = {"/elsewhere.qv2", path};
  run_menu_command(RECENT_FIRST_ID + 1);
  EXPECT_EQ(levelEditor->getWidth(), 6);
  EXPECT_EQ(window_title(), "Tilvane - level.qv2");
  EXPECT_EQ(levelEditor->getLastSaveName(), path);
  EXPECT_EQ(recent_files.front(), path);
  EXPECT_EQ(draw_solids.size(), static_cast<size_t>(levelEditor->getNumLayers()));
}

TEST_F(CommandsTest, OpenRecentOfAMissingFileRefreshesTheLayers) {
  recent_files = {"/no/such/map.qv2"};
  run_menu_command(RECENT_FIRST_ID);
  ASSERT_FALSE(ui.boxes().empty());
  EXPECT_EQ(ui.boxes().back().title, "Load Error");
  EXPECT_EQ(layerCombo->getSize(), levelEditor->getNumLayers());
  EXPECT_EQ(window_title(), "Tilvane");
}

TEST_F(CommandsTest, RecentIdPastTheListDoesNothing) {
  recent_files = {"/a.qv2"};
  run_menu_command(RECENT_FIRST_ID + 3);
  EXPECT_TRUE(ui.calls().empty());
}

// The Layer items in a map whose format cannot add or delete layers (the indexed format
// keeps a fixed four): greyed, and doing nothing when a click gets through, until a load, a
// save or a new map makes layer edits possible again.
class LayerFormatTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    saved = {use_filename_based_level_types, command_line_level_type, my_tile_size,
             General::can_add_and_delete_layers, one_solids_layer};
    use_filename_based_level_types = true;
    my_tile_size = -1;
    timing::setTestClock(10.0);
  }
  void TearDown() override {
    timing::useRealClock();
    use_filename_based_level_types = saved.filenameTypes;
    command_line_level_type = saved.commandLineType;
    my_tile_size = saved.myTileSize;
    General::can_add_and_delete_layers = saved.layerEdits;
    one_solids_layer = saved.oneSolidsLayer;
    General::tileSize = 16;
    CommandsTest::TearDown();
  }
  // The three items once the queued requests have taken effect.
  void expectLayerItems(bool insert, bool remove) {
    timing::advanceTestClock(0.2);
    apply_menu_item_changes();
    EXPECT_EQ(ui.flags(LAYER_BEFORE_ID) == 0, insert);
    EXPECT_EQ(ui.flags(LAYER_AFTER_ID) == 0, insert);
    EXPECT_EQ(ui.flags(LAYER_DELETE_ID) == 0, remove);
  }
  void openRecent(const std::string& path) {
    recent_files = {path};
    ui.answerBoxes({1});  // Yes, should the map have changed
    run_menu_command(RECENT_FIRST_ID);
  }

  struct {
    bool filenameTypes;
    int commandLineType;
    int myTileSize;
    bool layerEdits;
    bool oneSolidsLayer;
  } saved{};
  TempDir dir;
};

TEST_F(LayerFormatTest, LayerItemsFollowWhetherTheFormatCanEditLayers) {
  const std::string indexed = dir.file("four.area");
  ASSERT_TRUE(levelEditor->save(indexed, LEVEL_TYPE_UNSET));
  openRecent(indexed);
  ASSERT_EQ(levelEditor->get_level_type(), LEVEL_TYPE_INDEXED);
  expectLayerItems(false, false);
  ui.clearCalls();
  for (int id : {LAYER_AFTER_ID, LAYER_BEFORE_ID, LAYER_DELETE_ID}) run_menu_command(id);
  EXPECT_EQ(levelEditor->getNumLayers(), 4);
  EXPECT_TRUE(ui.boxes().empty());
  EXPECT_FALSE(levelEditor->getChanged());

  // Saved in another format: layers can be added again.
  ui.answerDialogs({{dir.file("four.qv2")}});
  ui.answerBoxes({1});  // Proceed with the format change
  run_menu_command(FILE_SAVE_AS_ID);
  ASSERT_EQ(levelEditor->get_level_type(), LEVEL_TYPE_TAGGED);
  expectLayerItems(true, true);
  run_menu_command(LAYER_AFTER_ID);
  EXPECT_EQ(levelEditor->getNumLayers(), 5);

  openRecent(indexed);
  expectLayerItems(false, false);
  new_map_real(6, 6);  // a map without a format yet, named when it is saved
  expectLayerItems(true, true);

  // Every map is indexed when the command line says so, a new one too.
  use_filename_based_level_types = false;
  command_line_level_type = LEVEL_TYPE_INDEXED;
  new_map_real(6, 6);
  expectLayerItems(false, false);
  run_menu_command(LAYER_BEFORE_ID);
  EXPECT_EQ(levelEditor->getNumLayers(), 4);
}

}  // namespace
