// The value-entry dialogs on their own: editing, validation, the OK and Cancel hit boxes, the
// drawing, and the raised panel.
#include "widgets/input_getter.h"

#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>

#include <vector>

#include "shell/general/general.h"
#include "shell/settings.h"
#include "temp_dir.h"
#include "widget_fixture.h"

namespace widgets_test {
namespace {

// The expected label width and line height hold for this font at size 16; if the file is absent,
// the ASSERT in SetUp fails the test before a dialog is built.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
// Used in the expected heights and rows throughout; SetUp compares it with the loaded font, so a
// different font build fails there and not in scattered pixel checks.
constexpr int kLh = 18;  // line height of Liberation Sans 16
// The complete texts, compared both with what validate() returns and with the heading of the
// "Invalid Input" box.
const char* const kTileMessage = "Tiles must be between 1 and 256 pixels.";
const char* const kMapMessage = "Maps must be between 1x1 and 256x256.";

// The event is zeroed first, so fields that are not set here hold no stray values. ALLEGRO_EVENT
// is a union whose members begin with the type, so both assignments write the same field.
ALLEGRO_EVENT keyDown(int keyCode) {
  ALLEGRO_EVENT e{};
  e.type = ALLEGRO_EVENT_KEY_DOWN;
  e.keyboard.type = ALLEGRO_EVENT_KEY_DOWN;
  e.keyboard.keycode = keyCode;
  return e;
}

// px and py are absolute, as in a display event; the dialog subtracts its own position, which is
// why pointer tests set it with setX and setY first.
ALLEGRO_EVENT press(int px, int py, int button) {
  ALLEGRO_EVENT e{};
  e.type = ALLEGRO_EVENT_MOUSE_BUTTON_DOWN;
  e.mouse.type = ALLEGRO_EVENT_MOUSE_BUTTON_DOWN;
  e.mouse.x = px;
  e.mouse.y = py;
  e.mouse.button = static_cast<unsigned>(button);
  return e;
}

// Hands the events straight to the dialog in the order given, with no queue or widget dispatch
// between, so the result can be checked right after the call.
void keys(InputGetter& getter, std::initializer_list<int> codes) {
  for (int code : codes) {
    ALLEGRO_EVENT e = keyDown(code);
    getter.handle_event(&e);
  }
}

// Three backspaces are enough because a field takes at most three digits, and surplus ones do
// nothing. The cursor must be at the end of the field, since backspace removes only what stands
// before it.
void clearField(InputGetter& getter) {
  keys(getter, {ALLEGRO_KEY_BACKSPACE, ALLEGRO_KEY_BACKSPACE, ALLEGRO_KEY_BACKSPACE});
}

// Dialogs in most of these tests are plain local objects, not registered widgets. The fixture
// supplies their font, a queue that collects close requests and known starting values for the
// global settings they read and write.
class InputGetterTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    font = al_load_font(kFontFile, 16, 0);
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(al_get_font_line_height(font), kLh);
    closes = al_create_event_queue();
    al_register_event_source(closes, &evtsrc);
    // Accepting a dialog writes global settings, so the old values are kept here and put back in
    // TearDown. An area size of 20 makes both map fields start as "20".
    savedTileSize = General::tileSize;
    savedAreaSize = General::areaSize;
    savedLoadPath = tile_load_path;
    General::areaSize = 20;
  }
  // Clearing tileSheets drops the pointers without destroying the bitmaps; a test that puts a
  // bitmap there destroys it itself.
  void TearDown() override {
    al_destroy_event_queue(closes);
    al_destroy_font(font);
    General::tileSize = savedTileSize;
    General::areaSize = savedAreaSize;
    tile_load_path = savedLoadPath;
    tileSheets.clear();
    WidgetTest::TearDown();
  }

  // The widgets named by the close requests posted since the last call.
  std::vector<void*> closeRequests() {
    std::vector<void*> out;
    ALLEGRO_EVENT e;
    while (al_get_next_event(closes, &e))
      if (e.type == VELA_USER_EVENT_TYPE && e.user.data1 == 0)
        out.push_back(reinterpret_cast<void*>(e.user.data2));
    return out;
  }

  // Measures with the font the dialogs are given, so expected button and text positions follow the
  // real metrics and are not fixed numbers.
  int widthOf(const char* text) const { return al_get_text_width(font, text); }

  ALLEGRO_FONT* font = nullptr;
  ALLEGRO_EVENT_QUEUE* closes = nullptr;
  int savedTileSize = 16;
  int savedAreaSize = 20;
  std::string savedLoadPath;
};

// With a line height of 18 the tile dialog is 2 * 18 + 88 = 124 high and the map dialog, which has
// a second field, 3 * 18 + 98 = 152. The map fields both start from the global area size, with the
// width field edited first.
TEST_F(InputGetterTest, SizesFollowTheLineHeightAndTheCursorStartsAtTheEnd) {
  General::tileSize = 128;
  TileSizeGetter tile(font, 128);
  EXPECT_EQ(tile.getWidth(), 240);
  EXPECT_EQ(tile.getHeight(), 2 * kLh + 88);
  EXPECT_EQ(tile.getText(), "128");
  EXPECT_EQ(tile.getCursor(), 3);
  General::areaSize = 7;
  LevelSizeGetter level(font);
  EXPECT_EQ(level.getWidth(), 240);
  EXPECT_EQ(level.getHeight(), 3 * kLh + 98);
  EXPECT_EQ(level.getWidthText(), "7");
  EXPECT_EQ(level.getHeightText(), "7");
  EXPECT_FALSE(level.isEditingHeight());
  EXPECT_EQ(level.getCursor(), 1);
}

