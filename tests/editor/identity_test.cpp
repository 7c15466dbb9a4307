// A tile's identity through opening and saving: the tagged and compact formats store a tile by
// its sheet column and row, the indexed and wide formats by its number. Opening a map and
// saving it keeps the bytes whatever sheets and tile size are loaded; a conversion keeps the
// tile where the target can hold it and is refused where it cannot; tile numbers past 16 bits
// are neither read nor painted as "no tile".
#include <string>
#include <vector>

#include "editor/formats/map_formats.h"
#include "editor_fixture.h"
#include "format_bytes.h"
#include "shell/general/general.h"

namespace {

namespace limits = format_limits;

struct FormatRow {
  const char* name;
  LEVEL_TYPE type;
};
const FormatRow kFormatRows[] = {{"tagged", LEVEL_TYPE_TAGGED},
                                 {"compact", LEVEL_TYPE_COMPACT},
                                 {"indexed", LEVEL_TYPE_INDEXED},
                                 {"wide", LEVEL_TYPE_WIDE}};

// Sheet 0 as it is loaded when the file is opened again.
struct SheetRow {
  const char* name;
  int width;  // pixels
  int tileSize;
};
const SheetRow kSheetRows[] = {
    {"same sheet", 4096, 16},         // 256 tiles per row, as the file was made
    {"narrow sheet", 64, 16},         // 4 tiles per row
    {"larger tiles", 128, 32},        // 4 tiles per row
    {"no tile is in its place", 48, 8}  // 6 tiles per row
};

constexpr int kMadeWith = 256;  // tiles per row of the sheet the files are made with

// A 3 x 2 map of 4 layers whose tiles lie where no narrow sheet reaches: beyond column 4, beyond
// row 127, numbers past 32767. What each format can hold decides the tiles.
TileGrid farTiles(LEVEL_TYPE type) {
  TileGrid g(3, 2, 4);
  auto at = [&](int c, int r, int k, int x, int y, int sheet) {
    g.at(c, r, k) = EditorTest::tile(x + y * kMadeWith, sheet, kMadeWith);
  };
  switch (type) {
    case LEVEL_TYPE_TAGGED:
      at(0, 0, 0, 200, 200, 0);  // number 51400
      at(1, 0, 1, 255, 255, 3);
      at(2, 1, 3, 5, 1, 1);
      break;
    case LEVEL_TYPE_COMPACT:
      at(0, 0, 0, 200, 127, 0);
      at(1, 0, 1, 254, 255, 0);
      at(2, 1, 3, 5, 1, 0);
      break;
    case LEVEL_TYPE_INDEXED:
      at(0, 0, 0, 255, 15, 0);  // number 4095
      at(1, 0, 1, 7, 3, 0);
      at(2, 1, 3, 255, 15, 0);
      break;
    default:
      at(0, 0, 0, 200, 200, 0);
      at(1, 0, 1, 255, 255, 255);
      at(2, 1, 3, 0, 300, 2);  // number 76800, row 300
      break;
  }
  g.at(1, 1, 0).solid = 1;
  return g;
}

class IdentityTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    use_filename_based_level_types = true;
  }

  void useSheet(int width, int tileSize) {
    dropSheets();
    my_tile_size = General::tileSize = tileSize;
    addSheet(width, tileSize);
  }

  // The bytes of `tiles` in `type`, as the writer makes them with 256 tiles per row.
  static Bytes fileOf(LEVEL_TYPE type, const TileGrid& tiles) {
    FormatContext context;
    context.tilesPerRow = kMadeWith;
    Bytes bytes;
    std::string refusal;
    EXPECT_TRUE(writeMap(type, tiles, {{1, 0, 0, 1, 2, 1}}, context, bytes, refusal)) << refusal;
    return bytes;
  }

  static std::string fileName(LEVEL_TYPE type) {
    switch (type) {
      case LEVEL_TYPE_TAGGED:
        return "m.qv2";
      case LEVEL_TYPE_COMPACT:
        return "m.map";
      case LEVEL_TYPE_INDEXED:
        return "m.area";
      default:
        return "area";
    }
  }
};

