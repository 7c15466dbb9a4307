// The map and tile-sheet drawing callbacks, drawn into memory bitmaps and read back pixel by
// pixel, and the marching-ants dash generation on its own.
#include <allegro5/allegro.h>
#include <allegro5/allegro_primitives.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "editor/draw.h"
#include "editor_fixture.h"
#include "shell/general/clock.h"
#include "shell/general/general.h"
#include "widgets/combobox.h"
#include "widgets/tileselector.h"

namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Fills the target before drawing, so a pixel that still has it was not painted.
constexpr Rgb kBackground{30, 30, 30};
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kCyan{0, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kYellow{255, 216, 0};
// The test marker images are opaque blocks so that their drawn size can be measured.
constexpr Rgb kSolidMarker{200, 0, 0};
constexpr Rgb kMovedMarker{0, 0, 200};

// Test names for the tables: each row's `name`.
struct RowName {
  // GoogleTest accepts only letters, digits and underscores in such a name and needs each to be
  // unique within its table.
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    return row.param.name;
  }
};

ALLEGRO_COLOR colour(Rgb c) { return al_map_rgb(c.r, c.g, c.b); }

// Every tile of the test sheets is one flat colour, different for each sheet and number.
Rgb tileColour(int sheet, int number) { return Rgb{40 + 60 * sheet, 20 + 25 * number, 90}; }

// Drawing goes to the current target bitmap, so the new one is made the target for the fill and
// the caller's is put back. The caller owns the result.
ALLEGRO_BITMAP* filledBitmap(int w, int h, Rgb c) {
  ALLEGRO_BITMAP* previous = al_get_target_bitmap();
  ALLEGRO_BITMAP* b = al_create_bitmap(w, h);
  al_set_target_bitmap(b);
  al_clear_to_color(colour(c));
  al_set_target_bitmap(previous);
  return b;
}

// A sheet of columns x rows tiles of General::tileSize, tile n in tileColour(sheet, n).
ALLEGRO_BITMAP* makeSheet(int sheet, int columns, int rows) {
  const int ts = General::tileSize;
  ALLEGRO_BITMAP* previous = al_get_target_bitmap();
  ALLEGRO_BITMAP* b = al_create_bitmap(columns * ts, rows * ts);
  al_set_target_bitmap(b);
  // With four columns, tile 5 is in column 1, row 1, at pixel (16, 16). Ten tiles are the most a
  // sheet can have: the green of number 9 is 245 and one more step would pass 255.
  for (int n = 0; n < columns * rows; ++n) {
    const float x = static_cast<float>(n % columns * ts);
    const float y = static_cast<float>(n / columns * ts);
    al_draw_filled_rectangle(x, y, x + ts, y + ts, colour(tileColour(sheet, n)));
  }
  al_set_target_bitmap(previous);
  return b;
}

}  // namespace

