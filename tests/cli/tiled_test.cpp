// The TMX export against the real peer: Tiled's own command-line tools read what --export
// writes, and Tiled's rasteriser draws it as --render draws the map.
#include "cli_support.h"

namespace cli {
namespace {

class TiledPeer : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    if (!onPath("tiled") || !onPath("tmxrasterizer"))
      GTEST_SKIP() << "Tiled is not installed (Debian's package tiled, which scripts/install-deps "
                      "installs): the TMX export is not checked against Tiled here";
  }

  // Writes `map` as `name`, exports it to `tmx` and returns the export's result.
  RunResult exportTmx(const MapData& map, LEVEL_TYPE type, const std::string& name,
                      const std::string& tmx, int tileSize = -1) {
    writeBytes(path(name), mapBytes(type, map));
    std::vector<std::string> args{"--export", name, tmx, "-tiles", tilesArg()};
    if (tileSize > 0) args.insert(args.end(), {"-tile_size", std::to_string(tileSize)});
    return tilvane(args);
  }

  RunResult render(const MapData& map, LEVEL_TYPE type, const std::string& name,
                   const std::string& png, int tileSize = -1) {
    writeBytes(path(name), mapBytes(type, map));
    std::vector<std::string> args{"--render", name, png, "-tiles", tilesArg()};
    if (tileSize > 0) args.insert(args.end(), {"-tile_size", std::to_string(tileSize)});
    return tilvane(args);
  }

  RunResult rasterize(const std::string& tmx, const std::vector<std::string>& hidden,
                      const std::string& png) {
    std::vector<std::string> args{"tmxrasterizer", "--tilesize", "16", "--no-smoothing"};
    for (const std::string& layer : hidden) args.insert(args.end(), {"--hide-layer", layer});
    args.insert(args.end(), {tmx, png});
    return runProgram(args, work.path());
  }
};

// The elements of the first JSON array after `key`, whitespace removed.
std::string jsonArray(const std::string& json, size_t from, const std::string& key) {
  const size_t at = json.find("\"" + key + "\":[", from);
  if (at == std::string::npos) return "";
  std::string items;
  for (size_t i = json.find('[', at) + 1; i < json.size() && json[i] != ']'; i++)
    if (!std::isspace(static_cast<unsigned char>(json[i]))) items += json[i];
  return items;
}

TEST_F(TiledPeer, TiledConvertsTheExportWithoutErrors) {
  MapData map = testMap(12, 9, 3, true, false, true);
  map.groups = {{5, 0, 1, 2, 4, 3}, {1 << 20, 0, 0, 0, 12, 9}};
  const RunResult exported = exportTmx(map, LEVEL_TYPE_TAGGED, "m.qv2", "m.tmx");
  ASSERT_EQ(exported.status, 0) << exported.err;

  const RunResult converted = runProgram({"tiled", "--export-map", "json", "m.tmx", "m.json"},
                                         work.path());
  ASSERT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.err.find("rror"), std::string::npos) << converted.err;
  const std::vector<uint8_t> bytes = readBytes(path("m.json"));
  const std::string json(bytes.begin(), bytes.end());

  // The layers in drawing order, each tile layer's ids as written.
  size_t previous = 0;
  for (const char* name : {"Layer 0", "Layer 1", "Layer 2", "solids", "groups"}) {
    const size_t at = json.find(std::string("\"name\":\"") + name + "\"");
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_GT(at, previous) << name;
    previous = at;
  }
  const std::vector<uint8_t> tmxBytes = readBytes(path("m.tmx"));
  const std::string tmx(tmxBytes.begin(), tmxBytes.end());
  const size_t layer0 = tmx.find("name=\"Layer 0\"");
  std::string csv;
  for (size_t i = tmx.find("csv\">", layer0) + 5; tmx[i] != '<'; i++)
    if (!std::isspace(static_cast<unsigned char>(tmx[i]))) csv += tmx[i];
  EXPECT_EQ(jsonArray(json, 0, "data"), csv);

  // The groups: rectangles in pixels with their type and properties.
  EXPECT_NE(json.find("\"type\":\"5\""), std::string::npos);
  EXPECT_NE(json.find("\"type\":\"1048576\""), std::string::npos);
  EXPECT_NE(json.find("\"value\":\"1,3\""), std::string::npos);
  EXPECT_NE(json.find("\"value\":\"21\""), std::string::npos);
  EXPECT_NE(json.find("\"width\":64"), std::string::npos);
  // Three tilesets: the two sheets and the solid tile.
  EXPECT_NE(json.find("\"transparentcolor\":\"#ff00ff\""), std::string::npos);
  EXPECT_NE(json.find("\"name\":\"solid\""), std::string::npos);
}

struct PeerCase {
  const char* label;
  LEVEL_TYPE type;
  const char* name;
  bool solidsPerLayer;
  int tileSize;  // "-tile_size", or -1
};
void PrintTo(const PeerCase& row, std::ostream* out) { *out << row.label; }

class TiledRaster : public TiledPeer, public ::testing::WithParamInterface<PeerCase> {};

// Tiled draws the tile layers pixel for pixel as --render draws the map: with the solids and
// the groups hidden against the same map without them, and with the solids shown against the
// map with its solids (the solid tile is the editor's marker, where the editor puts it).
TEST_P(TiledRaster, DrawsTheMapAsRenderDoes) {
  const PeerCase& c = GetParam();
  const MapData withSolids = testMap(33, 21, 4, true, c.solidsPerLayer, true);
  MapData withGroups = withSolids;
  withGroups.groups = {{1, 0, 2, 3, 5, 4}, {2, 0, 10, 0, 20, 21}};
  MapData tilesOnly = withSolids;
  for (MapTile& t : tilesOnly.tiles.records()) t.solid = 0;

  std::vector<std::string> solidsLayers{"solids"};
  if (c.solidsPerLayer) solidsLayers = {"solids 0", "solids 1", "solids 2", "solids 3"};
  std::vector<std::string> hideAll = solidsLayers;
  hideAll.push_back("groups");

  ASSERT_EQ(exportTmx(withGroups, c.type, c.name, "groups.tmx", c.tileSize).status, 0);
  ASSERT_EQ(rasterize("groups.tmx", hideAll, "tiled-tiles.png").status, 0);
  ASSERT_EQ(render(tilesOnly, c.type, c.name, "tiles.png", c.tileSize).status, 0);
  EXPECT_EQ(differingPixels(readPng(path("tiled-tiles.png")), readPng(path("tiles.png"))), 0);

  ASSERT_EQ(exportTmx(withSolids, c.type, c.name, "solids.tmx", c.tileSize).status, 0);
  ASSERT_EQ(rasterize("solids.tmx", {"groups"}, "tiled-solids.png").status, 0);
  ASSERT_EQ(render(withSolids, c.type, c.name, "solids.png", c.tileSize).status, 0);
  const Pixels tiled = readPng(path("tiled-solids.png"));
  EXPECT_EQ(tiled.width, 33 * 16);
  EXPECT_EQ(differingPixels(tiled, readPng(path("solids.png"))), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TiledRaster,
    ::testing::Values(PeerCase{"tagged", LEVEL_TYPE_TAGGED, "m.qv2", false, -1},
                      PeerCase{"wide_solids_per_layer", LEVEL_TYPE_WIDE, "area", true, -1},
                      PeerCase{"compact_at_16_pixels", LEVEL_TYPE_COMPACT, "m.map", false, 16}),
    [](const ::testing::TestParamInfo<PeerCase>& row) { return std::string(row.param.label); });

}  // namespace
}  // namespace cli
