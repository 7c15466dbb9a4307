// The value-entry dialogs in the shell: opening and placing them, the loop handing them every
// event, what an accepted entry does to the window, and closing them.
#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/tilesheets.h"
#include "shell/value_dialogs.h"
#include "shell/window.h"
#include "shell_events.h"
#include "temp_dir.h"
#include "vela/vela.h"
#include "widgets/combobox.h"
#include "widgets/input_getter.h"
#include "widgets/scrollpane.h"
#include "widgets/splitter.h"
#include "widgets/tileselector.h"
#include "widgets/titlebar.h"

namespace {

// Line height of the 16-point font the fixture loads; the dialogs' heights are built from it.
constexpr int kLh = 18;
// 2 * 18 + 88 = 124 for the tile size dialog, and 3 * 18 + 98 = 152 for the map dialog below.
constexpr int kTileDialogH = 2 * kLh + 88;
constexpr int kMapDialogH = 3 * kLh + 98;

// Compares pointers without following them, so w is not dereferenced even when the dialog it
// belonged to has been closed.
bool registered(vela::VelaWidget* w) {
  std::vector<vela::VelaWidget*>* reg = vela::getWidgets();
  return std::find(reg->begin(), reg->end(), w) != reg->end();
}

// Accepting a tile size changes globals that outlive the test, so the fixture saves the tile
// folder and both stored sizes and puts them back.
class ValueDialogsTest : public ShellEventsFixture {
 protected:
  void SetUp() override {
    ShellEventsFixture::SetUp();
    savedLoadPath = tile_load_path;
    savedMyTileSize = my_tile_size;
    savedSaveTileSize = save_tile_size;
    // Gives the map the width of 20 that the tests below expect when an entry is refused.
    General::areaSize = 20;
  }
  void TearDown() override {
    for (ALLEGRO_BITMAP* sheet : tileSheets) al_destroy_bitmap(sheet);
    tileSheets.clear();
    blank.reset(0, 0, 0);
    // Must be put back by hand, since a test may have entered another size.
    General::tileSize = 16;
    tile_load_path = savedLoadPath;
    my_tile_size = savedMyTileSize;
    save_tile_size = savedSaveTileSize;
    ShellEventsFixture::TearDown();
  }

  // Writes tiles0.png of w x h opaque pixels into `folder`.
  static void writeSheet(const TempDir& folder, int w, int h) {
    ALLEGRO_BITMAP* sheet = al_create_bitmap(w, h);
    ALLEGRO_BITMAP* old = al_get_target_bitmap();
    al_set_target_bitmap(sheet);
    al_clear_to_color(al_map_rgb(10, 120, 200));
    al_set_target_bitmap(old);
    ASSERT_TRUE(al_save_bitmap(folder.file("tiles0.png").c_str(), sheet));
    al_destroy_bitmap(sheet);
  }

  // Each key is pressed, released and drained before the next, so an Enter at the end of the list
  // has already closed the dialog on return.
  void typeInto(std::initializer_list<int> codes) {
    for (int code : codes) sendKey(code);
  }

