// Whole journeys through the editor, the way a level designer uses it, on the sample tiles.
// Each is judged by what is on screen and on disk.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

const std::filesystem::path kSample = std::filesystem::path(TILVANE_SOURCE_DIR) / "assets" / "sample";

// Menu bar labels (drawing-area x) and entries (middles below the menu's top).
constexpr int kFileMenuX = 16;
constexpr int kOpenRecentY = 62;
constexpr int kGroupMenuX = 210;
constexpr int kLayerMenuX = 106;
constexpr int kScaleMenuX = 157;
constexpr int kFirstEntryY = 12;
constexpr int kSecondEntryY = 37;
constexpr int kThirdEntryY = 62;
constexpr int kSetTileSizeY = 188;
constexpr int kExitY = 214;

class JourneyTest : public MapWindowTest {
 protected:
  bool startOnSample(std::vector<std::string> args = {}) {
    // The first start writes the settings; later ones find what the program wrote at exit.
    if (!std::filesystem::exists(session.settingsFile())) session.writeConfig(Config{});
    args.insert(args.begin(), {"-tiles", kSample.string()});
    if (!session.start(args)) return false;
    session.move(300, 300);
    return true;
  }

  // A point inside a tile, away from the middle where the solid marker and the selection
  // outline are drawn.
  static constexpr int kProbeX = 4;
  static constexpr int kProbeY = 24;
  Rgb cellProbe(const Image& shot, int c, int r) {
    int ox, oy;
    session.origin(&ox, &oy);
    return shot.at(ox + c * kCell + kProbeX, oy + kViewY + r * kCell + kProbeY);
  }
  Rgb sheetProbe(const Image& shot, int tc, int tr, int scale = 3) {
    int ox, oy;
    session.origin(&ox, &oy);
    int cell = 16 * scale;
    return shot.at(ox + kSheetX + tc * cell + kProbeX * scale / 3,
                   oy + kViewY + tr * cell + kProbeY * scale / 3);
  }
  // Map cell (c, r) at `scale` shows sheet tile (tc, tr).
  bool showsSheetTileAt(int scale, int c, int r, int tc, int tr) {
    return waitUntil([&] {
      Image shot = session.capture();
      int ox, oy;
      session.origin(&ox, &oy);
      int cell = 16 * scale;
      Rgb map = shot.at(ox + c * cell + kProbeX * scale / 3, oy + kViewY + r * cell + kProbeY * scale / 3);
      return map == sheetProbe(shot, tc, tr, scale);
    });
  }
  // The map cell shows the sheet tile (as the tile selector draws it).
  bool showsSheetTile(int c, int r, int tc, int tr) {
    return waitUntil([&] {
      Image shot = session.capture();
      return cellProbe(shot, c, r) == sheetProbe(shot, tc, tr);
    });
  }
  // The map view, with the pointer parked on the status row.
  std::vector<Rgb> mapView(int columns, int rows) {
    session.move(800, 690);
    waitUntil([] { return false; }, std::chrono::milliseconds(200));
    Image shot = session.capture();
    int ox, oy;
    session.origin(&ox, &oy);
    std::vector<Rgb> out;
    for (int y = 0; y < rows * kCell; y++)
      for (int x = 0; x < columns * kCell; x++) out.push_back(shot.at(ox + x, oy + kViewY + y));
    return out;
  }
  void saveAndConfirm() {
    session.key("ctrl+s");
    ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  }
  void dragSheet(int tc0, int tr0, int tc1, int tr1) {
    session.press(kSheetX + tc0 * kCell + kCell / 2, kViewY + tr0 * kCell + kCell / 2);
    session.move(kSheetX + tc0 * kCell + kCell / 2 + 3, kViewY + tr0 * kCell + kCell / 2);
    session.move(kSheetX + tc1 * kCell + kCell / 2, kViewY + tr1 * kCell + kCell / 2);
    session.release();
  }
  // Dark pixels in the status row between x0 and x1.
  int statusInk(int x0, int x1) {
    Image shot = session.capture();
    int ox, oy;
    session.origin(&ox, &oy);
    int ink = 0;
    for (int y = 700 - 25; y < 700 - 5; y++)
      for (int x = x0; x < x1; x++) {
        Rgb c = shot.at(ox + x, oy + y);
        if (c.r < 100 && c.g < 100 && c.b < 100) ink++;
      }
    return ink;
  }
};

