// The very first start, with no settings at all, on a bare X server and under a window
// manager; and the smallest size the window manager lets the window have.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 1000;
constexpr Rgb kCyan{0, 216, 255};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGreen{0, 255, 0};
// Two rows into the layer and sheet lists, below the 51-pixel tool bar row.
constexpr int kListRowY = 51 + 2;
constexpr int kMapY = 51 + 28;
constexpr int kCell = 16 * 3;

class FirstStartTest : public ::testing::Test {
 protected:
  // Starts the editor on the test sheet and an empty map, as on a machine where it has never
  // run: no settings folder, so no config.txt.
  bool startFresh() {
    std::filesystem::remove_all(session.settingsFile().parent_path().parent_path());
    writeTestSheet(session.home() / "tiles");
    writeFile(session.home() / "map.qv2", taggedMap(6, 4, 1, {}));
    return session.start({"-tiles", (session.home() / "tiles").string(), "-load",
                          (session.home() / "map.qv2").string()});
  }

  // A pixel of the drawing area.
  Rgb at(const Image& shot, int x, int y) {
    int ox = 0, oy = 0;
    session.origin(&ox, &oy);
    return shot.at(ox + x, oy + y);
  }
  Rgb at(int x, int y) { return at(session.capture(), x, y); }

  // The editor answers: a click with the pencil paints the sheet's first tile over the green
  // of an empty cell.
  void expectPainting(int margin) {
    int x = margin + kCell + kCell / 2;
    int y = kMapY + kCell + kCell / 2;
    EXPECT_EQ(at(x, y), kGreen);
    session.click(x, y);
    EXPECT_TRUE(waitUntil([&] { return at(x, y) == testTileColour(0, 0); }, 5s)) << at(x, y);
  }

  // The settings written when the editor closes; a painted map is left unsaved.
  std::string closeAndReadSettings(bool painted) {
    session.requestClose();
    if (painted) {
      EXPECT_TRUE(session.answerBox("Confirm Exit", 1, 2));
    }
    EXPECT_EQ(session.waitForExit(), 0);
    std::ifstream in(session.settingsFile());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  Session session;
};

// Half of such starts used to hang for good inside the maximise, which nothing answers here.
TEST_F(FirstStartTest, WithoutAWindowManagerFillsTheScreenAndIsDrawnAtOnce) {
  for (int run = 0; run < 5; run++) {
    SCOPED_TRACE("start " + std::to_string(run + 1));
    ASSERT_TRUE(startFresh());
    EXPECT_LT(session.firstFrameDelay(), 2s);
    int x, y, w, h;
    session.windowPosition(&x, &y);
    session.windowSize(&w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, kScreenWidth);
    EXPECT_EQ(h, kScreenHeight);
    int clientW, clientH;
    session.clientSize(&clientW, &clientH);
    // Laid out for that size, without the margins of a maximised window: the two lists reach
    // both edges.
    Image shot = session.capture();
    EXPECT_EQ(at(shot, 0, kListRowY), kCyan);
    EXPECT_EQ(at(shot, clientW - 1, kListRowY), kCyan);
    if (run == 0) expectPainting(0);
    std::string settings = closeAndReadSettings(run == 0);
    EXPECT_NE(settings.find("window_w=" + std::to_string(kScreenWidth) + "\nwindow_h=" +
                            std::to_string(clientH) + "\nwindow_maximized=0\n"),
              std::string::npos)
        << settings;
  }
}

TEST_F(FirstStartTest, UnderAWindowManagerOpensMaximised) {
  ASSERT_TRUE(session.startWindowManager());
  for (int run = 0; run < 3; run++) {
    SCOPED_TRACE("start " + std::to_string(run + 1));
    ASSERT_TRUE(startFresh());
    EXPECT_LT(session.firstFrameDelay(), 2s);
    ASSERT_TRUE(waitUntil([&] { return session.maximized(); }, 5s));
    // The manager gives the whole screen below its title bar; the layout follows with the
    // 5-pixel margins.
    EXPECT_TRUE(waitUntil([&] {
      int x, y, w, h;
      session.windowPosition(&x, &y);
      session.windowSize(&w, &h);
      return x == 0 && w == kScreenWidth && y + h == kScreenHeight;
    }, 5s));
    EXPECT_TRUE(waitUntil([&] {
      int clientW, clientH;
      session.clientSize(&clientW, &clientH);
      Image shot = session.capture();
      return at(shot, 2, kListRowY) == kWhite && at(shot, 5, kListRowY) == kCyan &&
             at(shot, clientW - 3, kListRowY) == kWhite &&
             at(shot, clientW - 6, kListRowY) == kCyan;
    }, 5s));
    if (run == 0) expectPainting(5);
    std::string settings = closeAndReadSettings(run == 0);
    EXPECT_NE(settings.find("window_maximized=1\n"), std::string::npos) << settings;
  }
  // The next start finds the window maximised in the settings and maximises it again.
  ASSERT_TRUE(session.start({"-tiles", (session.home() / "tiles").string()}));
  EXPECT_TRUE(waitUntil([&] { return session.maximized(); }, 5s));
}

// The toplevel's size hints carry the smallest drawing area plus the menu bar, and the window
// keeps to it: a window manager refuses less, and without one GTK sizes the window back.
class MinimumSizeTest : public ::testing::TestWithParam<bool> {};

TEST_P(MinimumSizeTest, TheWindowCannotBeMadeSmallerThan960By540) {
  Session session;
  if (GetParam()) {
    ASSERT_TRUE(session.startWindowManager());
  }
  session.writeConfig(Config{});
  ASSERT_TRUE(session.start({}));
  int w, h, clientW, clientH;
  session.windowSize(&w, &h);
  session.clientSize(&clientW, &clientH);
  const int menuBar = h - clientH;
  int minW, minH;
  ASSERT_TRUE(session.minimumSize(&minW, &minH));
  EXPECT_EQ(minW, 960);
  EXPECT_EQ(minH, 540 + menuBar);

  session.resizeWindow(800, 400);
  bool kept = waitUntil([&] {
    session.windowSize(&w, &h);
    session.clientSize(&clientW, &clientH);
    return w == 960 && h == 540 + menuBar && clientW == 960 && clientH == 540;
  }, 5s);
  EXPECT_TRUE(kept) << w << " x " << h << ", drawing area " << clientW << " x " << clientH;
}

INSTANTIATE_TEST_SUITE_P(Desktops, MinimumSizeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? "UnderAWindowManager" : "WithoutAWindowManager";
                         });

}  // namespace
}  // namespace e2e