  std::string savedLoadPath;
  int savedMyTileSize = -1;
  int savedSaveTileSize = -1;
};

TEST_F(ValueDialogsTest, TileSizeDialogIsATitledPanelCentredAboveTheMiddle) {
  add_tile_size_getter();
  ASSERT_NE(tileSizeGetterDummy, nullptr);
  EXPECT_TRUE(registered(tileSizeGetterDummy));
  EXPECT_EQ(tileSizeGetterDummy->getParent(), nullptr);
  EXPECT_EQ(tileSizeGetterDummy->getWidth(), 240);
  EXPECT_EQ(tileSizeGetterDummy->getHeight(), kTileDialogH);
  // The panel is 240 wide, so x is 500 - 120 = 380. For y, (350 - 62) * 0.75 = 216, a quarter of
  // the way up from the centred place.
  EXPECT_EQ(tileSizeGetterDummy->getX(), 1000 / 2 - 120);
  EXPECT_EQ(tileSizeGetterDummy->getY(), static_cast<int>((700 / 2 - kTileDialogH / 2) * 0.75));
  EXPECT_EQ(tileSizeGetterDummy->getChild(), tileSizeGetterSplitter);
  EXPECT_EQ(tileSizeGetterSplitter->getFirstPane()->getChild(), tileSizeGetterTitlebar);
  EXPECT_EQ(tileSizeGetterSplitter->getSecondPane()->getChild(), tileSizeGetterContent);
  EXPECT_EQ(tileSizeGetterTitlebar->getHeight(), 28);
  int ax = 0;
  int ay = 0;
  // The content starts at the panel's left edge and directly below the 28-pixel title bar.
  vela::determineAbsolutePosition(tileSizeGetterContent, &ax, &ay);
  EXPECT_EQ(ax, 380);
  EXPECT_EQ(ay, static_cast<int>(tileSizeGetterDummy->getY()) + 28);
  EXPECT_EQ(tileSizeGetterContent->getText(), "16");
  EXPECT_TRUE(input_getter_open());
}

// The same pointer and the same widget count show that the second call neither replaced the panel
// nor registered further widgets.
TEST_F(ValueDialogsTest, OpeningAgainMakesNoSecondDialog) {
  add_level_size_getter();
  InputGetterDummy* first = levelSizeGetterDummy;
  size_t widgets = vela::getWidgets()->size();
  add_level_size_getter();
  EXPECT_EQ(levelSizeGetterDummy, first);
  EXPECT_EQ(vela::getWidgets()->size(), widgets);
  EXPECT_EQ(tileSizeGetterDummy, nullptr);
}

struct PlaceRow {
  const char* name;
  int screenW, screenH;
  bool mapDialog;
  int x, y;
};
void PrintTo(const PlaceRow& row, std::ostream* os) { *os << row.name; }

class Placement : public ValueDialogsTest, public ::testing::WithParamInterface<PlaceRow> {};

// The map dialog at height 700 gives (350 - 76) * 0.75 = 205.5, cut to 205; a height of 701 halves
// to 350 as well and gives the same. On the 200 x 100 screen y would be (50 - 62) * 0.75 = -9 and
// becomes 0, while x stays at 100 - 120 = -20.
TEST_P(Placement, Position) {
  vela::setScreenSize(GetParam().screenW, GetParam().screenH);
  if (GetParam().mapDialog)
    add_level_size_getter();
  else
    add_tile_size_getter();
  InputGetterDummy* panel = GetParam().mapDialog ? levelSizeGetterDummy : tileSizeGetterDummy;
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->getX(), GetParam().x);
  EXPECT_EQ(panel->getY(), GetParam().y);
}

// y = (H / 2 - h / 2) * 0.75 in integers, cut toward zero, not above 0; x is not limited.
INSTANTIATE_TEST_SUITE_P(
    ValueDialogs, Placement,
    ::testing::Values(PlaceRow{"tile_1000x700", 1000, 700, false, 380, (350 - 62) * 3 / 4},
                      PlaceRow{"map_1000x700", 1000, 700, true, 380, 205},
                      PlaceRow{"map_odd_size", 1001, 701, true, 380, 205},
                      PlaceRow{"tile_1920x1080", 1920, 1080, false, 840, 358},
                      PlaceRow{"smaller_than_the_dialog", 200, 100, false, -20, 0},
                      PlaceRow{"map_just_fits", 300, 152, true, 30, 0}),
    [](const ::testing::TestParamInfo<PlaceRow>& row) { return std::string(row.param.name); });

