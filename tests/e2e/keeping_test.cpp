// The map is kept, in the real window: a file opened with other sheets is saved byte for byte,
// a tile past number 32767 is painted and saved, a map undone past its save counts as changed,
// a declined format change leaves the map as it was, and a file changed on disk is not
// replaced unasked.
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// A map of 6 x 4 cells, 2 layers, with tiles beyond column 3 and row 1 of the test sheet.
std::vector<uint8_t> farTilesMap() {
  return taggedMap(6, 4, 2, {{0, 0, 0, 6, 1, 0}, {5, 3, 0, 4, 2, 0}, {2, 1, 1, 7, 3, 0}},
                   {{1, 1}});
}

// Sheet 0 cut at 32 pixels is 4 tiles wide: the tiles of columns 4 to 7 lie beyond it.
TEST_F(MapWindowTest, AFileOpenedWithANarrowerSheetIsSavedByteForByte) {
  ASSERT_TRUE(startWithMap(farTilesMap(), {"-tile_size", "32"}));
  session.key("ctrl+s");
  ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  EXPECT_EQ(readFile(mapPath()), farTilesMap());
}

// A sheet of 8-pixel tiles 256 tiles wide and 202 rows high: tile (3, 200) has the number
// 51203. It is picked from the map with the right button, painted and saved.
TEST_F(MapWindowTest, ATilePastNumber32767IsPaintedAndSaved) {
  const fs::path tiles = session.home() / "big";
  al_install_system(ALLEGRO_VERSION_INT, nullptr);
  al_init_image_addon();
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  ALLEGRO_BITMAP* sheet = al_create_bitmap(2048, 202 * 8);
  ALLEGRO_BITMAP* old = al_get_target_bitmap();
  al_set_target_bitmap(sheet);
  al_clear_to_color(al_map_rgb(200, 30, 30));
  al_set_target_bitmap(old);
  fs::create_directories(tiles);
  ASSERT_TRUE(al_save_bitmap((tiles / "tiles0.png").c_str(), sheet));
  al_destroy_bitmap(sheet);

  const std::vector<uint8_t> map = taggedMap(3, 1, 1, {{0, 0, 0, 3, 200, 0}});
  writeFile(mapPath(), map);
  session.writeConfig(Config{});
  ASSERT_TRUE(session.start({"-tiles", tiles.string(), "-tile_size", "8", "-load",
                             mapPath().string()}));
  constexpr int kSmallCell = 8 * 3;
  auto cellX = [](int c) { return c * kSmallCell + kSmallCell / 2; };
  const int y = kViewY + kSmallCell / 2;
  ASSERT_TRUE(waitUntil([&] { return pixel(cellX(0), y) == (Rgb{200, 30, 30}); }));
  session.click(cellX(0), y, 3);  // pick
  session.click(cellX(2), y);     // paint
  ASSERT_TRUE(waitUntil([&] { return pixel(cellX(2), y) == (Rgb{200, 30, 30}); }));
  session.move(300, 300);
  session.key("ctrl+s");
  ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  EXPECT_EQ(readFile(mapPath()), taggedMap(3, 1, 1, {{0, 0, 0, 3, 200, 0}, {2, 0, 0, 3, 200, 0}}));
}

TEST_F(MapWindowTest, AMapUndoneBackPastItsSaveAsksBeforeItIsLeft) {
  ASSERT_TRUE(startWithMap(farTilesMap()));
  pickFromSheet(2, 1);
  clickCell(3, 0);
  ASSERT_TRUE(waitForCell(3, 0, testTileColour(2, 1)));
  session.move(300, 300);
  session.key("ctrl+s");
  ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  session.key("ctrl+z");
  ASSERT_TRUE(waitForCell(3, 0, kGreen));
  // The map is the loaded one again, which the file no longer holds.
  session.requestClose();
  ASSERT_TRUE(session.answerBox("Confirm Exit", 0, 2));  // No
  EXPECT_TRUE(session.running());
  session.key("ctrl+y");
  ASSERT_TRUE(waitForCell(3, 0, testTileColour(2, 1)));
  // Redone to the saved state: nothing to ask.
  session.requestClose();
  EXPECT_EQ(session.waitForExit(), 0);
}

