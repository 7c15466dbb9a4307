// The menu commands and the map refresh, on the whole widget tree built without a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/leveleditor.h"
#include "scripted_ui.h"
#include "shell/commands.h"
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
#include "widgets/toolbar.h"

namespace {

class CommandsTest : public ShellFixture {};

struct MenuRecord {
  std::string caption;  // "" for none
  int id;
  int flags;
  bool operator==(const MenuRecord&) const = default;
};

// The menu bar's records in table order, up to the one that closes the bar.
std::vector<MenuRecord> menuRecords() {
  std::vector<MenuRecord> records;
  int depth = 0;
  for (const ALLEGRO_MENU_INFO* m = main_menu_info();; ++m) {
    const std::string caption = m->caption ? m->caption : "";
    records.push_back({caption, m->id, m->flags});
    if (caption.ends_with("->")) {
      depth++;
    } else if (!m->caption && m->id == 0) {
      if (depth == 0) break;
      depth--;
    }
  }
  return records;
}

TEST(MenuBar, CaptionsIdsAndFlagsInTableOrder) {
  const MenuRecord end{"", 0, 0};
  const MenuRecord separator{"", 65535, 0};
  std::vector<MenuRecord> expected = {
      {"File->", 1, 0},
      {"New...\t(Ctrl+N)", 2, 0},
      {"Open...\t(Ctrl+O)", 3, 0},
      {"Open Recent...->", 4, 0},
      end,
      {"Save\t(Ctrl+S)", 5, 0},
      {"Save As...\t(Ctrl+Shift+S)", 6, 0},
      separator,
      {"Reload Tiles", 7, 0},
      {"Load Tiles...", 8, 0},
      {"Set Tile Size...", 9, 0},
      separator,
      {"Exit", 10, 0},
      end,
      {"Edit->", 11, 0},
      {"Undo\t(Ctrl+Z)", 12, 4},
      {"Redo\t(Ctrl+Y)", 13, 4},
      separator,
      {"Copy\t(Ctrl+C)", 17, 4},
      {"Copy (all layers)\t(Ctrl+Shift+C)", 18, 4},
      {"Cut\t(Ctrl+X)", 19, 4},
      {"Cut (all layers)\t(Ctrl+Shift+X)", 20, 4},
      {"Delete\t(Delete)", 21, 4},
      {"Delete (all layers)\t(Shift+Delete)", 22, 4},
      {"Paste\t(Ctrl+V)", 23, 4},
      separator,
      {"Select All\t(Ctrl+A)", 14, 0},
      {"Select None\t(Ctrl+D)", 15, 4},
      {"Invert Selection\t(Ctrl+Shift+I)", 16, 0},
      end,
      {"Layer->", 68, 0},
      {"Insert Layer Before\t(Alt+Up)", 69, 0},
      {"Insert Layer After\t(Alt+Down)", 70, 0},
      {"Delete Layer\t(Alt+L)", 71, 0},
      end,
      {"Scale->", 24, 0},
  };
  for (int factor = 1; factor <= 10; factor++)
    expected.push_back({std::to_string(factor) + "x", 24 + factor, factor == 3 ? 3 : 1});
  expected.push_back(end);
  expected.push_back({"Group->", 35, 0});
  for (int n = 1; n <= 32; n++) expected.push_back({std::to_string(n), 35 + n, 1});
  expected.push_back(end);
  expected.push_back({"Help->", 72, 0});
  expected.push_back({"Quick Reference\t(Ctrl+H)", 73, 0});
  expected.push_back(end);
  expected.push_back(end);

  const std::vector<MenuRecord> records = menuRecords();
  ASSERT_EQ(records.size(), expected.size());
  for (size_t i = 0; i < records.size(); i++)
    EXPECT_EQ(records[i], expected[i]) << "record " << i << ": " << records[i].caption;
}

// The tool bar's buttons in the window: the tool and recording buttons act as their keys with
// the modifiers held; the solids and screenshot buttons run their commands.
TEST_F(CommandsTest, ToolBarButtonsActAsTheirKeysAndCommands) {
  auto click = [](int button) { toolbar->mouseDown(50 * button + 25, 25, 0, 0, 1); };
  click(1);
  EXPECT_STREQ(levelEditor->getTool(), "Fill");
  click(0);
  EXPECT_STREQ(levelEditor->getTool(), "Pencil");
  click(9);
  EXPECT_TRUE(levelEditor->getRecording());
  click(9);
  EXPECT_FALSE(levelEditor->getRecording());
  click(10);
  EXPECT_FALSE(levelEditor->isVisible(0));

  // Ctrl held: the Solids button is Ctrl+S, a save, which asks for a name.
  ALLEGRO_EVENT ctrl{};
  ctrl.type = ALLEGRO_EVENT_KEY_DOWN;
  ctrl.keyboard.keycode = ALLEGRO_KEY_LCTRL;
  vela::handleEvent(&ctrl);
  click(4);
  vela::clearKeyState();
  EXPECT_STREQ(levelEditor->getTool(), "Pencil");
  EXPECT_EQ(ui.calls("fileDialog").size(), 1u);

  ASSERT_TRUE(draw_solids[0]);
  click(11);
  EXPECT_FALSE(draw_solids[0]);

  ui.clearCalls();
  click(12);
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].title, "Screenshot Saved");
}