TEST_F(IdentityTest, OpenAndSaveKeepTheBytesWhateverSheetIsLoaded) {
  for (const FormatRow& format : kFormatRows) {
    const Bytes original = fileOf(format.type, farTiles(format.type));
    for (const SheetRow& sheet : kSheetRows) {
      SCOPED_TRACE(std::string(format.name) + ", " + sheet.name);
      useSheet(sheet.width, sheet.tileSize);
      const std::string file = path(fileName(format.type));
      writeFile(file, original);
      ASSERT_TRUE(ed().load(file));
      ed().setLastSaveName(file);
      ASSERT_TRUE(ed().save(false));
      EXPECT_EQ(readFile(file), original);
    }
  }
  for (const std::string& box : boxTexts()) EXPECT_EQ(box, "Saved||The map has been saved.");
}

// Converting between a format that stores positions and one that stores numbers, with sheet 0
// 4 tiles wide: a tile beyond column 3 has no number of its own, and a number whose row passes
// 255 has no position a byte can hold.
TEST_F(IdentityTest, ConversionsKeepEachTileOrAreRefused) {
  struct Row {
    const char* name;
    LEVEL_TYPE from;
    int x, y;  // of the tile on layer 0 of cell (0, 0), with 4 tiles per row
    LEVEL_TYPE to;
    const char* refusal;  // null: the converted file reads back with the tile in its place
  };
  const Row rows[] = {
      {"tagged column 2 to wide", LEVEL_TYPE_TAGGED, 2, 200, LEVEL_TYPE_WIDE, nullptr},
      {"tagged column 9 to wide", LEVEL_TYPE_TAGGED, 9, 1, LEVEL_TYPE_WIDE,
       limits::kBeyondSheetWidth},
      {"compact column 9 to indexed", LEVEL_TYPE_COMPACT, 9, 1, LEVEL_TYPE_INDEXED,
       limits::kBeyondSheetWidth},
      {"tagged column 9 to compact", LEVEL_TYPE_TAGGED, 9, 100, LEVEL_TYPE_COMPACT, nullptr},
      {"wide row 255 to tagged", LEVEL_TYPE_WIDE, 3, 255, LEVEL_TYPE_TAGGED, nullptr},
      {"wide row 256 to tagged", LEVEL_TYPE_WIDE, 3, 256, LEVEL_TYPE_TAGGED,
       limits::kTilePosition},
      {"wide row 300 to compact", LEVEL_TYPE_WIDE, 1, 300, LEVEL_TYPE_COMPACT,
       limits::kTilePosition},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    useSheet(64, 16);
    ui.clearCalls();
    TileGrid g(1, 1, 1);
    MapTile& t = g.at(0, 0, 0);
    t = makeTile(row.x + row.y * 4, 0, 0, row.x, row.y);
    FormatContext context;
    context.tilesPerRow = 4;
    Bytes bytes;
    std::string refusal;
    ASSERT_TRUE(writeMap(row.from, g, {}, context, bytes, refusal)) << refusal;
    const std::string from = path("from/" + fileName(row.from));
    const std::string to = path("to/" + fileName(row.to));
    std::filesystem::create_directories(path("from"));
    std::filesystem::create_directories(path("to"));
    std::filesystem::remove(to);
    writeFile(from, bytes);
    ASSERT_TRUE(ed().load(from));
    ed().setLastSaveName(to);
    ui.answerBoxes({1});  // yes to the format change
    EXPECT_EQ(ed().save(false), row.refusal == nullptr);
    if (row.refusal) {
      EXPECT_EQ(boxTexts().back(), std::string("Save Error|The map could not be saved.|") +
                                       row.refusal);
      EXPECT_FALSE(std::filesystem::exists(to));
      continue;
    }
    ASSERT_TRUE(ed().load(to));
    int x = -1;
    int y = -1;
    ASSERT_TRUE(tilePosition(grid().at(0, 0, 0), 4, x, y));
    EXPECT_EQ(x, row.x);
    EXPECT_EQ(y, row.y);
  }
}