// A 3 x 2 map with 4 layers, two 4 x 2-tile sheets, tile size 16 at scale 1, the layer and
// sheet choosers and a tile selector, all put into the shell's globals and taken out again.
class DrawTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    General::scale = 1;
    resizeMap(3, 2, 4);
    tileSheets.push_back(makeSheet(0, 4, 2));
    tileSheets.push_back(makeSheet(1, 4, 2));
    draw_solids = {true, true, true, true};
    // Both markers are smaller than a 16-pixel cell, so the cell's corners still show what lies
    // under them, and their different widths tell them apart when stacked.
    solid_bmp = filledBitmap(11, 11, kSolidMarker);
    moved_tile_bmp = filledBitmap(7, 9, kMovedMarker);
    layers = new T_Combobox(7, colour(kBlack), colour(kBlack), colour(kBlack));
    layers->setNumItems(4);
    sheets = new T_Combobox(7, colour(kBlack), colour(kBlack), colour(kBlack));
    sheets->addValue("tiles0");
    sheets->addValue("tiles1");
    selector = new T_Tileselector(tileDrawCallback);
    levelEditor = editor.get();
    layerCombo = layers;
    sheetCombo = sheets;
    tileSelector = selector;
    mouse_x = -1;
    mouse_y = -1;
    draw_yellow_and_purple = true;
    // A fixed clock holds the marching ants still: 0.1 seconds is phase 0 with a white first dash.
    timing::setTestClock(0.1);
    target = filledBitmap(240, 160, kBackground);
  }

  void TearDown() override {
    // The globals are cleared before the widgets go, so none is left pointing at a deleted one.
    levelEditor = nullptr;
    layerCombo = nullptr;
    sheetCombo = nullptr;
    tileSelector = nullptr;
    delete layers;
    delete sheets;
    delete selector;
    al_destroy_bitmap(solid_bmp);
    al_destroy_bitmap(moved_tile_bmp);
    solid_bmp = nullptr;
    moved_tile_bmp = nullptr;
    mouse_x = -1;
    mouse_y = -1;
    draw_yellow_and_purple = true;
    timing::useRealClock();
    // The bitmap must not be the current target when it is destroyed.
    al_set_target_bitmap(nullptr);
    al_destroy_bitmap(target);
    EditorTest::TearDown();
  }

  // The offsets are the scroll position in content pixels; screenX and screenY are the view's
  // top-left corner on the target.
  void drawMap(int offsetX, int offsetY, int screenX, int screenY, int width, int height) {
    al_set_target_bitmap(target);
    levelDrawCallback(offsetX, offsetY, screenX, screenY, width, height, -1);
  }
  void drawSheet(int offsetX, int offsetY, int screenX, int screenY) {
    al_set_target_bitmap(target);
    // Width and height are passed as 0; the sheet tests still expect the whole sheet to be drawn.
    tileDrawCallback(offsetX, offsetY, screenX, screenY, 0, 0, -1);
  }

  Rgb at(int x, int y) const {
    unsigned char r, g, b;
    al_unmap_rgb(al_get_pixel(target, x, y), &r, &g, &b);
    return Rgb{r, g, b};
  }
  // Pixels of colour c in row y, and the first of them (-1 when none).
  int countInRow(int y, Rgb c, int* first = nullptr) const {
    int n = 0;
    if (first) *first = -1;
    for (int x = 0; x < al_get_bitmap_width(target); ++x) {
      if (at(x, y) != c) continue;
      if (first && n == 0) *first = x;
      ++n;
    }
    return n;
  }

  void put(int column, int row, int layer, int number, int sheet, bool solid = false) {
    // Writes the record straight into the grid, without a tool, so a test can also place records
    // that no sheet has a tile for.
    grid().at(column, row, layer) = tile(number, sheet, 4, solid);
  }
  // A click with the marquee (a cell is 16 content pixels at scale 1): the cell alone is
  // selected.
  void selectCell(int column, int row) {
    chooseTool(TOOL_MARQUEE);
    ed().mouseDown(column * 16 + 1, row * 16 + 1, 0, 0, 1);
    ed().mouseUp(0, 0, 0, 0, 1);
  }

  ALLEGRO_BITMAP* target = nullptr;
  T_Combobox* layers = nullptr;
  T_Combobox* sheets = nullptr;
  T_Tileselector* selector = nullptr;
};

// --- Backdrop -------------------------------------------------------------------------------

struct BackdropRow {
  std::string name;
  int offsetX, offsetY;
  int x, y;  // pixel on the target
  Rgb expected;
};
// GoogleTest prints a failed row through this, by its name instead of its bytes.
void PrintTo(const BackdropRow& row, std::ostream* out) { *out << row.name; }
class DrawBackdrop : public DrawTest, public ::testing::WithParamInterface<BackdropRow> {};

// View at (10, 5), 100 x 60; the 3 x 2 map covers 48 x 32 pixels of it minus the offsets.
TEST_P(DrawBackdrop, MagentaBeyondTheMapGreenUnderEmptyCells) {
  const BackdropRow& row = GetParam();
  drawMap(row.offsetX, row.offsetY, 10, 5, 100, 60);
  EXPECT_EQ(at(row.x, row.y), row.expected);
}

// The points lie at the edges. Unscrolled, the map covers x 10 to 57 and y 5 to 36. An offset of
// (20, 10) leaves 28 x 22 pixels of it, so (37, 26) is its last green pixel and (38, 27) is
// magenta.
INSTANTIATE_TEST_SUITE_P(
    Points, DrawBackdrop,
    ::testing::Values(BackdropRow{"EmptyCell", 0, 0, 12, 7, kGreen},
                      BackdropRow{"LastMapColumn", 0, 0, 57, 20, kGreen},
                      BackdropRow{"RightOfMap", 0, 0, 58, 20, kMagenta},
                      BackdropRow{"BelowMap", 0, 0, 20, 37, kMagenta},
                      BackdropRow{"FarCornerOfView", 0, 0, 109, 64, kMagenta},
                      BackdropRow{"OutsideView", 0, 0, 9, 4, kBackground},
                      BackdropRow{"ScrolledMapEnds", 20, 10, 10 + 27, 5 + 21, kGreen},
                      BackdropRow{"ScrolledPastMapEnd", 20, 10, 10 + 28, 5 + 22, kMagenta}),
    RowName());

// --- Tiles ----------------------------------------------------------------------------------