TEST_F(CommandsTest, ScaleItemsBehaveAsRadioButtons) {
  toggleCheckboxes(3);
  // The platform unmarks a marked check item when it is clicked, before the event arrives.
  ui.setFlags(SCALE_ID + 3, ALLEGRO_MENU_ITEM_CHECKBOX);
  run_command(SCALE_ID + 3);
  EXPECT_EQ(ui.flags(SCALE_ID + 3), 3);
  run_command(SCALE_ID + 5);
  EXPECT_EQ(General::scale, 5);
  EXPECT_EQ(last_scale, 5);
  EXPECT_EQ(ui.flags(SCALE_ID + 5), 3);
  EXPECT_EQ(ui.flags(SCALE_ID + 3), 1);
}

TEST_F(CommandsTest, ScaleResizesTheMapView) {
  run_command(SCALE_ID + 2);
  EXPECT_EQ(levelScrollpane->getSizeX(), levelEditor->getWidth() * General::tileSize * 2);
}

TEST_F(CommandsTest, GroupItemsFormTheTypeMask) {
  ui.setFlags(GROUP_1_ID, ALLEGRO_MENU_ITEM_CHECKBOX | ALLEGRO_MENU_ITEM_CHECKED);
  ui.setFlags(GROUP_1_ID + 2, ALLEGRO_MENU_ITEM_CHECKBOX | ALLEGRO_MENU_ITEM_CHECKED);
  run_command(GROUP_1_ID + 2);
  EXPECT_EQ(groupTypeOf(*levelEditor), 5);
}

TEST_F(CommandsTest, OpenAnsweredNoChangesNothing) {
  markChanged();
  ui.answerBoxes({0});
  run_command(FILE_OPEN_ID);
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
  run_command(RECENT_FIRST_ID + 1);
  EXPECT_EQ(levelEditor->getWidth(), 6);
  EXPECT_EQ(window_title(), "Tilvane - level.qv2");
  EXPECT_EQ(levelEditor->getLastSaveName(), path);
  EXPECT_EQ(recent_files.front(), path);
  EXPECT_EQ(draw_solids.size(), static_cast<size_t>(levelEditor->getNumLayers()));
}

TEST_F(CommandsTest, OpenRecentOfAMissingFileRefreshesTheLayers) {
  recent_files = {"/no/such/map.qv2"};
  run_command(RECENT_FIRST_ID);
  ASSERT_FALSE(ui.boxes().empty());
  EXPECT_EQ(ui.boxes().back().title, "Load Error");
  EXPECT_EQ(layerCombo->getSize(), levelEditor->getNumLayers());
  EXPECT_EQ(window_title(), "Tilvane");
}

// The menu item and Alt+Down are one command: "after the current layer" counts the editor's
// layers, whatever the layer list holds.
TEST_F(CommandsTest, InsertLayerAfterCountsTheEditorsLayers) {
  ASSERT_EQ(levelEditor->getNumLayers(), 4);
  levelEditor->setLayer(1);
  levelEditor->toggleLayerVisibility(2);
  layerCombo->setNumItems(2);  // a list that ends at the current layer
  run_command(LAYER_AFTER_ID);
  ASSERT_EQ(levelEditor->getNumLayers(), 5);
  EXPECT_TRUE(levelEditor->isVisible(2)) << "the new layer comes after layer 1";
  EXPECT_FALSE(levelEditor->isVisible(3));
}

TEST_F(CommandsTest, RecentIdPastTheListDoesNothing) {
  recent_files = {"/a.qv2"};
  run_command(RECENT_FIRST_ID + 3);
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
    run_command(RECENT_FIRST_ID);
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
  for (int id : {LAYER_AFTER_ID, LAYER_BEFORE_ID, LAYER_DELETE_ID}) run_command(id);
  EXPECT_EQ(levelEditor->getNumLayers(), 4);
  EXPECT_TRUE(ui.boxes().empty());
  EXPECT_FALSE(levelEditor->getChanged());

  // Saved in another format: layers can be added again.
  ui.answerDialogs({{dir.file("four.qv2")}});
  ui.answerBoxes({1});  // Proceed with the format change
  run_command(FILE_SAVE_AS_ID);
  ASSERT_EQ(levelEditor->get_level_type(), LEVEL_TYPE_TAGGED);
  expectLayerItems(true, true);
  run_command(LAYER_AFTER_ID);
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
  run_command(LAYER_BEFORE_ID);
  EXPECT_EQ(levelEditor->getNumLayers(), 4);
}

}  // namespace
