// The flood fill (through use_tool, as the pointer and macro code reach it) and the magic
// wand (through the wand press).
#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "shell/general/clock.h"
#include "shell/general/general.h"
#include "vela/vela.h"

namespace {

// One character per cell: '.' no tile, a hex digit the tile of that number on sheet 0.
using Picture = std::vector<std::string>;
using Box = std::array<int, 4>;

void sendKey(ALLEGRO_EVENT_TYPE type, int keyCode) {
  ALLEGRO_EVENT event{};
  event.type = type;
  event.keyboard.type = type;
  event.keyboard.keycode = keyCode;
  vela::handleEvent(&event);
}

struct Rect {
  int x, y, w, h;
};

}  // namespace

// One 64 x 64 tile sheet (4 x 4 tiles, numbers 0 to 15), none of them blank in sheets 0 and
// 1, sheet 0 current, the test clock at 100 s.
class FillTest : public EditorTest {
 protected:
  static constexpr int T = 48;  // content pixels per cell

  void SetUp() override {
    EditorTest::SetUp();
    vela::init(nullptr);
    vela::clearKeyState();
    timing::setTestClock(100.0);
    addSheet(64, 64);
    blank.reset(4, 4, 2);
    ed().setSheet(0);
  }
  void TearDown() override {
    vela::clearKeyState();
    blank = BlankTable{};
    EditorTest::TearDown();
    vela::shutdown();
    timing::useRealClock();
  }

  void hold(int keyCode) {
    sendKey(ALLEGRO_EVENT_KEY_DOWN, keyCode);
    held.push_back(keyCode);
  }
  void letGoAll() {
    for (int k : held) sendKey(ALLEGRO_EVENT_KEY_UP, k);
    held.clear();
  }

  // Makes the map the size of `rows` with `layers` layers and paints layer 0.
  void makeMap(const Picture& rows, int layers = 1) {
    resizeMap(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), layers);
    paint(0, rows);
  }
  void paint(int layer, const Picture& rows) {
    for (size_t r = 0; r < rows.size(); ++r) {
      for (size_t c = 0; c < rows[r].size(); ++c) {
        const char ch = rows[r][c];
        MapTile& t = grid().at(static_cast<int>(c), static_cast<int>(r), layer);
        const uint8_t flags = t.flags;
        t = ch == '.' ? emptyTile() : tile(std::stoi(std::string(1, ch), nullptr, 16), 0, 4);
        t.flags = flags;
      }
    }
  }
  Picture picture(int layer) {
    Picture p(grid().height(), std::string(grid().width(), '.'));
    for (int r = 0; r < grid().height(); ++r) {
      for (int c = 0; c < grid().width(); ++c) {
        const int n = grid().at(c, r, layer).number;
        if (n >= 0) p[r][c] = "0123456789abcdef"[n % 16];
      }
    }
    return p;
  }
  Picture marks() {
    Picture p(grid().height(), std::string(grid().width(), '.'));
    for (int r = 0; r < grid().height(); ++r)
      for (int c = 0; c < grid().width(); ++c)
        if (grid().at(c, r, 0).flags & TILE_SELECTED) p[r][c] = '#';
    return p;
  }
  void fillAt(int x, int y, Rect pattern, int tool = TOOL_FILL) {
    ed().use_tool(tool, x, y, ed().getCurrentLayer(), 0, 0, pattern.x, pattern.y, pattern.w,
                  pattern.h);
  }
  void press(int c, int r, int button = 1) {
    ed().mouseDown(c * T + 1, r * T + 1, 0, 0, button);
    ed().mouseUp(0, 0, 0, 0, button);
  }

  std::vector<int> held;
};