// ---------------------------------------------------------------------------------------
// Editing

struct EditRow {
  // A run of keys with the text and cursor position they must leave behind.
  const char* name;
  std::vector<int> keys;  // typed into a field that holds "16" with the cursor at its end
  std::string text;
  int cursor;
};

class Editing : public InputGetterTest, public ::testing::WithParamInterface<EditRow> {};

TEST_P(Editing, Keys) {
  TileSizeGetter getter(font, 16);
  for (int code : GetParam().keys) keys(getter, {code});
  EXPECT_EQ(getter.getText(), GetParam().text);
  EXPECT_EQ(getter.getCursor(), GetParam().cursor);
  // Editing keys must neither close the dialog nor bring up a message box, whatever they do to the
  // text.
  EXPECT_TRUE(closeRequests().empty());
  EXPECT_TRUE(ui.boxes().empty());
}

// The cursor is an index between characters, from 0 to the text's length. Left from the end of
// "16" gives 1, so typing 9 yields "196" with the cursor at 2. Three lefts stop at 0, and a 0
// typed there gives "016" with the cursor at 1. A fourth digit changes neither text nor cursor.
INSTANTIATE_TEST_SUITE_P(
    InputGetter, Editing,
    ::testing::Values(
        EditRow{"third_digit", {ALLEGRO_KEY_5}, "165", 3},
        EditRow{"fourth_digit_ignored", {ALLEGRO_KEY_5, ALLEGRO_KEY_7}, "165", 3},
        EditRow{"keypad_digit", {ALLEGRO_KEY_PAD_4}, "164", 3},
        EditRow{"digit_at_the_cursor", {ALLEGRO_KEY_LEFT, ALLEGRO_KEY_9}, "196", 2},
        EditRow{"left_stops_at_0",
                {ALLEGRO_KEY_LEFT, ALLEGRO_KEY_LEFT, ALLEGRO_KEY_LEFT, ALLEGRO_KEY_0}, "016", 1},
        EditRow{"right_stops_at_the_end", {ALLEGRO_KEY_RIGHT}, "16", 2},
        EditRow{"backspace_removes_before_the_cursor", {ALLEGRO_KEY_BACKSPACE}, "1", 1},
        EditRow{"backspace_at_0_does_nothing",
                {ALLEGRO_KEY_LEFT, ALLEGRO_KEY_LEFT, ALLEGRO_KEY_BACKSPACE}, "16", 0},
        EditRow{"backspace_on_empty",
                {ALLEGRO_KEY_BACKSPACE, ALLEGRO_KEY_BACKSPACE, ALLEGRO_KEY_BACKSPACE}, "", 0},
        EditRow{"delete_at_the_end_does_nothing", {ALLEGRO_KEY_DELETE}, "16", 2},
        EditRow{"delete_keeps_the_cursor", {ALLEGRO_KEY_LEFT, ALLEGRO_KEY_LEFT, ALLEGRO_KEY_DELETE},
                "6", 0},
        EditRow{"letters_and_minus_ignored", {ALLEGRO_KEY_A, ALLEGRO_KEY_MINUS}, "16", 2},
        EditRow{"tab_does_nothing_here", {ALLEGRO_KEY_LEFT, ALLEGRO_KEY_TAB}, "16", 1}),
    RowName());

// Allegro sends a key character event besides the key down event for the same press. If the dialog
// acted on both, a digit would be typed twice, so only key down may count.
TEST_F(InputGetterTest, KeyCharactersAndReleasesAreIgnored) {
  TileSizeGetter getter(font, 16);
  for (ALLEGRO_EVENT_TYPE type : {ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_EVENT_KEY_UP}) {
    for (int code : {ALLEGRO_KEY_5, ALLEGRO_KEY_ENTER, ALLEGRO_KEY_ESCAPE}) {
      ALLEGRO_EVENT e = keyDown(code);
      e.type = e.keyboard.type = type;
      getter.handle_event(&e);
    }
  }
  EXPECT_EQ(getter.getText(), "16");
  EXPECT_TRUE(closeRequests().empty());
}

// The cursor goes to the end of the field Tab enters and is not remembered per field. After 5 and
// Left the height "205" has its cursor at 2; Tab to the width "20" gives 2, and Tab back gives 3,
// not the 2 it was left at.
TEST_F(InputGetterTest, TabSwitchesMapFieldsWithTheCursorAtTheEnd) {
  LevelSizeGetter getter(font);
  keys(getter, {ALLEGRO_KEY_LEFT, ALLEGRO_KEY_TAB});
  EXPECT_TRUE(getter.isEditingHeight());
  EXPECT_EQ(getter.getCursor(), 2);
  keys(getter, {ALLEGRO_KEY_5, ALLEGRO_KEY_LEFT, ALLEGRO_KEY_TAB});
  EXPECT_EQ(getter.getHeightText(), "205");
  EXPECT_EQ(getter.getWidthText(), "20");
  EXPECT_FALSE(getter.isEditingHeight());
  EXPECT_EQ(getter.getCursor(), 2);
  keys(getter, {ALLEGRO_KEY_TAB});
  EXPECT_EQ(getter.getCursor(), 3);
}

