// A Tiled map imported on the command line opens in the editor at the tile size the import
// names, its tiles where Tiled drew them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

TEST_F(MapWindowTest, AnImportedTiledMapOpensAtItsTileSize) {
  // The test sheet as a Tiled tileset of 24-pixel tiles: 8 x 4 tiles of 16 pixels are 5 x 2 of
  // 24 (the rest cut off); the map holds its tiles 1 and 7.
  writeTestSheet(session.home() / "in");
  std::ofstream(session.home() / "in" / "map.tmx")
      << "<?xml version=\"1.0\"?><map version=\"1.8\" orientation=\"orthogonal\" width=\"3\" "
         "height=\"2\" tilewidth=\"24\" tileheight=\"24\"><tileset firstgid=\"1\" name=\"t\" "
         "tilewidth=\"24\" tileheight=\"24\" tilecount=\"10\" columns=\"5\"><image "
         "source=\"tiles0.png\" width=\"128\" height=\"64\"/></tileset><layer name=\"L\" "
         "width=\"3\" height=\"2\"><data encoding=\"csv\">2,0,0,\n0,0,8</data></layer></map>";
  const std::string command = std::string(TILVANE_BINARY) + " --export " +
                              (session.home() / "in" / "map.tmx").string() + " " +
                              (session.home() / "out" / "map.qv2").string() + " 2>" +
                              (session.home() / "import.log").string();
  std::filesystem::create_directories(session.home() / "out");
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream log(session.home() / "import.log");
  std::string said((std::istreambuf_iterator<char>(log)), {});
  ASSERT_NE(said.find("with -tile_size 24"), std::string::npos) << said;

  session.writeConfig(Config{});
  ASSERT_TRUE(session.start({"-tiles", (session.home() / "out").string(), "-tile_size", "24",
                             "-load", (session.home() / "out" / "map.qv2").string()}));
  // Cells of 24 pixels at scale 3. Tile 1 of the tileset covers pixels 24-47 of the sheet's
  // first 24 rows: its middle is test tile (2, 0); tile 7 is (2, 1) of the 5 x 2 grid, whose
  // middle is test tile (3, 2).
  constexpr int kBig = 24 * 3;
  auto at = [&](int c, int r) { return pixel(c * kBig + kBig / 2, kViewY + r * kBig + kBig / 2); };
  EXPECT_TRUE(waitUntil([&] { return at(0, 0) == testTileColour(2, 0); })) << at(0, 0);
  EXPECT_EQ(at(2, 1), testTileColour(3, 2));
  EXPECT_EQ(at(1, 0), kGreen);
}

}  // namespace
}  // namespace e2e
