// Finding, ordering and loading tile sheets, the transparency table and the selector's size.
#include "shell/tilesheets.h"

#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <fstream>

#include "scripted_ui.h"
#include "shell/general/general.h"
#include "shell/settings.h"
#include "temp_dir.h"
#include "widgets/combobox.h"

namespace {

// Needs no editor window: the sheet list is the one widget created, and the sheets are real image
// files in a temporary folder.
class TileSheetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    General::tileSize = 16;
    General::scale = 3;
    // loadTileSheets fills this list with the sheet names, so it has to exist before a test loads
    // anything.
    sheetCombo = new T_Combobox(7, al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0));
  }
  void TearDown() override {
    // The sheets, the blank table and the list are globals; without this clean-up the next test
    // would start with the sheets of this one.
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
    // The previous target is remembered and put back before the bitmap is destroyed, so that no
    // later drawing aims at a destroyed bitmap.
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

  // Identifies a sheet by the red value it was written with. Pixel (20, 20) lies in tile (1, 1) at
  // tile size 16, clear of the magenta tile, so the sheet must be at least 21 pixels wide and
  // high.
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
  // The capital T here and the capital extension below keep both files out: names are matched by
  // exact case.
  writeSheet("Tiles3.png", 32, 32, al_map_rgb(90, 0, 0));
  std::ofstream(dir.file("tiles4.PNG")) << "not a sheet by its name";
  loadTileSheets(dir.path().c_str());
  ASSERT_EQ(tileSheets.size(), 3u);
  EXPECT_EQ(red(0), 10);
  EXPECT_EQ(red(1), 20);
  EXPECT_EQ(red(2), 30);
  EXPECT_EQ(sheetCombo->getValues(), (std::vector<std::string>{"Sheet 0", "Sheet 1", "Sheet 2"}));
}

// The two formats are not mixed: tiles1.png is left out although no tiles1.tga exists to take its
// place.
TEST_F(TileSheetsTest, OneTgaSheetHidesEveryPngSheet) {
  writeSheet("tiles0.png", 32, 32, al_map_rgb(10, 0, 0));
  writeSheet("tiles1.png", 32, 32, al_map_rgb(20, 0, 0));
  writeSheet("tiles0.tga", 32, 32, al_map_rgb(77, 0, 0));
  loadTileSheets(dir.path().c_str());
  ASSERT_EQ(tileSheets.size(), 1u);
  EXPECT_EQ(red(0), 77);
}

// tiles2.png is readable but comes after the corrupt file, so it is not loaded. Skipping the bad
// sheet instead would move tiles2.png to index 1.
TEST_F(TileSheetsTest, LoadingStopsAtTheFirstUnreadableSheet) {
  writeSheet("tiles0.png", 32, 32, al_map_rgb(10, 0, 0));
  std::ofstream(dir.file("tiles1.png")) << "corrupt";
  writeSheet("tiles2.png", 32, 32, al_map_rgb(20, 0, 0));
  loadTileSheets(dir.path().c_str());
  EXPECT_EQ(tileSheets.size(), 1u);
  EXPECT_EQ(sheetCombo->getSize(), 1);
}

// At tile size 16 a 32 x 16 sheet has two columns and one row. Only the first tile is magenta, so
// column 0 is blank and column 1 is not.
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
  // At size 16 the sheet is 8 / 16 = 0 columns wide although it is 64 / 16 = 4 rows high; at 10000
  // both counts are 0. Even so, asking for tile (0, 0) must answer blank.
  for (int tileSize : {16, 10000}) {
    SCOPED_TRACE(tileSize);
    General::tileSize = tileSize;
    writeSheet("tiles0.png", 8, 64, al_map_rgb(10, 0, 0));
    loadTileSheets(dir.path().c_str());
    ASSERT_EQ(tileSheets.size(), 1u);
    EXPECT_EQ(tiles_per_row(), 0);
    EXPECT_EQ(blank.columns, 0);
    EXPECT_TRUE(blank.at(0, 0, 0));
    // Starting from -1 shows that get_ss really writes the 0 checked below.
    int w = -1, h = -1;
    get_ss(&w, &h);
    EXPECT_EQ(w, 0);
  }
}

