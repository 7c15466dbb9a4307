// The value-entry dialogs, the screenshot and the quick reference in the real window, driven
// as a person would: through the menu, the keyboard and pointer clicks.
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

// The File label in the menu bar and the middles of its entries below the menu's top.
constexpr int kFileMenuX = 16;
constexpr int kNewEntryY = 12;
constexpr int kSetTileSizeEntryY = 188;

// The dialogs' content (below their 28-pixel title bar) at 1000 x 700 with the 16-pixel font
// (line height 18): 240 wide, centred, the panel's top at 0.75 of the centred position.
constexpr int kDialogX = 380;
constexpr int kMapDialogContentY = 205 + 28;
constexpr int kTileDialogContentY = 216 + 28;

const Rgb kFieldOutline{255, 0, 39};
const Rgb kButton{0, 0, 255};

bool isYellow(Rgb c) { return c.r >= 240 && c.g >= 190 && c.g <= 235 && c.b <= 40; }
bool isKeyRed(Rgb c) { return c.r >= 230 && c.g <= 90 && c.b <= 110; }
bool isBlack(Rgb c) { return c.r < 30 && c.g < 30 && c.b < 30; }

class DialogsTest : public MapWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(startWithMap(taggedMap(4, 3, 2,
                                       {{0, 0, 0, 1, 0, 0}, {1, 0, 0, 2, 1, 0}, {3, 2, 1, 0, 1, 0},
                                        {2, 2, 0, 5, 2, 0}})));
    ASSERT_TRUE(waitForCell(0, 0, testTileColour(1, 0)));
  }

  using MapWindowTest::cellColour;
  // Centre of map cell (c, r) for cells `cell` pixels wide.
  Rgb cellColour(int c, int r, int cell) {
    return pixel(c * cell + cell / 2, kViewY + r * cell + cell / 2);
  }
  bool waitForPixel(int x, int y, Rgb want) {
    return waitUntil([&] { return pixel(x, y) == want; });
  }
  void keys(std::initializer_list<const char*> names) {
    for (const char* name : names) session.key(name);
  }
  // The left edge of the OK button on drawing-area row y, as found on the screen; -1 if none.
  int okButtonLeft(int y) {
    int ox = 0, oy = 0;
    session.origin(&ox, &oy);
    Image shot = session.capture();
    for (int x = kDialogX; x < kDialogX + 240; x++)
      if (shot.at(ox + x, oy + y) == kButton) return x;
    return -1;
  }
};

TEST_F(DialogsTest, NewMapOfATypedSize) {
  ASSERT_EQ(session.windowTitle(), "Tilvane - map.qv2");
  ASSERT_TRUE(session.chooseMenuEntry(kFileMenuX, kNewEntryY));
  ASSERT_TRUE(waitForPixel(kDialogX + 121, kMapDialogContentY + 20, kFieldOutline))
      << "the New Map dialog with the width field marked";
  keys({"BackSpace", "BackSpace", "6", "Tab", "BackSpace", "BackSpace", "5"});
  // The height field is now the marked one.
  ASSERT_TRUE(waitForPixel(kDialogX + 121, kMapDialogContentY + 18 + 30, kFieldOutline));
  int buttonsRow = kMapDialogContentY + 2 * 18 + 45;
  int okLeft = okButtonLeft(buttonsRow);
  ASSERT_GT(okLeft, kDialogX);
  session.click(okLeft + 8, buttonsRow);
  EXPECT_TRUE(waitUntil([&] { return session.windowTitle() == "Tilvane"; }))
      << session.windowTitle();
  // 6 x 5 empty cells: green, magenta right of and below them; the dialog is gone.
  EXPECT_TRUE(waitForPixel(6 * kCell + 20, kViewY + 20, kMagenta));
  EXPECT_EQ(cellColour(5, 4), kGreen);
  EXPECT_EQ(pixel(3 * kCell, kViewY + 5 * kCell + 20), kMagenta);
  EXPECT_EQ(cellColour(0, 0), kGreen) << "the old map's tiles are gone";
  EXPECT_NE(pixel(kDialogX + 121, kMapDialogContentY + 20), kFieldOutline);
}

TEST_F(DialogsTest, NewTileSizeAnsweredYesReloadsTheSheets) {
  ASSERT_TRUE(session.chooseMenuEntry(kFileMenuX, kSetTileSizeEntryY));
  ASSERT_TRUE(waitForPixel(kDialogX + 121, kTileDialogContentY + 20, kFieldOutline))
      << "the Set Tile Size dialog";
  keys({"BackSpace", "BackSpace", "8", "Return"});
  ASSERT_TRUE(session.answerBox("Warning", 1, 2)) << "Yes, the second of No and Yes";
  // Cells of 8 x 3 pixels, the sheet cut into 8-pixel tiles: tile (1, 0) of the map now shows
  // the right half of the old 16-pixel tile (0, 0), tile (2, 1) a quarter of (1, 0).
  EXPECT_TRUE(waitUntil([&] { return cellColour(0, 0, 24) == testTileColour(0, 0); }))
      << cellColour(0, 0, 24);
  EXPECT_EQ(cellColour(1, 0, 24), testTileColour(1, 0));
  EXPECT_EQ(pixel(4 * 24 + 10, kViewY + 10), kMagenta) << "the map view is 4 cells of 24";
  session.requestClose();
  ASSERT_EQ(session.waitForExit(), 0);
  std::ifstream in(session.settingsFile());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("tile_size=8\n"), std::string::npos) << text.str();
}

