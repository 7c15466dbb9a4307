// The flood fill (through use_tool, as the pointer and macro code reach it) and the magic
// wand (through the wand press): the edge cases, then both on random maps against a
// step-by-step depth-first search.
#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "allocation_probe.h"
#include "editor_fixture.h"
#include "shell/general/clock.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"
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

// After an undo step the history shares the map's records; a fill or a wand press on a small
// region of a big map copies the little it writes, not the map.
TEST_F(FillTest, ASmallRegionAfterAnUndoStepCopiesNotTheWholeMap) {
  Picture rows(128, std::string(128, '1'));
  for (int r = 60; r < 63; ++r) rows[r].replace(60, 3, "222");
  makeMap(rows, 4);
  const size_t mapBytes = grid().records().size() * sizeof(MapTile);
  for (const bool wand : {false, true}) {
    SCOPED_TRACE(wand ? "wand" : "fill");
    ed().push_undo(true);
    AllocationProbe probe;
    if (wand) {
      chooseTool(TOOL_MAGIC_WAND);
      press(61, 61);
    } else {
      fillAt(61, 61, {3, 0, 1, 1});
    }
    EXPECT_LT(probe.largest(), mapBytes / 8);
  }
  EXPECT_EQ(picture(0)[61].substr(59, 5), "13331");
  EXPECT_EQ(marks()[61].substr(59, 5), ".###.");
}

TEST_F(FillTest, FillingWithTheTileAlreadyThereChangesNoTile) {
  makeMap({"555", "555", "555"});
  const TileRecords before = grid().records();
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
        // Every old mark goes: on other tiles, on the tile's cells elsewhere, in the region.
        WandRow{"NewSelectionDropsEveryOldMark", {"5.55", "5...", "5.5."}, true, {0, 0, 3, 2},
                {}, 2, 0, {"..##", "....", "...."}, {2, 0, 4, 1}},
        WandRow{"EmptyCellSelectsTheConnectedEmptyCells", {"..5.", "..5.", "555."}, false,
                {}, {}, 0, 0, {"##..", "##..", "...."}, {0, 0, 2, 2}},
        WandRow{"NewNonContiguousBoxCoversOnlyItsCells", {"5....", "..5..", ".....", "....."},
                true, {3, 2, 4, 3}, {ALLEGRO_KEY_LCTRL}, 0, 0,
                {"#....", "..#..", ".....", "....."}, {0, 0, 3, 2}}),
    [](const ::testing::TestParamInfo<WandRow>& param) { return param.param.name; });

// ---------------------------------------------------------------------------------------
// Against a step-by-step depth-first search
//
// The contiguous fill and wand on random maps, against a reference that runs the search
// step by step: a work stack of cells, depth first, each popped cell stepped on again
// however often it was pushed, the neighbours in the order left, right, below, above. The
// editor is free to reach the cells in another order where that cannot change the result; this
// test holds it to the same records, marks, selection counters and bounding box, change flag,
// undo step and queued menu requests as the reference, press after press on the same map, so
// that marks left by one press meet the next.