// ---------------------------------------------------------------------------------------
// Validation and closing

struct TileRow {
  // Digits for the emptied field and whether the resulting number is in range.
  const char* name;
  std::vector<int> keys;  // typed into the emptied field
  bool valid;
};

class TileValidation : public InputGetterTest, public ::testing::WithParamInterface<TileRow> {};

// validate() answers with an empty string for an accepted value and with the message otherwise; it
// is called directly here, so no box is shown and nothing is applied.
TEST_P(TileValidation, Range) {
  TileSizeGetter getter(font, 16);
  clearField(getter);
  for (int code : GetParam().keys) keys(getter, {code});
  EXPECT_EQ(getter.validate(), GetParam().valid ? "" : kTileMessage) << getter.getText();
}

// The range is 1 to 256 by value, not by text: "007" counts as 7 and passes, "000" is 0 and fails,
// and 256 and 257 lie on either side of the upper bound. An empty field is refused as well.
INSTANTIATE_TEST_SUITE_P(
    InputGetter, TileValidation,
    ::testing::Values(TileRow{"empty", {}, false},
                      TileRow{"zeros", {ALLEGRO_KEY_0, ALLEGRO_KEY_0, ALLEGRO_KEY_0}, false},
                      TileRow{"leading_zeros", {ALLEGRO_KEY_0, ALLEGRO_KEY_0, ALLEGRO_KEY_7}, true},
                      TileRow{"one", {ALLEGRO_KEY_1}, true},
                      TileRow{"max", {ALLEGRO_KEY_2, ALLEGRO_KEY_5, ALLEGRO_KEY_6}, true},
                      TileRow{"past_max", {ALLEGRO_KEY_2, ALLEGRO_KEY_5, ALLEGRO_KEY_7}, false},
                      TileRow{"999", {ALLEGRO_KEY_9, ALLEGRO_KEY_9, ALLEGRO_KEY_9}, false}),
    RowName());

// Digits for both fields and whether the pair is accepted.
struct MapRow {
  const char* name;
  std::vector<int> width, height;  // typed into the emptied fields
  bool valid;
};

class MapValidation : public InputGetterTest, public ::testing::WithParamInterface<MapRow> {};

// Tab puts the cursor at the end of the height field, which clearField relies on to empty it.
TEST_P(MapValidation, Range) {
  LevelSizeGetter getter(font);
  clearField(getter);
  for (int code : GetParam().width) keys(getter, {code});
  keys(getter, {ALLEGRO_KEY_TAB});
  clearField(getter);
  for (int code : GetParam().height) keys(getter, {code});
  EXPECT_EQ(getter.validate(), GetParam().valid ? "" : kMapMessage)
      << getter.getWidthText() << " x " << getter.getHeightText();
}

// Digit runs for the values just inside and just outside the bounds of 1 and 256, shared by the
// rows below.
const std::vector<int> k1 = {ALLEGRO_KEY_1};
const std::vector<int> k256 = {ALLEGRO_KEY_2, ALLEGRO_KEY_5, ALLEGRO_KEY_6};
const std::vector<int> k257 = {ALLEGRO_KEY_2, ALLEGRO_KEY_5, ALLEGRO_KEY_7};
const std::vector<int> k0 = {ALLEGRO_KEY_0};

// A refused row breaks one field only and leaves the other at 1, so a check that looked at a
// single field would let one of the pair through.
INSTANTIATE_TEST_SUITE_P(InputGetter, MapValidation,
                         ::testing::Values(MapRow{"width_0", k0, k1, false},
                                           MapRow{"height_0", k1, k0, false},
                                           MapRow{"width_257", k257, k1, false},
                                           MapRow{"height_257", k1, k257, false},
                                           MapRow{"width_empty", {}, k1, false},
                                           MapRow{"height_empty", k1, {}, false},
                                           MapRow{"256_by_1", k256, k1, true},
                                           MapRow{"1_by_1", k1, k1, true},
                                           MapRow{"256_by_256", k256, k256, true}),
                         RowName());

// The refusal shows a box with no buttons flag and no body text, then closes: the dialog does not
// stay open for a second try. "000" is entered with the keypad's Enter, which must act like the
// main one.
TEST_F(InputGetterTest, RefusedEntryShowsTheMessageAndClosesAnyway) {
  General::tileSize = 16;
  TileSizeGetter getter(font, 16);
  clearField(getter);
  keys(getter, {ALLEGRO_KEY_0, ALLEGRO_KEY_0, ALLEGRO_KEY_0, ALLEGRO_KEY_PAD_ENTER});
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].title, "Invalid Input");
  EXPECT_EQ(ui.boxes()[0].heading, kTileMessage);
  EXPECT_EQ(ui.boxes()[0].text, "");
  EXPECT_EQ(ui.boxes()[0].flags, 0);
  EXPECT_EQ(closeRequests(), std::vector<void*>{&getter});
  EXPECT_EQ(General::tileSize, 16);
}

