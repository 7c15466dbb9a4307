// Tiled maps coming in: --export and --render of a TMX file, through the editor's own writers.
// The layer data in every encoding, the tilesets in every form, every refusal and every loss,
// the sheets beside the map and their guard, the round trips of the four formats through our
// own TMX export, and the examples that come with Tiled against Tiled's own rasteriser.
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <glib.h>
#include <zlib.h>
#include <zstd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "cli_support.h"

namespace cli {
namespace {

// A flat colour per tile of a test tileset: (column, row) of tileset `set`.
ALLEGRO_COLOR tileColour(int k, int set) {
  return al_map_rgb(20 + 30 * (k % 8), 40 + 50 * (k / 8 % 4), set == 0 ? 200 : 90);
}

// A tileset image of `columns` x `rows` tiles of `ts` pixels, `margin` around them and
// `spacing` between them filled with grey, tile k one flat colour.
void writeTilesetImage(const fs::path& file, int columns, int rows, int ts, int margin,
                       int spacing, int set) {
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  ALLEGRO_BITMAP* image = al_create_bitmap(2 * margin + columns * ts + (columns - 1) * spacing,
                                           2 * margin + rows * ts + (rows - 1) * spacing);
  ALLEGRO_BITMAP* old = al_get_target_bitmap();
  al_set_target_bitmap(image);
  al_clear_to_color(al_map_rgb(128, 128, 128));
  for (int k = 0; k < columns * rows; k++) {
    const int x = margin + k % columns * (ts + spacing);
    const int y = margin + k / columns * (ts + spacing);
    for (int py = y; py < y + ts; py++)
      for (int px = x; px < x + ts; px++) al_put_pixel(px, py, tileColour(k, set));
  }
  al_set_target_bitmap(old);
  al_save_bitmap(file.c_str(), image);
  al_destroy_bitmap(image);
}

std::string base64(const std::vector<uint8_t>& bytes) {
  gchar* text = g_base64_encode(bytes.data(), bytes.size());
  std::string out = text;
  g_free(text);
  return out;
}

std::vector<uint8_t> littleEndian(const std::vector<uint32_t>& gids) {
  std::vector<uint8_t> bytes;
  for (uint32_t gid : gids)
    for (int i = 0; i < 4; i++) bytes.push_back(static_cast<uint8_t>(gid >> (8 * i)));
  return bytes;
}

// zlib (windowBits 15) or gzip (31) stream of the bytes.
std::vector<uint8_t> deflated(const std::vector<uint8_t>& bytes, int windowBits) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&stream, bytes.size()) + 32);
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(out.size() - stream.avail_out);
  deflateEnd(&stream);
  return out;
}

std::vector<uint8_t> zstdPacked(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> out(ZSTD_compressBound(bytes.size()));
  out.resize(ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3));
  return out;
}

// A <data> element holding `gids` in an encoding Tiled writes.
std::string dataElement(const std::vector<uint32_t>& gids, const std::string& form, int width) {
  if (form == "csv") {
    std::string text;
    for (size_t i = 0; i < gids.size(); i++) {
      text += std::to_string(gids[i]);
      if (i + 1 < gids.size()) text += (i + 1) % static_cast<size_t>(width) == 0 ? ",\n" : ",";
    }
    return "<data encoding=\"csv\">\n" + text + "\n</data>";
  }
  if (form == "xml") {
    std::string text = "<data>";
    for (uint32_t gid : gids) text += "<tile gid=\"" + std::to_string(gid) + "\"/>";
    return text + "</data>";
  }
  const std::vector<uint8_t> raw = littleEndian(gids);
  if (form == "base64") return "<data encoding=\"base64\">\n   " + base64(raw) + "\n  </data>";
  if (form == "zlib" || form == "gzip")
    return "<data encoding=\"base64\" compression=\"" + form + "\">\n   " +
           base64(deflated(raw, form == "zlib" ? 15 : 31)) + "\n  </data>";
  return "<data encoding=\"base64\" compression=\"zstd\">" + base64(zstdPacked(raw)) + "</data>";
}