// The caret starts behind "20", so two steps left put it in front and 9 makes "920". That is more
// than 256, so Enter is refused.
TEST_F(ValueDialogsTest, TheOpenDialogTakesKeysMeantForTheShell) {
  add_level_size_getter();
  sendKey(ALLEGRO_KEY_LEFT);
  sendKey(ALLEGRO_KEY_LEFT);
  sendKey(ALLEGRO_KEY_9);  // would set the scale
  EXPECT_EQ(General::scale, 3);
  EXPECT_EQ(levelSizeGetterContent->getWidthText(), "920");
  ui.clearCalls();
  sendKey(ALLEGRO_KEY_ENTER);  // would take a screenshot
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].title, "Invalid Input");
  EXPECT_EQ(ui.boxes()[0].heading, "Maps must be between 1x1 and 256x256.");
  EXPECT_FALSE(input_getter_open()) << "a refused entry closes the dialog too";
  EXPECT_EQ(levelEditor->getWidth(), 20);
}

// A double-tapped Enter: the second key is in the queue before the dialog's close request,
// and reaches the dialog, not the shell (whose Enter takes a screenshot).
TEST_F(ValueDialogsTest, ASecondEnterQueuedBehindTheFirstDoesNothing) {
  // The events go to handle_event directly because send would drain the queue after the first
  // Enter, and the second would then find the dialog already closed.
  ALLEGRO_EVENT enter = shellKey(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_ENTER);
  new_map();
  // Two backspaces empty the width field, which makes the entry invalid.
  typeInto({ALLEGRO_KEY_BACKSPACE, ALLEGRO_KEY_BACKSPACE});
  handle_event(enter);
  handle_event(enter);
  pump();
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].title, "Invalid Input");
  EXPECT_FALSE(input_getter_open());

  // An accepted size makes the new map once: had the second Enter made another, the map
  // marked changed here (as by an edit) would have been replaced as well.
  new_map();
  typeInto({ALLEGRO_KEY_BACKSPACE, ALLEGRO_KEY_BACKSPACE, ALLEGRO_KEY_7});
  handle_event(enter);
  // The map is made while Enter is handled; only closing the dialog waits for pump.
  ASSERT_EQ(levelEditor->getWidth(), 7);
  markChanged();
  handle_event(enter);
  pump();
  EXPECT_TRUE(levelEditor->getChanged());
  EXPECT_EQ(ui.boxes().size(), 1u);
  EXPECT_FALSE(input_getter_open());
}

// The same press would open the layer list if the dialog did not take it first.
TEST_F(ValueDialogsTest, APressOutsideThePanelReachesOnlyTheDialog) {
  add_tile_size_getter();
  send(shellPress(100, 60));  // on the layer list
  EXPECT_FALSE(layerCombo->isOpen());
  EXPECT_TRUE(input_getter_open());
}

