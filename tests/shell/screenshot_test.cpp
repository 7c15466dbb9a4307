// Screenshots: the whole map at one pixel per map pixel, the file numbering, and the boxes that
// report the result.
#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>

#include "editor/leveleditor.h"
#include "shell/general/clock.h"
#include "shell/general/general.h"
#include "shell/shell.h"
#include "shell_fixture.h"
#include "temp_dir.h"
#include "vela/vela.h"
#include "widgets/scrollpane.h"

namespace {

// Saves screenshots of a small map and reads the PNG files back pixel by pixel as Colour values.
// The fixture points HOME at a temporary folder and loads the map, so a test only sets up its
// state and calls screenshot(). Results are checked in two places: the saved file, found through
// shotPath, and the message boxes recorded in ui. One group of tests repeats the check at several
// zooms, another compares the file with render_map(1), and the rest cover numbering and failures.
// HOME, the tile sheets and the zoom are shared by the whole process, so the order of set-up and
// tear-down matters.
struct Colour {
  int r, g, b, a;
  bool operator==(const Colour&) const = default;
};
// Lets a failed EXPECT_EQ print both colours as readable numbers.
std::ostream& operator<<(std::ostream& os, const Colour& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

// Tile (column, row) of the test sheet: one flat opaque colour.
Colour tileColour(int column, int row) { return {40 + column * 50, 60 + row * 80, 200, 255}; }

// The components are widened from unsigned char to int, so they print as numbers and not as
// characters.
Colour pixelOf(ALLEGRO_BITMAP* bitmap, int x, int y) {
  unsigned char r, g, b, a;
  al_unmap_rgba(al_get_pixel(bitmap, x, y), &r, &g, &b, &a);
  return {r, g, b, a};
}

// A cell to fill in the map, with the tile given by its place in the sheet, counted in tiles. The
// same column and row may appear once for each layer.
struct Cell {
  int column, row, layer, tileX, tileY;
};

// A tagged map: magic, size, layer count, one solid byte per cell, the cells of every layer
// (0 for none, else 1 and the tile's x, y and sheet), then the groups.
std::vector<uint8_t> taggedMap(int w, int h, int layers, const std::vector<Cell>& cells,
                               int groupX, int groupY, int groupW, int groupH) {
  // For the 20 by 20 map of SetUp the result is 1235 bytes: 9 of header, 400 solid bytes, 812 for
  // the cells (796 empty ones and four of 4 bytes) and 14 for the group.
  std::vector<uint8_t> out = {'Q', 'V', '3', '!'};
  // Low byte first, so 20 becomes 0x14 0x00. Bits above the sixteenth are dropped.
  auto put16 = [&](int v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
  };
  put16(w);
  put16(h);
  out.push_back(static_cast<uint8_t>(layers));
  out.insert(out.end(), static_cast<size_t>(w * h), 0);
  for (int l = 0; l < layers; l++)
    for (int r = 0; r < h; r++)
      for (int c = 0; c < w; c++) {
        // The first match wins if a cell is listed twice on one layer, and a cell outside the map
        // is never looked up, so it is silently left out.
        auto it = std::find_if(cells.begin(), cells.end(), [&](const Cell& cell) {
          return cell.column == c && cell.row == r && cell.layer == l;
        });
        // An empty cell takes one byte and a filled one four, so the cells have no fixed offset in
        // the file.
        if (it == cells.end()) {
          out.push_back(0);
          continue;
        }
        out.insert(out.end(), {1, static_cast<uint8_t>(it->tileX), static_cast<uint8_t>(it->tileY), 0});
      }
  // The count of groups comes first; SetUp expects to find exactly one after loading.
  put16(1);
  out.insert(out.end(), {1, 0, 0, 0});
  // Position and size are in cells: 10, 2, 3, 4 is the rectangle from pixel (160, 32) to (208,
  // 96).
  put16(groupX);
  put16(groupY);
  put16(groupW);
  put16(groupH);
  return out;
}

class ScreenshotTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    const char* oldHome = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer that getenv returned. With
    // HOME unset, savedHome stays empty and TearDown unsets it again.
    if (oldHome) savedHome = oldHome;
    setenv("HOME", home.path().c_str(), 1);

    sheet = al_create_bitmap(64, 32);
    // al_put_pixel draws to the current target, so the old target is kept and put back once the
    // sheet is painted.
    ALLEGRO_BITMAP* old = al_get_target_bitmap();
    al_set_target_bitmap(sheet);
    for (int r = 0; r < 2; r++)
      for (int c = 0; c < 4; c++) {
        Colour t = tileColour(c, r);
        for (int y = 0; y < 16; y++)
          for (int x = 0; x < 16; x++) al_put_pixel(c * 16 + x, r * 16 + y, al_map_rgb(t.r, t.g, t.b));
      }
    al_set_target_bitmap(old);
    // The list holds the bare pointer, and the fixture destroys the bitmap itself in TearDown.
    tileSheets = {sheet};
    blank.reset(2, 4, 1);

    // Cell (5, 5) has a tile on both layers, to show which one ends on top. Cells (0, 0) and (19,
    // 19) hold the map's two extreme corners.
    std::vector<uint8_t> bytes =
        taggedMap(20, 20, 2,
                  {{0, 0, 0, 1, 0}, {5, 5, 0, 2, 1}, {5, 5, 1, 3, 0}, {19, 19, 1, 0, 1}}, 10, 2, 3, 4);
    std::string mapFile = mapFolder.file("shot.qv2");
    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before load reads them.
    std::ofstream(mapFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(levelEditor->load(mapFile));
    ASSERT_EQ(levelEditor->getWidth(), 20);
    ASSERT_EQ(levelEditor->getGroups().size(), 1u);
    // Calls recorded while the map was loading are dropped, so a test sees just its own.
    ui.clearCalls();
  }
  void TearDown() override {
    if (savedHome)
      setenv("HOME", savedHome->c_str(), 1);
    else
      unsetenv("HOME");
    // The list is emptied before the sheet is destroyed, so it never holds a dangling pointer.
    tileSheets.clear();
    blank.reset(0, 0, 0);
    al_destroy_bitmap(sheet);
    // The zoom test moves the pointer, so it is put back for the tests that follow.
    mouse_x = mouse_y = -1;
    ShellFixture::TearDown();
  }

  // The number is padded to four digits: 3 gives Tilvane-Screenshot-0003.png.
  std::string shotPath(int n) const {
    char name[64];
    std::snprintf(name, sizeof name, "Tilvane-Screenshot-%04d.png", n);
    return home.file(name);
  }
  // Writes a single byte, so a later size of 1 proves that the file was not overwritten.
  void touch(const std::string& path) { std::ofstream(path).put('x'); }

  TempDir home;
  TempDir mapFolder;
  std::optional<std::string> savedHome;
  ALLEGRO_BITMAP* sheet = nullptr;
};

class ScreenshotAtZoom : public ScreenshotTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScreenshotAtZoom, WholeMapAtOnePixelPerMapPixel) {
  // The pane is resized after the zoom changes, so that its size agrees with it: 20 * 16 * 3 = 960
  // at zoom 3.
  General::scale = GetParam();
  levelEditor->resizeScrollpane();
  // The pointer over cell (5, 5) of the view, whose outline the screenshot leaves out.
  mouse_x = mouse_y = 5 * 16 * GetParam() + 3;
  screenshot();

  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].title, "Screenshot Saved");
  ALLEGRO_BITMAP* shot = al_load_bitmap(shotPath(0).c_str());
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(al_get_bitmap_width(shot), 320);
  EXPECT_EQ(al_get_bitmap_height(shot), 320);
  EXPECT_EQ(pixelOf(shot, 8, 8), tileColour(1, 0));
  EXPECT_EQ(pixelOf(shot, 0, 0), tileColour(1, 0));
  EXPECT_EQ(pixelOf(shot, 15, 15), tileColour(1, 0));
  EXPECT_EQ(pixelOf(shot, 5 * 16 + 8, 5 * 16 + 8), tileColour(3, 0)) << "layer 1 over layer 0";
  EXPECT_EQ(pixelOf(shot, 5 * 16 + 1, 5 * 16 + 1), tileColour(3, 0)) << "no pointer outline";
  EXPECT_EQ(pixelOf(shot, 319, 319), tileColour(0, 1));
  // Pixel (16, 8) is the first column right of the filled cell (0, 0), so a tile drawn too wide
  // would show here.
  EXPECT_EQ(pixelOf(shot, 16, 8).a, 0) << "an empty cell stays transparent";
  EXPECT_EQ(pixelOf(shot, 2 * 16 + 8, 15 * 16 + 8).a, 0);
  // The group's outline from (160, 32) to (208, 96), one pixel wide.
  const Colour cyan{0, 255, 255, 255};
  // The line lies just outside the rectangle: y = 31 above its top edge 32, x = 159 left of its
  // left edge 160.
  EXPECT_EQ(pixelOf(shot, 180, 31), cyan);
  EXPECT_EQ(pixelOf(shot, 159, 60), cyan);
  // A point inside the group, in an empty cell: the group is outlined, not filled.
  EXPECT_EQ(pixelOf(shot, 180, 60).a, 0);
  // Tiles all have blue 200, so none of them can be mistaken for these three colours. Counting
  // gives one failure per colour instead of one per pixel.
  int magenta = 0, green = 0, yellow = 0;
  for (int y = 0; y < 320; y++)
    for (int x = 0; x < 320; x++) {
      Colour c = pixelOf(shot, x, y);
      if (c.a == 0) continue;
      magenta += c == Colour{255, 0, 255, 255};
      green += c == Colour{0, 255, 0, 255};
      yellow += c == Colour{255, 216, 0, 255};
    }
  EXPECT_EQ(magenta, 0);
  EXPECT_EQ(green, 0);
  EXPECT_EQ(yellow, 0);
  al_destroy_bitmap(shot);

  // The picture is made at scale one whatever the zoom, so the view must come out of it with its
  // own zoom and pane size.
  EXPECT_EQ(General::scale, GetParam()) << "the view's zoom is kept";
  EXPECT_EQ(levelScrollpane->getSizeX(), 20 * 16 * GetParam());
  EXPECT_TRUE(draw_yellow_and_purple);
}

