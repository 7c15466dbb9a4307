// The four map formats through the editor's load and save: fixed byte examples, round trips,
// every reader message, and the readers' bounds on what a file can make them allocate.
#include <algorithm>

#include "allocation_probe.h"
#include "editor/formats/map_formats.h"
#include "editor_fixture.h"
#include "format_bytes.h"
#include "guarded_bytes.h"
#include "shell/general/general.h"
#include "shell/settings.h"

namespace {

const char* formatName(LEVEL_TYPE type) {
  switch (type) {
    case LEVEL_TYPE_TAGGED:
      return "Tagged";
    case LEVEL_TYPE_COMPACT:
      return "Compact";
    case LEVEL_TYPE_INDEXED:
      return "Indexed";
    default:
      return "Wide";
  }
}

std::string formatParamName(const ::testing::TestParamInfo<LEVEL_TYPE>& p) {
  return formatName(p.param);
}

const LEVEL_TYPE kFormats[] = {LEVEL_TYPE_TAGGED, LEVEL_TYPE_COMPACT, LEVEL_TYPE_INDEXED,
                               LEVEL_TYPE_WIDE};

// The message of the reader of `type` for `bytes`, read straight from memory that ends with
// them (a GuardedBytes), so that a read past the data ends the test program; "" when the
// reader takes them. The sheet has 16 tiles per row, as a 256-pixel sheet at tile size 16.
std::string messageReadingOnlyTheData(LEVEL_TYPE type, const Bytes& bytes) {
  const GuardedBytes file(bytes);
  FormatContext context;
  context.tilesPerRow = 16;
  MapData map;
  std::string message;
  return readMap(type, file.data(), file.size(), context, map, message) ? "" : message;
}

// Tile size 8 on a 64-pixel sheet: 8 tiles per row, as in the worked example.
class WorkedExampleTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    General::tileSize = 8;
    addSheet(64, 64);
    resizeMap(2, 1, 1);
    grid().at(0, 0, 0) = tile(5, 0, 8);
    grid().at(1, 0, 0).solid = 1;
  }
};

TEST_F(WorkedExampleTest, EachFormatWritesTheExampleByteForByte) {
  struct Row {
    LEVEL_TYPE type;
    Bytes expected;
  };
  const Row rows[] = {
      {LEVEL_TYPE_TAGGED, cat({chars("QV3!"), {0x02, 0x00, 0x01, 0x00, 0x01}, {0x00, 0x01},
                               {0x01, 0x05, 0x00, 0x00}, {0x00}, {0x00, 0x00}})},
      {LEVEL_TYPE_COMPACT, {0x02, 0x00, 0x01, 0x00, 0x01, 0x05, 0x00, 0xFF, 0x80}},
      {LEVEL_TYPE_WIDE, cat({le32(2), le32(1), le32(1), {0x05, 0x00, 0x00, 0x00, 0x00, 0x00},
                             {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}})},
  };
  ASSERT_EQ(rows[0].expected.size(), 18u);
  for (const Row& row : rows) {
    SCOPED_TRACE(formatName(row.type));
    chooseFormat(row.type);
    Access::levelType(ed()) = LEVEL_TYPE_UNSET;
    std::string file = path(std::string(formatName(row.type)) + ".bin");
    ASSERT_TRUE(ed().save(file, LEVEL_TYPE_UNSET));
    EXPECT_EQ(readFile(file), row.expected);

    T_Leveleditor reader(nullptr, 4, nullptr);
    ASSERT_TRUE(reader.load(file));
    TileGrid& back = Access::tiles(reader);
    ASSERT_EQ(back.layers(), 1);
    EXPECT_EQ(back.at(0, 0, 0).number, 5);
    EXPECT_EQ(back.at(0, 0, 0).sheet, 0);
    EXPECT_EQ(back.at(0, 0, 0).solid, 0);
    EXPECT_LT(back.at(1, 0, 0).number, 0);
    EXPECT_EQ(back.at(1, 0, 0).solid, 1);
  }
}