TEST_F(ValueDialogsTest, TheTitleBarCrossClosesTheDialog) {
  add_tile_size_getter();
  InputGetterDummy* panel = tileSizeGetterDummy;
  int x = static_cast<int>(panel->getX());
  int y = static_cast<int>(panel->getY());
  send(shellPress(x + 100, y + 10));  // on the title bar, beside the cross
  ASSERT_TRUE(input_getter_open());
  // 15 pixels in from the right edge of the 240-pixel panel and within the height of the title
  // bar.
  send(shellPress(x + 240 - 15, y + 12));
  EXPECT_FALSE(input_getter_open());
  EXPECT_EQ(tileSizeGetterDummy, nullptr);
  EXPECT_EQ(tileSizeGetterTitlebar, nullptr);
  EXPECT_EQ(tileSizeGetterContent, nullptr);
  EXPECT_EQ(tileSizeGetterSplitter, nullptr);
  EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(ValueDialogsTest, EscapeClosesAndTakesTheDialogOutOfTheToolkit) {
  size_t widgets = vela::getWidgets()->size();
  add_tile_size_getter();
  // Kept in a local because closing sets the global to null.
  InputGetterDummy* panel = tileSizeGetterDummy;
  sendKey(ALLEGRO_KEY_ESCAPE);
  EXPECT_FALSE(input_getter_open());
  EXPECT_FALSE(registered(panel));
  EXPECT_EQ(vela::getWidgets()->size(), widgets) << "every widget of the dialog is gone";
}

TEST_F(ValueDialogsTest, ClosingForgetsKeysReleasedWhileTheDialogWasOpen) {
  // Pressed before the dialog opens, so the toolkit has it recorded as held. The dialog takes the
  // release, so unless closing clears the key state, Ctrl would still count as held afterwards.
  send(shellKey(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_LCTRL));
  add_level_size_getter();
  send(shellKey(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_LCTRL));  // taken by the dialog
  sendKey(ALLEGRO_KEY_ESCAPE);
  EXPECT_FALSE(vela::isKeyDown(ALLEGRO_KEY_LCTRL));
}

// The title bar and the content are recognised, but the panel that holds them is not, nor is a
// widget outside the dialog or a null pointer.
TEST_F(ValueDialogsTest, OnlyTheOpenDialogsWidgetsAskToCloseThem) {
  add_tile_size_getter();
  EXPECT_TRUE(is_input_getter_widget(tileSizeGetterTitlebar));
  EXPECT_TRUE(is_input_getter_widget(tileSizeGetterContent));
  EXPECT_FALSE(is_input_getter_widget(tileSizeGetterDummy));
  EXPECT_FALSE(is_input_getter_widget(levelEditor));
  EXPECT_FALSE(is_input_getter_widget(nullptr));
  // The same kind of event from a widget outside the dialog must leave the dialog open.
  pushEvent(0, levelEditor);
  pump();
  EXPECT_TRUE(input_getter_open());
}

TEST_F(ValueDialogsTest, MenuCommandsResizeAndCloseEndTheDialog) {
  add_tile_size_getter();
  // The caret stands behind "16", so the digit is appended. The edited text lets the check below
  // tell a new dialog from the old one.
  sendKey(ALLEGRO_KEY_5);
  ASSERT_EQ(tileSizeGetterContent->getText(), "165");
  ALLEGRO_EVENT menuClick = shellEvent(ALLEGRO_EVENT_MENU_CLICK);
  menuClick.user.data1 = FILE_SET_TILE_SIZE_ID;
  send(menuClick);
  ASSERT_TRUE(input_getter_open());
  EXPECT_EQ(tileSizeGetterContent->getText(), "16") << "a fresh dialog";
  send(shellEvent(ALLEGRO_EVENT_DISPLAY_RESIZE));
  EXPECT_FALSE(input_getter_open());
  add_level_size_getter();
  send(shellEvent(ALLEGRO_EVENT_DISPLAY_CLOSE));
  EXPECT_FALSE(input_getter_open());
}

TEST_F(ValueDialogsTest, NewMapOfTheEnteredSize) {
  new_map();
  ASSERT_NE(levelSizeGetterDummy, nullptr);
  // Replaces the width with 256, moves to the height with Tab and enters 1: the largest and the
  // smallest size allowed, in one map.
  typeInto({ALLEGRO_KEY_BACKSPACE, ALLEGRO_KEY_BACKSPACE, ALLEGRO_KEY_2, ALLEGRO_KEY_5,
            ALLEGRO_KEY_6, ALLEGRO_KEY_TAB, ALLEGRO_KEY_BACKSPACE, ALLEGRO_KEY_BACKSPACE,
            ALLEGRO_KEY_1});
  int ax = 0;
  int ay = 0;
  vela::determineAbsolutePosition(levelSizeGetterContent, &ax, &ay);
  // OK and Cancel form one row with a gap of 20, centred on 120, the middle of the 240-pixel
  // panel. Half the row's width to the left of that is the left edge of OK.
  int left = ax + 120 - (al_get_text_width(font16, "OK") + al_get_text_width(font16, "Cancel") + 20) / 2;
  send(shellPress(left, ay + 2 * kLh + 40, 3));  // OK, with the right button
  EXPECT_TRUE(ui.boxes().empty());
  EXPECT_EQ(levelEditor->getWidth(), 256);
  EXPECT_EQ(levelEditor->getHeight(), 1);
  // 256 tiles of 16 pixels at scale 3 make 12288.
  EXPECT_EQ(levelScrollpane->getSizeX(), 256 * 16 * 3);
  EXPECT_FALSE(input_getter_open());
}

TEST_F(ValueDialogsTest, NewTileSizeReloadsTheSheetsAndStartsTheViewsOver) {
  TempDir folder;
  writeSheet(folder, 64, 32);
  tile_load_path = folder.path().string();
  // This sheet is 16 pixels wide and the one in the folder is 64, so the width checked below shows
  // which of them is loaded.
  tileSheets = {al_create_bitmap(16, 16)};  // what was loaded before, at the old size
  // The views are moved away from their starting state first; otherwise the zero offsets and the
  // reset selection below would prove nothing.
  levelScrollpane->scrollBy(300, 300);
  ASSERT_GT(levelScrollpane->getOffsetX(), 0);
  ASSERT_GT(levelScrollpane->getOffsetY(), 0);
  tileSelector->setSelected(2, 1, 2, 1);

  add_tile_size_getter();
  // The warning box appears while Enter is being handled, so its answer has to be ready before the
  // keys are typed. Answer 1 lets the change go ahead.
  ui.answerBoxes({1});
  typeInto({ALLEGRO_KEY_BACKSPACE, ALLEGRO_KEY_BACKSPACE, ALLEGRO_KEY_3, ALLEGRO_KEY_2,
            ALLEGRO_KEY_PAD_ENTER});
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].title, "Warning");
  EXPECT_EQ(General::tileSize, 32);
  ASSERT_EQ(tileSheets.size(), 1u);
  EXPECT_EQ(al_get_bitmap_width(tileSheets[0]), 64) << "loaded again from the tile folder";
  // 64 / 32 = 2 tiles in a row, which also gives the tile pane its width of 2 * 32 * 3 = 192. The
  // map pane becomes 20 * 32 * 3 = 1920 wide.
  EXPECT_EQ(tiles_per_row(), 2);
  EXPECT_EQ(levelScrollpane->getSizeX(), 20 * 32 * 3);
  EXPECT_EQ(levelScrollpane->getOffsetX(), 0);
  EXPECT_EQ(levelScrollpane->getOffsetY(), 0);
  int sx, sy, sw, sh;
  tileSelector->getSelected(&sx, &sy, &sw, &sh);
  // The old selection (2, 1) lies outside the new sheet of 2 x 1 tiles; it starts over at the
  // first tile with a size of one.
  EXPECT_EQ(std::vector<int>({sx, sy, sw, sh}), std::vector<int>({0, 0, 1, 1}));
  EXPECT_EQ(my_tile_size, 32);
  EXPECT_EQ(save_tile_size, 32);
  EXPECT_EQ(tileScrollpane->getSizeX(), 2 * 32 * 3);
  EXPECT_FALSE(input_getter_open());
}

TEST_F(ValueDialogsTest, NewTileSizeWithoutSheetsKeepsTheTilePanesScrollSize) {
  TempDir emptyFolder;
  tile_load_path = emptyFolder.path().string();
  // An arbitrary size that no sheet would produce, so a recalculated one would show.
  tileScrollpane->setScrollSize(123, 45);
  add_tile_size_getter();
  ui.answerBoxes({1});
  // The backspace leaves "1" and the 8 makes it 18. The map pane still follows the new size, 20 *
  // 18 * 3 = 1080, although no sheet could be loaded.
  typeInto({ALLEGRO_KEY_BACKSPACE, ALLEGRO_KEY_8, ALLEGRO_KEY_ENTER});
  EXPECT_EQ(General::tileSize, 18);
  EXPECT_TRUE(tileSheets.empty());
  EXPECT_EQ(tileScrollpane->getSizeX(), 123);
  EXPECT_EQ(levelScrollpane->getSizeX(), 20 * 18 * 3);
}

}  // namespace