INSTANTIATE_TEST_SUITE_P(Screenshot, ScreenshotAtZoom, ::testing::Values(1, 3, 10));

// The screenshot is composed apart from the map drawing; in every state the drawing knows, it
// holds the drawing's pixels: hidden layers, the marquee's dashes at two phases of the ants
// (across the places where the picture is cut into bands), a floating block with its outline.
struct ShotState {
  // Names the test and also tells the test body whether to expect a marquee.
  const char* label;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*setUp)(T_Leveleditor& editor);
  double clock;
};
// Without this, GoogleTest would print the raw bytes of the row, pointers included.
void PrintTo(const ShotState& row, std::ostream* out) { *out << row.label; }

class ScreenshotOfState : public ScreenshotTest, public ::testing::WithParamInterface<ShotState> {};

TEST_P(ScreenshotOfState, IsTheMapDrawingAtScaleOne) {
  General::scale = 3;
  levelEditor->resizeScrollpane();
  GetParam().setUp(*levelEditor);
  // The clock stays fixed until both pictures exist; otherwise the dashes could move between them
  // and the pixels would differ.
  timing::setTestClock(GetParam().clock);
  screenshot();
  ASSERT_EQ(ui.boxes().size(), 1u);
  ASSERT_EQ(ui.boxes()[0].title, "Screenshot Saved");
  // Allegro multiplies colours by alpha on loading unless told not to, which would alter partly
  // transparent pixels before the comparison.
  ALLEGRO_BITMAP* shot = al_load_bitmap_flags(shotPath(0).c_str(), ALLEGRO_NO_PREMULTIPLIED_ALPHA);
  ASSERT_NE(shot, nullptr);
  ALLEGRO_BITMAP* drawn = render_map(1);
  ASSERT_NE(drawn, nullptr);
  timing::useRealClock();
  ASSERT_EQ(al_get_bitmap_width(shot), al_get_bitmap_width(drawn));
  ASSERT_EQ(al_get_bitmap_height(shot), al_get_bitmap_height(drawn));
  int differing = 0, cyanOrDash = 0;
  for (int y = 0; y < al_get_bitmap_height(drawn); y++)
    for (int x = 0; x < al_get_bitmap_width(drawn); x++) {
      const Colour want = pixelOf(drawn, x, y);
      const Colour got = pixelOf(shot, x, y);
      // The colour of a fully transparent pixel cannot be seen, so it may differ.
      if (want.a == 0 && got.a == 0) continue;
      differing += !(want == got);
      // Two blank pictures would also match; this count proves that cyan, white or black outline
      // pixels were really compared.
      cyanOrDash += want == Colour{0, 255, 255, 255} || want == Colour{255, 255, 255, 255} ||
                    want == Colour{0, 0, 0, 255};
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(cyanOrDash, 0) << "the outlines are in the picture";
  EXPECT_EQ(levelEditor->is_marquee_marked() || levelEditor->is_marquee_floating(),
            std::string(GetParam().label) != "plain" && std::string(GetParam().label) != "hidden_layer");
  al_destroy_bitmap(drawn);
  al_destroy_bitmap(shot);
}

INSTANTIATE_TEST_SUITE_P(
    States, ScreenshotOfState,
    ::testing::Values(
        ShotState{"plain", [](T_Leveleditor&) {}, 0},
        ShotState{"hidden_layer", [](T_Leveleditor& e) { e.toggleLayerVisibility(1); }, 0},
        ShotState{"whole_map_selected", [](T_Leveleditor& e) { e.selectAll(); }, 0.1},
        ShotState{"selection_with_holes",
                  [](T_Leveleditor& e) {
                    // Leaves three kinds of gap: a run of five cells in row 4, the bottom right
                    // corner, and the single cell (5, 5).
                    e.selectAll();
                    for (int c = 3; c < 8; c++) e.unsel(c, 4);
                    e.unsel(19, 19);
                    e.unsel(5, 5);
                  },
                  1.8},
        ShotState{"floating_block",
                  [](T_Leveleditor& e) {
                    e.selectAll();
                    // Only cells (5, 5) and (6, 5) stay selected, the first with tiles and the
                    // second empty on both layers.
                    for (int r = 0; r < 20; r++)
                      for (int c = 0; c < 20; c++)
                        if (r != 5 || (c != 5 && c != 6)) e.unsel(c, r);
                    e.copy_cut(ALLEGRO_KEY_C, true);
                    e.paste();
                  },
                  0.6}),
    [](const ::testing::TestParamInfo<ShotState>& row) { return std::string(row.param.label); });

TEST_F(ScreenshotTest, TakesTheFirstFreeNumbers) {
  // With 0 and 2 taken, the first shot gets 1. The second then finds 0, 1 and 2 taken and gets 3.
  touch(shotPath(0));
  touch(shotPath(2));
  // Ctrl goes down and no key-up event follows, so only the screenshot code can have cleared it by
  // the end.
  ALLEGRO_EVENT ctrl{};
  ctrl.type = ALLEGRO_EVENT_KEY_DOWN;
  ctrl.keyboard.keycode = ALLEGRO_KEY_LCTRL;
  vela::handleEvent(&ctrl);
  screenshot();
  screenshot();
  ASSERT_EQ(ui.boxes().size(), 2u);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(ui.boxes()[i].title, "Screenshot Saved");
    EXPECT_EQ(ui.boxes()[i].heading, "A screenshot has been saved!");
    EXPECT_EQ(ui.boxes()[i].flags, 0);
  }
  EXPECT_EQ(ui.boxes()[0].text, "(" + shotPath(1) + ")");
  EXPECT_EQ(ui.boxes()[1].text, "(" + shotPath(3) + ")");
  EXPECT_TRUE(std::filesystem::exists(shotPath(1)));
  EXPECT_TRUE(std::filesystem::exists(shotPath(3)));
  EXPECT_EQ(std::filesystem::file_size(shotPath(2)), 1u) << "existing files are left alone";
  EXPECT_FALSE(vela::isKeyDown(ALLEGRO_KEY_LCTRL)) << "key state cleared after the box";
}