// Offsets that are not whole cells shift the first partly visible cell left and up.
TEST_F(DrawTest, TileFromSecondSheetLandsAtItsCell) {
  put(1, 1, 2, 5, 1);
  // At offset (20, 18) the tile starts at (6, 3), left of and above the view's corner at (10, 5),
  // and is still expected whole: tiles are not cut at the view.
  for (auto [ox, oy] : {std::pair{0, 0}, std::pair{4, 3}, std::pair{20, 18}}) {
    SCOPED_TRACE("offset " + std::to_string(ox) + "," + std::to_string(oy));
    drawMap(ox, oy, 10, 5, 100, 60);
    const int left = 10 + 16 - ox;
    const int top = 5 + 16 - oy;
    EXPECT_EQ(at(left, top), tileColour(1, 5));
    EXPECT_EQ(at(left + 15, top + 15), tileColour(1, 5));
    EXPECT_NE(at(left - 1, top), tileColour(1, 5));
    EXPECT_NE(at(left + 16, top + 15), tileColour(1, 5));
  }
}

TEST_F(DrawTest, LaterLayersPaintOverEarlierOnes) {
  put(0, 0, 0, 1, 0);
  put(0, 0, 3, 6, 1);
  put(1, 0, 1, 2, 0);
  drawMap(0, 0, 0, 0, 100, 60);
  EXPECT_EQ(at(8, 8), tileColour(1, 6));
  EXPECT_EQ(at(24, 8), tileColour(0, 2));
}

TEST_F(DrawTest, TileFromHiddenLayerIsNotDrawn) {
  put(0, 0, 0, 1, 0);
  put(0, 0, 2, 3, 1);
  ed().toggleLayerVisibility(2);
  drawMap(0, 0, 0, 0, 100, 60);
  EXPECT_EQ(at(8, 8), tileColour(0, 1));
}

struct NoTileRow {
  std::string name;
  int number, sheet;
};
void PrintTo(const NoTileRow& row, std::ostream* out) { *out << row.name; }
class DrawNoTile : public DrawTest, public ::testing::WithParamInterface<NoTileRow> {};

// The record on layer 3 is not a drawable tile, so the layer-0 tile below it shows.
TEST_P(DrawNoTile, RecordIsSkipped) {
  put(1, 0, 0, 4, 0);
  put(1, 0, 3, GetParam().number, GetParam().sheet);
  drawMap(0, 0, 0, 0, 100, 60);
  EXPECT_EQ(at(24, 8), tileColour(0, 4));
}

// Sheets 0 and 1 are loaded, each with tiles 0 to 7, so sheet 2 and number 8 are the first values
// past the end.
INSTANTIATE_TEST_SUITE_P(Records, DrawNoTile,
                         ::testing::Values(NoTileRow{"SheetBeyondLoaded", 1, 2},
                                           NoTileRow{"NegativeSheet", 1, -1},
                                           NoTileRow{"Unresolved", UNRESOLVED_TILE, 0},
                                           NoTileRow{"Empty", -1, -1},
                                           NoTileRow{"RowBelowSheet", 8, 0}),
                         RowName());

// --- Solid and moved markers ------------------------------------------------------------------

TEST_F(DrawTest, HiddenLayerStillCountsForSolidsAndMovedMarkers) {
  // The layer's tiles are hidden, but its solid flag and its moved cell still count, so each
  // marker stands on bare green.
  put(0, 0, 1, 2, 0, true);
  put(2, 0, 1, 3, 0);
  ed().toggleLayerVisibility(1);
  chooseTool(TOOL_LAYER_MOVER);
  ed().setMoverDestLayer(1);
  Access::movedCells(ed()) = {{2, 0}};
  drawMap(0, 0, 0, 0, 100, 60);

  EXPECT_EQ(at(8, 8), kSolidMarker);
  EXPECT_EQ(at(0, 0), kGreen) << "the hidden tile is not drawn";
  EXPECT_EQ(at(40, 8), kMovedMarker);
  EXPECT_EQ(at(32, 0), kGreen);
  EXPECT_EQ(countInRow(8, kMovedMarker), 7);
}

TEST_F(DrawTest, MovedMarkerLiesAboveSolidMarker) {
  put(0, 0, 1, 2, 0, true);
  chooseTool(TOOL_LAYER_MOVER);
  ed().setMoverDestLayer(1);
  Access::movedCells(ed()) = {{0, 0}};
  drawMap(0, 0, 0, 0, 100, 60);
  EXPECT_EQ(at(8, 8), kMovedMarker);
  // The 7-pixel marker, centred in the 16-pixel cell, begins at x = 4 at the earliest and the
  // 11-pixel one at 3 at the latest, so this pixel shows the lower marker alone.
  EXPECT_EQ(at(3, 8), kSolidMarker);
}