TEST_F(DialogsTest, EnterWritesAScreenshotOfTheWholeMap) {
  int ox = 0, oy = 0;
  session.origin(&ox, &oy);
  Image view = session.capture();
  session.move(700, 600);
  session.key("Return");
  ASSERT_TRUE(session.answerBox("Screenshot Saved", 0, 1));
  std::filesystem::path file = session.home() / "Tilvane-Screenshot-0000.png";
  ASSERT_TRUE(std::filesystem::exists(file));
  al_init_image_addon();
  ALLEGRO_BITMAP* shot = al_load_bitmap(file.c_str());
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(al_get_bitmap_width(shot), 4 * 16);
  EXPECT_EQ(al_get_bitmap_height(shot), 3 * 16);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) {
      unsigned char red, green, blue, alpha;
      al_unmap_rgba(al_get_pixel(shot, c * 16 + 8, r * 16 + 8), &red, &green, &blue, &alpha);
      Rgb shown = view.at(ox + c * kCell + kCell / 2, oy + kViewY + r * kCell + kCell / 2);
      if (shown == kGreen) {
        EXPECT_EQ(alpha, 0) << "empty cell " << c << "," << r;
      } else {
        EXPECT_EQ(alpha, 255) << c << "," << r;
        EXPECT_EQ((Rgb{red, green, blue}), shown) << "cell " << c << "," << r;
      }
    }
  al_destroy_bitmap(shot);
}

TEST_F(DialogsTest, QuickReferenceOpensWithCtrlHAndAClickOutsideClosesIt) {
  // Pixels of a kind in a box of the drawing area (right and bottom exclusive).
  auto countIn = [&](bool (*match)(Rgb), int x0, int y0, int x1, int y1) {
    int ox = 0, oy = 0;
    session.origin(&ox, &oy);
    Image shot = session.capture();
    int n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) n += match(shot.at(ox + x, oy + y)) ? 1 : 0;
    return n;
  };
  // Where the panel's title lies, away from the yellow outlines of the pointer cell and the
  // tile selection: the left half of the window from the layer list row down.
  auto titleYellow = [&] { return countIn(isYellow, 150, 51, 497, 140); };
  ASSERT_EQ(titleYellow(), 0);
  session.move(700, 600);
  session.key("ctrl+h");
  ASSERT_TRUE(waitUntil([&] { return titleYellow() > 30; })) << "the yellow title";

  int ox = 0, oy = 0;
  session.origin(&ox, &oy);
  Image shot = session.capture();
  int top = 700, bottom = 0, left = 1000, right = 0;
  for (int y = 51; y < 140; y++)
    for (int x = 150; x < 497; x++)
      if (isYellow(shot.at(ox + x, oy + y))) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
  int black = 0;
  for (int y = top; y <= bottom; y++)
    for (int x = left; x <= right; x++) black += isBlack(shot.at(ox + x, oy + y)) ? 1 : 0;
  EXPECT_GT(black, (bottom - top + 1) * (right - left + 1) / 2) << "yellow text on black";
  EXPECT_GT(countIn(isKeyRed, 150, bottom + 10, 497, 700), 20) << "the keys in red";

  session.click(kCell + kCell / 2, kViewY + kCell + kCell / 2);  // map cell (1, 1), empty
  EXPECT_TRUE(waitUntil([&] { return titleYellow() == 0; })) << "the panel is gone";
  EXPECT_EQ(cellColour(1, 1), kGreen) << "the closing click painted nothing";
}

// Enter pressed twice in quick succession on a refused entry: the second press was already
// on its way while the "Invalid Input" box was open, and must find the dialog closed.
TEST_F(DialogsTest, DoubleTappedEnterActsOnce) {
  ASSERT_TRUE(session.chooseMenuEntry(kFileMenuX, kNewEntryY));
  ASSERT_TRUE(waitForPixel(kDialogX + 121, kMapDialogContentY + 20, kFieldOutline));
  keys({"BackSpace", "BackSpace"});
  session.move(900, 650);  // away from where the box opens
  session.xdotool("key Return Return");
  ASSERT_TRUE(session.answerBox("Invalid Input", 0, 1)) << "the box stays, or came up again";
  EXPECT_EQ(session.waitForDialog("Invalid Input", std::chrono::seconds(3)), 0u)
      << "a second box";
  EXPECT_TRUE(waitUntil(
      [&] { return pixel(kDialogX + 121, kMapDialogContentY + 20) != kFieldOutline; }))
      << "the dialog closed";
  EXPECT_FALSE(std::filesystem::exists(session.home() / "Tilvane-Screenshot-0000.png"))
      << "the second Enter reached the map window";
  EXPECT_EQ(cellColour(0, 0), testTileColour(1, 0)) << "the map is the one loaded";
  EXPECT_TRUE(session.running());
}

}  // namespace
}  // namespace e2e
