// --render against the in-editor screenshot's drawing of the same map, freshly opened.
#include "cli_support.h"
#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/shell.h"

namespace cli {
namespace {

struct RenderCase {
  const char* label;
  LEVEL_TYPE type;
  const char* name;
  int width, height, layers;
  bool solidsPerLayer;
  int tileSize;  // "-tile_size", or -1
};
void PrintTo(const RenderCase& row, std::ostream* out) { *out << row.label; }

class Render : public CliTest, public ::testing::WithParamInterface<RenderCase> {};

// Every pixel as render_map(1) draws it in the editor after the map was opened: tiles of
// both sheets (the narrower one decoded with its own width), transparency, solid markers
// (per layer for the wide format), group outlines, and nothing for tiles on a sheet that is
// not loaded. Maps of several bands are drawn by several workers.
TEST_P(Render, IsTheScreenshotOfTheFreshlyOpenedMap) {
  const RenderCase& c = GetParam();
  MapData map = testMap(c.width, c.height, c.layers, true, c.solidsPerLayer, true);
  // Groups across the places where the map is cut into bands, and one past the map's edge.
  map.groups = {{1, 0, 1, c.height / 2 - 1, c.width - 2, 3},
                {2, 0, 0, c.height / 3 - 1, 2, c.height / 3 + 2},
                {4, 0, c.width - 1, c.height - 1, 3, 3}};
  writeBytes(path(c.name), mapBytes(c.type, map));

  std::vector<std::string> args{"--render", c.name, "out.png", "-tiles", tilesArg()};
  if (c.tileSize > 0) args.insert(args.end(), {"-tile_size", std::to_string(c.tileSize)});
  const RunResult run = tilvane(args);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const Pixels rendered = readPng(path("out.png"));

  openInEditor(path(c.name), c.tileSize);
  ALLEGRO_BITMAP* screenshot = render_map(1);
  ASSERT_NE(screenshot, nullptr);
  const Pixels expected = pixelsOf(screenshot);
  al_destroy_bitmap(screenshot);

  EXPECT_EQ(rendered.width, c.width * General::tileSize);
  EXPECT_EQ(rendered.height, c.height * General::tileSize);
  EXPECT_EQ(differingPixels(rendered, expected), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, Render,
    ::testing::Values(RenderCase{"tagged_in_bands", LEVEL_TYPE_TAGGED, "m.qv2", 64, 41, 5, false, -1},
                      RenderCase{"wide_solids_per_layer", LEVEL_TYPE_WIDE, "area", 64, 48, 3, true, -1},
                      RenderCase{"compact_12_pixel_tiles", LEVEL_TYPE_COMPACT, "m.map", 100, 60, 2, false, -1},
                      RenderCase{"indexed", LEVEL_TYPE_INDEXED, "m.area", 9, 7, 4, false, -1},
                      RenderCase{"tile_size_24", LEVEL_TYPE_TAGGED, "m.qv2", 30, 25, 3, false, 24},
                      RenderCase{"one_cell", LEVEL_TYPE_TAGGED, "m.qv2", 1, 1, 1, false, -1}),
    [](const ::testing::TestParamInfo<RenderCase>& row) { return std::string(row.param.label); });

}  // namespace
}  // namespace cli