std::string layerElement(const std::string& name, int w, int h, const std::vector<uint32_t>& gids,
                         const std::string& form = "csv", const std::string& attributes = "") {
  return "<layer name=\"" + name + "\" width=\"" + std::to_string(w) + "\" height=\"" +
         std::to_string(h) + "\"" + attributes + ">" + dataElement(gids, form, w) + "</layer>\n";
}

std::string mapDocument(int w, int h, int ts, const std::string& body,
                        const std::string& attributes = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\" "
         "orientation=\"orthogonal\" renderorder=\"right-down\" width=\"" +
         std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" tilewidth=\"" +
         std::to_string(ts) + "\" tileheight=\"" + std::to_string(ts) + "\" infinite=\"0\"" +
         attributes + ">\n" + body + "</map>\n";
}

void writeText(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

// The embedded tileset of `set.png`: `columns` x `rows` tiles of 16 pixels.
std::string embeddedTileset(int firstGid, const std::string& image, int columns, int rows,
                            int margin = 0, int spacing = 0, const std::string& extra = "") {
  const int w = 2 * margin + columns * 16 + (columns - 1) * spacing;
  const int h = 2 * margin + rows * 16 + (rows - 1) * spacing;
  return "<tileset firstgid=\"" + std::to_string(firstGid) + "\" name=\"" + image +
         "\" tilewidth=\"16\" tileheight=\"16\" spacing=\"" + std::to_string(spacing) +
         "\" margin=\"" + std::to_string(margin) + "\" tilecount=\"" +
         std::to_string(columns * rows) + "\" columns=\"" + std::to_string(columns) + "\">" +
         "<image source=\"" + image + "\" width=\"" + std::to_string(w) + "\" height=\"" +
         std::to_string(h) + "\"" + extra + "/></tileset>\n";
}

class TmxImportTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    fs::create_directories(path("in"));
    fs::create_directories(path("out"));
    writeTilesetImage(path("in/set0.png"), 4, 2, 16, 0, 0, 0);
    writeTilesetImage(path("in/set1.png"), 3, 3, 16, 0, 0, 1);
  }

  // A 3 x 2 map of two layers from both tilesets, in the data form `form`.
  std::string twoTilesetMap(const std::string& form) {
    const std::string tilesets =
        embeddedTileset(1, "set0.png", 4, 2) + embeddedTileset(9, "set1.png", 3, 3);
    return mapDocument(3, 2, 16,
                       tilesets + layerElement("Ground", 3, 2, {1, 2, 8, 0, 9, 17}, form) +
                           layerElement("Top", 3, 2, {0, 0, 3, 13, 0, 0}, form));
  }

  // The tagged map written by an import, read as the editor reads it.
  MapData readTagged(const fs::path& file, int tilesPerRow) {
    const std::vector<uint8_t> bytes = readBytes(file);
    MapData map;
    FormatContext context;
    context.tilesPerRow = tilesPerRow;
    std::string message;
    EXPECT_TRUE(readMap(LEVEL_TYPE_TAGGED, bytes.data(), bytes.size(), context, map, message))
        << message;
    return map;
  }

  // (sheet, column, row) of a cell's tile, or (-1, -1, -1) for none.
  static std::tuple<int, int, int> tileAt(const MapData& map, int c, int r, int k) {
    const MapTile& t = map.tiles.at(c, r, k);
    if (t.number < 0) return {-1, -1, -1};
    return {t.sheet, t.x, t.y};
  }

  RunResult importTo(const std::string& tmx, const std::string& out,
                     std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--export", tmx, out};
    args.insert(args.end(), more.begin(), more.end());
    return tilvane(args);
  }
};

