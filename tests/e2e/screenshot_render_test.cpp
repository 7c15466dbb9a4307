// The in-editor screenshot (drawn through the display) against `tilvane --render` (drawn into
// memory bitmaps without a display) of the same map: one picture, pixel for pixel.
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <random>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

// Pixels that differ between two PNG files in any channel, alpha as stored; pixels that are
// fully transparent in both count as equal. -1 when either cannot be read or the sizes differ.
long differingPixels(const std::filesystem::path& a, const std::filesystem::path& b) {
  al_install_system(ALLEGRO_VERSION_INT, nullptr);
  al_init_image_addon();
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  ALLEGRO_BITMAP* first = al_load_bitmap_flags(a.c_str(), ALLEGRO_NO_PREMULTIPLIED_ALPHA);
  ALLEGRO_BITMAP* second = al_load_bitmap_flags(b.c_str(), ALLEGRO_NO_PREMULTIPLIED_ALPHA);
  long differing = -1;
  if (first && second && al_get_bitmap_width(first) == al_get_bitmap_width(second) &&
      al_get_bitmap_height(first) == al_get_bitmap_height(second)) {
    differing = 0;
    for (int y = 0; y < al_get_bitmap_height(first); y++)
      for (int x = 0; x < al_get_bitmap_width(first); x++) {
        unsigned char p[4], q[4];
        al_unmap_rgba(al_get_pixel(first, x, y), &p[0], &p[1], &p[2], &p[3]);
        al_unmap_rgba(al_get_pixel(second, x, y), &q[0], &q[1], &q[2], &q[3]);
        if (p[3] == 0 && q[3] == 0) continue;
        if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2] || p[3] != q[3]) differing++;
      }
  }
  if (first) al_destroy_bitmap(first);
  if (second) al_destroy_bitmap(second);
  return differing;
}

// A tagged map's bytes with `groups` in place of its empty group list: each type, x, y, width,
// height.
std::vector<uint8_t> withGroups(std::vector<uint8_t> map,
                                const std::vector<std::array<int, 5>>& groups) {
  map.erase(map.end() - 2, map.end());  // the empty group list
  auto put = [&](int v, int bytes) {
    for (int i = 0; i < bytes; i++) map.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
  };
  put(static_cast<int>(groups.size()), 2);
  for (const auto& g : groups) {
    put(g[0], 4);
    for (int i = 1; i < 5; i++) put(g[i], 2);
  }
  return map;
}

// Solid markers on tiles and on empty cells, on the map's edges and inside it, and group
// outlines: everything a freshly opened map shows besides its tiles.
TEST_F(MapWindowTest, EnterScreenshotIsTheRenderOfTheSameMap) {
  std::vector<TestTile> tiles;
  for (int r = 0; r < 12; r++)
    for (int c = 0; c < 10; c++)
      if ((c + 2 * r) % 3 != 0) tiles.push_back({c, r, (c + r) % 2, c % 8, r % 4, 0});
  std::vector<std::pair<int, int>> solids;
  for (int r = 0; r < 12; r++)
    for (int c = 0; c < 10; c++)
      if ((3 * c + r) % 4 == 0) solids.push_back({c, r});
  ASSERT_TRUE(startWithMap(withGroups(taggedMap(10, 12, 2, tiles, solids),
                                      {{1, 0, 0, 10, 12}, {2, 2, 3, 4, 2}, {3, 9, 11, 1, 1}})));
  ASSERT_TRUE(waitForCell(1, 0, testTileColour(1, 0)));

  session.move(700, 600);
  session.key("Return");
  ASSERT_TRUE(session.answerBox("Screenshot Saved", 0, 1));
  const std::filesystem::path shot = session.home() / "Tilvane-Screenshot-0000.png";
  ASSERT_TRUE(std::filesystem::exists(shot));

  const std::filesystem::path rendered = session.home() / "rendered.png";
  const std::string command = std::string("env -u DISPLAY HOME='") + session.home().string() +
                              "' '" + TILVANE_BINARY + "' --render '" + mapPath().string() +
                              "' '" + rendered.string() + "' -tiles '" +
                              (session.home() / "tiles").string() + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

  int width = 0, height = 0;
  ASSERT_TRUE(pngSize(rendered, &width, &height));
  EXPECT_EQ(width * height, 160 * 192);
  EXPECT_EQ(differingPixels(shot, rendered), 0);
}

// A sheet of 8 x 4 tiles whose rows are, at random, transparent, opaque or of random alpha
// (with some fully opaque and fully transparent pixels among them), as a PNG in `folder`.
void writeAlphaSheet(const std::filesystem::path& folder, unsigned seed) {
  al_install_system(ALLEGRO_VERSION_INT, nullptr);
  al_init_image_addon();
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  ALLEGRO_BITMAP* sheet = al_create_bitmap(8 * 16, 4 * 16);
  ALLEGRO_BITMAP* old = al_get_target_bitmap();
  al_set_target_bitmap(sheet);
  std::mt19937 random(seed);
  auto byte = [&random] { return static_cast<int>(random() % 256); };
  for (int y = 0; y < 4 * 16; y++)
    for (int tile = 0; tile < 8; tile++) {
      const int kind = byte() % 3;
      for (int x = tile * 16; x < tile * 16 + 16; x++) {
        int a = kind == 0 ? 0 : kind == 1 ? 255 : byte();
        if (kind == 2 && a % 5 == 0) a = a % 2 ? 255 : 0;
        // Never the transparent magenta.
        al_put_pixel(x, y, al_map_rgba(byte(), 1 + byte() % 255, byte(), a));
      }
    }
  al_set_target_bitmap(old);
  std::filesystem::create_directories(folder);
  al_save_bitmap((folder / "tiles0.png").c_str(), sheet);
  al_destroy_bitmap(sheet);
}