// The folder is empty, so loading tiles again after the change finds no sheets there. Answer 1 is
// the Yes button of the native box; accepting it stores 7 in the shared size and in the two
// further settings checked below.
TEST_F(InputGetterTest, LeadingZerosAreTheValueAskedAbout) {
  General::tileSize = 16;
  TempDir emptyFolder;
  tile_load_path = emptyFolder.path().string();
  TileSizeGetter getter(font, 16);
  clearField(getter);
  ui.answerBoxes({1});
  keys(getter, {ALLEGRO_KEY_0, ALLEGRO_KEY_0, ALLEGRO_KEY_7, ALLEGRO_KEY_ENTER});
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].title, "Warning");
  EXPECT_EQ(General::tileSize, 7);
  EXPECT_EQ(my_tile_size, 7);
  EXPECT_EQ(save_tile_size, 7);
  EXPECT_EQ(closeRequests(), std::vector<void*>{&getter});
}

TEST_F(InputGetterTest, CurrentTileSizeClosesWithoutWarningOrReload) {
  General::tileSize = 16;
  TempDir emptyFolder;
  tile_load_path = emptyFolder.path().string();
  // This bitmap marks the list: if the sheets were loaded again, the vector would no longer hold
  // exactly this pointer.
  ALLEGRO_BITMAP* sheet = al_create_bitmap(32, 32);
  tileSheets = {sheet};
  TileSizeGetter getter(font, 16);
  clearField(getter);
  keys(getter, {ALLEGRO_KEY_1, ALLEGRO_KEY_6, ALLEGRO_KEY_ENTER});
  EXPECT_TRUE(ui.boxes().empty());
  EXPECT_EQ(tileSheets, std::vector<ALLEGRO_BITMAP*>{sheet}) << "the sheets were not reloaded";
  EXPECT_EQ(closeRequests(), std::vector<void*>{&getter});
  al_destroy_bitmap(sheet);
}

// The -1 is a marker that accepting could not leave in place. "16" becomes "12", which differs
// from the current size and so brings up the warning; no answer is scripted, and the default reply
// does not count as Yes.
TEST_F(InputGetterTest, DecliningTheWarningChangesNothing) {
  General::tileSize = 16;
  my_tile_size = -1;
  TileSizeGetter getter(font, 16);
  keys(getter, {ALLEGRO_KEY_BACKSPACE, ALLEGRO_KEY_2, ALLEGRO_KEY_ENTER});
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].title, "Warning");
  EXPECT_EQ(ui.boxes()[0].heading, "Tile size changes can alter the level structure.");
  EXPECT_EQ(ui.boxes()[0].text, "Continue?");
  EXPECT_EQ(ui.boxes()[0].flags, ALLEGRO_MESSAGEBOX_YES_NO);
  EXPECT_EQ(General::tileSize, 16);
  EXPECT_EQ(my_tile_size, -1);
  EXPECT_EQ(closeRequests(), std::vector<void*>{&getter});
}

// The field holds a valid "12" when Escape arrives, so the missing warning and the unchanged size
// show that the entry is dropped without being validated or applied.
TEST_F(InputGetterTest, EscapeClosesWithoutApplying) {
  General::tileSize = 16;
  TileSizeGetter getter(font, 16);
  keys(getter, {ALLEGRO_KEY_BACKSPACE, ALLEGRO_KEY_2, ALLEGRO_KEY_ESCAPE});
  EXPECT_TRUE(ui.boxes().empty());
  EXPECT_EQ(General::tileSize, 16);
  EXPECT_EQ(closeRequests(), std::vector<void*>{&getter});
}

// ---------------------------------------------------------------------------------------
// Pointer

// With the field emptied, Enter shows "Invalid Input" and closes; Escape only closes.
enum class Acts { kNothing, kEnter, kEscape };

// A press described relative to a button's edge, because the edges depend on the widths of the
// captions.
struct PressRow {
  const char* name;
  int column;  // 0: OK's left edge, 1: OK's right edge (exclusive), 2: Cancel's left edge,
               // 3: Cancel's right edge (exclusive)
  int dx;      // added to that edge
  int row;     // 0: the buttons' top row, 1: their last row
  int dy;
  int button;
  Acts acts;
};

class ButtonPress : public InputGetterTest, public ::testing::WithParamInterface<PressRow> {
 protected:
  // Dialog at (100, 50); W/2 = 120.
  int edge(int column) const {
    // The captions stand 20 pixels apart and are centred together on the dialog's middle, and a
    // button reaches 7 pixels past its caption on either side. Cancel's caption starts at left +
    // wOK + 20, so its button runs from left + wOK + 13 up to, not including, left + wOK + 20 + wC
    // + 7. That leaves a gap of 6 pixels between the two.
    int wOK = widthOf("OK");
    int wC = widthOf("Cancel");
    int left = 100 + 120 - (wOK + wC + 20) / 2;
    const int edges[] = {left - 7, left + wOK + 7, left + wOK + 13, left + wOK + wC + 27};
    return edges[column];
  }
  // top and last are the buttons' first and last pixel rows, counted from the dialog's top. The
  // field is emptied so that OK and Cancel can be told apart: both close, but only OK on an empty
  // field shows a box.
  void check(InputGetter& getter, int top, int last) {
    const PressRow& r = GetParam();
    getter.setX(100);
    getter.setY(50);
    clearField(getter);
    ALLEGRO_EVENT e = press(edge(r.column) + r.dx, 50 + (r.row == 0 ? top : last) + r.dy, r.button);
    getter.handle_event(&e);
    bool closed = !closeRequests().empty();
    bool box = !ui.boxes().empty();
    switch (r.acts) {
      case Acts::kNothing:
        EXPECT_FALSE(closed);
        EXPECT_FALSE(box);
        break;
      case Acts::kEnter:
        EXPECT_TRUE(closed);
        // An ASSERT, so that the next line does not index an empty list when no box was shown.
        ASSERT_TRUE(box);
        EXPECT_EQ(ui.boxes()[0].title, "Invalid Input");
        break;
      case Acts::kEscape:
        EXPECT_TRUE(closed);
        EXPECT_FALSE(box);
        break;
    }
  }
};