TEST_F(JourneyTest, PaintSaveCloseAndOpenRecent) {
  ASSERT_TRUE(startOnSample());
  // A 2 x 2 block from the sheet, stamped with the pencil.
  dragSheet(1, 1, 2, 2);
  clickCell(2, 2);
  EXPECT_TRUE(showsSheetTile(2, 2, 1, 1));
  EXPECT_TRUE(showsSheetTile(3, 3, 2, 2));
  // Fill the rest of layer 0 with one tile.
  pickFromSheet(4, 2);
  session.key("f");
  clickCell(8, 8);
  EXPECT_TRUE(showsSheetTile(0, 0, 4, 2));
  EXPECT_TRUE(showsSheetTile(3, 2, 2, 1)) << "the block bounds the fill";
  // Clear one cell on all layers, make another solid.
  session.key("c");
  session.keyDown("shift");
  clickCell(2, 2);
  session.keyUp("shift");
  EXPECT_TRUE(waitForCell(2, 2, kGreen));
  session.key("s");
  clickCell(5, 5);

  std::filesystem::path saved = session.home() / "journey.qv2";
  session.key("ctrl+shift+s");
  ASSERT_TRUE(session.chooseFile("Save Area", saved.string()));
  ASSERT_TRUE(session.answerBox("Saved", 0, 1));
  std::vector<uint8_t> bytes = readFile(saved);
  ASSERT_FALSE(bytes.empty());
  std::vector<Rgb> before = mapView(9, 9);

  session.requestClose();
  ASSERT_EQ(session.waitForExit(), 0);
  ASSERT_TRUE(startOnSample());
  ASSERT_TRUE(session.chooseSubmenuEntry(kFileMenuX, kOpenRecentY, kFirstEntryY));
  EXPECT_TRUE(waitUntil([&] { return session.windowTitle() == "Tilvane - journey.qv2"; }));
  EXPECT_TRUE(waitUntil([&] { return mapView(9, 9) == before; }));
  saveAndConfirm();
  EXPECT_EQ(readFile(saved), bytes);
}

TEST_F(JourneyTest, EveryFormatKeepsWhatItKeeps) {
  std::filesystem::copy_file(kSample / "sample.qv2", session.home() / "sample.qv2");
  ASSERT_TRUE(startOnSample({"-use-filename-based-level-types", "-load",
                             (session.home() / "sample.qv2").string()}));
  std::vector<Rgb> original = mapView(12, 12);
  struct Target {
    std::string name;
    bool keepsSheets;
  };
  // The wide format first: it keeps what the tagged one keeps, so the reopened map looks the
  // same; the other two put every tile on sheet 0 and start from what the wide file kept.
  const Target targets[] = {{"area", true}, {"copy.map", false}, {"copy.area", false}};
  bool declinedOnce = false;
  for (const Target& t : targets) {
    std::filesystem::path path = session.home() / t.name;
    if (!declinedOnce) {
      // No keeps the map as it is and reports that nothing was saved.
      session.key("ctrl+shift+s");
      ASSERT_TRUE(session.chooseFile("Save Area", path.string()));
      ASSERT_TRUE(session.answerBox("Warning", 0, 2));
      ASSERT_TRUE(session.answerBox("Save Error", 0, 1));
      EXPECT_FALSE(std::filesystem::exists(path));
      declinedOnce = true;
    }
    session.key("ctrl+shift+s");
    ASSERT_TRUE(session.chooseFile("Save Area", path.string()));
    ASSERT_TRUE(session.answerBox("Warning", 1, 2));
    ASSERT_TRUE(session.answerBox("Saved", 0, 1));
    std::vector<uint8_t> written = readFile(path);
    ASSERT_FALSE(written.empty()) << t.name;

    // Reopen it (the newest entry of Open Recent): the same file comes back, byte for byte,
    // when saved again.
    ASSERT_TRUE(session.chooseSubmenuEntry(kFileMenuX, kOpenRecentY, kFirstEntryY));
    EXPECT_TRUE(waitUntil([&] { return session.windowTitle() == "Tilvane - " + t.name; }));
    if (t.keepsSheets) {
      EXPECT_TRUE(waitUntil([&] { return mapView(12, 12) == original; })) << t.name;
    }
    saveAndConfirm();
    EXPECT_EQ(readFile(path), written) << t.name;
  }
}

