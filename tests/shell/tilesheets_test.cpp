// Finding, ordering and loading tile sheets, the transparency table and the selector's size.
#include "shell/tilesheets.h"

#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <fstream>

#include "scripted_ui.h"
#include "shell/general.h"
#include "shell/settings.h"
#include "temp_dir.h"
#include "widgets/combobox.h"

namespace {

class TileSheetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    General::tileSize = 16;
    General::scale = 3;
    sheetCombo = new T_Combobox(7, al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0));
  }
  void TearDown() override {
    for (ALLEGRO_BITMAP* s : tileSheets) al_destroy_bitmap(s);
    tileSheets.clear();
    blank = BlankTable{};
    delete sheetCombo;
    sheetCombo = nullptr;
  }

  // A sheet of w x h pixels, flat `colour`, except that tile (0, 0) is magenta when asked.
  void writeSheet(const std::string& name, int w, int h, ALLEGRO_COLOR colour,
                  bool magentaFirstTile = false) {
    ALLEGRO_BITMAP* b = al_create_bitmap(w, h);
    ALLEGRO_BITMAP* old = al_get_target_bitmap();
    al_set_target_bitmap(b);
    al_clear_to_color(colour);
    if (magentaFirstTile)
      for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) al_put_pixel(x, y, al_map_rgb(255, 0, 255));
    al_set_target_bitmap(old);
    ASSERT_TRUE(al_save_bitmap(dir.file(name).c_str(), b));
    al_destroy_bitmap(b);
  }

  unsigned char red(int sheet) {
    unsigned char r, g, b;
    al_unmap_rgb(al_get_pixel(tileSheets[static_cast<size_t>(sheet)], 20, 20), &r, &g, &b);
    return r;
  }

  TempDir dir;
  ScriptedUi ui;
};

TEST_F(TileSheetsTest, SheetsAreOrderedByTheirNumber) {
  writeSheet("tiles10.png", 32, 32, al_map_rgb(30, 0, 0));
  writeSheet("tiles0.png", 32, 32, al_map_rgb(10, 0, 0));
  writeSheet("tiles2.png", 32, 32, al_map_rgb(20, 0, 0));
  writeSheet("Tiles3.png", 32, 32, al_map_rgb(90, 0, 0));
  std::ofstream(dir.file("tiles4.PNG")) << "not a sheet by its name";
  loadTileSheets(dir.path().c_str());
  ASSERT_EQ(tileSheets.size(), 3u);
  EXPECT_EQ(red(0), 10);
  EXPECT_EQ(red(1), 20);
  EXPECT_EQ(red(2), 30);
  EXPECT_EQ(sheetCombo->getValues(), (std::vector<std::string>{"Sheet 0", "Sheet 1", "Sheet 2"}));
}

TEST_F(TileSheetsTest, OneTgaSheetHidesEveryPngSheet) {
  writeSheet("tiles0.png", 32, 32, al_map_rgb(10, 0, 0));
  writeSheet("tiles1.png", 32, 32, al_map_rgb(20, 0, 0));
  writeSheet("tiles0.tga", 32, 32, al_map_rgb(77, 0, 0));
  loadTileSheets(dir.path().c_str());
  ASSERT_EQ(tileSheets.size(), 1u);
  EXPECT_EQ(red(0), 77);
}

TEST_F(TileSheetsTest, LoadingStopsAtTheFirstUnreadableSheet) {
  writeSheet("tiles0.png", 32, 32, al_map_rgb(10, 0, 0));
  std::ofstream(dir.file("tiles1.png")) << "corrupt";
  writeSheet("tiles2.png", 32, 32, al_map_rgb(20, 0, 0));
  loadTileSheets(dir.path().c_str());
  EXPECT_EQ(tileSheets.size(), 1u);
  EXPECT_EQ(sheetCombo->getSize(), 1);
}

TEST_F(TileSheetsTest, MagentaTilesAreBlank) {
  writeSheet("tiles0.png", 32, 16, al_map_rgb(0, 90, 0), true);
  loadTileSheets(dir.path().c_str());
  ASSERT_EQ(blank.rows, 1);
  ASSERT_EQ(blank.columns, 2);
  EXPECT_TRUE(blank.at(0, 0, 0));
  EXPECT_FALSE(blank.at(0, 1, 0));
}

// A sheet narrower than one tile, or a tile size larger than the sheet: the sheet loads but
// holds no whole tile, so nothing can be picked or painted from it.
TEST_F(TileSheetsTest, SheetWithoutAWholeTileOffersNoTiles) {
  for (int tileSize : {16, 10000}) {
    SCOPED_TRACE(tileSize);
    General::tileSize = tileSize;
    writeSheet("tiles0.png", 8, 64, al_map_rgb(10, 0, 0));
    loadTileSheets(dir.path().c_str());
    ASSERT_EQ(tileSheets.size(), 1u);
    EXPECT_EQ(tiles_per_row(), 0);
    EXPECT_EQ(blank.columns, 0);
    EXPECT_TRUE(blank.at(0, 0, 0));
    int w = -1, h = -1;
    get_ss(&w, &h);
    EXPECT_EQ(w, 0);
  }
}

TEST_F(TileSheetsTest, SheetsAreCopiedIntoTmptilesWhenThatFolderExists) {
  writeSheet("tiles0.png", 32, 32, al_map_rgb(10, 0, 0));
  std::filesystem::path copies = getUserResource("tmptiles");
  std::filesystem::remove_all(copies);
  loadTileSheets(dir.path().c_str());
  EXPECT_FALSE(std::filesystem::exists(copies)) << "no step creates the folder";
  std::filesystem::create_directories(copies);
  loadTileSheets(dir.path().c_str());
  ASSERT_TRUE(std::filesystem::exists(copies / "tiles0.png"));
  EXPECT_EQ(std::filesystem::file_size(copies / "tiles0.png"),
            std::filesystem::file_size(dir.file("tiles0.png")));
  std::filesystem::remove_all(copies);
}

TEST_F(TileSheetsTest, FolderThatCannotBeListedLoadsNothing) {
  loadTileSheets(dir.file("missing").c_str());
  EXPECT_TRUE(tileSheets.empty());
  EXPECT_EQ(sheetCombo->getSize(), 0);
}

TEST_F(TileSheetsTest, SelectorScrollSizeCoversAtMost256Tiles) {
  writeSheet("tiles0.png", 300 * 16, 32, al_map_rgb(10, 0, 0));
  loadTileSheets(dir.path().c_str());
  int w = 0, h = 0;
  get_ss(&w, &h);
  EXPECT_EQ(w, 256 * 16 * 3);
  EXPECT_EQ(h, 2 * 16 * 3);
}

TEST_F(TileSheetsTest, CancelledFolderChooserKeepsEverything) {
  writeSheet("tiles0.png", 32, 32, al_map_rgb(10, 0, 0));
  loadTileSheets(dir.path().c_str());
  ALLEGRO_BITMAP* before = tileSheets[0];
  load_tiles("/start");
  ASSERT_EQ(ui.calls("fileDialog").size(), 1u);
  const UiCall c = ui.calls("fileDialog")[0];
  EXPECT_EQ(c.title, "Select Tile Set");
  EXPECT_EQ(c.text, "/start/");
  EXPECT_EQ(c.flags, ALLEGRO_FILECHOOSER_FOLDER | ALLEGRO_FILECHOOSER_FILE_MUST_EXIST);
  EXPECT_EQ(tileSheets[0], before);
}

}  // namespace