TEST_F(DrawTest, MovedMarkerNeedsATile) {
  chooseTool(TOOL_LAYER_MOVER);
  ed().setMoverDestLayer(1);
  Access::movedCells(ed()) = {{0, 0}};
  drawMap(0, 0, 0, 0, 100, 60);
  EXPECT_EQ(at(8, 8), kGreen);
}

struct MarkerSizeRow {
  std::string name;
  int tileSize, scale;
  int width;  // drawn width of the 11-pixel marker
};
void PrintTo(const MarkerSizeRow& row, std::ostream* out) { *out << row.name; }
class DrawMarkerSize : public DrawTest, public ::testing::WithParamInterface<MarkerSizeRow> {};

// The factor is the tile size divided by 12 in whole numbers, times the scale: 16 gives 1 and a
// width of 11, or 33 at scale 3; 24 gives 2 and a width of 22; 10 gives 0, so no marker is drawn.
TEST_P(DrawMarkerSize, ScaledByTileSizeDivTwelveAndCentred) {
  const MarkerSizeRow& row = GetParam();
  General::tileSize = row.tileSize;
  General::scale = row.scale;
  // Number and sheet of -1 mean no tile, so only the marker is drawn in the cell.
  put(1, 0, 0, -1, -1, true);
  const int cell = row.tileSize * row.scale;
  drawMap(0, 0, 0, 0, 240, 160);
  int first = -1;
  EXPECT_EQ(countInRow(cell / 2, kSolidMarker, &first), row.width);
  if (row.width > 0) {
    const int gapLeft = first - cell;
    const int gapRight = 2 * cell - (first + row.width);
    // An odd remainder cannot be split evenly: 16 - 11 leaves 5 pixels, 2 on one side and 3 on the
    // other.
    EXPECT_LE(std::abs(gapLeft - gapRight), 1) << "left " << gapLeft << " right " << gapRight;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DrawMarkerSize,
                         ::testing::Values(MarkerSizeRow{"Tile16", 16, 1, 11},
                                           MarkerSizeRow{"Tile16Scale3", 16, 3, 33},
                                           MarkerSizeRow{"Tile24", 24, 1, 22},
                                           MarkerSizeRow{"Tile24Scale2", 24, 2, 44},
                                           MarkerSizeRow{"Tile10", 10, 3, 0}),
                         RowName());

struct OverlayRow {
  std::string name;
  LEVEL_TYPE type;
  int solidLayer;  // the one layer whose record at cell (0, 0) is solid
  int chosen;      // the layer chooser's selection
  int chooserItems;
  int currentLayer;
  std::vector<bool> drawSolids;
  bool marker;
};
void PrintTo(const OverlayRow& row, std::ostream* out) { *out << row.name; }
class DrawOverlay : public DrawTest, public ::testing::WithParamInterface<OverlayRow> {};

// On tagged and unset maps a solid record is marked on any layer the chooser lists, and entry 0 of
// draw_solids switches the markers. On wide maps only the chosen layer counts, and the switch is
// the entry of the editor's current layer; an entry past the end of the vector counts as off.
TEST_P(DrawOverlay, SolidMarkerFollowsFormatRule) {
  const OverlayRow& row = GetParam();
  Access::levelType(ed()) = row.type;
  put(0, 0, row.solidLayer, -1, -1, true);
  layers->setNumItems(row.chooserItems);
  layers->setSelected(row.chosen);
  ed().setLayer(row.currentLayer);
  draw_solids = row.drawSolids;
  drawMap(0, 0, 0, 0, 100, 60);
  EXPECT_EQ(at(8, 8) == kSolidMarker, row.marker) << at(8, 8);
}

// WideFollowsCurrentLayerEntry keeps the chosen and the current layer apart: layer 1 is chosen and
// solid and its entry is true, but the current layer is 2, whose entry is false, so there is no
// marker.
INSTANTIATE_TEST_SUITE_P(
    Formats, DrawOverlay,
    ::testing::Values(
        OverlayRow{"TaggedAnyLayer", LEVEL_TYPE_TAGGED, 2, 0, 4, 0, {true, false, false, false},
                   true},
        OverlayRow{"TaggedFollowsEntryZero", LEVEL_TYPE_TAGGED, 2, 2, 4, 2,
                   {false, true, true, true}, false},
        OverlayRow{"TaggedOnlyChooserLayers", LEVEL_TYPE_TAGGED, 3, 0, 3, 0,
                   {true, true, true, true}, false},
        OverlayRow{"UnsetAnyLayer", LEVEL_TYPE_UNSET, 3, 0, 4, 0, {true}, true},
        OverlayRow{"WideChosenLayer", LEVEL_TYPE_WIDE, 2, 2, 4, 2, {false, false, true, false},
                   true},
        OverlayRow{"WideOtherChosenLayer", LEVEL_TYPE_WIDE, 2, 1, 4, 2,
                   {true, true, true, true}, false},
        OverlayRow{"WideFollowsCurrentLayerEntry", LEVEL_TYPE_WIDE, 1, 1, 4, 2,
                   {true, true, false, true}, false},
        OverlayRow{"WideMissingEntry", LEVEL_TYPE_WIDE, 3, 3, 4, 3, {true, true}, false}),
    RowName());

TEST_F(DrawTest, SolidsLayerByFormat) {
  for (LEVEL_TYPE type : {LEVEL_TYPE_UNSET, LEVEL_TYPE_TAGGED, LEVEL_TYPE_COMPACT,
                          LEVEL_TYPE_INDEXED, LEVEL_TYPE_WIDE}) {
    Access::levelType(ed()) = type;
    // Layer 3 keeps its number on a wide map alone; the other types give 0, the entry that the
    // tagged rows above follow.
    EXPECT_EQ(get_solids_layer(3), type == LEVEL_TYPE_WIDE ? 3 : 0) << "type " << type;
  }
}

// --- Pointer cell, groups, screenshots ----------------------------------------------------------

// The editor widget sits at (26, 5), so the pointer cell is placed by the widget's absolute
// position, not by the view's.
TEST_F(DrawTest, PointerCellThreeRectangles) {
  ed().setX(26);
  ed().setY(5);
  mouse_x = 20;  // cell (1, 1) of content, offsets (4, 2)
  mouse_y = 18;
  drawMap(4, 2, 10, 5, 100, 60);
  // The pointer at (20, 18) plus the offsets is content pixel (24, 20), in cell (1, 1). That
  // cell's corner is at (38, 19) on the target.
  const int cx = 16 - 4 + 26;
  const int cy = 16 - 2 + 5;
  const int mid = cy + 8;
  const std::vector<Rgb> leftToRight{kBlack, kYellow, kBlack, kGreen};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(at(cx + i, mid), leftToRight[i]) << "left side, pixel " << i;
    EXPECT_EQ(at(cx + 15 - i, mid), leftToRight[i]) << "right side, pixel " << i;
    EXPECT_EQ(at(cx + 8, cy + i), leftToRight[i]) << "top side, pixel " << i;
    EXPECT_EQ(at(cx + 8, cy + 15 - i), leftToRight[i]) << "bottom side, pixel " << i;
  }

  // A negative pointer position means no pointer cell; the green of the new drawing covers the old
  // outline.
  mouse_x = -1;
  drawMap(4, 2, 10, 5, 100, 60);
  EXPECT_EQ(at(cx, mid), kGreen);
}

