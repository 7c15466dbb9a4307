// The TMX document: global tile ids, the solids layers and the group objects.
#include "cli_support.h"
#include "shell/tmx.h"

namespace cli {
namespace {

// The CSV rows of the layer named `name`, whitespace removed; "" when there is no such layer.
std::string layerCsv(const std::string& tmx, const std::string& name) {
  // The closing quote is part of the search, so "solids" does not match "solids 0". The later
  // searches start from this hit and cannot pick up the data of an earlier layer.
  const size_t layer = tmx.find("name=\"" + name + "\"");
  if (layer == std::string::npos) return "";
  const size_t start = tmx.find("<data encoding=\"csv\">", layer);
  const size_t end = tmx.find("</data>", start);
  std::string csv;
  // Copying starts after the '>' that ends the opening data tag. The cast is needed because
  // std::isspace is undefined for negative char values.
  for (size_t i = tmx.find('>', start) + 1; i < end; i++)
    if (!std::isspace(static_cast<unsigned char>(tmx[i]))) csv += tmx[i];
  return csv;
}

// Cuts out the whole opening tag around the name, from the '<' before it to the '>' after it, so
// attributes on either side of the name can be checked.
std::string layerTag(const std::string& tmx, const std::string& name) {
  const size_t at = tmx.find("name=\"" + name + "\"");
  if (at == std::string::npos) return "";
  const size_t open = tmx.rfind('<', at);
  return tmx.substr(open, tmx.find('>', at) - open + 1);
}

// Starts from an empty tile, so fields not set here keep their empty values.
MapTile tileOf(int number, int sheet, bool solid = false) {
  MapTile t = emptyTile();
  t.number = static_cast<int16_t>(number);
  t.sheet = static_cast<int16_t>(sheet);
  t.solid = solid ? 1 : 0;
  return t;
}

// A 3 x 2 map of two layers that mixes tiles which can be drawn with ones which cannot. The map
// points at the fixture's own grid and groups, so a test may still change them before it calls
// tmx_document.
class TmxDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    tiles.assign(3, 2, 2);
    tiles.at(0, 0, 0) = tileOf(5, 0);
    tiles.at(1, 0, 0) = tileOf(5, 1);   // sheet 1 is 4 tiles wide: column 1, row 1
    tiles.at(2, 0, 0) = tileOf(13, 1);  // row 3 of a sheet of 3 rows: not drawn
    tiles.at(0, 1, 0) = tileOf(2, 2);   // no sheet 2
    tiles.at(1, 1, 0) = tileOf(UNRESOLVED_TILE, 0);
    tiles.at(2, 1, 0) = tileOf(31, 0, true);
    tiles.at(0, 0, 1) = tileOf(11, 1, true);
    groups = {{5, 0, 1, 0, 2, 1}};
    map.tiles = &tiles;
    map.groups = &groups;
    map.tileSize = 16;
    // In 16-pixel tiles these are 8 x 4 = 32 and 4 x 3 = 12, so sheet 1 has the numbers 0 to 11.
    map.sheets = {{"tiles/tiles0.png", 128, 64}, {"tiles/tiles1.png", 64, 48}};
    map.solidImage = "m-solid.png";
  }

  TileGrid tiles;
  std::vector<MapGroup> groups;
  TmxMap map;
};

TEST_F(TmxDocument, GlobalIdsFollowEachSheetsOwnWidth) {
  const std::string tmx = tmx_document(map);
  // Sheet 0 holds ids 1 to 32, sheet 1 33 to 44, the solid tile is 45.
  EXPECT_NE(tmx.find("<tileset firstgid=\"1\" name=\"Sheet 0\" tilewidth=\"16\" tileheight=\"16\" "
                     "tilecount=\"32\" columns=\"8\">"),
            std::string::npos);
  EXPECT_NE(tmx.find("<image source=\"tiles/tiles1.png\" trans=\"ff00ff\" width=\"64\" height=\"48\"/>"),
            std::string::npos);
  EXPECT_NE(tmx.find("<tileset firstgid=\"45\" name=\"solid\""), std::string::npos);
  // An id is the sheet's first id plus the tile number: 1 + 5 = 6, 33 + 5 = 38, 1 + 31 = 32. Tiles
  // that cannot be drawn become 0, the same as an empty cell.
  EXPECT_EQ(layerCsv(tmx, "Layer 0"), "6,38,0,0,0,32");
  EXPECT_EQ(layerCsv(tmx, "Layer 1"), "44,0,0,0,0,0");
  // One solids layer: a cell is solid when any of its layers says so.
  EXPECT_EQ(layerCsv(tmx, "solids"), "45,0,0,0,0,45");
  EXPECT_EQ(layerCsv(tmx, "solids 0"), "");
  // The three are number 13 on sheet 1, the tile on the absent sheet 2 and the unresolved one.
  // Empty cells are not counted.
  EXPECT_EQ(tmx_dropped_tiles(tiles, map.sheets, 16), 3);
}