TEST_F(TileSheetsTest, SheetsAreCopiedIntoTmptilesWhenThatFolderExists) {
  writeSheet("tiles0.png", 32, 32, al_map_rgb(10, 0, 0));
  std::filesystem::path copies = getUserResource("tmptiles");
  // Copies left by an earlier run would make the first load find the folder, so it is removed
  // first.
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

// Of the 300 columns only 256 count, giving a width of 256 * 16 * 3 = 12288. The two rows give a
// height of 2 * 16 * 3 = 96.
TEST_F(TileSheetsTest, SelectorScrollSizeCoversAtMost256Tiles) {
  writeSheet("tiles0.png", 300 * 16, 32, al_map_rgb(10, 0, 0));
  loadTileSheets(dir.path().c_str());
  int w = 0, h = 0;
  get_ss(&w, &h);
  EXPECT_EQ(w, 256 * 16 * 3);
  EXPECT_EQ(h, 2 * 16 * 3);
}

// No dialog answer is scripted, which stands for cancelling the chooser. The chooser starts in the
// given folder with a slash added, and the unchanged bitmap pointer shows that the sheet was not
// loaded again.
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

TEST_F(TileSheetsTest, ChosenFolderReplacesTheSheetsAndBecomesTheTileFolder) {
  std::filesystem::create_directory(dir.path() / "chosen");
  writeSheet("chosen/tiles0.png", 32, 32, al_map_rgb(40, 0, 0));
  writeSheet("chosen/tiles1.png", 32, 32, al_map_rgb(50, 0, 0));
  // Both paths start at a folder that is not the chosen one, so the checks at the end prove that
  // load_tiles set them.
  tile_load_path = save_tile_load_path = "/before";
  ui.answerDialogs({{dir.file("chosen")}});
  load_tiles("/start");
  EXPECT_TRUE(ui.boxes().empty());
  ASSERT_EQ(tileSheets.size(), 2u);
  EXPECT_EQ(red(1), 50);
  EXPECT_EQ(tile_load_path, dir.file("chosen"));
  EXPECT_EQ(save_tile_load_path, dir.file("chosen"));
}

// One folder that load_tiles must refuse. The members are plain function pointers, so the lambdas
// in the table cannot capture anything and get the folder as an argument.
struct RefusedFolder {
  const char* name;
  // Makes the folder the chooser returns (inside `dir`); the box's heading and its text
  // before " The loaded tile sheets stay."
  std::string (*prepare)(const std::string& dir);
  const char* heading;
  std::string (*text)(const std::string& folder);
};
void PrintTo(const RefusedFolder& row, std::ostream* out) { *out << row.name; }

const RefusedFolder kRefusedFolders[] = {
    {"Missing", [](const std::string& dir) { return dir + "/missing"; },
     "Error opening tile folder!", [](const std::string& f) { return f + " does not exist."; }},
    {"AFile",
     [](const std::string& dir) {
       std::ofstream(dir + "/tiles.txt") << "not a folder";
       return dir + "/tiles.txt";
     },
     "Error opening tile folder!", [](const std::string& f) { return f + " is not a folder."; }},
    {"WithoutSheets",
     [](const std::string& dir) {
       std::filesystem::create_directory(dir + "/empty");
       std::ofstream(dir + "/empty/Tiles0.png") << "not a sheet by its name";
       return dir + "/empty";
     },
     "No tile sheet found!",
     [](const std::string& f) {
       return f + " holds no tile sheet (tiles0.png, tiles1.png, ..., or the same names ending "
                  "in .tga).";
     }},
    {"FirstSheetUnreadable",
     [](const std::string& dir) {
       std::filesystem::create_directory(dir + "/broken");
       std::ofstream(dir + "/broken/tiles0.png") << "corrupt";
       return dir + "/broken";
     },
     "Error loading tile sheet!",
     [](const std::string& f) { return f + "/tiles0.png cannot be read."; }},
};

class RefusedFolderTest : public TileSheetsTest,
                          public ::testing::WithParamInterface<RefusedFolder> {};

// A folder that gives no sheet is refused with a box; the sheets, the sheet list and the tile
// folder stay.
TEST_P(RefusedFolderTest, LoadTilesKeepsTheSheetsAndSaysWhy) {
  const RefusedFolder& row = GetParam();
  writeSheet("tiles0.png", 32, 32, al_map_rgb(10, 0, 0));
  loadTileSheets(dir.path().c_str());
  tile_load_path = save_tile_load_path = dir.path().string();
  // Copies the bitmap pointers, so the comparison below fails if the sheets were reloaded, even
  // from the same files.
  const std::vector<ALLEGRO_BITMAP*> before = tileSheets;
  // The folder is made first because its path is both the chooser's answer and part of the
  // expected text.
  const std::string folder = row.prepare(dir.path().string());
  ui.answerDialogs({{folder}});
  load_tiles("/start");
  ASSERT_EQ(ui.boxes().size(), 1u);
  const UiCall box = ui.boxes()[0];
  EXPECT_EQ(box.title, "Load Error");
  EXPECT_EQ(box.heading, row.heading);
  EXPECT_EQ(box.text, row.text(folder) + " The loaded tile sheets stay.");
  EXPECT_EQ(tileSheets, before);
  EXPECT_EQ(sheetCombo->getValues(), std::vector<std::string>{"Sheet 0"});
  EXPECT_EQ(tile_load_path, dir.path().string());
  EXPECT_EQ(save_tile_load_path, dir.path().string());
}

INSTANTIATE_TEST_SUITE_P(Folders, RefusedFolderTest, ::testing::ValuesIn(kRefusedFolders),
                         [](const auto& row) { return std::string(row.param.name); });

// Reload Tiles after the tile folder lost its sheets: the loaded ones stay.
TEST_F(TileSheetsTest, ReloadOfAFolderThatLostItsSheetsKeepsThem) {
  std::filesystem::create_directory(dir.path() / "tiles");
  writeSheet("tiles/tiles0.png", 32, 32, al_map_rgb(10, 0, 0));
  // The first reload reads the sheets from here without a box; the single box counted below comes
  // from the second one.
  tile_load_path = dir.file("tiles");
  reload_tiles();
  ASSERT_EQ(tileSheets.size(), 1u);
  std::filesystem::remove_all(dir.path() / "tiles");
  reload_tiles();
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, dir.file("tiles") + " does not exist. The loaded tile sheets stay.");
  ASSERT_EQ(tileSheets.size(), 1u);
  EXPECT_EQ(red(0), 10);
}

}  // namespace