// Group (1, 1) 2 x 1 at scale 2: its outline is centred on the cell borders, 2 pixels thick.
TEST_F(DrawTest, GroupsInCyanAlsoInScreenshots) {
  General::scale = 2;
  resizeMap(4, 3, 4);
  Access::groups(ed()) = {MapGroup{1, 3, 1, 1, 2, 1}};
  for (bool screen : {true, false}) {
    SCOPED_TRACE(screen ? "screen" : "screenshot");
    draw_yellow_and_purple = screen;
    drawMap(0, 0, 10, 5, 200, 150);
    // A cell is 32 pixels, so the corner is (42, 37). The two-pixel line takes x = 41 and 42; 40
    // and 43 must stay free. The right edge is three cells in, at x = 106, and the lower one two
    // cells down, at y = 69.
    const int left = 10 + 32;
    const int top = 5 + 32;
    EXPECT_EQ(at(left - 1, top + 16), kCyan);
    EXPECT_EQ(at(left, top + 16), kCyan);
    EXPECT_NE(at(left + 1, top + 16), kCyan);
    EXPECT_NE(at(left - 2, top + 16), kCyan);
    EXPECT_EQ(at(left + 40, top - 1), kCyan);
    EXPECT_EQ(at(left + 40, top), kCyan);
    EXPECT_EQ(at(10 + 96, top + 16), kCyan);
    EXPECT_EQ(at(left + 40, 5 + 64), kCyan);
  }
}

TEST_F(DrawTest, ScreenshotLeavesOutBackdropAndPointerCell) {
  put(0, 0, 0, 3, 0);
  ed().setX(10);
  ed().setY(5);
  // The pointer is over cell (1, 0), whose outline would begin at x = 26 in a normal drawing.
  mouse_x = 20;
  mouse_y = 4;
  draw_yellow_and_purple = false;
  drawMap(0, 0, 10, 5, 100, 60);
  EXPECT_EQ(at(18, 13), tileColour(0, 3));
  EXPECT_EQ(at(34, 13), kBackground) << "empty cell";
  EXPECT_EQ(at(26, 13), kBackground) << "pointer cell";
  EXPECT_EQ(at(70, 20), kBackground) << "beyond the map";
}