TEST_F(FillTest, PatternTilesFromThePressedCellInEveryDirection) {
  makeMap({"....f.", "....f.", "....f.", "....f.", "....f."});
  fillAt(2, 1, {1, 1, 2, 2});  // tiles 5 6 / 9 a, with 5 on (2, 1)
  EXPECT_EQ(picture(0), (Picture{"9a9af.", "5656f.", "9a9af.", "5656f.", "9a9af."}));
  const MapTile& corner = grid().at(0, 0, 0);
  EXPECT_EQ(corner.x, 1);
  EXPECT_EQ(corner.y, 2);
  EXPECT_EQ(corner.sheet, 0);
  EXPECT_TRUE(ed().getChanged());
}

TEST_F(FillTest, FillingWithTheTileAlreadyThereChangesNoTile) {
  makeMap({"555", "555", "555"});
  const std::vector<MapTile> before = grid().records();
  fillAt(1, 1, {1, 1, 1, 1});
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(grid().records()[i].number, before[i].number);
    EXPECT_EQ(grid().records()[i].sheet, before[i].sheet);
  }
}

TEST_F(FillTest, AltEmptiesTheRegionAndKeepsSolids) {
  makeMap({"33.", "3f3", "ff3"});
  for (MapTile& t : grid().records()) t.solid = 1;
  hold(ALLEGRO_KEY_ALT);
  fillAt(0, 0, {2, 0, 1, 1});
  EXPECT_EQ(picture(0), (Picture{"...", ".f3", "ff3"}));
  EXPECT_EQ(grid().at(0, 0, 0).x, 255);
  EXPECT_EQ(grid().at(0, 0, 0).sheet, -1);
  for (const MapTile& t : grid().records()) EXPECT_EQ(t.solid, 1);
}

TEST_F(FillTest, RightButtonFindsTheRegionOnTheVisibleTopAndPaintsTheCurrentLayer) {
  struct Row {
    const char* name;
    bool topVisible;
    Picture layer0;
  };
  for (const Row& row : {Row{"top layer shown", true, {"3322", "2322", "2222"}},
                         Row{"top layer hidden", false, {"3333", "3333", "3333"}}}) {
    SCOPED_TRACE(row.name);
    makeMap({"2222", "2222", "2222"}, 2);
    const Picture top = {"77..", ".7..", "...7"};
    paint(1, top);
    Access::layerVisible(ed())[1] = row.topVisible;
    fillAt(0, 0, {3, 0, 1, 1}, TOOL_FILL_VISIBLE);
    EXPECT_EQ(picture(0), row.layer0);
    EXPECT_EQ(picture(1), top);
  }
}

// With Ctrl the right button takes every cell whose topmost visible tile is that of the
// pressed cell, a tile on layer 0 with nothing above it as well: the cells right of column 1
// are not connected to the pressed cell, and (1, 0) shows the tile above its 5.
TEST_F(FillTest, CtrlWithTheRightButtonMatchesCellsWhoseVisibleTileIsOnLayer0) {
  struct Row {
    const char* name;
    bool wand;
  };
  for (const Row& row : {Row{"fill", false}, Row{"wand", true}}) {
    SCOPED_TRACE(row.name);
    makeMap({"5555", "5.55"}, 2);
    const Picture top = {".7..", "...."};
    paint(1, top);
    hold(ALLEGRO_KEY_LCTRL);
    if (row.wand) {
      chooseTool(TOOL_MAGIC_WAND);
      press(0, 0, 2);
    } else {
      fillAt(0, 0, {3, 0, 1, 1}, TOOL_FILL_VISIBLE);
    }
    letGoAll();
    if (row.wand) {
      EXPECT_EQ(marks(), (Picture{"#.##", "#.##"}));
      EXPECT_EQ(picture(0), (Picture{"5555", "5.55"}));
    } else {
      EXPECT_EQ(picture(0), (Picture{"3533", "3.33"}));
    }
    EXPECT_EQ(picture(1), top);
  }
}