namespace {

constexpr int kPerRow = 4;  // FillTest's sheet is 4 x 4 tiles, in two sheets
constexpr int kSheetRows = 4;
constexpr int kSheets = 2;

// The topmost visible layer holding a tile in cell (x, y), or -1.
int topVisible(const TileGrid& g, const std::vector<bool>& visible, int x, int y) {
  for (int k = g.layers() - 1; k >= 0; --k) {
    const MapTile& t = g.at(x, y, k);
    if (static_cast<size_t>(k) < visible.size() && visible[k] && t.number >= 0 && t.sheet >= 0)
      return k;
  }
  return -1;
}

// Cell (x, y) holds the reference tile on its compared layer: `layer`, or with testVisible the
// topmost visible layer holding a tile there, layer 0 for an empty reference when there is none.
bool sameTile(const TileGrid& g, const std::vector<bool>& visible, int layer, int number,
              int sheet, bool testVisible, int x, int y) {
  int k = testVisible ? topVisible(g, visible, x, y) : layer;
  if (k < 0) {
    if (number >= 0) return false;
    k = 0;
  }
  const MapTile& t = g.at(x, y, k);
  return t.number == number && t.sheet == sheet;
}

// The layer a press takes its reference tile from.
int referenceLayer(const TileGrid& g, const std::vector<bool>& visible, int layer,
                   bool testVisible, int x, int y) {
  return testVisible ? std::max(0, topVisible(g, visible, x, y)) : layer;
}

// The neighbours of (x, y) inside the map, in search order.
std::vector<std::pair<int, int>> neighbours(const TileGrid& g, int x, int y) {
  std::vector<std::pair<int, int>> out;
  for (auto [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y + 1}, {x, y - 1}})
    if (g.contains(nx, ny)) out.emplace_back(nx, ny);
  return out;
}

int offset(int p, int start, int size) {
  const int o = (p - start) % size;
  return o < 0 ? o + size : o;
}

struct Pattern {
  int x, y, w, h;
};

// use_tool with the fill tool (or the right-button fill), one step at a time.
void referenceFill(T_Leveleditor& e, bool testVisible, bool clear, int x, int y, int sheet,
                   Pattern pattern) {
  TileGrid& g = Access::tiles(e);
  const std::vector<bool>& visible = Access::layerVisible(e);
  const int layer = e.getCurrentLayer();
  const MapTile& ref = g.at(x, y, referenceLayer(g, visible, layer, testVisible, x, y));
  const int number = ref.number;
  const int refSheet = ref.sheet;
  auto same = [&](int cx, int cy) {
    return sameTile(g, visible, layer, number, refSheet, testVisible, cx, cy);
  };
  auto visited = [&](int cx, int cy) { return (g.at(cx, cy, 0).flags & TILE_VISITED) != 0; };
  for (int r = 0; r < g.height(); ++r)
    for (int c = 0; c < g.width(); ++c) g.at(c, r, 0).flags &= static_cast<uint8_t>(~TILE_VISITED);

  std::vector<std::pair<int, int>> stack = {{x, y}};
  while (!stack.empty()) {
    const auto [px, py] = stack.back();
    stack.pop_back();
    const int tile = pattern.x + offset(px, x, pattern.w) +
                     kPerRow * (pattern.y + offset(py, y, pattern.h));
    for (auto [nx, ny] : neighbours(g, px, py))
      if (same(nx, ny) && !visited(nx, ny)) stack.emplace_back(nx, ny);
    if (same(px, py)) {
      MapTile& t = g.at(px, py, layer);
      if (clear) {
        t.number = -1;
        t.x = 255;
        t.y = 255;
        t.sheet = -1;
        Access::changed(e) = true;
      } else if (tile / kPerRow < kSheetRows && !blank.at(tile / kPerRow, tile % kPerRow, sheet)) {
        t.number = tile;
        t.x = static_cast<uint8_t>(tile % kPerRow);
        t.y = static_cast<uint8_t>(tile / kPerRow);
        t.sheet = static_cast<int16_t>(sheet);
        Access::changed(e) = true;
      }
    }
    g.at(px, py, 0).flags |= TILE_VISITED;
  }
}