TEST_F(EditorTest, IndexedWritesTableInOrderOfFirstAppearanceLayerByLayer) {
  addSheet(256, 256);
  chooseFormat(LEVEL_TYPE_INDEXED);
  struct Row {
    const char* name;
    int layer0[3];
    int layer1[3];
    std::vector<int> table;
  };
  // In the last two rows 5 stands in cell 0 of layer 1, before any tile of layer 0 in the
  // grid's own order; only layer 0 decides the order.
  const Row rows[] = {{"Example", {5, 9, 5}, {9, -1, -1}, {5, 9}},
                      {"LayerBeforeCell", {-1, 9, 5}, {5, -1, -1}, {9, 5}},
                      {"LaterCellOfLayer0", {-1, 5, 9}, {5, -1, -1}, {5, 9}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Access::levelType(ed()) = LEVEL_TYPE_UNSET;
    resizeMap(3, 1, 4);
    for (int c = 0; c < 3; c++) {
      if (row.layer0[c] >= 0) grid().at(c, 0, 0) = tile(row.layer0[c], 0, 16);
      if (row.layer1[c] >= 0) grid().at(c, 0, 1) = tile(row.layer1[c], 0, 16);
    }
    grid().at(1, 0, 0).solid = 1;
    std::string file = path(std::string(row.name) + ".area");
    ASSERT_TRUE(ed().save(file, LEVEL_TYPE_UNSET));

    auto indexOf = [&](int number) {
      if (number < 0) return -1;
      return static_cast<int>(std::find(row.table.begin(), row.table.end(), number) -
                              row.table.begin());
    };
    Bytes expected = cat({le32(3), le32(1), le32(static_cast<int>(row.table.size()))});
    for (int number : row.table) expected = cat({expected, le32(number)});
    for (int c = 0; c < 3; c++)
      expected = cat({expected, le32(indexOf(row.layer0[c])), le32(indexOf(row.layer1[c])),
                      le32(-1), le32(-1), {static_cast<uint8_t>(c == 1 ? 1 : 0)}});
    EXPECT_EQ(readFile(file), expected);
  }
}

// A map in the form its format gives back, so that a round trip must return it unchanged:
// tagged keeps sheets and layer-0 solids; compact and indexed put every tile on sheet 0; wide
// keeps solids on every layer. Empty records are those each reader makes.
MapTile canonicalEmpty(LEVEL_TYPE type) {
  MapTile t = emptyTile();
  if (type != LEVEL_TYPE_TAGGED) t.y = 0;
  if (type == LEVEL_TYPE_WIDE) t.sheet = 255;
  return t;
}

TileGrid canonicalMap(LEVEL_TYPE type, int width, int height, int layers, int tilesPerRow) {
  TileGrid g(width, height, layers);
  uint32_t seed = 12345u + static_cast<uint32_t>(type);
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int r = 0; r < height; r++)
    for (int c = 0; c < width; c++)
      for (int k = 0; k < layers; k++) {
        MapTile& t = g.at(c, r, k);
        bool hasTile = next() % 4 != 0;
        bool solid = next() % 3 == 0 && (k == 0 || type == LEVEL_TYPE_WIDE);
        if (hasTile) {
          int number = static_cast<int>(next() % 255);
          int sheet = (type == LEVEL_TYPE_TAGGED || type == LEVEL_TYPE_WIDE)
                          ? static_cast<int>(next() % 4)
                          : 0;
          t = EditorTest::tile(number, sheet, tilesPerRow, solid);
        } else {
          t = canonicalEmpty(type);
          t.solid = solid ? 1 : 0;
        }
      }
  return g;
}

class RoundTripTest : public EditorTest, public ::testing::WithParamInterface<LEVEL_TYPE> {};

TEST_P(RoundTripTest, GeneratedMapComesBackUnchanged) {
  const LEVEL_TYPE type = GetParam();
  addSheet(256, 256);
  chooseFormat(type);
  const int layers = type == LEVEL_TYPE_INDEXED ? 4 : 3;
  resizeMap(67, 31, layers);
  grid() = canonicalMap(type, 67, 31, layers, 16);
  // The last cells empty on every layer: where one layer's section meets the next.
  for (int c = 62; c < 67; c++)
    for (int k = 0; k < layers; k++) grid().at(c, 30, k) = canonicalEmpty(type);
  const TileGrid original = grid();
  std::vector<MapGroup> groups;
  if (type == LEVEL_TYPE_TAGGED)
    groups = {{5, 0, -3, 2, 4, 1}, {1 << 31, 0, 30, 20, 7, 3}, {2, 0, 0, 0, 1, 1}};
  Access::groups(ed()) = groups;

  std::string file = path("map.bin");
  ASSERT_TRUE(ed().save(file, LEVEL_TYPE_UNSET));
  Bytes first = readFile(file);
  ed().new_level(3, 3);
  ASSERT_TRUE(ed().load(file));
  EXPECT_EQ(ed().getNumLayers(), layers);
  EXPECT_TRUE(grid() == original);
  EXPECT_EQ(ed().getGroups(), groups);
  EXPECT_EQ(ed().get_level_type(), type);
  EXPECT_FALSE(ed().getChanged());
  EXPECT_EQ(recent_files.front(), file);

  ASSERT_TRUE(ed().save(file, LEVEL_TYPE_UNSET));
  EXPECT_EQ(readFile(file), first);
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTripTest, ::testing::ValuesIn(kFormats), formatParamName);

TEST_F(EditorTest, WhatEachFormatKeepsOfSheetsAndSolids) {
  addSheet(256, 256);
  struct Row {
    LEVEL_TYPE type;
    int sheetBack;
    int layer0Solid;
    int layer2Solid;
  };
  // A tile on sheet 3 in cell 0 and a cell solid only on layer 2.
  for (const Row& row : {Row{LEVEL_TYPE_TAGGED, 3, 1, 0}, Row{LEVEL_TYPE_COMPACT, 0, 1, 0},
                         Row{LEVEL_TYPE_INDEXED, 0, 0, 0}, Row{LEVEL_TYPE_WIDE, 3, 0, 1}}) {
    SCOPED_TRACE(formatName(row.type));
    chooseFormat(row.type);
    Access::levelType(ed()) = LEVEL_TYPE_UNSET;
    resizeMap(2, 1, 4);
    grid().at(0, 0, 1) = tile(17, 3, 16);
    grid().at(1, 0, 2).solid = 1;
    std::string file = path(std::string(formatName(row.type)) + ".keep");
    ASSERT_TRUE(ed().save(file, LEVEL_TYPE_UNSET));
    ASSERT_TRUE(ed().load(file));
    EXPECT_EQ(grid().at(0, 0, 1).number, 17);
    EXPECT_EQ(grid().at(0, 0, 1).sheet, row.sheetBack);
    EXPECT_EQ(grid().at(1, 0, 0).solid, row.layer0Solid);
    EXPECT_EQ(grid().at(1, 0, 2).solid, row.layer2Solid);
  }
}