TEST_F(FillTest, CtrlFillsLikeCellsThatAreNotConnected) {
  struct Row {
    const char* name;
    bool ctrl;
    Picture expected;
  };
  for (const Row& row : {Row{"contiguous", false, {"01f44"}},
                         Row{"non-contiguous", true, {"01f10"}}}) {
    SCOPED_TRACE(row.name);
    makeMap({"44f44"});
    if (row.ctrl) hold(ALLEGRO_KEY_LCTRL);
    fillAt(0, 0, {0, 0, 2, 1});
    letGoAll();
    EXPECT_EQ(picture(0), row.expected);
  }
}

TEST_F(FillTest, BlankPatternTileIsSkippedButTheSearchPassesThrough) {
  makeMap({"....."});
  blank.set(0, 1, 1, true);  // tile 1 is blank in sheet 1 only
  ed().setSheet(1);
  fillAt(0, 0, {0, 0, 2, 1});
  EXPECT_EQ(picture(0), (Picture{"0.0.0"}));
  EXPECT_EQ(grid().at(2, 0, 0).sheet, 1);

  ed().setSheet(0);
  makeMap({"....."});
  fillAt(0, 0, {0, 0, 2, 1});
  EXPECT_EQ(picture(0), (Picture{"01010"}));
}

struct WandRow {
  const char* name;
  Picture tiles;
  bool preselect;
  Box before;  // cells (x1, y1) to (x2, y2) marked with the marquee first
  std::vector<int> keys;
  int pressX, pressY;
  Picture marks;
  Box box;  // get_marquee afterwards
};

class WandTest : public FillTest, public ::testing::WithParamInterface<WandRow> {};

TEST_P(WandTest, SelectsLikeCells) {
  const WandRow& row = GetParam();
  makeMap(row.tiles);
  if (row.preselect) {
    chooseTool(TOOL_MARQUEE);
    ed().mouseDown(row.before[0] * T + 1, row.before[1] * T + 1, 0, 0, 1);
    ed().mouseMove(row.before[2] * T + 1, row.before[3] * T + 1, 0, 0);
    ed().mouseUp(0, 0, 0, 0, 1);
  }
  chooseTool(TOOL_MAGIC_WAND);
  for (int k : row.keys) hold(k);
  press(row.pressX, row.pressY);
  letGoAll();
  EXPECT_EQ(marks(), row.marks);
  Box box{};
  ed().get_marquee(&box[0], &box[1], &box[2], &box[3]);
  EXPECT_EQ(box, row.box);
  EXPECT_TRUE(ed().is_marquee_marked());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WandTest,
    ::testing::Values(
        WandRow{"ShiftAddsOnlyUnselectedCellsAndStopsAtSelectedOnes", {"555555"}, true,
                {2, 0, 2, 0}, {ALLEGRO_KEY_LSHIFT}, 0, 0, {"###..."}, {0, 0, 3, 1}},
        // The pressed cell was selected before: the search still starts from it.
        WandRow{"ShiftOnASelectedCellGrowsFromIt", {"5555"}, true, {1, 0, 1, 0},
                {ALLEGRO_KEY_LSHIFT}, 1, 0, {"####"}, {0, 0, 4, 1}},
        // The box only loses the pressed cell.
        WandRow{"AltRemovesConnectedSelectedCellsOfTheTile", {"5556", "5555"}, true,
                {0, 0, 3, 0}, {ALLEGRO_KEY_ALT}, 0, 0, {"...#", "...."}, {1, 0, 4, 1}},
        WandRow{"EmptyCellSelectsTheConnectedEmptyCells", {"..5.", "..5.", "555."}, false,
                {}, {}, 0, 0, {"##..", "##..", "...."}, {0, 0, 2, 2}},
        WandRow{"NewNonContiguousBoxCoversOnlyItsCells", {"5....", "..5..", ".....", "....."},
                true, {3, 2, 4, 3}, {ALLEGRO_KEY_LCTRL}, 0, 0,
                {"#....", "..#..", ".....", "....."}, {0, 0, 3, 2}}),
    [](const ::testing::TestParamInfo<WandRow>& param) { return param.param.name; });