// A wand press with the left or right button on a map without a floating block, one step at a
// time; Shift adds to and Alt subtracts from an existing selection.
void referenceWand(T_Leveleditor& e, bool testVisible, bool shift, bool alt, int x, int y) {
  T_Leveleditor::Marquee& m = Access::marquee(e);
  const bool adding = m.marked && shift;
  const bool subtract = m.marked && alt && !shift;
  e.push_undo(true);
  if (!adding && !subtract) e.selectNone();
  m.marked = true;

  TileGrid& g = Access::tiles(e);
  const std::vector<bool>& visible = Access::layerVisible(e);
  const int layer = e.getCurrentLayer();
  const MapTile& ref = g.at(x, y, referenceLayer(g, visible, layer, testVisible, x, y));
  const int refSheet = ref.sheet;
  const int number = refSheet < 0 ? -1 : static_cast<int>(ref.number);
  if (adding) {
    m.left = std::min(m.left, x);
    m.top = std::min(m.top, y);
    m.right = std::max(m.right, x);
    m.bottom = std::max(m.bottom, y);
  } else if (subtract) {
    e.unmark({x, y});
  } else {
    m.left = m.right = x;
    m.top = m.bottom = y;
  }

  auto same = [&](int cx, int cy) {
    return sameTile(g, visible, layer, number, refSheet, testVisible, cx, cy);
  };
  const uint8_t walk = subtract ? TILE_SELECTED : 0;
  std::vector<std::pair<int, int>> stack = {{x, y}};
  while (!stack.empty()) {
    const auto [px, py] = stack.back();
    stack.pop_back();
    for (auto [nx, ny] : neighbours(g, px, py))
      if (same(nx, ny) && (g.at(nx, ny, 0).flags & TILE_SELECTED) == walk)
        stack.emplace_back(nx, ny);
    if (same(px, py)) e.add_sub_magic({px, py}, subtract);
  }
}

// Everything a press may change and the test can compare.
struct Outcome {
  EditState state;
  size_t undoSteps = 0;
  EditState undoTop;
  std::vector<std::pair<int, double>> enables, disables;

  bool operator==(const Outcome&) const = default;
};

std::vector<std::pair<int, double>> queued(const std::vector<EnableDisableMenuItem>& list) {
  std::vector<std::pair<int, double>> out;
  for (const EnableDisableMenuItem& e : list) out.emplace_back(e.id, e.due);
  return out;
}

Outcome outcomeOf(T_Leveleditor& e) {
  Outcome o;
  o.state = Access::state(e);
  o.undoSteps = e.undoCount();
  if (o.undoSteps > 0) o.undoTop = Access::undoStack(e).back().state;
  o.enables = queued(enable_menu_items);
  o.disables = queued(disable_menu_items);
  return o;
}

// The first differing part, for the failure message.
std::string difference(const Outcome& a, const Outcome& b) {
  std::ostringstream out;
  const TileGrid& x = a.state.tiles;
  const TileGrid& y = b.state.tiles;
  for (int r = 0; r < x.height(); ++r) {
    for (int c = 0; c < x.width(); ++c) {
      for (int k = 0; k < x.layers(); ++k) {
        const MapTile& t = x.at(c, r, k);
        const MapTile& u = y.at(c, r, k);
        if (t == u) continue;
        out << "record (" << c << ", " << r << ") layer " << k << ": number " << t.number
            << " / " << u.number << ", sheet " << t.sheet << " / " << u.sheet << ", flags "
            << t.flags << " / " << u.flags << "; ";
        return out.str();
      }
    }
  }
  if (a.state.selectedCount != b.state.selectedCount ||
      a.state.selectedInColumn != b.state.selectedInColumn ||
      a.state.selectedInRow != b.state.selectedInRow)
    out << "selection counters; ";
  if (!(a.state.marquee == b.state.marquee)) out << "marquee; ";
  if (a.state.changed != b.state.changed) out << "change flag; ";
  if (a.undoSteps != b.undoSteps || !(a.undoTop == b.undoTop)) out << "undo step; ";
  if (a.enables != b.enables || a.disables != b.disables) out << "menu requests; ";
  return out.str();
}

}  // namespace