TEST_P(ButtonPress, TileSize) {
  // Rows 46 to 77 with a line height of 18, which makes a button 32 pixels high: the line plus 14.
  TileSizeGetter getter(font, 16);
  check(getter, kLh + 28, 2 * kLh + 41);
}

TEST_P(ButtonPress, MapSize) {
  LevelSizeGetter getter(font);
  // The second field pushes the buttons down by a line and 10 pixels, to rows 74 to 105.
  check(getter, 2 * kLh + 38, 3 * kLh + 51);
}

// A button's left column and its top and last rows belong to it, the column at its right edge does
// not. Mouse buttons 2 and 3 work the buttons just as button 1 does.
INSTANTIATE_TEST_SUITE_P(
    InputGetter, ButtonPress,
    ::testing::Values(PressRow{"ok_left_edge", 0, 0, 0, 0, 1, Acts::kEnter},
                      PressRow{"left_of_ok", 0, -1, 0, 0, 1, Acts::kNothing},
                      PressRow{"ok_right_column", 1, -1, 1, 0, 1, Acts::kEnter},
                      PressRow{"ok_right_edge_excluded", 1, 0, 0, 0, 1, Acts::kNothing},
                      PressRow{"cancel_left_edge", 2, 0, 0, 0, 1, Acts::kEscape},
                      PressRow{"gap_before_cancel", 2, -1, 0, 0, 1, Acts::kNothing},
                      PressRow{"cancel_right_column", 3, -1, 1, 0, 1, Acts::kEscape},
                      PressRow{"cancel_right_edge_excluded", 3, 0, 0, 0, 1, Acts::kNothing},
                      PressRow{"above_the_buttons", 0, 5, 0, -1, 1, Acts::kNothing},
                      PressRow{"below_the_buttons", 0, 5, 1, 1, 1, Acts::kNothing},
                      PressRow{"ok_with_the_right_button", 0, 5, 0, 3, 2, Acts::kEnter},
                      PressRow{"cancel_with_the_middle_button", 2, 5, 1, 0, 3, Acts::kEscape}),
    RowName());

// A corner pixel of a field's sensitive area; height tells which field must be edited after the
// press.
struct FieldRow {
  const char* name;
  int x, y;  // relative to the dialog
  bool height;
};

class FieldPress : public InputGetterTest, public ::testing::WithParamInterface<FieldRow> {};

// The height field holds "205", the width field "20"; the press comes while the other field
// is edited with the cursor at 0, so both the switch and the cursor's new place show.
TEST_P(FieldPress, ChoosesTheFieldWithTheCursorAtItsEnd) {
  LevelSizeGetter getter(font);
  getter.setX(100);
  getter.setY(50);
  // After Tab and 5 the height field is being edited and holds "205". A row that aims at the
  // height field needs one more Tab to leave it again; three lefts then bring the cursor to 0 in
  // either field.
  keys(getter, {ALLEGRO_KEY_TAB, ALLEGRO_KEY_5});
  if (GetParam().height) keys(getter, {ALLEGRO_KEY_TAB});
  keys(getter, {ALLEGRO_KEY_LEFT, ALLEGRO_KEY_LEFT, ALLEGRO_KEY_LEFT});
  ALLEGRO_EVENT e = press(100 + GetParam().x, 50 + GetParam().y, 1);
  getter.handle_event(&e);
  EXPECT_EQ(getter.isEditingHeight(), GetParam().height);
  EXPECT_EQ(getter.getCursor(), GetParam().height ? 3 : 2);
  EXPECT_TRUE(closeRequests().empty());
}

// The sensitive areas span x 124 to 225, with rows 14 to 33 for the width and 42 to 61 for the
// height, both ends included.
INSTANTIATE_TEST_SUITE_P(InputGetter, FieldPress,
                         ::testing::Values(FieldRow{"width_top_left", 124, 14, false},
                                           FieldRow{"width_bottom_right", 225, kLh + 15, false},
                                           FieldRow{"height_top_left", 124, kLh + 24, true},
                                           FieldRow{"height_bottom_right", 225, 2 * kLh + 25, true}),
                         RowName());

TEST_F(InputGetterTest, PressesBesideTheFieldsChangeNothing) {
  LevelSizeGetter getter(font);
  getter.setX(100);
  getter.setY(50);
  keys(getter, {ALLEGRO_KEY_LEFT});
  // Points one pixel outside an edge: left, right, above the width field, below it, above the
  // height field and below it. The cursor was moved to 1 beforehand, so even a hit on the field
  // already being edited would show, by sending it to 2.
  const int misses[][2] = {{123, 20}, {226, 20}, {150, 13}, {150, kLh + 16}, {150, kLh + 23},
                           {150, 2 * kLh + 26}};
  for (const auto& m : misses) {
    ALLEGRO_EVENT e = press(100 + m[0], 50 + m[1], 1);
    getter.handle_event(&e);
    EXPECT_FALSE(getter.isEditingHeight()) << m[0] << "," << m[1];
    EXPECT_EQ(getter.getCursor(), 1) << m[0] << "," << m[1];
  }
  TileSizeGetter tile(font, 16);
  tile.setX(100);
  tile.setY(50);
  keys(tile, {ALLEGRO_KEY_LEFT});
  ALLEGRO_EVENT e = press(150, 70, 1);
  tile.handle_event(&e);
  EXPECT_EQ(tile.getCursor(), 1);
  EXPECT_TRUE(closeRequests().empty());
}