// Every encoding Tiled writes gives the same map; tile k of a tileset lies at column k mod 4,
// row k div 4 of its sheet, every sheet as wide as the first tileset.
TEST_F(TmxImportTest, EveryEncodingGivesTheSameMap) {
  for (const char* form : {"csv", "xml", "base64", "zlib", "gzip", "zstd"}) {
    SCOPED_TRACE(form);
    writeText(path("in/m.tmx"), twoTilesetMap(form));
    fs::remove_all(path("out"));
    fs::create_directories(path("out"));
    const RunResult run = importTo("in/m.tmx", "out/m.qv2");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const MapData map = readTagged(path("out/m.qv2"), 4);
    ASSERT_EQ(map.tiles.width(), 3);
    ASSERT_EQ(map.tiles.layers(), 2);
    EXPECT_EQ(tileAt(map, 0, 0, 0), std::make_tuple(0, 0, 0));
    EXPECT_EQ(tileAt(map, 1, 0, 0), std::make_tuple(0, 1, 0));
    EXPECT_EQ(tileAt(map, 2, 0, 0), std::make_tuple(0, 3, 1));
    EXPECT_EQ(tileAt(map, 0, 1, 0), std::make_tuple(-1, -1, -1));
    EXPECT_EQ(tileAt(map, 1, 1, 0), std::make_tuple(1, 0, 0));  // set1's tile 0
    EXPECT_EQ(tileAt(map, 2, 1, 0), std::make_tuple(1, 0, 2));  // set1's tile 8: 8 mod 4, 8 div 4
    EXPECT_EQ(tileAt(map, 2, 0, 1), std::make_tuple(0, 2, 0));
    EXPECT_EQ(tileAt(map, 0, 1, 1), std::make_tuple(1, 0, 1));  // set1's tile 4
    // The sheets beside the map, laid out 4 tiles wide.
    const Pixels sheet1 = readPng(path("out/tiles1.png"));
    ASSERT_EQ(sheet1.width, 64);
    ASSERT_EQ(sheet1.height, 48);  // 9 tiles in rows of 4
    const ALLEGRO_COLOR want = tileColour(8, 1);
    unsigned char r, g, b;
    al_unmap_rgb(want, &r, &g, &b);
    const size_t at = 4 * (static_cast<size_t>(2 * 16 + 3) * 64 + 3);
    EXPECT_EQ(sheet1.rgba[at], r);
    EXPECT_EQ(sheet1.rgba[at + 1], g);
    EXPECT_EQ(sheet1.rgba[at + 2], b);
  }
}

// An external tileset with margin and spacing, a transparent colour, and an image collection
// give the same tiles as sheets cut without margin or spacing.
TEST_F(TmxImportTest, TilesetsInEveryForm) {
  writeTilesetImage(path("in/spaced.png"), 4, 2, 16, 2, 3, 0);
  writeText(path("in/spaced.tsx"),
            "<?xml version=\"1.0\"?><tileset version=\"1.8\" name=\"spaced\" tilewidth=\"16\" "
            "tileheight=\"16\" spacing=\"3\" margin=\"2\" tilecount=\"8\" columns=\"4\">"
            "<image source=\"spaced.png\" width=\"77\" height=\"39\"/></tileset>");
  // Tile 2 of set1 in magenta, drawn transparent through `trans`.
  writeTilesetImage(path("in/keyed.png"), 3, 3, 16, 0, 0, 1);
  {
    ALLEGRO_BITMAP* keyed = al_load_bitmap(path("in/keyed.png").c_str());
    ALLEGRO_BITMAP* old = al_get_target_bitmap();
    al_set_target_bitmap(keyed);
    for (int y = 0; y < 16; y++)
      for (int x = 32; x < 48; x++) al_put_pixel(x, y, al_map_rgb(0x12, 0x34, 0x56));
    al_set_target_bitmap(old);
    al_save_bitmap(path("in/keyed.png").c_str(), keyed);
    al_destroy_bitmap(keyed);
  }
  writeTilesetImage(path("in/single.png"), 1, 1, 16, 0, 0, 0);
  const std::string tilesets =
      "<tileset firstgid=\"1\" source=\"spaced.tsx\"/>\n" +
      embeddedTileset(9, "keyed.png", 3, 3, 0, 0, " trans=\"123456\"") +
      "<tileset firstgid=\"18\" name=\"collection\" tilewidth=\"16\" tileheight=\"16\" "
      "tilecount=\"1\" columns=\"0\"><tile id=\"0\"><image source=\"single.png\" width=\"16\" "
      "height=\"16\"/></tile></tileset>\n";
  writeText(path("in/m.tmx"),
            mapDocument(4, 1, 16, tilesets + layerElement("L", 4, 1, {7, 11, 10, 18})));
  const RunResult run = importTo("in/m.tmx", "out/m.qv2");
  ASSERT_EQ(run.status, 0) << run.err;
  const MapData map = readTagged(path("out/m.qv2"), 4);
  EXPECT_EQ(tileAt(map, 0, 0, 0), std::make_tuple(0, 2, 1));  // spaced tile 6
  EXPECT_EQ(tileAt(map, 1, 0, 0), std::make_tuple(1, 2, 0));  // keyed tile 2
  EXPECT_EQ(tileAt(map, 3, 0, 0), std::make_tuple(2, 0, 0));  // the collection's tile

  const Pixels sheet0 = readPng(path("out/tiles0.png"));
  unsigned char r, g, b;
  al_unmap_rgb(tileColour(6, 0), &r, &g, &b);
  const size_t tile6 = 4 * (static_cast<size_t>(16 + 8) * 64 + 2 * 16 + 8);
  EXPECT_EQ(std::vector<uint8_t>(sheet0.rgba.begin() + tile6, sheet0.rgba.begin() + tile6 + 3),
            (std::vector<uint8_t>{r, g, b}));
  const Pixels sheet1 = readPng(path("out/tiles1.png"));
  const size_t tile2 = 4 * (static_cast<size_t>(8) * 64 + 2 * 16 + 8);
  EXPECT_EQ(sheet1.rgba[tile2 + 3], 0) << "the transparent colour is transparent";
}