class FillReferenceTest : public FillTest {
 protected:
  // Small chunks spread these small maps over many, so that a write the grid was not told of
  // shows in the undo step that shares its chunk.
  void SetUp() override {
    TileGrid::setChunkRecordsForTests(8);
    FillTest::SetUp();
    reference = std::make_unique<T_Leveleditor>(nullptr, General::startLayers, nullptr);
  }
  void TearDown() override {
    reference.reset();
    FillTest::TearDown();
    TileGrid::setChunkRecordsForTests(4096);
  }

  uint32_t below(uint32_t n) { return static_cast<uint32_t>(rng() % n); }

  // A random record: mostly one of a few tiles, so that regions form, now and then one of the
  // odd records a file can hold (a number without a sheet, a sheet without a number, an
  // unresolved tile).
  MapTile randomRecord(int tiles) {
    switch (below(40)) {
      case 0:
        return makeTile(static_cast<int>(below(3)), -1, 0, 1, 1);
      case 1:
        return makeTile(-5, static_cast<int>(below(2)), 0, 255, 255);
      case 2:
        return makeTile(UNRESOLVED_TILE, 0, 0, 2, 1);
      case 3:
        // Tile 0 stored at a column past the sheet's width, as a tagged file can have it: the
        // same tile as any other tile 0, but a record of its own to keep.
        return makeTile(0, 0, 0, kPerRow + 1, 0);
      default:
        break;
    }
    const uint32_t pick = below(static_cast<uint32_t>(tiles) + 1);
    if (pick == 0) return emptyTile();
    const int number = static_cast<int>(pick - 1);
    return makeTile(number, static_cast<int>(below(10) == 0), static_cast<int>(below(4) == 0),
                    number % kPerRow, number / kPerRow);
  }