// ---------------------------------------------------------------------------------------
// After closing

// What reaches a dialog after it has asked to close: a key or press already in the queue
// behind the one that closed it.
enum class Then { kEnter, kPadEnter, kEscape, kDigit, kOkPress, kCancelPress };

// The key that closes the dialog and the input that follows it.
struct AfterCloseRow {
  const char* name;
  int closingKey;  // Enter on the emptied field (refused: "Invalid Input") or Escape
  Then then;
};

class AfterClose : public InputGetterTest, public ::testing::WithParamInterface<AfterCloseRow> {
 protected:
  // Middle of the OK or Cancel button of a tile size dialog at (100, 50).
  ALLEGRO_EVENT buttonPress(bool ok) const {
    // The same centring as in ButtonPress::edge, but aimed at the middle of a caption. The row is
    // 34 below the first line height, 6 pixels under the buttons' top, so the press is well inside
    // and would act on an open dialog.
    const int wOK = widthOf("OK");
    const int wC = widthOf("Cancel");
    const int left = 100 + 120 - (wOK + wC + 20) / 2;
    const int x = ok ? left + wOK / 2 : left + wOK + 20 + wC / 2;
    return press(x, 50 + kLh + 34, 1);
  }
};

TEST_P(AfterClose, TakesNoMoreInput) {
  const AfterCloseRow& row = GetParam();
  General::tileSize = 16;
  TileSizeGetter getter(font, 16);
  getter.setX(100);
  getter.setY(50);
  clearField(getter);
  keys(getter, {row.closingKey});
  const size_t boxes = ui.boxes().size();
  // A refused Enter has shown its box by now, Escape none. Keeping the count lets the later check
  // catch an additional box in either case.
  ASSERT_EQ(boxes, row.closingKey == ALLEGRO_KEY_ESCAPE ? 0u : 1u);
  // Reading the first request also removes it from the queue, so a request found later can only
  // come from the second input.
  ASSERT_EQ(closeRequests(), std::vector<void*>{&getter});

  ALLEGRO_EVENT e{};
  switch (row.then) {
    case Then::kEnter: e = keyDown(ALLEGRO_KEY_ENTER); break;
    case Then::kPadEnter: e = keyDown(ALLEGRO_KEY_PAD_ENTER); break;
    case Then::kEscape: e = keyDown(ALLEGRO_KEY_ESCAPE); break;
    case Then::kDigit: e = keyDown(ALLEGRO_KEY_5); break;
    case Then::kOkPress: e = buttonPress(true); break;
    case Then::kCancelPress: e = buttonPress(false); break;
  }
  getter.handle_event(&e);
  EXPECT_EQ(ui.boxes().size(), boxes);
  EXPECT_TRUE(closeRequests().empty());
  // The field was emptied before closing, so a digit that still got through would show here.
  EXPECT_EQ(getter.getText(), "");
  EXPECT_EQ(General::tileSize, 16);
}

// The pairs cover keys and button presses after both ways of closing, including Cancel after a
// refusal: a second request would ask to close the same dialog twice.
INSTANTIATE_TEST_SUITE_P(
    InputGetter, AfterClose,
    ::testing::Values(AfterCloseRow{"enter_twice", ALLEGRO_KEY_ENTER, Then::kEnter},
                      AfterCloseRow{"enter_then_keypad_enter", ALLEGRO_KEY_ENTER, Then::kPadEnter},
                      AfterCloseRow{"enter_then_escape", ALLEGRO_KEY_ENTER, Then::kEscape},
                      AfterCloseRow{"enter_then_ok", ALLEGRO_KEY_ENTER, Then::kOkPress},
                      AfterCloseRow{"escape_then_digit", ALLEGRO_KEY_ESCAPE, Then::kDigit},
                      AfterCloseRow{"escape_then_enter", ALLEGRO_KEY_ESCAPE, Then::kEnter},
                      AfterCloseRow{"escape_then_cancel", ALLEGRO_KEY_ESCAPE, Then::kCancelPress},
                      AfterCloseRow{"keypad_enter_then_cancel", ALLEGRO_KEY_PAD_ENTER,
                                    Then::kCancelPress}),
    RowName());

// An accepted size asks before it is applied; a second Enter must not ask again.
TEST_F(InputGetterTest, AcceptedValueIsAppliedOnceForADoubleEnter) {
  // "12" differs from the current 16, so the first Enter brings up the warning. The second is sent
  // right behind it, as when both were already queued.
  General::tileSize = 16;
  TileSizeGetter getter(font, 16);
  keys(getter, {ALLEGRO_KEY_BACKSPACE, ALLEGRO_KEY_2, ALLEGRO_KEY_ENTER, ALLEGRO_KEY_ENTER});
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].title, "Warning");
  EXPECT_EQ(closeRequests(), std::vector<void*>{&getter});
}

// ---------------------------------------------------------------------------------------
// Drawing