TEST_F(MapWindowTest, ADeclinedFormatChangeLeavesTheMapAsItWas) {
  ASSERT_TRUE(startWithMap(farTilesMap(), {"-use-filename-based-level-types"}));
  ASSERT_TRUE(waitForCell(5, 3, testTileColour(4, 2)));
  session.key("ctrl+shift+s");
  ASSERT_TRUE(session.chooseFile("Save Area", (session.home() / "map.map").string()));
  ASSERT_TRUE(session.answerBox("Warning", 0, 2));  // No
  ASSERT_TRUE(session.answerBox("Save Error", 0, 1));
  EXPECT_FALSE(fs::exists(session.home() / "map.map"));
  // Still drawn in 16-pixel tiles, and Save still goes to the map's own file.
  ASSERT_TRUE(waitForCell(5, 3, testTileColour(4, 2)));
  EXPECT_EQ(cellColour(0, 0), testTileColour(6, 1));
  pickFromSheet(1, 2);
  clickCell(4, 0);
  ASSERT_TRUE(waitForCell(4, 0, testTileColour(1, 2)));
  session.move(300, 300);
  session.key("ctrl+s");
  ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  EXPECT_EQ(readFile(mapPath()),
            taggedMap(6, 4, 2,
                      {{0, 0, 0, 6, 1, 0}, {4, 0, 0, 1, 2, 0}, {5, 3, 0, 4, 2, 0},
                       {2, 1, 1, 7, 3, 0}},
                      {{1, 1}}));
}

// The indexed format stores exactly 4 layers: a map whose fifth layer holds a tile is refused,
// and the map stays as it was, with its own file.
TEST_F(MapWindowTest, ASaveTheFormatCannotHoldIsRefused) {
  const std::vector<uint8_t> map = taggedMap(2, 2, 5, {{0, 0, 0, 1, 0, 0}, {1, 1, 4, 2, 0, 0}});
  ASSERT_TRUE(startWithMap(map, {"-use-filename-based-level-types"}));
  ASSERT_TRUE(waitForCell(0, 0, testTileColour(1, 0)));
  session.key("ctrl+shift+s");
  ASSERT_TRUE(session.chooseFile("Save Area", (session.home() / "map.area").string()));
  ASSERT_TRUE(session.answerBox("Warning", 1, 2));  // Yes
  ASSERT_TRUE(session.answerBox("Save Error", 0, 1));
  EXPECT_FALSE(fs::exists(session.home() / "map.area"));
  EXPECT_EQ(session.windowTitle(), "Tilvane - map.qv2");
  session.key("ctrl+s");
  ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  EXPECT_EQ(readFile(mapPath()), map);
}

TEST_F(MapWindowTest, AFileChangedOnDiskIsNotReplacedUnasked) {
  ASSERT_TRUE(startWithMap(farTilesMap()));
  pickFromSheet(2, 1);
  clickCell(3, 0);
  ASSERT_TRUE(waitForCell(3, 0, testTileColour(2, 1)));
  const std::vector<uint8_t> theirs = taggedMap(2, 2, 1, {});
  writeFile(mapPath(), theirs);
  session.move(300, 300);
  session.key("ctrl+s");
  ASSERT_TRUE(session.answerBox("File Changed", 0, 2));  // No
  EXPECT_EQ(readFile(mapPath()), theirs);
  EXPECT_TRUE(session.running());
  session.key("ctrl+s");
  ASSERT_TRUE(session.answerBox("File Changed", 1, 2));  // Yes
  ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  EXPECT_EQ(readFile(mapPath()),
            taggedMap(6, 4, 2,
                      {{0, 0, 0, 6, 1, 0}, {3, 0, 0, 2, 1, 0}, {5, 3, 0, 4, 2, 0},
                       {2, 1, 1, 7, 3, 0}},
                      {{1, 1}}));
}

}  // namespace
}  // namespace e2e