TEST_F(ScreenshotTest, HomeWithATrailingSlash) {
  // The box must show the path with one slash, the same as for a HOME without the trailing slash.
  setenv("HOME", (home.path().string() + "/").c_str(), 1);
  screenshot();
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].text, "(" + shotPath(0) + ")");
}

// ---------------------------------------------------------------------------------------
// Failures

const char* const kErrorTitle = "Screenshot Error";
const char* const kErrorHeading = "The screenshot could not be saved!";

TEST_F(ScreenshotTest, UnsetHomeIsReported) {
  unsetenv("HOME");
  screenshot();
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].title, kErrorTitle);
  EXPECT_EQ(ui.boxes()[0].heading, kErrorHeading);
  EXPECT_EQ(ui.boxes()[0].text, "The home folder (HOME) is not set.");
  EXPECT_EQ(General::scale, 3);
}

TEST_F(ScreenshotTest, UnwritableFileIsReportedAndLeavesNothing) {
  // The folder is never created, so the file cannot be opened there, and saving must not create
  // the folder either.
  std::string missing = home.file("no-such-folder");
  setenv("HOME", missing.c_str(), 1);
  screenshot();
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].title, kErrorTitle);
  EXPECT_EQ(ui.boxes()[0].heading, kErrorHeading);
  EXPECT_EQ(ui.boxes()[0].text, "(" + missing + "/Tilvane-Screenshot-0000.png)");
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(General::scale, 3);
  EXPECT_EQ(levelScrollpane->getSizeX(), 20 * 16 * 3);
}

TEST_F(ScreenshotTest, AllNamesTakenIsReported) {
  // Takes 9999 names, 0 to 9998. Number 9999 is still free but lies past the last one tried, so it
  // must not appear.
  for (int n = 0; n <= 9998; n++) touch(shotPath(n));
  screenshot();
  ASSERT_EQ(ui.boxes().size(), 1u);
  EXPECT_EQ(ui.boxes()[0].title, kErrorTitle);
  EXPECT_EQ(ui.boxes()[0].text,
            "Every name from Tilvane-Screenshot-0000.png to Tilvane-Screenshot-9998.png is taken.");
  EXPECT_FALSE(std::filesystem::exists(shotPath(9999)));
  EXPECT_EQ(std::filesystem::file_size(shotPath(0)), 1u);
}

}  // namespace