// The indexed format stores a fixed number of layers: a map with fewer is written with the
// missing ones empty in every cell, and opens with all of them.
TEST_F(EditorTest, IndexedMapWithFewerLayersOpensWithTheMissingOnesEmpty) {
  addSheet(256, 256);
  chooseFormat(LEVEL_TYPE_INDEXED);
  resizeMap(2, 1, 2);
  for (int c = 0; c < 2; c++) {
    grid().at(c, 0, 0) = tile(3 + c, 0, 16);
    grid().at(c, 0, 1) = tile(7 + c, 0, 16);
  }
  const std::string file = path("two-layers.area");
  ASSERT_TRUE(ed().save(file, LEVEL_TYPE_UNSET));
  ASSERT_TRUE(ed().load(file));
  ASSERT_EQ(ed().getNumLayers(), 4);
  for (int c = 0; c < 2; c++) {
    SCOPED_TRACE(c);
    EXPECT_EQ(grid().at(c, 0, 0).number, 3 + c);
    EXPECT_EQ(grid().at(c, 0, 1).number, 7 + c);
    for (int k = 2; k < 4; k++) {
      EXPECT_EQ(grid().at(c, 0, k).number, -1) << k;
      EXPECT_EQ(grid().at(c, 0, k).sheet, -1) << k;
    }
  }
}

// Whichever layer was current, an opened map starts on its first one, also when it has fewer
// layers than the map before.
TEST_F(EditorTest, OpeningAMapStartsOnLayer0) {
  addSheet(256, 256);
  chooseFormat(LEVEL_TYPE_WIDE);
  for (int layers : {4, 1}) {
    SCOPED_TRACE(layers);
    resizeMap(2, 2, layers);
    const std::string file = path("layers" + std::to_string(layers));
    ASSERT_TRUE(ed().save(file, LEVEL_TYPE_UNSET));
    resizeMap(2, 2, 4);
    ed().setLayer(3);
    ASSERT_TRUE(ed().load(file));
    EXPECT_EQ(ed().getNumLayers(), layers);
    EXPECT_EQ(ed().getCurrentLayer(), 0);
  }
}