// --- Marching ants --------------------------------------------------------------------------

struct PhaseRow {
  std::string name;
  double seconds;
  int phase;
  bool firstWhite;
};
void PrintTo(const PhaseRow& row, std::ostream* out) { *out << row.name; }
class AntsPhaseTable : public ::testing::TestWithParam<PhaseRow> {};

// Eight steps make a cycle of two seconds. The phase is the step modulo 4, and the colour comes
// from the step's place in the cycle: 1.6 seconds is step 6, phase 2 and white; 4.35 is step 17,
// the same as step 1. The times lie between the steps, clear of rounding.
TEST_P(AntsPhaseTable, QuarterSecondSteps) {
  const AntsPhase a = ants_phase(GetParam().seconds);
  EXPECT_EQ(a.phase, GetParam().phase);
  EXPECT_EQ(a.firstWhite, GetParam().firstWhite);
}

INSTANTIATE_TEST_SUITE_P(Clock, AntsPhaseTable,
                         ::testing::Values(PhaseRow{"Start", 0.1, 0, true},
                                           PhaseRow{"QuarterLater", 0.35, 1, false},
                                           PhaseRow{"ThreeQuarters", 0.8, 3, false},
                                           PhaseRow{"SecondHalf", 1.1, 0, false},
                                           PhaseRow{"SecondHalfLater", 1.6, 2, true},
                                           PhaseRow{"NextCycle", 4.35, 1, false}),
                         RowName());