TEST_F(JourneyTest, SelectionWorkUndoesBackToTheSavedMap) {
  std::filesystem::copy_file(kSample / "sample.qv2", session.home() / "sample.qv2");
  std::filesystem::path path = session.home() / "sample.qv2";
  ASSERT_TRUE(startOnSample({"-load", path.string()}));
  std::vector<uint8_t> original = readFile(path);

  session.key("q");
  drag(1, 1, 3, 2);
  session.key("ctrl+shift+c");
  session.key("ctrl+v");
  drag(1, 1, 6, 7);   // the pasted block, dragged
  clickCell(11, 11);  // anchors it and starts a new selection
  session.key("w");
  clickCell(0, 9);    // the wand on the path
  session.key("ctrl+x");
  session.key("q");
  drag(8, 1, 9, 2);
  session.key("Delete");
  saveAndConfirm();
  std::vector<uint8_t> edited = readFile(path);
  ASSERT_NE(edited, original);

  for (int i = 0; i < 12; i++) session.key("ctrl+z");
  saveAndConfirm();
  EXPECT_EQ(readFile(path), original) << "undo walks back to the map as it was loaded";
  for (int i = 0; i < 12; i++) session.key("ctrl+y");
  saveAndConfirm();
  EXPECT_EQ(readFile(path), edited);
}

TEST_F(JourneyTest, MacroCloneMoverAndGroups) {
  ASSERT_TRUE(startOnSample());
  // Record two pencil cells, replay them elsewhere.
  pickFromSheet(1, 3);
  session.key("r");
  clickCell(0, 0);
  clickCell(1, 1);
  session.key("r");
  session.key("m");
  clickCell(5, 0);
  EXPECT_TRUE(showsSheetTile(5, 0, 1, 3));
  EXPECT_TRUE(showsSheetTile(6, 1, 1, 3));
  // Clone: a drag one cell right takes the next sheet tile.
  pickFromSheet(0, 4);
  session.key("k");
  session.move(cx(0), cy(3));
  drag(0, 3, 1, 3);
  EXPECT_TRUE(showsSheetTile(0, 3, 0, 4));
  EXPECT_TRUE(showsSheetTile(1, 3, 1, 4));
  // Layer mover: move cell (0, 3) from layer 0 to layer 2, then hide layer 0.
  session.key("v");
  session.click(200, 51 + 14);                  // open the layer list
  session.click(200, 51 + 28 + 2 * 28 + 14);    // "Layer 2"
  drag(0, 3, 0, 3);
  session.key("F1");  // layer 0 becomes current
  session.key("F1");  // and is hidden
  EXPECT_TRUE(showsSheetTile(0, 3, 0, 4)) << "the moved tile lies on layer 2 now";
  EXPECT_TRUE(waitForCell(1, 3, kGreen)) << "the tile left on layer 0 is hidden";
  session.key("F1");
  // A group of type 1 on a marquee selection shows its type in the status line.
  ASSERT_TRUE(session.chooseMenuEntry(kGroupMenuX, kFirstEntryY));
  session.key("q");
  drag(3, 5, 6, 7);
  int before = statusInk(560, 760);
  session.key("g");
  session.move(cx(6), cy(7) + 2);
  EXPECT_TRUE(waitUntil([&] { return statusInk(560, 760) > before + 50; }))
      << "the status line gains the group's type";
  session.key("alt+g");
  session.move(cx(6), cy(7) + 4);
  EXPECT_TRUE(waitUntil([&] { return statusInk(560, 760) <= before; }));
}