TEST_F(EditorTest, ValidFilesWithUnusualValues) {
  addSheet(256, 256);
  struct Row {
    const char* name;
    LEVEL_TYPE type;
    Bytes bytes;
    int layer;
    MapTile expected;
  };
  const Row rows[] = {
      // On layer 1 of the compact format bit 7 of y is part of the row.
      {"CompactHighRowOnLayer1", LEVEL_TYPE_COMPACT,
       {0x01, 0x00, 0x01, 0x00, 0x02, 0x05, 0x80, 0x02, 0x81}, 1,
       makeTile(2 + 129 * 16, 0, 0, 2, 129)},
      {"CompactSolidOnLayer0", LEVEL_TYPE_COMPACT,
       {0x01, 0x00, 0x01, 0x00, 0x02, 0x05, 0x81, 0xFF, 0x00}, 0, makeTile(21, 0, 1, 5, 1)},
      // Only a solid byte of exactly 1 marks a tagged cell solid.
      {"TaggedSolidByteTwo", LEVEL_TYPE_TAGGED,
       cat({chars("QV3!"), {2, 0, 1, 0, 1}, {2, 1}, {1, 3, 1, 0}, {0}, le16(0)}), 0,
       makeTile(3 + 16, 0, 0, 3, 1)},
      {"TaggedSolidByteThree", LEVEL_TYPE_TAGGED,
       cat({chars("QV3!"), {2, 0, 1, 0, 1}, {3, 1}, {1, 3, 1, 0}, {0}, le16(0)}), 0,
       makeTile(3 + 16, 0, 0, 3, 1)},
      {"TaggedSolidByte255", LEVEL_TYPE_TAGGED,
       cat({chars("QV3!"), {2, 0, 1, 0, 1}, {255, 1}, {1, 3, 1, 0}, {0}, le16(0)}), 0,
       makeTile(3 + 16, 0, 0, 3, 1)},
      // A wide record of -1 read whole at the end of the file is an empty record.
      {"WideEmptyRecord", LEVEL_TYPE_WIDE,
       cat({le32(1), le32(1), le32(1), le32(-1), {0xFF, 0x00}}), 0,
       makeTile(-1, 255, 0, 255, 0)},
      // A number past 16 bits is kept whole; its row (4098) does not fit the record's byte.
      {"WideNumberPast16Bits", LEVEL_TYPE_WIDE,
       cat({le32(1), le32(1), le32(1), le32(0x10021), {0x02, 0x07}}), 0,
       makeTile(0x10021, 2, 1, 1, 4098 & 0xFF)},
      // A negative tile-type count gives an empty table.
      {"IndexedNegativeCount", LEVEL_TYPE_INDEXED,
       cat({le32(1), le32(1), le32(-1), le32(-1), le32(-1), le32(-1), le32(-1), {0x02}}), 0,
       makeTile(-1, -1, 1, 255, 0)},
      {"IndexedNegativeEntry", LEVEL_TYPE_INDEXED,
       cat({le32(1), le32(1), le32(1), le32(-20), le32(0), le32(-1), le32(-1), le32(-1),
            {0x00}}),
       0, makeTile(-20, 0, 0, -20 % 16, -20 / 16)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    chooseFormat(row.type);
    std::string file = path(std::string(row.name) + ".bin");
    writeFile(file, row.bytes);
    ASSERT_TRUE(ed().load(file));
    const MapTile& t = grid().at(0, 0, row.layer);
    EXPECT_EQ(t.number, row.expected.number);
    EXPECT_EQ(t.sheet, row.expected.sheet);
    EXPECT_EQ(t.solid, row.expected.solid);
    EXPECT_EQ(t.x, row.expected.x);
    EXPECT_EQ(t.y, row.expected.y);
  }
  EXPECT_TRUE(ui.boxes().empty());
}

TEST_F(EditorTest, TaggedGroupsFollowTheMagic) {
  chooseFormat(LEVEL_TYPE_TAGGED);
  const Bytes body = {0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00};
  const Bytes groups = cat({le16(2), le32(6), le16(-2), le16(3), le16(4), le16(5),
                            le32(1), le16(0), le16(0), le16(1), le16(1)});
  writeFile(path("v3.qv2"), cat({chars("QV3!"), body, groups}));
  writeFile(path("v2.qv2"), cat({chars("QV2!"), body, groups}));

  ASSERT_TRUE(ed().load(path("v3.qv2")));
  EXPECT_EQ(ed().getGroups(),
            (std::vector<MapGroup>{{6, 0, -2, 3, 4, 5}, {1, 0, 0, 0, 1, 1}}));
  ASSERT_TRUE(ed().load(path("v2.qv2")));
  EXPECT_TRUE(ed().getGroups().empty());

  // A file cut inside its groups, or before their count, is refused like one cut anywhere
  // else.
  for (const Bytes& end : {cat({le16(1), le32(6), le16(7)}), Bytes{0x01}, Bytes{}}) {
    const Bytes file = cat({chars("QV3!"), body, end});
    writeFile(path("short.qv2"), file);
    EXPECT_FALSE(ed().load(path("short.qv2")));
    EXPECT_EQ(messageReadingOnlyTheData(LEVEL_TYPE_TAGGED, file), "Premature end of file!");
  }
  EXPECT_EQ(ui.boxes().size(), 3u);
  for (const std::string& box : boxTexts()) EXPECT_EQ(box, "Load Error|Premature end of file!|");
}

// Every reader check, in the order the reader makes them.
struct MessageRow {
  const char* name;
  LEVEL_TYPE type;
  Bytes bytes;
  const char* message;
};

Bytes indexedHeader(int width, int height, std::initializer_list<int> table) {
  Bytes out = cat({le32(width), le32(height), le32(static_cast<int>(table.size()))});
  for (int number : table) out = cat({out, le32(number)});
  return out;
}

const Bytes kIndexedEmptyCell = cat({le32(-1), le32(-1), le32(-1), le32(-1), {0x00}});

const MessageRow kMessageRows[] = {
    {"TaggedEmptyFile", LEVEL_TYPE_TAGGED, {}, "Not an Tilvane map!"},
    {"TaggedOtherMagic", LEVEL_TYPE_TAGGED, cat({chars("QV4!"), {1, 0, 1, 0, 1, 0, 0}}),
     "Not an Tilvane map!"},
    {"TaggedLowerCaseMagic", LEVEL_TYPE_TAGGED, cat({chars("qv3!"), {1, 0, 1, 0, 1, 0, 0}}),
     "Not an Tilvane map!"},
    {"TaggedShortMagic", LEVEL_TYPE_TAGGED, chars("QV3"), "Not an Tilvane map!"},
    {"TaggedZeroWidth", LEVEL_TYPE_TAGGED, cat({chars("QV3!"), {0, 0, 1, 0, 1}}),
     "Invalid width/height in map!"},
    {"TaggedNegativeHeight", LEVEL_TYPE_TAGGED, cat({chars("QV3!"), {1, 0, 0xFF, 0xFF, 1}}),
     "Invalid width/height in map!"},
    {"TaggedNoHeight", LEVEL_TYPE_TAGGED, cat({chars("QV3!"), {1, 0}}),
     "Invalid width/height in map!"},
    {"TaggedNoLayerByte", LEVEL_TYPE_TAGGED, cat({chars("QV3!"), {1, 0, 1, 0}}),
     "Invalid number of layers!"},
    {"TaggedZeroLayers", LEVEL_TYPE_TAGGED, cat({chars("QV3!"), {1, 0, 1, 0, 0, 0, 0}}),
     "Invalid number of layers!"},
    {"TaggedShortSolidSection", LEVEL_TYPE_TAGGED, cat({chars("QV3!"), {2, 0, 1, 0, 1, 0}}),
     "Premature end of file!"},
    {"TaggedNoTileEntry", LEVEL_TYPE_TAGGED, cat({chars("QV3!"), {1, 0, 1, 0, 1, 0}}),
     "Premature end of file!"},
    {"TaggedShortTileEntry", LEVEL_TYPE_TAGGED,
     cat({chars("QV3!"), {1, 0, 1, 0, 1, 0, 1, 5, 0}}), "Premature end of file!"},
    {"TaggedShortSecondLayer", LEVEL_TYPE_TAGGED,
     cat({chars("QV3!"), {1, 0, 1, 0, 2, 0, 1, 5, 0, 0}}), "Premature end of file!"},
    {"CompactPaxu", LEVEL_TYPE_COMPACT, cat({chars("PAXU"), {1, 5, 0}}), "Can't load!"},
    {"CompactPaxuAlone", LEVEL_TYPE_COMPACT, chars("PAXU"), "Can't load!"},
    {"CompactEmptyFile", LEVEL_TYPE_COMPACT, {}, "Invalid width/height in map!"},
    {"CompactZeroWidth", LEVEL_TYPE_COMPACT, {0, 0, 1, 0, 1, 5, 0},
     "Invalid width/height in map!"},
    {"CompactNegativeHeight", LEVEL_TYPE_COMPACT, {1, 0, 0, 0x80, 1, 5, 0},
     "Invalid width/height in map!"},
    {"CompactNoLayerByte", LEVEL_TYPE_COMPACT, {1, 0, 1, 0}, "Invalid number of layers!"},
    {"CompactZeroLayers", LEVEL_TYPE_COMPACT, {1, 0, 1, 0, 0}, "Invalid number of layers!"},
    {"CompactNoXByte", LEVEL_TYPE_COMPACT, {1, 0, 1, 0, 1}, "Invalid tile x pos!"},
    {"CompactNoYByte", LEVEL_TYPE_COMPACT, {1, 0, 1, 0, 1, 5}, "Invalid tile x pos!"},
    {"CompactShortSecondLayer", LEVEL_TYPE_COMPACT, {1, 0, 1, 0, 2, 5, 0, 3},
     "Invalid tile x pos!"},
    {"IndexedEmptyFile", LEVEL_TYPE_INDEXED, {}, "Invalid width/height in map!"},
    {"IndexedWidthAbove65535", LEVEL_TYPE_INDEXED, cat({le32(65536), le32(1), le32(0)}),
     "Invalid width/height in map!"},
    {"IndexedZeroHeight", LEVEL_TYPE_INDEXED, cat({le32(1), le32(0), le32(0)}),
     "Invalid width/height in map!"},
    {"IndexedNoHeight", LEVEL_TYPE_INDEXED, le32(1), "Invalid width/height in map!"},
    {"IndexedNoCount", LEVEL_TYPE_INDEXED, cat({le32(1), le32(1)}), "Invalid nTileTypes!"},
    {"IndexedShortCount", LEVEL_TYPE_INDEXED, cat({le32(1), le32(1), {0x01, 0x00}}),
     "Invalid nTileTypes!"},
    {"Indexed256Types", LEVEL_TYPE_INDEXED, cat({le32(1), le32(1), le32(256), repeat(0, 1024)}),
     "Invalid nTileTypes!"},
    {"IndexedShortTable", LEVEL_TYPE_INDEXED, cat({le32(1), le32(1), le32(2), le32(5)}),
     "Invalid tile type!"},
    {"IndexedTypeAbove4095", LEVEL_TYPE_INDEXED, indexedHeader(1, 1, {5, 4096}),
     "Invalid tile type!"},
    {"IndexedNoIndex", LEVEL_TYPE_INDEXED, indexedHeader(1, 1, {5}), "Invalid tile in map!"},
    {"IndexedShortIndex", LEVEL_TYPE_INDEXED,
     cat({indexedHeader(1, 1, {5}), le32(0), le32(0), le32(-1), {0xFF, 0xFF}}),
     "Invalid tile in map!"},
    {"IndexedIndexPastTable", LEVEL_TYPE_INDEXED,
     cat({indexedHeader(1, 1, {5}), le32(0), le32(1), le32(-1), le32(-1), {0x00}}),
     "Invalid tile in map!"},
    {"IndexedNoSolidByte", LEVEL_TYPE_INDEXED,
     cat({indexedHeader(1, 1, {5}), le32(0), le32(-1), le32(-1), le32(-1)}),
     "Invalid solid byte in map!"},
    // A short file whose earlier cell already fails: the earlier failure is the one reported.
    {"IndexedBadIndexBeforeShortEnd", LEVEL_TYPE_INDEXED,
     cat({indexedHeader(3, 1, {}), le32(-1), le32(0), le32(-1), le32(-1), {0x00},
          le32(-1), le32(-1), le32(-1), le32(-1)}),
     "Invalid tile in map!"},
    {"IndexedShortSecondRow", LEVEL_TYPE_INDEXED,
     cat({indexedHeader(1, 2, {}), kIndexedEmptyCell, le32(-1), le32(-1), le32(-1), le32(-1)}),
     "Invalid solid byte in map!"},
    {"WideEmptyFile", LEVEL_TYPE_WIDE, {}, "Invalid width in map!"},
    {"WideWidthAbove65535", LEVEL_TYPE_WIDE, cat({le32(65536), le32(1), le32(1)}),
     "Invalid width in map!"},
    {"WideNegativeWidth", LEVEL_TYPE_WIDE, cat({le32(-1), le32(1), le32(1)}),
     "Invalid width in map!"},
    {"WideNoHeight", LEVEL_TYPE_WIDE, le32(1), "Invalid height in map!"},
    {"WideZeroHeight", LEVEL_TYPE_WIDE, cat({le32(1), le32(0), le32(1)}),
     "Invalid height in map!"},
    {"WideNoLayerCount", LEVEL_TYPE_WIDE, cat({le32(1), le32(1)}),
     "Invalid number of layers in map!"},
    {"WideZeroLayers", LEVEL_TYPE_WIDE, cat({le32(1), le32(1), le32(0)}),
     "Invalid number of layers in map!"},
    {"Wide4096Layers", LEVEL_TYPE_WIDE, cat({le32(1), le32(1), le32(4096)}),
     "Invalid number of layers in map!"},
    {"WideNoTile", LEVEL_TYPE_WIDE, cat({le32(1), le32(1), le32(1)}), "Invalid tile in map!"},
    {"WideShortTile", LEVEL_TYPE_WIDE, cat({le32(1), le32(1), le32(1), {5, 0, 0}}),
     "Invalid tile in map!"},
    {"WideNoSheet", LEVEL_TYPE_WIDE, cat({le32(1), le32(1), le32(1), le32(5)}),
     "Invalid sheet in map!"},
    {"WideNoSolid", LEVEL_TYPE_WIDE, cat({le32(1), le32(1), le32(1), le32(5), {0}}),
     "Invalid solid in map!"},
    {"WideShortSecondLayer", LEVEL_TYPE_WIDE,
     cat({le32(1), le32(1), le32(2), le32(5), {0, 0}, le32(5)}), "Invalid sheet in map!"},
    // Numbers beyond what a tile record holds, on either side.
    {"WideNumberPast24Bits", LEVEL_TYPE_WIDE,
     cat({le32(1), le32(1), le32(1), le32(1 << 23), {0, 0}}), "Invalid tile in map!"},
    {"WideNumberBelow24Bits", LEVEL_TYPE_WIDE,
     cat({le32(1), le32(1), le32(1), le32(-(1 << 23) - 1), {0, 0}}), "Invalid tile in map!"},
};

class ReaderMessageTest : public EditorTest, public ::testing::WithParamInterface<MessageRow> {};

TEST_P(ReaderMessageTest, FailsWithItsMessageAndLeavesTheDefaultMap) {
  const MessageRow& row = GetParam();
  addSheet(256, 256);
  chooseFormat(row.type);
  ed().setLastSaveName("/old/name.qv2");
  Access::changed(ed()) = true;
  std::string file = path("broken.bin");
  writeFile(file, row.bytes);

  EXPECT_FALSE(ed().load(file));
  EXPECT_EQ(boxTexts(), std::vector<std::string>{std::string("Load Error|") + row.message + "|"});
  EXPECT_EQ(ui.boxes()[0].buttons, "");
  EXPECT_EQ(ui.boxes()[0].flags, 0);
  EXPECT_EQ(grid(), TileGrid(20, 20, 4));
  EXPECT_EQ(ed().get_level_type(), LEVEL_TYPE_UNSET);
  EXPECT_TRUE(ed().getLastSaveName().empty());
  EXPECT_FALSE(ed().getChanged());
  EXPECT_TRUE(recent_files.empty());
}

// The same message straight from the reader, which looks at nothing past the file's bytes.
TEST_P(ReaderMessageTest, GivesItsMessageReadingNothingPastTheData) {
  const MessageRow& row = GetParam();
  EXPECT_EQ(messageReadingOnlyTheData(row.type, row.bytes), row.message);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReaderMessageTest, ::testing::ValuesIn(kMessageRows),
                         [](const ::testing::TestParamInfo<MessageRow>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(EditorTest, MissingFileFailsToOpenInEveryFormat) {
  for (LEVEL_TYPE type : kFormats) {
    chooseFormat(type);
    ui.clearCalls();
    EXPECT_FALSE(ed().load(path("nothing-here")));
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Load Error|Error opening file!|"});
  }
}

TEST_F(EditorTest, LoadThroughDialogSetsNamesEvenWhenTheReadFails) {
  chooseFormat(LEVEL_TYPE_WIDE);
  writeFile(path("good"), cat({le32(1), le32(1), le32(1), le32(-1), {0xFF, 0x00}}));
  ui.answerDialogs({{path("good")}, {path("bad")}});
  EXPECT_TRUE(ed().load());
  EXPECT_EQ(ed().getLastSaveName(), path("good"));
  EXPECT_EQ(ed().getOperatingFilename(), "good");
  // The dialog's answer was accepted even though the file cannot be read; load_error then
  // leaves a new map without names.
  EXPECT_TRUE(ed().load());
  EXPECT_TRUE(ed().getLastSaveName().empty());
  EXPECT_EQ(grid(), TileGrid(20, 20, 4));
}

// A file that declares far more cells than it holds fails at once with its format's message;
// nothing near the declared size is allocated.
TEST_F(EditorTest, HugeDeclaredSizeFailsWithoutAllocatingIt) {
  struct Row {
    LEVEL_TYPE type;
    Bytes bytes;
    const char* message;
  };
  const Row rows[] = {
      {LEVEL_TYPE_TAGGED, cat({chars("QV3!"), le16(32767), le16(32767), {0xFF}, repeat(1, 11)}),
       "Premature end of file!"},
      {LEVEL_TYPE_COMPACT, cat({le16(32767), le16(32767), {0xFF}, repeat(1, 15)}),
       "Invalid tile x pos!"},
      {LEVEL_TYPE_INDEXED, cat({le32(65535), le32(65535), le32(0), repeat(0xFF, 8)}),
       "Invalid tile in map!"},
      {LEVEL_TYPE_WIDE, cat({le32(65535), le32(65535), le32(4095), repeat(0, 8)}),
       "Invalid tile in map!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(formatName(row.type));
    ASSERT_EQ(row.bytes.size(), 20u);
    chooseFormat(row.type);
    ui.clearCalls();
    std::string file = path("huge.bin");
    writeFile(file, row.bytes);
    AllocationProbe probe;
    EXPECT_FALSE(ed().load(file));
    EXPECT_LT(probe.largest(), size_t{1} << 20);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{std::string("Load Error|") + row.message + "|"});
    EXPECT_EQ(messageReadingOnlyTheData(row.type, row.bytes), row.message);
  }
}

// Declared sizes that the file does hold are read with memory bounded by the file.
TEST(FormatReaders, AllocationIsBoundedByTheFileLength) {
  FormatContext context;
  context.tilesPerRow = 16;
  // 1000 x 1000 cells, 200 layers: 200 million records declared in a file of 1 MB.
  const GuardedBytes tagged(
      cat({chars("QV3!"), le16(1000), le16(1000), {200}, repeat(0, 1000000)}));
  MapData map;
  std::string message;
  AllocationProbe probe;
  EXPECT_FALSE(readTagged(tagged.data(), tagged.size(), context, map, message));
  EXPECT_EQ(message, "Premature end of file!");
  EXPECT_LT(probe.largest(), size_t{1} << 20);
}

// A "QV2!" file ends with its last tile entry. The reader takes entries four bytes at a time
// away from the end; here the map's last cells are empty one-byte entries right at the end of
// the data, in a block of one cell after a full one. The data ends where readable memory
// does, the whole file and the file without its last byte alike.
TEST(FormatReaders, TaggedEntriesEndingTheDataAreReadInsideIt) {
  FormatContext context;
  context.tilesPerRow = 16;
  const int width = 129;
  Bytes tiles = repeat(0, width);  // every cell empty...
  tiles[0] = 1;                    // ...but the first, tile 21 on sheet 2
  tiles.insert(tiles.begin() + 1, {5, 1, 2});
  const Bytes built = cat({chars("QV2!"), le16(width), le16(1), {1}, repeat(0, width), tiles});
  const GuardedBytes file(built);
  MapData map;
  std::string message;
  ASSERT_TRUE(readTagged(file.data(), file.size(), context, map, message)) << message;
  EXPECT_EQ(map.tiles.at(0, 0, 0).number, 21);
  EXPECT_EQ(map.tiles.at(0, 0, 0).sheet, 2);
  for (int c = 1; c < width; c++) EXPECT_EQ(map.tiles.at(c, 0, 0).number, -1) << c;
  const GuardedBytes cut(Bytes(built.begin(), built.end() - 1));
  EXPECT_FALSE(readTagged(cut.data(), cut.size(), context, map, message));
  EXPECT_EQ(message, "Premature end of file!");
}

// The tagged reader takes the entries of a group of bytes at a time and the cells of several
// layers together. Maps of many shapes come back record for record from memory that ends with
// the file, "QV3!" and "QV2!" (whose data ends with the last entry) alike: layer counts on both
// sides of eight, rows that are not whole blocks of cells, long runs of empty entries (groups
// of nothing but one-byte entries) between full ones, and no, a few or very many tiles per row.
TEST(FormatReaders, TaggedMapsOfManyShapesReadBackRecordForRecord) {
  struct Shape {
    int width, height, layers;
  };
  const Shape shapes[] = {{1, 1, 1},  {3, 1, 7},    {9, 2, 8},   {13, 5, 9},
                          {70, 3, 16}, {300, 2, 17}, {129, 1, 1}, {64, 64, 3}};
  for (const Shape& shape : shapes) {
    TileGrid grid(shape.width, shape.height, shape.layers);
    uint32_t seed = 7;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>(seed >> 16 & 0x7FFF);
    };
    // Runs of a few to a few dozen records: empty, full, or mixed.
    int run = 0;
    int kind = 0;
    for (int r = 0; r < shape.height; r++)
      for (int c = 0; c < shape.width; c++)
        for (int k = 0; k < shape.layers; k++) {
          if (run-- == 0) {
            run = next() % 40;
            kind = next() % 3;
          }
          const bool full = kind == 1 || (kind == 2 && next() % 2 == 0);
          const int solid = k == 0 && next() % 3 == 0 ? 1 : 0;
          const int x = next() % 16;
          const int y = next() % 16;
          grid.at(c, r, k) = full ? makeTile(x + 16 * y, next() % 256, solid, x, y)
                                  : makeTile(-1, -1, solid, 255, 255);
        }
    FormatContext written;
    written.tilesPerRow = 16;
    Bytes tagged;
    std::string message;
    ASSERT_TRUE(writeTagged(grid, {}, written, tagged, message)) << message;
    // The same without the group count at the end, under the magic of the format without groups.
    Bytes plain(tagged.begin(), tagged.end() - 2);
    plain[2] = '2';
    for (const Bytes& bytes : {tagged, plain}) {
      const GuardedBytes file(bytes);
      for (int tilesPerRow : {16, 0, 40000}) {
        FormatContext context;
        context.tilesPerRow = tilesPerRow;
        MapData map;
        ASSERT_TRUE(readTagged(file.data(), file.size(), context, map, message)) << message;
        int wrong = 0;
        for (int r = 0; r < shape.height; r++)
          for (int c = 0; c < shape.width; c++)
            for (int k = 0; k < shape.layers; k++) {
              const MapTile t = grid.at(c, r, k);
              const int number = tilesPerRow > 0 ? t.x + t.y * tilesPerRow : UNRESOLVED_TILE;
              const MapTile expected =
                  t.number >= 0 ? makeTile(number, t.sheet, t.solid, t.x, t.y) : t;
              if (map.tiles.at(c, r, k) == expected || wrong++ > 0) continue;
              ADD_FAILURE() << shape.width << " x " << shape.height << " x " << shape.layers
                            << ", magic " << bytes[2] << ", " << tilesPerRow
                            << " per row: first wrong record at " << c << ", " << r << ", layer "
                            << k;
            }
      }
    }
  }
}

// The writers take the cells of a layer several at a time, and a record whose position or
// number is still to be worked out on its own. Such a record, among tiles given both ways, is
// written as the same tile given both ways would be: at the start, in the middle and at the
// end of a group of cells, and among the last cells, which come one by one.
TEST(FormatWriters, ATileGivenOneWayIsWrittenAsTheSameTileGivenBoth) {
  FormatContext context;
  context.tilesPerRow = 16;
  context.fixedLayers = 3;
  const int width = 37;  // 111 cells on 3 layers
  TileGrid both(width, 3, 3);
  for (size_t i = 0; i < both.records().size(); i++) {
    if (i % 5 == 4) continue;
    const int number = static_cast<int>(i * 7 % 200);
    both.records()[i] = makeTile(number, 0, i % 3 == 0, number % 16, number / 16);
  }
  const size_t cells[] = {0, 7, 8, 15, 16, 61, 104, 110};
  for (LEVEL_TYPE type : kFormats) {
    Bytes expected;
    std::string message;
    ASSERT_TRUE(writeMap(type, both, {}, context, expected, message)) << message;
    for (size_t cell : cells) {
      for (int layer = 0; layer < 3; layer++) {
        const MapTile t = both.records()[cell * 3 + layer];
        if (t.number < 0) continue;
        const MapTile oneWay[] = {makeTile(t.number, 0, t.solid, 255, 255),
                                  makeTile(UNRESOLVED_TILE, 0, t.solid, t.x, t.y)};
        for (const MapTile& record : oneWay) {
          TileGrid grid = both;
          grid.records()[cell * 3 + layer] = record;
          Bytes written;
          ASSERT_TRUE(writeMap(type, grid, {}, context, written, message)) << message;
          EXPECT_EQ(written, expected) << formatName(type) << " cell " << cell << " layer "
                                       << layer << " number " << record.number;
        }
      }
    }
  }
}

// Of two records that the writer refuses, among cells that it takes several at a time, the
// refusal of the one it meets first: the tagged writer goes cell by cell, every layer of a
// cell together; the compact writer layer by layer from layer 0 within a block of cells.
TEST(FormatWriters, TheFirstRefusalIsFoundAmongCellsTakenTogether) {
  namespace limits = format_limits;
  struct Row {
    LEVEL_TYPE type;
    MapTile earlierCellLayer1;
    MapTile laterCellLayer0;
    const char* refusal;
  };
  const Row rows[] = {
      {LEVEL_TYPE_TAGGED, makeTile(3, 300, 0, 3, 0), makeTile(300 * 16, 0, 0, 255, 255),
       limits::kSheetIndex},
      {LEVEL_TYPE_COMPACT, makeTile(255 + 16, 0, 0, 255, 1), makeTile(200 * 16, 0, 0, 0, 200),
       limits::kCompactRow},
  };
  FormatContext context;
  context.tilesPerRow = 16;
  for (const Row& row : rows) {
    TileGrid grid(40, 1, 2);
    for (int c = 0; c < 40; c++) grid.at(c, 0, 0) = makeTile(c, 0, 0, c % 16, c / 16);
    grid.at(20, 0, 1) = row.earlierCellLayer1;
    grid.at(30, 0, 0) = row.laterCellLayer0;
    Bytes out;
    std::string message;
    EXPECT_FALSE(writeMap(row.type, grid, {}, context, out, message));
    EXPECT_EQ(message, row.refusal) << formatName(row.type);
  }
}

// The wide reader takes the cells of a layer several at a time and works out each position
// from its number; a number it cannot take that way sends the cells to the way a one-cell
// layer is read. A cell reads the same in a one-cell map as anywhere in a long layer.
TEST(FormatReaders, AWideCellReadsTheSameAloneAndInALongLayer) {
  const int numbers[] = {0, 17, 255, 4095, 65534, 65535, 65536, 1 << 22, (1 << 23) - 1, -1, -2};
  const int cells = 37;
  auto file = [](int width, const Bytes& records) {
    return cat({le32(width), le32(1), le32(1), records});
  };
  auto record = [](int number, int sheet, int solid) {
    return cat({le32(number), {static_cast<uint8_t>(sheet), static_cast<uint8_t>(solid)}});
  };
  for (int tilesPerRow : {16, 7, 1, 0}) {
    FormatContext context;
    context.tilesPerRow = tilesPerRow;
    for (int number : numbers) {
      MapData alone;
      std::string message;
      const Bytes one = file(1, record(number, 2, 5));
      ASSERT_TRUE(readWide(one.data(), one.size(), context, alone, message)) << message;
      for (int at : {0, 5, 8, 20, 36}) {
        Bytes records;
        for (int c = 0; c < cells; c++)
          records = cat({records, c == at ? record(number, 2, 5) : record(c, 1, c % 2)});
        const Bytes layer = file(cells, records);
        MapData map;
        ASSERT_TRUE(readWide(layer.data(), layer.size(), context, map, message)) << message;
        EXPECT_EQ(map.tiles.at(at, 0, 0), alone.tiles.at(0, 0, 0))
            << "number " << number << " at " << at << " per row " << tilesPerRow;
        EXPECT_EQ(map.tiles.at(at == 0 ? 1 : 0, 0, 0).number, at == 0 ? 1 : 0);
      }
    }
  }
}

}  // namespace