namespace {

T_Leveleditor::Segment seg(float x1, float y1, float x2, float y2) { return {{x1, y1}, {x2, y2}}; }

// One black or white piece of line, put together from two vertices. Exact comparison of the floats
// works because the expected ends are whole numbers.
struct Dash {
  float x1, y1, x2, y2;
  bool white;
  bool operator==(const Dash&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Dash& d) {
  return out << "(" << d.x1 << "," << d.y1 << ")-(" << d.x2 << "," << d.y2 << ")"
             << (d.white ? " white" : " black");
}

const AntsBounds kEverywhere{-1000, -1000, 1000, 1000};

std::vector<Dash> dashes(const std::vector<T_Leveleditor::Segment>& segments, double seconds,
                         int cell, float dx, float dy, const AntsBounds& bounds) {
  std::vector<ALLEGRO_VERTEX> buffer;
  const int n =
      build_marquee_vertices(segments, ants_phase(seconds), cell, dx, dy, bounds, buffer);
  std::vector<Dash> out;
  // n is the number of vertices in use; the buffer may be longer than that, so it is read only up
  // to n.
  for (int i = 0; i + 1 < n; i += 2) {
    const ALLEGRO_VERTEX& a = buffer[i];
    const ALLEGRO_VERTEX& b = buffer[i + 1];
    EXPECT_EQ(a.z, 0);
    unsigned char r, g, bl, r2, g2, b2;
    al_unmap_rgb(a.color, &r, &g, &bl);
    al_unmap_rgb(b.color, &r2, &g2, &b2);
    EXPECT_TRUE(r == r2 && g == g2 && bl == b2) << "both ends of a dash share its colour";
    EXPECT_TRUE((r == 255 && g == 255 && bl == 255) || (r == 0 && g == 0 && bl == 0));
    out.push_back(Dash{a.x, a.y, b.x, b.y, r == 255});
  }
  return out;
}

}  // namespace

TEST(MarchingAnts, PhaseZeroStartsWhiteWithFullDashes) {
  EXPECT_EQ(dashes({seg(16, 1, 32, 1)}, 0.1, 16, 0, 0, kEverywhere),
            (std::vector<Dash>{{16, 1, 20, 1, true},
                               {20, 1, 24, 1, false},
                               {24, 1, 28, 1, true},
                               {28, 1, 32, 1, false}}));
}

// The phase is the length of the first dash: 1 pixel, then three full dashes of 4, and the last is
// cut to 3 to end at 32.
TEST(MarchingAnts, QuarterSecondLaterStartsBlackWithOnePixelDash) {
  EXPECT_EQ(dashes({seg(16, 1, 32, 1)}, 0.35, 16, 0, 0, kEverywhere),
            (std::vector<Dash>{{16, 1, 17, 1, false},
                               {17, 1, 21, 1, true},
                               {21, 1, 25, 1, false},
                               {25, 1, 29, 1, true},
                               {29, 1, 32, 1, false}}));
}

// A vertical segment given bottom to top runs along y from its upper end, shifted by (dx, dy).
TEST(MarchingAnts, VerticalReversedSegmentIsShiftedAndOrdered) {
  // The ends are put in order first, 8 to 16, then shifted by 100. Phase 2 gives dashes of 2, 4
  // and 2 pixels.
  EXPECT_EQ(dashes({seg(1, 16, 1, 8)}, 1.6, 8, 10, 100, kEverywhere),
            (std::vector<Dash>{{11, 108, 11, 110, true},
                               {11, 110, 11, 114, false},
                               {11, 114, 11, 116, true}}));
}

// Bounds include their edges; a dropped dash still takes its turn in the colours.
TEST(MarchingAnts, DashesOutsideBoundsAreDropped) {
  // The dash from 16 begins before 18 and the one to 32 ends past 28, so both go, and the first
  // one kept is black. The second segment, at y = 11, lies wholly below the bounds.
  const AntsBounds bounds{18, 0, 28, 10};
  EXPECT_EQ(dashes({seg(16, 1, 32, 1), seg(16, 11, 32, 11)}, 0.1, 16, 0, 0, bounds),
            (std::vector<Dash>{{20, 1, 24, 1, false}, {24, 1, 28, 1, true}}));
}

TEST(MarchingAnts, BufferGrowsToEveryDashAndNeverShrinks) {
  std::vector<ALLEGRO_VERTEX> buffer;
  const std::vector<T_Leveleditor::Segment> three{seg(0, 1, 48, 1), seg(0, 1, 48, 1),
                                                  seg(0, 1, 48, 1)};
  const AntsPhase start = ants_phase(0.1);
  // 48 pixels are 12 dashes of two vertices each. Room is made for 13, as a short first dash
  // leaves a short one at the end: 1 + 11 x 4 + 3.
  EXPECT_EQ(build_marquee_vertices(three, start, 48, 0, 0, kEverywhere, buffer), 3 * 2 * 12);
  EXPECT_EQ(buffer.size(), 3u * 2 * 13);
  EXPECT_EQ(build_marquee_vertices({seg(0, 1, 48, 1)}, start, 48, 0, 0, kEverywhere, buffer),
            2 * 12);
  EXPECT_EQ(buffer.size(), 3u * 2 * 13);
  EXPECT_EQ(build_marquee_vertices({}, start, 48, 0, 0, kEverywhere, buffer), 0);
}

// The selection's outline is shifted onto the view and cut at the map's drawn area.
TEST_F(DrawTest, MarkedSelectionOutlineGoesToTheBuffer) {
  selectCell(1, 0);
  drawMap(4, 0, 10, 5, 100, 60);
  // Checked before the vertices are read. The first dash of the top side runs from x = 22 to 26,
  // the four pixels of a full dash.
  ASSERT_GE(marquee_v.size(), 2u);
  EXPECT_FLOAT_EQ(marquee_v[0].x, 10 + 16 - 4);
  EXPECT_FLOAT_EQ(marquee_v[0].y, 5 + 1);
  EXPECT_FLOAT_EQ(marquee_v[1].x, 10 + 20 - 4);
  // The line's y lies on the border between two pixel rows, so either row may take it.
  EXPECT_EQ(at(10 + 16 - 4 + 1, 5 + 1) == kWhite || at(10 + 16 - 4 + 1, 5) == kWhite, true);
}

TEST_F(DrawTest, FloatingBlockOutlineWinsOverMarks) {
  // The selected cell copied and pasted over itself, then dragged to (2, 1); its mark stays.
  selectCell(0, 0);
  // After the paste the block floats over cell (0, 0), so the press at (1, 1) takes hold of it and
  // the move to (33, 17) brings it to cell (2, 1).
  ed().copy_cut(ALLEGRO_KEY_C, false);
  ed().paste();
  ed().mouseDown(1, 1, 0, 0, 1);
  ed().mouseMove(2 * 16 + 1, 16 + 1, 0, 0);
  ed().mouseUp(0, 0, 0, 0, 1);
  ASSERT_TRUE(ed().is_marquee_marked() && ed().is_marquee_floating());
  drawMap(0, 0, 10, 5, 100, 60);
  // An outline of the mark at (0, 0) would start at x = 10, so 42 shows that the floating block's
  // outline is used.
  EXPECT_FLOAT_EQ(marquee_v[0].x, 10 + 32);
  EXPECT_FLOAT_EQ(marquee_v[0].y, 5 + 17);
}

TEST_F(DrawTest, AntsDrawnInScreenshots) {
  selectCell(0, 0);
  draw_yellow_and_purple = false;
  drawMap(0, 0, 10, 5, 100, 60);
  int whites = 0;
  // Eighteen rows take in the 16-pixel cell and its outline; a count over all of them does not
  // depend on which row a line falls into.
  for (int y = 5; y < 5 + 18; ++y) whites += countInRow(y, kWhite);
  EXPECT_GT(whites, 0);
}

// --- Tile sheet view -------------------------------------------------------------------------

TEST_F(DrawTest, SheetShowsAtMost256Columns) {
  dropSheets();
  // 256 columns of 16 pixels are 4096 pixels; what lies beyond is red, so it would show if it were
  // drawn.
  ALLEGRO_BITMAP* wide = filledBitmap(5000, 16, Rgb{10, 200, 10});
  al_set_target_bitmap(wide);
  al_draw_filled_rectangle(4096, 0, 5000, 16, al_map_rgb(200, 10, 10));
  tileSheets.push_back(wide);
  sheets->setSelected(0);
  // The usual target is too narrow, so a wider one takes its place; TearDown destroys it through
  // the same pointer. The current target is the sheet here, not the bitmap being destroyed.
  al_destroy_bitmap(target);
  target = filledBitmap(5000, 20, kBackground);
  drawSheet(0, 0, 0, 0);
  EXPECT_EQ(at(4095, 8), (Rgb{10, 200, 10}));
  EXPECT_EQ(at(4096, 8), kBackground);
  EXPECT_EQ(at(4500, 8), kBackground);
}

// Sheet 1 at scale 2 drawn with offsets (4, 2) at (10, 5): its top-left lands at (6, 3).
TEST_F(DrawTest, SheetDrawnScaledAtOffsetPosition) {
  General::scale = 2;
  sheets->setSelected(1);
  // A tile is 32 pixels at scale 2, so the 4 x 2 sheet covers (6, 3) to (133, 66): its last pixel
  // belongs to tile 7, and the columns beside it stay untouched.
  drawSheet(4, 2, 10, 5);
  EXPECT_EQ(at(6 + 8, 3 + 8), tileColour(1, 0)) << "inside the selection outline";
  EXPECT_EQ(at(6 + 32 + 5, 3 + 32 + 5), tileColour(1, 5));
  EXPECT_EQ(at(6 + 127, 3 + 63), tileColour(1, 7));
  EXPECT_EQ(at(6 + 128, 3 + 10), kBackground);
  EXPECT_EQ(at(5, 3 + 10), kBackground);
}

TEST_F(DrawTest, SheetSelectionOutlineClampedToSheet) {
  General::scale = 2;
  sheets->setSelected(1);
  selector->setSelected(2, 1, 5, 5);  // runs 3 columns and 4 rows past the 4 x 2 sheet
  drawSheet(4, 2, 10, 5);
  // The choice begins at column 2, row 1. Only two columns and one row are left there, so the
  // outline ends at x = 134 and y = 67, the sheet's own edges.
  const int left = 6 + 2 * 32;
  const int top = 3 + 32;
  const int right = left + 2 * 32;
  const int bottom = top + 32;
  const std::vector<Rgb> inward{kBlack, kYellow, kBlack};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(at(left + i, top + 16), inward[i]) << "left, pixel " << i;
    EXPECT_EQ(at(right - 1 - i, top + 16), inward[i]) << "right, pixel " << i;
    EXPECT_EQ(at(left + 20, top + i), inward[i]) << "top, pixel " << i;
    EXPECT_EQ(at(left + 20, bottom - 1 - i), inward[i]) << "bottom, pixel " << i;
  }
  EXPECT_EQ(at(left + 3, top + 16), tileColour(1, 6));
}

