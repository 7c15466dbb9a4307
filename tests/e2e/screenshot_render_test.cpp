// The in-editor screenshot (drawn through the display) against `tilvane --render` (drawn into
// memory bitmaps without a display) of the same map: one picture, pixel for pixel.
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdlib>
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
  map.resize(map.size() - 2);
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

}  // namespace
}  // namespace e2e