struct Refusal {
  const char* name;
  std::string document;
  const char* reason;  // in the one line on standard error
};

// Maps that cannot come in at all: one line with the reason, exit 1, nothing written.
TEST_F(TmxImportTest, MapsThatCannotComeInAreRefused) {
  const std::string body = embeddedTileset(1, "set0.png", 4, 2) + layerElement("L", 2, 1, {1, 2});
  auto withMap = [&](const std::string& replace, const std::string& by) {
    std::string d = mapDocument(2, 1, 16, body);
    d.replace(d.find(replace), replace.size(), by);
    return d;
  };
  const Refusal rows[] = {
      {"isometric", withMap("orthogonal", "isometric"), "the map is isometric"},
      {"hexagonal", withMap("orthogonal", "hexagonal"), "the map is hexagonal"},
      {"staggered", withMap("orthogonal", "staggered"), "the map is staggered"},
      {"infinite", withMap("infinite=\"0\"", "infinite=\"1\""), "the map is infinite"},
      {"not square", withMap("tileheight=\"16\" infinite", "tileheight=\"8\" infinite"),
       "the map's tiles are 16 x 8 pixels"},
      {"compressed otherwise",
       mapDocument(2, 1, 16, embeddedTileset(1, "set0.png", 4, 2) +
                                 "<layer name=\"L\" width=\"2\" height=\"1\"><data "
                                 "encoding=\"base64\" compression=\"lz4\">AAAA</data></layer>"),
       "compressed with lz4"},
      {"short data", mapDocument(2, 1, 16, embeddedTileset(1, "set0.png", 4, 2) +
                                               layerElement("L", 2, 1, {1}, "zlib")),
       "does not hold one tile id per cell"},
      {"missing image", mapDocument(2, 1, 16, embeddedTileset(1, "gone.png", 4, 2)),
       "gone.png cannot be read"},
      {"not XML", "<map", "cannot be read as a Tiled map"},
      // A few bytes declaring more cells than memory holds, with zlib data that would fill them.
      {"huge", mapDocument(2000000, 2000000, 16, embeddedTileset(1, "set0.png", 4, 2) +
                                                     layerElement("L", 2000000, 2000000, {}, "zlib")),
       "do not fit in this computer's memory"},
  };
  for (const Refusal& row : rows) {
    SCOPED_TRACE(row.name);
    writeText(path("in/m.tmx"), row.document);
    for (const char* more : {"", "--lossy"}) {
      std::vector<std::string> args{"--export", "in/m.tmx", "out/m.qv2"};
      if (*more) args.push_back(more);
      const RunResult run = tilvane(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find(row.reason), std::string::npos) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_TRUE(fs::is_empty(path("out")));
    }
    const RunResult render = tilvane({"--render", "in/m.tmx", "out/m.png"});
    EXPECT_EQ(render.status, 1);
    EXPECT_NE(render.err.find(row.reason), std::string::npos) << render.err;
  }
}