// Each solid cell now shows only in its own layer's list: cell (2, 1) in layer 0 and cell (0, 0)
// in layer 1. The combined layer is not written.
TEST_F(TmxDocument, SolidsPerLayerShowTheFirstLayersOnly) {
  map.solidsPerLayer = true;
  const std::string tmx = tmx_document(map);
  EXPECT_EQ(layerCsv(tmx, "solids 0"), "0,0,0,0,0,45");
  EXPECT_EQ(layerCsv(tmx, "solids 1"), "45,0,0,0,0,0");
  EXPECT_EQ(layerTag(tmx, "solids 0").find("visible"), std::string::npos);
  EXPECT_NE(layerTag(tmx, "solids 1").find("visible=\"0\""), std::string::npos);
  EXPECT_EQ(layerCsv(tmx, "solids"), "");
}

TEST_F(TmxDocument, GroupsAreTypedRectanglesInPixels) {
  const std::string tmx = tmx_document(map);
  // The rectangle starts at column 1, row 0 and covers two tiles by one, so at 16 pixels a tile it
  // is at 16, 0 and measures 32 x 16.
  EXPECT_NE(tmx.find("<objectgroup id=\"4\" name=\"groups\" color=\"#00ffff\">\n"
                     "  <object id=\"1\" type=\"5\" x=\"16\" y=\"0\" width=\"32\" height=\"16\">\n"
                     "   <properties>\n"
                     "    <property name=\"group_type\" type=\"int\" value=\"5\"/>\n"
                     "    <property name=\"group_items\" value=\"1,3\"/>\n"),
            std::string::npos)
      << tmx;
  // Two tile layers, one solids layer and the group layer use four ids, and the single object uses
  // one.
  EXPECT_NE(tmx.find("nextlayerid=\"5\" nextobjectid=\"2\""), std::string::npos);
}

TEST_F(TmxDocument, NoSolidTilesetWithoutSolids) {
  for (MapTile& t : tiles.records()) t.solid = 0;
  const std::string tmx = tmx_document(map);
  // The solids layer is still written, but its name does not match because of the closing quote.
  EXPECT_EQ(tmx.find("name=\"solid\""), std::string::npos);
  EXPECT_EQ(layerCsv(tmx, "solids"), "0,0,0,0,0,0");
}

TEST_F(TmxDocument, PathsAreEscaped) {
  map.sheets[0].image = "a&b/<tiles0>.png";
  EXPECT_NE(tmx_document(map).find("source=\"a&amp;b/&lt;tiles0&gt;.png\""), std::string::npos);
}

using TmxExport = CliTest;

// The sheet images are referred to relative to the TMX file's folder, and the solid tile is
// written beside it.
TEST_F(TmxExport, RefersToTheSheetsFromTheFilesFolder) {
  writeBytes(path("in.qv2"), mapBytes(LEVEL_TYPE_TAGGED, testMap(4, 3, 2, true, false, true)));
  fs::create_directories(path("maps/out"));
  const RunResult run = tilvane({"--export", "in.qv2", "maps/out/m.tmx", "-tiles", "tiles"});
  // Tiles that are left out only cause a message; the export still succeeds.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("they are left out"), std::string::npos) << run.err;
  const std::vector<uint8_t> bytes = readBytes(path("maps/out/m.tmx"));
  const std::string tmx(bytes.begin(), bytes.end());
  // From maps/out, two steps up lead back to the folder that holds tiles.
  EXPECT_NE(tmx.find("source=\"../../tiles/tiles0.png\""), std::string::npos);
  EXPECT_NE(tmx.find("source=\"../../tiles/tiles1.png\""), std::string::npos);
  EXPECT_NE(tmx.find("source=\"m-solid.png\""), std::string::npos);
  const Pixels solid = readPng(path("maps/out/m-solid.png"));
  EXPECT_EQ(solid.width, 16);
  EXPECT_EQ(solid.height, 16);
}

TEST_F(TmxExport, TilesWithoutSheetsAreRefused) {
  writeBytes(path("in.qv2"), mapBytes(LEVEL_TYPE_TAGGED, testMap(2, 2, 1, false, false, false)));
  // The folder exists but holds no sheets, so the refusal is about the sheets and not about a bad
  // path.
  fs::create_directories(path("empty"));
  const RunResult run = tilvane({"--export", "in.qv2", "m.tmx", "-tiles", "empty"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Save Error: The map could not be saved. The tile sheets must be loaded first"),
            std::string::npos)
      << run.err;
  // A refused export must not leave a file behind.
  EXPECT_FALSE(fs::exists(path("m.tmx")));
}

}  // namespace
}  // namespace cli