const std::string kBlue = "0,0,255";
// Red outlines the field being edited, black the one that is not; blue is used for both the cursor
// and the buttons.
const std::string kRed = "255,0,39";
const std::string kBlack = "0,0,0";
const std::string kWhite = "255,255,255";

// The dialog is drawn at the position passed to draw, so setX and setY are not needed here.
// Expected places are written as offsets from x and y, which keeps them comparable with the hit
// boxes in the pointer tests.
TEST_F(InputGetterTest, TileSizeDialogDrawing) {
  Raster raster(300, 200, al_map_rgb(255, 255, 255));
  TileSizeGetter getter(font, 16);
  getter.draw(10, 20);
  const int x = 10;
  const int y = 20;
  // Field outline from (x + 121.5, y + 13.5) to (x + 227.5, y + lh + 15.5).
  EXPECT_EQ(raster.rgb(x + 121, y + 25), kRed);
  // The outline runs through half-pixel coordinates, so it fills whole pixels: 121.5 is column 121
  // and 227.5 is column 227.
  EXPECT_EQ(raster.rgb(x + 227, y + 25), kRed);
  EXPECT_EQ(raster.rgb(x + 170, y + 13), kRed);
  EXPECT_EQ(raster.rgb(x + 170, y + kLh + 15), kRed);
  EXPECT_EQ(raster.rgb(x + 170, y + 12), kWhite);
  // The label in the 67-pixel-wide box of "Tile Size:".
  EXPECT_GT(raster.count(kBlack, x + 15, y + 15, x + 15 + 66, y + 15 + kLh - 1), 20);
  // The 15 pixels left of the label must stay free of black; together with the count above, this
  // pins where the label starts.
  EXPECT_EQ(raster.count(kBlack, x, y, x + 14, y + 60), 0);
  // The text ends at x + 225; the cursor after it is 2 pixels wide from y + 15 to y + lh + 14.
  int w16 = widthOf("16");
  // The value is right-aligned, so its start depends on its width; the area between the outline
  // and that start has to be empty.
  EXPECT_GT(raster.count(kBlack, x + 225 - w16, y + 15, x + 224, y + 15 + kLh), 5);
  EXPECT_EQ(raster.count(kBlack, x + 122, y + 15, x + 224 - w16 - 1, y + 15 + kLh), 0);
  // The cursor is centred on x + 225 and so covers columns 224 and 225. Its last row is y + lh +
  // 13, since the end coordinate of y + lh + 14 is not filled.
  EXPECT_EQ(raster.rgb(x + 224, y + 20), kBlue);
  EXPECT_EQ(raster.rgb(x + 225, y + 20), kBlue);
  EXPECT_EQ(raster.rgb(x + 226, y + 20), kWhite);
  EXPECT_EQ(raster.rgb(x + 225, y + 15), kBlue);
  EXPECT_EQ(raster.rgb(x + 225, y + kLh + 13), kBlue);
  EXPECT_EQ(raster.rgb(x + 225, y + kLh + 14), kWhite);
  // Buttons from y + lh + 28 to y + 2 lh + 42, OK then Cancel, white captions inside.
  int wOK = widthOf("OK");
  int wC = widthOf("Cancel");
  // The centring used for the hit boxes in ButtonPress::edge. The corners below are the same
  // pixels that respond to a press, so picture and hit box cannot drift apart unnoticed.
  int left = x + 120 - (wOK + wC + 20) / 2;
  int top = y + kLh + 28;
  int last = y + 2 * kLh + 41;
  EXPECT_EQ(raster.rgb(left - 7, top), kBlue);
  EXPECT_EQ(raster.rgb(left - 8, top), kWhite);
  EXPECT_EQ(raster.rgb(left - 7, top - 1), kWhite);
  EXPECT_EQ(raster.rgb(left + wOK + 6, last), kBlue);
  EXPECT_EQ(raster.rgb(left + wOK + 6, last + 1), kWhite);
  EXPECT_EQ(raster.rgb(left + wOK + 7, top), kWhite);
  EXPECT_EQ(raster.rgb(left + wOK + 12, top), kWhite);
  EXPECT_EQ(raster.rgb(left + wOK + 13, top), kBlue);
  EXPECT_EQ(raster.rgb(left + wOK + wC + 26, last), kBlue);
  EXPECT_EQ(raster.rgb(left + wOK + wC + 27, last), kWhite);
  // The captions start 6 pixels below the buttons' top, and the counted boxes are exactly as wide
  // as the texts.
  EXPECT_GT(raster.count(kWhite, left, top + 6, left + wOK - 1, top + 6 + kLh - 1), 5);
  EXPECT_GT(raster.count(kWhite, left + wOK + 20, top + 6, left + wOK + 20 + wC - 1,
                         top + 6 + kLh - 1), 10);
}