// The tiles of every layer blended through the display's OpenGL, as the map drawing blitted
// them before the screenshot was composed in software: the picture's bytes R, G, B, A.
std::vector<uint8_t> drawnThroughTheDisplay(const std::string& displayName,
                                            const std::filesystem::path& sheetFile, int width,
                                            int height, const std::vector<TestTile>& tiles) {
  // The platform library meets the X server when it starts: started anew on this one.
  al_uninstall_system();
  setenv("DISPLAY", displayName.c_str(), 1);
  al_install_system(ALLEGRO_VERSION_INT, nullptr);
  al_init_image_addon();
  al_set_new_display_flags(ALLEGRO_OPENGL | ALLEGRO_WINDOWED);
  ALLEGRO_DISPLAY* display = al_create_display(64, 64);
  std::vector<uint8_t> pixels;
  if (!display) {
    al_uninstall_system();
    return pixels;
  }
  al_set_new_bitmap_flags(ALLEGRO_VIDEO_BITMAP);
  ALLEGRO_BITMAP* sheet = al_load_bitmap(sheetFile.c_str());
  ALLEGRO_BITMAP* picture = al_create_bitmap(width * 16, height * 16);
  if (sheet && picture) {
    al_set_target_bitmap(picture);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    for (int layer = 0; layer < 4; layer++)
      for (const TestTile& t : tiles)
        if (t.layer == layer)
          al_draw_scaled_bitmap(sheet, t.x * 16.0f, t.y * 16.0f, 16, 16, t.column * 16.0f,
                                t.row * 16.0f, 16, 16, 0);
    ALLEGRO_LOCKED_REGION* region =
        al_lock_bitmap(picture, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
    for (int y = 0; region && y < height * 16; y++) {
      const uint8_t* row = static_cast<const uint8_t*>(region->data) + y * region->pitch;
      pixels.insert(pixels.end(), row, row + width * 16 * 4);
    }
    if (region) al_unlock_bitmap(picture);
  }
  al_set_target_backbuffer(display);
  if (picture) al_destroy_bitmap(picture);
  if (sheet) al_destroy_bitmap(sheet);
  al_destroy_display(display);
  al_uninstall_system();
  return pixels;
}

// Tiles of partial alpha over each other on four layers: the screenshot, composed in
// software, holds the very bytes the display's GPU blends of them.
TEST_F(MapWindowTest, ScreenshotBlendsPartialAlphaAsTheDisplayDoes) {
  constexpr int kWidth = 12, kHeight = 10;
  std::mt19937 random(18);
  std::vector<TestTile> tiles;
  for (int layer = 0; layer < 4; layer++)
    for (int r = 0; r < kHeight; r++)
      for (int c = 0; c < kWidth; c++)
        if (random() % 5 != 0)
          tiles.push_back({c, r, layer, static_cast<int>(random() % 8), static_cast<int>(random() % 4), 0});
  const std::filesystem::path sheetFile = session.home() / "tiles" / "tiles0.png";
  writeAlphaSheet(sheetFile.parent_path(), 18);
  writeFile(mapPath(), taggedMap(kWidth, kHeight, 4, tiles));
  session.writeConfig(Config{});
  ASSERT_TRUE(session.start({"-tiles", sheetFile.parent_path().string(), "-load", mapPath().string()}));
  session.move(300, 300);

  session.key("Return");
  ASSERT_TRUE(session.answerBox("Screenshot Saved", 0, 1));
  const std::filesystem::path shot = session.home() / "Tilvane-Screenshot-0000.png";
  ALLEGRO_BITMAP* saved = al_load_bitmap_flags(shot.c_str(), ALLEGRO_NO_PREMULTIPLIED_ALPHA);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(al_get_bitmap_width(saved), kWidth * 16);
  ASSERT_EQ(al_get_bitmap_height(saved), kHeight * 16);
  std::vector<uint8_t> shotPixels;
  ALLEGRO_LOCKED_REGION* region =
      al_lock_bitmap(saved, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
  ASSERT_NE(region, nullptr);
  for (int y = 0; y < kHeight * 16; y++) {
    const uint8_t* row = static_cast<const uint8_t*>(region->data) + y * region->pitch;
    shotPixels.insert(shotPixels.end(), row, row + kWidth * 16 * 4);
  }
  al_unlock_bitmap(saved);
  al_destroy_bitmap(saved);

  const std::vector<uint8_t> expected =
      drawnThroughTheDisplay(session.displayName(), sheetFile, kWidth, kHeight, tiles);
  ASSERT_EQ(expected.size(), shotPixels.size());
  long differing = 0, partial = 0;
  for (size_t i = 0; i < expected.size(); i += 4) {
    if (expected[i + 3] != 0 && expected[i + 3] != 255) partial++;
    if (std::memcmp(&expected[i], &shotPixels[i], 4) != 0) differing++;
  }
  EXPECT_GT(partial, 1000);
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace e2e