TEST_F(JourneyTest, RowsColumnsLayersScaleDividerAndWindowSize) {
  // 256 columns and 16 layers: both limits are reached.
  // The tile lies on layer 1, which outlives the deletion of layer 0 below.
  std::vector<TestTile> tiles = {{1, 1, 1, 3, 0, 0}};
  writeFile(session.home() / "wide.qv2", taggedMap(256, 4, 16, tiles));
  ASSERT_TRUE(startOnSample({"-load", (session.home() / "wide.qv2").string()}));
  ASSERT_TRUE(showsSheetTile(1, 1, 3, 0));
  session.move(cx(1), cy(1));
  session.key("ctrl+Left");
  ASSERT_TRUE(session.answerBox("Error", 0, 1)) << "256 columns: no more";
  session.move(cx(0), cy(1));
  session.key("alt+x");
  EXPECT_TRUE(showsSheetTile(0, 1, 3, 0)) << "column 0 deleted";
  session.key("ctrl+Left");
  EXPECT_TRUE(showsSheetTile(1, 1, 3, 0)) << "a column inserted at the pointer";
  session.move(cx(1), cy(1));
  session.key("ctrl+Up");
  EXPECT_TRUE(showsSheetTile(1, 2, 3, 0));
  session.move(cx(1), cy(0));
  session.key("alt+y");
  EXPECT_TRUE(showsSheetTile(1, 1, 3, 0));
  // 16 layers: Insert Layer After is greyed, and its key is refused.
  EXPECT_TRUE(waitUntil([&] { return !session.menuEntryEnabled(kLayerMenuX, kSecondEntryY); }));
  session.move(300, 300);
  session.key("alt+Down");
  ASSERT_TRUE(session.answerBox("Error", 0, 1)) << "16 layers: no more";
  ASSERT_TRUE(session.chooseMenuEntry(kLayerMenuX, kThirdEntryY));   // Delete Layer
  ASSERT_TRUE(session.chooseMenuEntry(kLayerMenuX, kSecondEntryY));  // now there is room
  EXPECT_FALSE(session.waitForDialog("Error", std::chrono::milliseconds(800)));

  // Scale by a digit and by the menu.
  session.move(300, 300);
  session.key("1");
  EXPECT_TRUE(showsSheetTileAt(1, 1, 1, 3, 0));
  ASSERT_TRUE(session.chooseMenuEntry(kScaleMenuX, kSecondEntryY));  // 2x
  EXPECT_TRUE(showsSheetTileAt(2, 1, 1, 3, 0));

  // Drag the work area's divider to the right; the window's new width keeps the share.
  auto dividerAt = [&](int x) {
    Rgb c = pixel(x, 400);
    return c == Rgb{0, 0, 0};
  };
  ASSERT_TRUE(dividerAt(499));
  session.press(499, 400);
  session.move(520, 400);
  session.move(700, 400);
  session.release();
  EXPECT_TRUE(waitUntil([&] { return dividerAt(701) && !dividerAt(499); }));
  session.resizeWindow(1200, 800);
  int w = 0, h = 0;
  EXPECT_TRUE(waitUntil([&] {
    session.clientSize(&w, &h);
    return w == 1200;
  }));
  // The first pane keeps its share of the shared space: (700 - 0.5) / 995 of 1195.
  int expected = static_cast<int>(1195 * (699.5 / 995.0));
  EXPECT_TRUE(waitUntil([&] { return dividerAt(expected + 1) || dividerAt(expected + 2); }))
      << expected;
}