// With sheet 0 256 tiles wide, a tile of row 200 has a number past 32767: painting it and saving
// keeps it, and so does every format that can hold its position or number.
TEST_F(IdentityTest, TilesPastNumber32767ArePaintedAndKept) {
  useSheet(2048, 8);  // 256 tiles per row at 8 pixels
  tileSheets.pop_back();
  addSheet(2048, 202 * 8);
  blank.reset(202, 256, 1);
  chooseTool(TOOL_PENCIL);
  ed().setTile(7 + 200 * 256);
  ed().setSheet(0);
  ed().mouseDown(0, 0, 0, 0, 1);
  ed().mouseUp(0, 0, 0, 0, 1);
  EXPECT_EQ(grid().at(0, 0, 0).number, 7 + 200 * 256);
  for (const char* name : {"p.qv2", "area", "p2.qv2"}) {
    SCOPED_TRACE(name);
    ed().setLastSaveName(path(name));
    ui.answerBoxes({1});
    ASSERT_TRUE(ed().save(false));
    ASSERT_TRUE(ed().load(path(name)));
    EXPECT_EQ(grid().at(0, 0, 0).number, 7 + 200 * 256);
    EXPECT_EQ(grid().at(0, 0, 0).sheet, 0);
  }
  blank.reset(0, 0, 0);
}

// The compact format brings its own tile size: the sheets are cut at 12 pixels after the
// conversion, every tile keeps its position, and the next save writes the same bytes.
TEST_F(IdentityTest, AConversionThatBringsATileSizeKeepsEveryTileInPlace) {
  my_tile_size = -1;
  General::tileSize = 16;
  addSheet(256, 256);  // 16 tiles per row at 16 pixels, 21 at 12
  ed().tilesLoaded();
  grid().at(0, 0, 0) = EditorTest::tile(3 + 2 * 16, 0, 16);
  grid().at(1, 0, 1) = EditorTest::tile(15 + 9 * 16, 0, 16);
  ed().setLastSaveName(path("m.qv2"));
  ASSERT_TRUE(ed().save(false));
  ed().setLastSaveName(path("m.map"));
  ui.answerBoxes({1});
  ASSERT_TRUE(ed().save(false));
  EXPECT_EQ(General::tileSize, 12);
  EXPECT_EQ(grid().at(0, 0, 0).number, 3 + 2 * 21);
  EXPECT_EQ(grid().at(1, 0, 1).number, 15 + 9 * 21);
  const Bytes compact = readFile(path("m.map"));
  EXPECT_EQ(Bytes(compact.begin() + 5, compact.begin() + 7), (Bytes{3, 2}));
  ASSERT_TRUE(ed().save(false));
  EXPECT_EQ(readFile(path("m.map")), compact);
  // And back: the tagged file as it was.
  ed().setLastSaveName(path("m.qv2"));
  ui.answerBoxes({1});
  const Bytes tagged = readFile(path("m.qv2"));
  ASSERT_TRUE(ed().save(false));
  EXPECT_EQ(General::tileSize, 16);
  EXPECT_EQ(readFile(path("m.qv2")), tagged);
}

// A sheet reload keeps every tile at its sheet position, whichever kind of identity it has.
TEST_F(IdentityTest, SheetReloadKeepsPositionsOfBothKinds) {
  useSheet(64, 16);  // 4 per row
  ed().tilesLoaded();
  // A tagged tile beyond the sheet's width, and a wide tile whose row does not fit a byte.
  grid().at(0, 0, 0) = makeTile(9 + 1 * 4, 0, 0, 9, 1);
  grid().at(1, 0, 0) = makeTile(2 + 300 * 4, 0, 0, 2, 300 & 0xFF);
  useSheet(128, 16);  // 8 per row
  ed().tilesLoaded();
  EXPECT_EQ(grid().at(0, 0, 0).number, 9 + 1 * 8);
  EXPECT_EQ(grid().at(1, 0, 0).number, 2 + 300 * 8);
  int x = -1;
  int y = -1;
  ASSERT_TRUE(tilePosition(grid().at(1, 0, 0), 8, x, y));
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 300);
}

}  // namespace