  // The same random map, layer visibility, current layer and sheet, blank tiles, selection and
  // stale fill marks in both editors; `width` cells wide when it is given.
  void makeScene(int givenWidth = 0) {
    const int width =
        givenWidth > 0 ? givenWidth : 1 + static_cast<int>(below(below(4) == 0 ? 60 : 16));
    const int height = 1 + static_cast<int>(below(below(4) == 0 ? 60 : 16));
    const int layers = 1 + static_cast<int>(below(4));
    const int tiles = 1 + static_cast<int>(below(3));
    TileGrid g(width, height, layers);
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c)
        for (int k = 0; k < layers; ++k)
          if (k == 0 || below(3) == 0) g.at(c, r, k) = randomRecord(tiles);
    std::vector<bool> visible(layers);
    for (int k = 0; k < layers; ++k) visible[k] = below(4) != 0;
    for (int s = 0; s < kSheets; ++s)
      for (int r = 0; r < kSheetRows; ++r)
        for (int c = 0; c < kPerRow; ++c) blank.set(r, c, s, below(6) == 0);
    const int layer = static_cast<int>(below(static_cast<uint32_t>(layers)));
    const int sheet = static_cast<int>(below(kSheets));
    std::vector<std::pair<int, int>> selected;
    if (below(2) == 0)
      for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
          if (below(3) == 0) selected.emplace_back(c, r);
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c)
        if (below(3) == 0) g.at(c, r, 0).flags |= TILE_VISITED;

    for (T_Leveleditor* e : {editor.get(), reference.get()}) {
      Access::numLayers(*e) = layers;
      e->size(width, height);
      Access::tiles(*e) = g;
      Access::layerVisible(*e) = visible;
      e->setLayer(layer);
      e->setSheet(sheet);
      T_Leveleditor::Marquee& m = Access::marquee(*e);
      for (auto [c, r] : selected) {
        e->sel(c, r);
        m.left = std::min(m.left, c);
        m.top = std::min(m.top, r);
        m.right = std::max(m.right, c);
        m.bottom = std::max(m.bottom, r);
      }
      m.marked = !selected.empty();
    }
    chooseTool(TOOL_MAGIC_WAND);
  }

  // One random press in both editors, the editor's own first; the outcomes compared.
  void pressBoth(int round) {
    const int x = static_cast<int>(below(static_cast<uint32_t>(grid().width())));
    const int y = static_cast<int>(below(static_cast<uint32_t>(grid().height())));
    const bool wand = below(2) == 0;
    const bool right = below(3) == 0;
    const bool shift = below(3) == 0;
    const bool alt = below(3) == 0;
    const Pattern pattern{static_cast<int>(below(kPerRow)), static_cast<int>(below(kSheetRows)),
                          1 + static_cast<int>(below(3)), 1 + static_cast<int>(below(3))};
    // As the tile selector gives it, or, as a macro step can hold it, reaching past the sheet.
    const Pattern used = below(2) == 0 ? pattern
                                       : Pattern{pattern.x, pattern.y,
                                                 std::min(pattern.w, kPerRow - pattern.x),
                                                 std::min(pattern.h, kSheetRows - pattern.y)};
    std::ostringstream what;
    what << "round " << round << ": " << (wand ? "wand" : "fill") << (right ? " right" : "")
         << (shift ? " shift" : "") << (alt ? " alt" : "") << " at (" << x << ", " << y
         << ") on " << grid().width() << "x" << grid().height() << "x" << grid().layers()
         << " layer " << ed().getCurrentLayer() << ", pattern " << used.x << "," << used.y
         << " " << used.w << "x" << used.h;
    SCOPED_TRACE(what.str());

    if (shift) hold(ALLEGRO_KEY_LSHIFT);
    if (alt) hold(ALLEGRO_KEY_ALT);
    enable_menu_items.clear();
    disable_menu_items.clear();
    if (wand) {
      ed().mouseDown(x * T + 1, y * T + 1, 0, 0, right ? 2 : 1);
    } else {
      // The undo step a fill press makes first, which shares the map's records.
      ed().push_undo(true);
      ed().use_tool(right ? TOOL_FILL_VISIBLE : TOOL_FILL, x, y, ed().getCurrentLayer(), 0, 0,
                    used.x, used.y, used.w, used.h);
    }
    const Outcome got = outcomeOf(ed());
    ed().mouseUp(0, 0, 0, 0, 1);

    enable_menu_items.clear();
    disable_menu_items.clear();
    // The reference reads the sheet the editor paints with from its own state.
    const int sheet = Access::currentSheet(*reference);
    if (wand) {
      referenceWand(*reference, right, shift, alt, x, y);
    } else {
      reference->push_undo(true);
      referenceFill(*reference, right, alt, x, y, sheet, used);
    }
    const Outcome want = outcomeOf(*reference);
    letGoAll();
    ASSERT_TRUE(got == want) << difference(got, want);
  }

  std::mt19937 rng{20241};
  std::unique_ptr<T_Leveleditor> reference;
};

TEST_F(FillReferenceTest, PressesOnRandomMapsGiveTheDepthFirstSearchsResult) {
  for (int scene = 0; scene < 1500; ++scene) {
    SCOPED_TRACE("scene " + std::to_string(scene));
    makeScene();
    ASSERT_TRUE(outcomeOf(ed()) == outcomeOf(*reference));
    for (int round = 0; round < 4; ++round) {
      pressBoth(round);
      if (HasFatalFailure()) return;
    }
  }
}

// The searches test a row's cells 64 at a time: rows just below, at and past one and two such
// words, with runs that cross from one word into the next.
TEST_F(FillReferenceTest, PressesOnMapsWiderThanAWordOfCells) {
  for (const int width : {63, 64, 65, 127, 128, 129, 200}) {
    for (int scene = 0; scene < 40; ++scene) {
      SCOPED_TRACE("width " + std::to_string(width) + ", scene " + std::to_string(scene));
      makeScene(width);
      ASSERT_TRUE(outcomeOf(ed()) == outcomeOf(*reference));
      for (int round = 0; round < 4; ++round) {
        pressBoth(round);
        if (HasFatalFailure()) return;
      }
    }
  }
}