TEST_F(JourneyTest, NewMapTileSizeScreenshotQuickReferenceAndExit) {
  std::filesystem::copy_file(kSample / "sample.qv2", session.home() / "sample.qv2");
  ASSERT_TRUE(startOnSample({"-load", (session.home() / "sample.qv2").string()}));
  // A new 6 x 5 map through the dialog: the width field is edited first, Tab moves on.
  session.key("ctrl+n");
  for (const char* k : {"BackSpace", "BackSpace", "6", "Tab", "BackSpace", "BackSpace", "5", "Return"})
    session.key(k);
  EXPECT_TRUE(waitUntil([&] { return pixel(6 * kCell + 10, kViewY + 10) == kMagenta; }));
  EXPECT_EQ(pixel(5 * kCell + 10, kViewY + 4 * kCell + 10), kGreen);
  EXPECT_TRUE(waitUntil([&] { return session.windowTitle() == "Tilvane"; }));

  // Tile size 8: the warning, Yes, and the sheets cut anew.
  ASSERT_TRUE(session.chooseMenuEntry(kFileMenuX, kSetTileSizeY));
  for (const char* k : {"BackSpace", "BackSpace", "8", "Return"}) session.key(k);
  ASSERT_TRUE(session.answerBox("Warning", 1, 2));
  EXPECT_TRUE(waitUntil([&] { return pixel(6 * 24 + 10, kViewY + 10) == kMagenta; }))
      << "cells are 8 x 3 pixels now";
  session.click(kSheetX + 24 + 12, kViewY + 12);  // tile (1, 0) of the 8-pixel grid
  session.click(12, kViewY + 12);                  // map cell (0, 0)
  EXPECT_TRUE(waitUntil([&] {
    Image shot = session.capture();
    int ox, oy;
    session.origin(&ox, &oy);
    return shot.at(ox + 12, oy + kViewY + 12) == shot.at(ox + kSheetX + 24 + 12, oy + kViewY + 12);
  }));

  // Enter saves a screenshot of the whole map in the home folder.
  session.move(300, 300);
  session.key("Return");
  ASSERT_TRUE(session.answerBox("Screenshot Saved", 0, 1));
  std::filesystem::path shotFile = session.home() / "Tilvane-Screenshot-0000.png";
  ASSERT_TRUE(std::filesystem::exists(shotFile));
  int w = 0, h = 0;
  ASSERT_TRUE(pngSize(shotFile, &w, &h));
  EXPECT_EQ(w, 6 * 8);
  EXPECT_EQ(h, 5 * 8);

  // The quick reference opens over the map and a click outside closes it.
  session.key("ctrl+h");
  auto titleBarShown = [&] {
    Image shot = session.capture();
    int ox, oy;
    session.origin(&ox, &oy);
    // The panel's black title bar: a row of black across the middle of the window.
    for (int y = 0; y < 200; y++) {
      int black = 0;
      for (int x = 350; x < 650; x++) {
        Rgb c = shot.at(ox + x, oy + y);
        if (c.r < 20 && c.g < 20 && c.b < 20) black++;
      }
      if (black > 280) return true;
    }
    return false;
  };
  EXPECT_TRUE(waitUntil(titleBarShown));
  session.click(980, 680);
  EXPECT_TRUE(waitUntil([&] { return !titleBarShown(); }));

  // The painted map asks before leaving: No keeps it, Yes leaves.
  ASSERT_TRUE(session.chooseMenuEntry(kFileMenuX, kExitY));
  ASSERT_TRUE(session.answerBox("Confirm Exit", 0, 2));
  EXPECT_TRUE(session.running());
  ASSERT_TRUE(session.chooseMenuEntry(kFileMenuX, kExitY));
  ASSERT_TRUE(session.answerBox("Confirm Exit", 1, 2));
  EXPECT_EQ(session.waitForExit(), 0);
}

}  // namespace
}  // namespace e2e