TEST_F(DrawTest, SheetSelectionOutsideSheetIsNotOutlined) {
  // Column 4 is the first past the four-column sheet, so nothing of the choice is left to outline.
  selector->setSelected(4, 0, 1, 1);
  drawSheet(0, 0, 0, 0);
  EXPECT_EQ(countInRow(8, kBlack), 0);
  EXPECT_EQ(countInRow(8, kYellow), 0);
}

struct NoSheetRow {
  std::string name;
  int selected;
  bool dropSheets;
};
void PrintTo(const NoSheetRow& row, std::ostream* out) { *out << row.name; }
class DrawNoSheet : public DrawTest, public ::testing::WithParamInterface<NoSheetRow> {};

TEST_P(DrawNoSheet, NothingDrawn) {
  if (GetParam().dropSheets) dropSheets();
  sheets->setSelected(GetParam().selected);
  drawSheet(0, 0, 0, 0);
  // A selection outline on the first tile would colour this pixel yellow, and the tile itself
  // would colour the next one.
  EXPECT_EQ(at(1, 1), kBackground);
  EXPECT_EQ(at(8, 8), kBackground);
}

// Two sheets are loaded, so index 2 is the first without one; in the last row index 0 has no
// bitmap behind it either.
INSTANTIATE_TEST_SUITE_P(Choices, DrawNoSheet,
                         ::testing::Values(NoSheetRow{"NegativeIndex", -1, false},
                                           NoSheetRow{"IndexPastSheets", 2, false},
                                           NoSheetRow{"NoSheetLoaded", 0, true}),
                         RowName());
