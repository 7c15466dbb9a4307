// The tile choice follows the sheet chosen: switching the sheet list to a smaller sheet, or
// reloading a sheet at a smaller size, brings the tile selector's selection inside it, so the
// next stroke paints what the selector shows.
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/tilesheets.h"
#include "shell/window.h"
#include "shell_events.h"
#include "shell_fixture.h"
#include "temp_dir.h"
#include "widgets/combobox.h"
#include "widgets/tileselector.h"

namespace {

// The map view's top-left in the 1000 x 700 window: below the tool bar and the layer list.
constexpr int kViewX = 0;
constexpr int kViewY = 51 + 28;
constexpr int kCell = 16 * 3;
constexpr int kPerRow = 8;  // sheet 0 is 8 x 4 tiles and numbers every tile

class SheetChoiceTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    writeSheet("tiles0.png", 8, 4);
    writeSheet("tiles1.png", 4, 2);
    loadTileSheets(dir.path().c_str());
    ASSERT_EQ(tileSheets.size(), 2u);
    sheetCombo->setSelected(0);
    mouse(ALLEGRO_EVENT_MOUSE_AXES, 700, 600);  // the editor has been showing sheet 0
  }
  void TearDown() override {
    for (ALLEGRO_BITMAP* s : tileSheets) al_destroy_bitmap(s);
    tileSheets.clear();
    blank = BlankTable{};
    ShellFixture::TearDown();
  }

  // A sheet of columns x rows 16-pixel tiles, none of them blank.
  void writeSheet(const std::string& name, int columns, int rows) {
    ALLEGRO_BITMAP* b = al_create_bitmap(columns * 16, rows * 16);
    ALLEGRO_BITMAP* old = al_get_target_bitmap();
    al_set_target_bitmap(b);
    al_clear_to_color(al_map_rgb(40, 90, 140));
    al_set_target_bitmap(old);
    ASSERT_TRUE(al_save_bitmap(dir.file(name).c_str(), b));
    al_destroy_bitmap(b);
  }
  static void mouse(unsigned type, int x, int y) {
    ALLEGRO_EVENT e = shellPress(x, y);
    e.type = e.mouse.type = type;
    handle_event(e);
  }
  // A click with the pencil on map cell (c, r), through the loop as the window delivers it.
  static void clickCell(int c, int r) {
    const int x = kViewX + c * kCell + kCell / 2;
    const int y = kViewY + r * kCell + kCell / 2;
    mouse(ALLEGRO_EVENT_MOUSE_AXES, x, y);
    mouse(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, x, y);
    mouse(ALLEGRO_EVENT_MOUSE_BUTTON_UP, x, y);
  }
  static std::vector<int> selection() {
    int x = 0, y = 0, w = 0, h = 0;
    tileSelector->getSelected(&x, &y, &w, &h);
    return {x, y, w, h};
  }
  // The tile number and sheet of map cell (c, r) on layer 0.
  static std::vector<int> cell(int c, int r) {
    int number = 0, sheet = 0;
    bool moved = false;
    levelEditor->getTile(c, r, 0, &number, &sheet, nullptr, &moved);
    return {number, sheet};
  }

  TempDir dir;
};

struct ChoiceRow {
  const char* name;
  std::vector<int> before;  // x, y, width, height as the selector stores them
  std::vector<int> after;   // x, y, width, height of the normalised selection on sheet 1
};
void PrintTo(const ChoiceRow& row, std::ostream* out) { *out << row.name; }

class SheetChoice : public SheetChoiceTest, public ::testing::WithParamInterface<ChoiceRow> {};

TEST_P(SheetChoice, ChoosingASmallerSheetKeepsTheChoiceInsideIt) {
  const ChoiceRow& row = GetParam();
  tileSelector->setSelected(row.before[0], row.before[1], row.before[2], row.before[3]);
  sheetCombo->setSelected(1);
  clickCell(1, 1);
  EXPECT_EQ(selection(), row.after);
  EXPECT_EQ(cell(1, 1), (std::vector<int>{row.after[0] + kPerRow * row.after[1], 1}))
      << "the top-left tile of the choice, from sheet 1";
  EXPECT_TRUE(levelEditor->getChanged());
}

INSTANTIATE_TEST_SUITE_P(
    Selections, SheetChoice,
    ::testing::Values(ChoiceRow{"InsideStays", {1, 1, 1, 1}, {1, 1, 1, 1}},
                      ChoiceRow{"PastBothEdges", {6, 2, 1, 1}, {3, 1, 1, 1}},
                      ChoiceRow{"BlockCutAtTheRightEdge", {2, 0, 4, 2}, {2, 0, 2, 2}},
                      ChoiceRow{"BlockWhollyPast", {5, 2, 3, 2}, {3, 1, 1, 1}},
                      // Dragged up and left from (7, 3): columns 6 and 7 of row 3.
                      ChoiceRow{"DraggedBackwards", {7, 3, -2, -1}, {3, 1, 1, 1}}),
    [](const ::testing::TestParamInfo<ChoiceRow>& row) { return std::string(row.param.name); });

// A choice that runs past sheet 0's right edge is left alone while the sheet stays: its tiles
// number on into the next rows of the sheet.
TEST_F(SheetChoiceTest, TheSameSheetKeepsAChoicePastItsEdge) {
  tileSelector->setSelected(7, 0, 2, 1);
  clickCell(1, 1);
  EXPECT_EQ(selection(), (std::vector<int>{7, 0, 2, 1}));
  EXPECT_EQ(cell(1, 1), (std::vector<int>{7, 0}));
  EXPECT_EQ(cell(2, 1), (std::vector<int>{8, 0}));
}

// Reloading the sheets with sheet 0 smaller: the same sheet in the list, another size.
TEST_F(SheetChoiceTest, ASheetReloadedSmallerKeepsTheChoiceInsideIt) {
  tileSelector->setSelected(6, 3, 1, 1);
  writeSheet("tiles0.png", 5, 2);
  loadTileSheets(dir.path().c_str());
  sheetCombo->setSelected(0);
  clickCell(0, 0);
  EXPECT_EQ(selection(), (std::vector<int>{4, 1, 1, 1}));
  EXPECT_EQ(cell(0, 0), (std::vector<int>{4 + 5 * 1, 0}));
}

}  // namespace
