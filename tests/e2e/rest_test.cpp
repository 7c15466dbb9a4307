// The window at rest: frames are drawn when what it shows changes, and then only; the ants of
// a selection are found in the cells the view shows. Frames are counted through the program's
// frame log, not timed.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

constexpr int kEditMenuX = 60;
constexpr int kFirstEntryY = 12;

// The old loop drew ten frames a second for five seconds after the pointer last moved, and
// for as long as a selection was shown: these waits are long enough for that to show.
constexpr auto kWhile = std::chrono::milliseconds(1500);

// A map larger than the view, its top-left 5 x 5 cells holding tile (1, 0).
std::vector<uint8_t> largeMap(int width, int height) {
  std::vector<TestTile> tiles;
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) tiles.push_back({c, r, 0, 1, 0, 0});
  return taggedMap(width, height, 1, tiles);
}

class RestTest : public MapWindowTest {
 protected:
  int frames() { return session.frameLog().frames; }
  // Waits until the count has passed `before`; the count then.
  int framesAfter(int before) {
    int now = -1;
    waitUntil([&] { return (now = frames()) > before; });
    return now;
  }
  // What is drawn within kWhile of now, the count before and after.
  int drawnWhile(int before) {
    std::this_thread::sleep_for(kWhile);
    return frames() - before;
  }
};

TEST_F(RestTest, AFrameForEachChangeAndNoneAtRest) {
  ASSERT_TRUE(startWithMap(largeMap(60, 40)));
  ASSERT_TRUE(waitForCell(0, 0, testTileColour(1, 0)));
  // Nothing changes: the start-up's frames are all there are.
  ASSERT_TRUE(waitUntil([&] { return frames() > 0; }));
  int before = frames();
  std::this_thread::sleep_for(kWhile);
  before = frames();
  EXPECT_EQ(drawnWhile(before), 0) << "at rest";

  // To another cell: the pointer cell and the status line change, once.
  session.move(cx(3), cy(2));
  framesAfter(before);
  EXPECT_LE(drawnWhile(before), 2) << "after one pointer movement";

  // A wheel step scrolls the view, once.
  before = frames();
  session.click(cx(3), cy(2), 5);
  framesAfter(before);
  EXPECT_LE(drawnWhile(before), 2) << "after one wheel step";

  // Select all and none again: the menu's enabled items follow on their own timer, which
  // draws nothing; nothing is selected and the window rests.
  session.key("ctrl+a");
  session.key("ctrl+d");
  std::this_thread::sleep_for(kWhile);
  before = frames();
  EXPECT_EQ(drawnWhile(before), 0) << "after select all and select none";
}

TEST_F(RestTest, SelectionOfALargeMapReadsTheCellsInViewOnly) {
  constexpr int kWidth = 400;
  constexpr int kHeight = 300;
  ASSERT_TRUE(startWithMap(largeMap(kWidth, kHeight)));
  ASSERT_TRUE(waitForCell(0, 0, testTileColour(1, 0)));
  session.key("ctrl+a");
  ASSERT_TRUE(waitUntil([&] { return session.frameLog().antsVertices > 0; }));
  int w = 0, h = 0;
  session.clientSize(&w, &h);
  // At most one more cell each way than the window holds, far below the map's cells.
  const long long inWindow = static_cast<long long>(w / kCell + 2) * (h / kCell + 2);
  EXPECT_LE(session.frameLog().antsCellsRead, inWindow);
  EXPECT_GT(session.frameLog().antsCellsRead, 0);

  // The ants march: four phases a second, each a frame, not the old ten frames a second.
  const int before = frames();
  const int drawn = drawnWhile(before);
  EXPECT_GE(drawn, 2) << "the ants move on";
  EXPECT_LE(drawn, 8) << "a frame only for a new phase";
}

// The tooltip of a tool bar button shows once the pointer has rested on it, with no input to
// wake the window: the frame comes from the time alone.
TEST_F(RestTest, TooltipShowsOnceThePointerRests) {
  ASSERT_TRUE(startWithMap(largeMap(60, 40)));
  ASSERT_TRUE(waitForCell(0, 0, testTileColour(1, 0)));
  auto belowPencil = [&](const Image& shot) {
    int ox = 0, oy = 0;
    session.origin(&ox, &oy);
    std::vector<Rgb> area;
    for (int y = 51; y < 100; ++y)
      for (int x = 0; x < 150; ++x) area.push_back(shot.at(ox + x, oy + y));
    return area;
  };
  session.move(25, 25);
  const std::vector<Rgb> before = belowPencil(session.capture());
  EXPECT_TRUE(waitUntil([&] { return belowPencil(session.capture()) != before; },
                        std::chrono::seconds(3)));
}

// A menu opened and closed without a choice leaves the window drawn where it lay.
TEST_F(RestTest, MapIsDrawnAgainWhereAClosedMenuLay) {
  ASSERT_TRUE(startWithMap(largeMap(60, 40)));
  ASSERT_TRUE(waitForCell(0, 0, testTileColour(1, 0)));
  session.menuEntryEnabled(kEditMenuX, kFirstEntryY);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c)
      EXPECT_TRUE(waitForCell(c, r, testTileColour(1, 0))) << c << "," << r;
}

}  // namespace
}  // namespace e2e