TEST_F(InputGetterTest, MapSizeDialogMarksTheEditedField) {
  LevelSizeGetter getter(font);
  const int x = 10;
  const int y = 20;
  {
    // Lives in its own block, so the first picture is gone before the second raster is made after
    // the Tab.
    Raster raster(300, 220, al_map_rgb(255, 255, 255));
    getter.draw(x, y);
    EXPECT_EQ(raster.rgb(x + 121, y + 25), kRed) << "width field edited";
    EXPECT_EQ(raster.rgb(x + 121, y + kLh + 30), kBlack) << "height field outline";
    EXPECT_EQ(raster.rgb(x + 170, y + kLh + 23), kBlack);
    EXPECT_EQ(raster.rgb(x + 170, y + 2 * kLh + 25), kBlack);
    EXPECT_EQ(raster.rgb(x + 225, y + 20), kBlue) << "cursor in the width field";
    // Blue inside the height field could only be a cursor; the field not being edited must not
    // show one.
    EXPECT_EQ(raster.count(kBlue, x + 122, y + kLh + 24, x + 226, y + 2 * kLh + 25), 0);
    EXPECT_GT(raster.count(kBlack, x + 15, y + kLh + 25, x + 70, y + 2 * kLh + 24), 20)
        << "Height: label";
    int wOK = widthOf("OK");
    int wC = widthOf("Cancel");
    int left = x + 120 - (wOK + wC + 20) / 2;
    // The buttons sit in rows 2 lh + 38 to 3 lh + 51, matching the hit rows given to ButtonPress
    // for the map dialog.
    EXPECT_EQ(raster.rgb(left - 7, y + 2 * kLh + 38), kBlue);
    EXPECT_EQ(raster.rgb(left - 7, y + 2 * kLh + 37), kWhite);
    EXPECT_EQ(raster.rgb(left + wOK + wC + 26, y + 3 * kLh + 51), kBlue);
    EXPECT_EQ(raster.rgb(left + wOK + wC + 26, y + 3 * kLh + 52), kWhite);
  }
  // Tab moves to the height field with the cursor at 2, and two lefts take it to 0, before the
  // first digit of "20".
  keys(getter, {ALLEGRO_KEY_TAB, ALLEGRO_KEY_LEFT, ALLEGRO_KEY_LEFT});
  Raster raster(300, 220, al_map_rgb(255, 255, 255));
  getter.draw(x, y);
  EXPECT_EQ(raster.rgb(x + 121, y + 25), kBlack);
  EXPECT_EQ(raster.rgb(x + 121, y + kLh + 30), kRed);
  EXPECT_EQ(raster.count(kBlue, x + 122, y + 14, x + 226, y + kLh + 15), 0);
  // Cursor at 0 of "20": at x + 225 - width("20"), from y + lh + 24 to y + 2 lh + 25.
  int cx = x + 225 - widthOf("20");
  // The cursor covers columns cx - 1 and cx and fills the rows between the outlines at lh + 23 and
  // 2 lh + 25, so the two checks after these find red directly above and below it.
  EXPECT_EQ(raster.rgb(cx, y + kLh + 24), kBlue);
  EXPECT_EQ(raster.rgb(cx - 1, y + 2 * kLh + 24), kBlue);
  EXPECT_EQ(raster.rgb(cx, y + 2 * kLh + 25), kRed) << "the outline below, not the cursor";
  EXPECT_EQ(raster.rgb(cx, y + kLh + 23), kRed) << "the outline above";
}

TEST_F(InputGetterTest, PanelDrawsShadowFaceAndEdges) {
  Raster raster(300, 200, al_map_rgb(255, 255, 255));
  InputGetterDummy panel;
  // At (10, 20) the face covers x 10 to 109 and y 20 to 99, so the dark edges are its last column
  // and row. The shadow goes on for 5 more columns, to 114.
  panel.setSize(100, 80);
  panel.draw(10, 20);
  EXPECT_EQ(raster.rgb(50, 50), kWhite);
  EXPECT_EQ(raster.rgb(112, 102), "155,155,155") << "shadow";
  EXPECT_EQ(raster.rgb(114, 50), "155,155,155");
  EXPECT_EQ(raster.rgb(115, 50), kWhite);
  EXPECT_EQ(raster.rgb(109, 50), "104,104,104") << "dark right edge";
  EXPECT_EQ(raster.rgb(50, 99), "104,104,104") << "dark bottom edge";
}

TEST_F(InputGetterTest, PanelHoldsItsChildAtItsOriginAndKeepsItsSize) {
  InputGetterDummy* panel = new InputGetterDummy();
  vela::VelaWidget* content = new vela::VelaWidget();
  panel->setSize(240, 124);
  panel->setPosition(30, 40);
  // New widgets go under the current parent: nullptr puts the panel at the top level, the panel
  // then takes the content, and the reset keeps later widgets out of it.
  vela::setNewWidgetParent(nullptr);
  vela::addWidget(panel);
  vela::setNewWidgetParent(panel);
  vela::addWidget(content);
  vela::setNewWidgetParent(nullptr);
  vela::resize(nullptr);
  EXPECT_EQ(panel->getWidth(), 240);
  EXPECT_EQ(panel->getHeight(), 124);
  EXPECT_EQ(content->getWidth(), 240) << "the child fills the panel";
  EXPECT_EQ(content->getHeight(), 124);
  int ax = 0;
  int ay = 0;
  vela::determineAbsolutePosition(content, &ax, &ay);
  EXPECT_EQ(ax, 30);
  EXPECT_EQ(ay, 40);
  panel->translate(5, -10);
  // No layout pass follows the move, so the child's absolute position has to be worked out from
  // the panel's current one: 30 + 5 and 40 - 10.
  vela::determineAbsolutePosition(content, &ax, &ay);
  EXPECT_EQ(ax, 35);
  EXPECT_EQ(ay, 30);
}

}  // namespace
}  // namespace widgets_test