// What Tilvane cannot hold is said with a count; the import is refused unless --lossy asks
// for it, and then the rest comes in.
TEST_F(TmxImportTest, WhatCannotBeHeldIsSaidAndRefusedUnlessLossy) {
  const std::string set0 = embeddedTileset(1, "set0.png", 4, 2);
  writeTilesetImage(path("in/big.png"), 2, 1, 32, 0, 0, 1);
  const std::string bigSet =
      "<tileset firstgid=\"9\" name=\"big\" tilewidth=\"32\" tileheight=\"32\" tilecount=\"2\" "
      "columns=\"2\"><image source=\"big.png\" width=\"64\" height=\"32\"/></tileset>";
  const std::string animated =
      "<tileset firstgid=\"1\" name=\"set0.png\" tilewidth=\"16\" tileheight=\"16\" "
      "tilecount=\"8\" columns=\"4\"><image source=\"set0.png\" width=\"64\" height=\"32\"/>"
      "<tile id=\"1\"><animation><frame tileid=\"5\" duration=\"100\"/><frame tileid=\"1\" "
      "duration=\"100\"/></animation></tile></tileset>";
  const std::string plain = layerElement("L", 2, 1, {1, 2});
  struct Loss {
    const char* name;
    std::string body;
    std::string attributes;
    const char* line;
  };
  const Loss rows[] = {
      {"flipped", set0 + layerElement("L", 2, 1, {1, 2u | 0x80000000u}), "",
       "1 tile is flipped or rotated"},
      {"another size", set0 + bigSet + layerElement("L", 2, 1, {1, 9}), "",
       "1 tile of the tileset \"big\" is not 16 pixels square"},
      {"unknown tile", set0 + layerElement("L", 2, 1, {1, 99}), "",
       "1 cell names a tile that no tileset has"},
      {"image layer",
       set0 + plain + "<imagelayer name=\"I\"><image source=\"set0.png\"/></imagelayer>", "",
       "1 image layer is left out"},
      {"ellipse",
       set0 + plain + "<objectgroup name=\"o\"><object id=\"1\" x=\"0\" y=\"0\" width=\"16\" "
                      "height=\"16\"><ellipse/></object></objectgroup>",
       "", "1 object is not a rectangle"},
      {"rectangle off the cells",
       set0 + plain + "<objectgroup name=\"o\"><object id=\"1\" x=\"3\" y=\"0\" width=\"16\" "
                      "height=\"16\"/></objectgroup>",
       "", "1 rectangle does not lie on whole cells"},
      {"hidden layer", set0 + layerElement("L", 2, 1, {1, 2}, "csv", " visible=\"0\""), "",
       "1 layer is hidden in Tiled"},
      {"opacity", set0 + layerElement("L", 2, 1, {1, 2}, "csv", " opacity=\"0.5\""), "",
       "1 layer is drawn with an opacity, a tint or an offset"},
      {"offset in a folder",
       set0 + "<group name=\"g\" offsetx=\"4\">" + plain + "</group>", "",
       "1 layer is drawn with an opacity, a tint or an offset"},
      {"animation", animated + plain, "", "1 tile of an animation comes in as the animation's"},
      {"background", set0 + plain, " backgroundcolor=\"#336699\"",
       "the map's background colour is not kept"},
  };
  for (const Loss& row : rows) {
    SCOPED_TRACE(row.name);
    writeText(path("in/m.tmx"), mapDocument(2, 1, 16, row.body, row.attributes));
    fs::remove_all(path("out"));
    fs::create_directories(path("out"));
    RunResult run = importTo("in/m.tmx", "out/m.qv2");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(std::string("tilvane: ") + row.line), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--lossy imports it all the same"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(path("out")));
    run = importTo("in/m.tmx", "out/m.qv2", {"--lossy"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find(row.line), std::string::npos) << run.err;
    const MapData map = readTagged(path("out/m.qv2"), 4);
    EXPECT_EQ(tileAt(map, 0, 0, 0), std::make_tuple(0, 0, 0)) << "the rest comes in";
  }
}

// Layers named as our export names the solids give the solid flags; rectangle objects give
// the groups, with their type from group_type, else a whole-number type, else 1.
TEST_F(TmxImportTest, SolidsLayersAndRectanglesComeInAsSolidsAndGroups) {
  const std::string set0 = embeddedTileset(1, "set0.png", 4, 2);
  const std::string marker = embeddedTileset(9, "set1.png", 3, 3);
  const std::string objects =
      "<objectgroup name=\"groups\">"
      "<object id=\"1\" x=\"16\" y=\"0\" width=\"32\" height=\"16\"><properties><property "
      "name=\"group_type\" type=\"int\" value=\"5\"/></properties></object>"
      "<object id=\"2\" type=\"12\" x=\"0\" y=\"16\" width=\"16\" height=\"16\"/>"
      "<object id=\"3\" type=\"door\" x=\"0\" y=\"0\" width=\"48\" height=\"32\"/>"
      "</objectgroup>";
  writeText(path("in/m.tmx"),
            mapDocument(3, 2, 16,
                        set0 + marker + layerElement("A", 3, 2, {1, 1, 1, 1, 1, 1}) +
                            layerElement("B", 3, 2, {0, 0, 0, 0, 0, 0}) +
                            layerElement("solids", 3, 2, {9, 0, 0, 0, 0, 9}) + objects));
  RunResult run = importTo("in/m.tmx", "out/m.qv2");
  ASSERT_EQ(run.status, 0) << run.err;
  MapData map = readTagged(path("out/m.qv2"), 4);
  EXPECT_EQ(map.tiles.layers(), 2);
  EXPECT_EQ(map.tiles.at(0, 0, 0).solid, 1u);
  EXPECT_EQ(map.tiles.at(1, 0, 0).solid, 0u);
  EXPECT_EQ(map.tiles.at(2, 1, 0).solid, 1u);
  EXPECT_EQ(map.groups, (std::vector<MapGroup>{
                            {5, 0, 1, 0, 2, 1}, {12, 0, 0, 1, 1, 1}, {1, 0, 0, 0, 3, 2}}));
  // The marker tileset only marks solids: it is no sheet.
  EXPECT_FALSE(fs::exists(path("out/tiles1.png")));

  // Solids per layer, as a wide map keeps them.
  writeText(path("in/w.tmx"),
            mapDocument(2, 1, 16,
                        set0 + marker + layerElement("A", 2, 1, {1, 2}) +
                            layerElement("B", 2, 1, {2, 1}) +
                            layerElement("solids 0", 2, 1, {9, 0}) +
                            layerElement("solids 1", 2, 1, {0, 9})));
  fs::create_directories(path("wide"));
  run = importTo("in/w.tmx", "wide/area");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<uint8_t> bytes = readBytes(path("wide/area"));
  MapData wide;
  FormatContext context;
  context.tilesPerRow = 4;
  std::string message;
  ASSERT_TRUE(readMap(LEVEL_TYPE_WIDE, bytes.data(), bytes.size(), context, wide, message));
  EXPECT_EQ(wide.tiles.at(0, 0, 0).solid, 1u);
  EXPECT_EQ(wide.tiles.at(1, 0, 0).solid, 0u);
  EXPECT_EQ(wide.tiles.at(0, 0, 1).solid, 0u);
  EXPECT_EQ(wide.tiles.at(1, 0, 1).solid, 1u);
}

// The sheets go beside the map, or into -tiles DIR; a different sheet already there is never
// replaced, and then nothing is written; the same sheet is left as it is.
TEST_F(TmxImportTest, TheSheetsAreWrittenButNeverOverAnotherSheet) {
  writeText(path("in/m.tmx"), twoTilesetMap("csv"));
  RunResult run = importTo("in/m.tmx", "out/m.qv2", {"-tiles", "sheets"});
  EXPECT_EQ(run.status, 1) << "the folder does not exist";
  fs::create_directories(path("sheets"));
  run = importTo("in/m.tmx", "out/m.qv2", {"-tiles", "sheets"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(path("sheets/tiles0.png")));
  EXPECT_TRUE(fs::exists(path("sheets/tiles1.png")));
  EXPECT_FALSE(fs::exists(path("out/tiles0.png")));

  // The same sheets again: nothing to stop, the map is written.
  fs::remove(path("out/m.qv2"));
  run = importTo("in/m.tmx", "out/m.qv2", {"-tiles", "sheets"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(path("out/m.qv2")));

  // Another sheet in its place: refused, named, left alone, and no map written.
  writeTilesetImage(path("sheets/tiles1.png"), 4, 3, 16, 0, 0, 0);
  const std::vector<uint8_t> theirs = readBytes(path("sheets/tiles1.png"));
  fs::remove(path("out/m.qv2"));
  run = importTo("in/m.tmx", "out/m.qv2", {"-tiles", "sheets"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("sheets/tiles1.png is another sheet"), std::string::npos) << run.err;
  EXPECT_EQ(readBytes(path("sheets/tiles1.png")), theirs);
  EXPECT_FALSE(fs::exists(path("out/m.qv2")));

  // TGA sheets would hide the PNG ones.
  fs::create_directories(path("tga"));
  writeBytes(path("tga/tiles0.tga"), {0});
  run = importTo("in/m.tmx", "out/m.qv2", {"-tiles", "tga"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("TGA"), std::string::npos) << run.err;
}

// The tile size is not kept by the map formats: the import says which opens the result.
TEST_F(TmxImportTest, AnotherTileSizeIsSaid) {
  writeTilesetImage(path("in/s24.png"), 2, 2, 24, 0, 0, 0);
  writeText(path("in/m.tmx"),
            "<?xml version=\"1.0\"?><map version=\"1.8\" orientation=\"orthogonal\" width=\"2\" "
            "height=\"1\" tilewidth=\"24\" tileheight=\"24\"><tileset firstgid=\"1\" "
            "name=\"s\" tilewidth=\"24\" tileheight=\"24\" tilecount=\"4\" columns=\"2\"><image "
            "source=\"s24.png\" width=\"48\" height=\"48\"/></tileset>" +
                layerElement("L", 2, 1, {1, 4}) + "</map>");
  const RunResult run = importTo("in/m.tmx", "out/m.qv2");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "tilvane: the tiles are 24 pixels: open out/m.qv2 with -tile_size 24\n");
  const RunResult render = tilvane({"--render", "out/m.qv2", "out/m.png", "-tiles", "out",
                                    "-tile_size", "24"});
  ASSERT_EQ(render.status, 0) << render.err;
  const RunResult direct = tilvane({"--render", "in/m.tmx", "out/d.png"});
  ASSERT_EQ(direct.status, 0) << direct.err;
  EXPECT_EQ(differingPixels(readPng(path("out/m.png")), readPng(path("out/d.png"))), 0);
  EXPECT_EQ(readPng(path("out/m.png")).width, 48);
}

// Our own TMX export, imported again, gives the very bytes of the map, in every format.
TEST_F(TmxImportTest, EveryFormatComesBackByteForByteThroughItsTmx) {
  // Tiles the drawing shows (sheet 1 is 4 x 3), solids, and groups where the format keeps
  // them.
  struct Format {
    const char* name;
    LEVEL_TYPE type;
    const char* file;
    int tileSize;
  };
  const Format formats[] = {{"tagged", LEVEL_TYPE_TAGGED, "m.qv2", 16},
                            {"compact", LEVEL_TYPE_COMPACT, "m.map", 12},
                            {"indexed", LEVEL_TYPE_INDEXED, "m.area", 16},
                            {"wide", LEVEL_TYPE_WIDE, "area", 16}};
  for (const Format& format : formats) {
    SCOPED_TRACE(format.name);
    const bool sheets = format.type == LEVEL_TYPE_TAGGED || format.type == LEVEL_TYPE_WIDE;
    MapData map;
    map.tiles.assign(9, 7, 4);
    uint32_t seed = 7;
    auto next = [&seed](uint32_t range) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % range;
    };
    for (MapTile& t : map.tiles.records()) {
      if (next(4) != 0) {
        const int sheet = sheets ? static_cast<int>(next(2)) : 0;
        const int number = static_cast<int>(next(sheet == 0 ? 32 : 12));
        t = makeTile(number, sheet, 0, number % 8, number / 8);
      }
    }
    for (int c = 0; c < 9; c++) map.tiles.at(c, c % 7, format.type == LEVEL_TYPE_WIDE ? c % 4 : 0).solid = 1;
    if (format.type == LEVEL_TYPE_TAGGED) map.groups = {{3, 0, 1, 1, 2, 3}, {16, 0, 0, 4, 7, 1}};
    const std::string dir = std::string("rt-") + format.name;
    fs::create_directories(path(dir + "/a"));
    fs::create_directories(path(dir + "/b"));
    const fs::path original = path(dir + "/a/" + format.file);
    writeBytes(original, mapBytes(format.type, map));
    const std::string tileSize = std::to_string(format.tileSize);
    RunResult run = tilvane({"--export", original.string(), dir + "/a/m.tmx", "-tiles",
                             tilesArg(), "-tile_size", tileSize});
    ASSERT_EQ(run.status, 0) << run.err;
    run = tilvane({"--export", dir + "/a/m.tmx", dir + "/b/" + format.file});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readBytes(path(dir + "/b/" + format.file)), readBytes(original));
  }
}

// The examples that come with Tiled (copied here, never kept in the project): the orthogonal
// ones of one tile size come in and draw as Tiled's own rasteriser draws them; the others are
// refused with their reason.
class TiledExamples : public TmxImportTest {
 protected:
  void SetUp() override {
    TmxImportTest::SetUp();
    const fs::path examples = "/usr/share/doc/tiled/examples";
    if (!fs::exists(examples / "desert.tmx") || !onPath("tmxrasterizer"))
      GTEST_SKIP() << "Tiled's examples or tmxrasterizer are not installed (Debian's package "
                      "tiled, which scripts/install-deps installs)";
    fs::copy(examples, path("examples"), fs::copy_options::recursive);
  }
  long againstRasterizer(const std::string& tmx, const std::vector<std::string>& ours) {
    const RunResult drawn = runProgram(
        {"env", "QT_QPA_PLATFORM=offscreen", "tmxrasterizer", tmx, "tiled.png"}, work.path());
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    const RunResult rendered = tilvane(ours);
    EXPECT_EQ(rendered.status, 0) << rendered.err;
    return differingPixels(readPng(path("tiled.png")), readPng(path("ours.png")));
  }
};

TEST_F(TiledExamples, DesertComesInWholeAndDrawsAsTiledDrawsIt) {
  const RunResult run = importTo("examples/desert.tmx", "out/desert.qv2");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "tilvane: the tiles are 32 pixels: open out/desert.qv2 with -tile_size 32\n");
  EXPECT_EQ(againstRasterizer("examples/desert.tmx",
                              {"--render", "out/desert.qv2", "ours.png", "-tiles", "out",
                               "-tile_size", "32"}),
            0);
  EXPECT_EQ(againstRasterizer("examples/desert.tmx", {"--render", "examples/desert.tmx", "ours.png"}),
            0);
}

// Sewers has a tileset with a transparent colour and a sheet of 9 whole rows and a bit; its
// upper layer is drawn at 49 % opacity, which Tilvane's layers cannot be: without that, the
// map draws as Tiled draws it.
TEST_F(TiledExamples, SewersComesInWithItsOpacitySaid) {
  RunResult run = importTo("examples/sewers.tmx", "out/sewers.qv2");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("1 layer is drawn with an opacity"), std::string::npos) << run.err;
  run = importTo("examples/sewers.tmx", "out/sewers.qv2", {"--lossy"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::stringstream text;
  text << std::ifstream(path("examples/sewers.tmx")).rdbuf();
  std::string opaque = text.str();
  opaque.replace(opaque.find(" opacity=\"0.49\""), 15, "");
  writeText(path("examples/sewers-opaque.tmx"), opaque);
  EXPECT_EQ(againstRasterizer("examples/sewers-opaque.tmx",
                              {"--render", "out/sewers.qv2", "ours.png", "-tiles", "out",
                               "-tile_size", "24"}),
            0);
}

TEST_F(TiledExamples, OtherOrientationsAreRefusedWithTheirReason) {
  for (const char* map : {"isometric_grass_and_water", "hexagonal-mini",
                          "test_hexagonal_tile_60x60x30"}) {
    SCOPED_TRACE(map);
    const RunResult run =
        importTo(std::string("examples/") + map + ".tmx", "out/m.qv2", {"--lossy"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Tilvane holds orthogonal maps only"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace cli
