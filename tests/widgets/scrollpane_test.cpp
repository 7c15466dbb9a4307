/*
 * Drives a scroll pane through direct pointer, wheel and scroll calls, then checks the positions
 * it reports, the pixels of its bars, the pointer calls that reach its content and the arguments
 * of the content's draw callback. Scroll positions are fractions from 0 to 1 of the hidden part of
 * the content, and offsets are those fractions turned into whole pixels. The fixture builds a new
 * pane and content for each test, and a test sets the scroll size before it expects movement.
 */
#include "widgets/scrollpane.h"

#include <gtest/gtest.h>

#include "shell/general/general.h"
#include "widget_fixture.h"
#include "widgets/canvas.h"

namespace widgets_test {
namespace {

using ::testing::ElementsAre;

struct DrawCall {
  int offsetX, offsetY, screenX, screenY, width, height, layer;
  int clipX, clipY, clipW, clipH;
};
// Kept at file level because the draw callback gets no context argument; the fixture's SetUp
// empties it, otherwise the count in one test could include draws from another.
std::vector<DrawCall> drawCalls;

void recordDraw(int offsetX, int offsetY, int screenX, int screenY, int width, int height,
                int layer) {
  DrawCall call{offsetX, offsetY, screenX, screenY, width, height, layer, 0, 0, 0, 0};
  // The clip is read inside the callback, since the pane puts the old one back once its draw is
  // over.
  vela::getClip(&call.clipX, &call.clipY, &call.clipW, &call.clipH);
  drawCalls.push_back(call);
}

// Content that logs the pointer calls it gets, in content coordinates.
class Content : public T_Canvas {
 public:
  explicit Content(Log* l) : T_Canvas(recordDraw), log(l) {}
  void mouseDown(int rx, int ry, int, int, int) override { add("down", rx, ry); }
  void mouseMove(int rx, int ry, int, int) override { add("move", rx, ry); }
  void mouseUp(int rx, int ry, int, int, int) override { add("up", rx, ry); }
  Log* log;

 private:
  void add(const char* what, int rx, int ry) {
    log->push_back(std::string(what) + " " + std::to_string(rx) + "," + std::to_string(ry));
  }
};

// Logs each requested step before the base class applies it, so steps holds the amounts asked for,
// even where the pane cannot move that far. It depends on the pane's own handlers calling the
// virtual scrollBy.
class RecordingPane : public T_Scrollpane {
 public:
  RecordingPane() : T_Scrollpane(al_map_rgb_f(0.5f, 0.5f, 0.5f), al_map_rgb(204, 204, 204)) {}
  void scrollBy(int dx, int dy) override {
    steps.push_back(std::to_string(dx) + "," + std::to_string(dy));
    T_Scrollpane::scrollBy(dx, dy);
  }
  Log steps;
};

// A 520 x 520 pane at (10, 20): a 500 x 500 view, the vertical bar strip from x 510 and the
// horizontal one from y 520 (absolute), with logging content.
class ScrollpaneTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    drawCalls.clear();
    pane = new RecordingPane();
    pane->setX(10);
    pane->setY(20);
    pane->setWidth(520);
    pane->setHeight(520);
    vela::addWidget(pane);
    pane->addScrollable(&content);
  }
  // Positions relative to the pane; the absolute ones follow from (10, 20).
  void press(int rx, int ry, int button = 1) { pane->mouseDown(rx, ry, rx + 10, ry + 20, button); }
  void moveTo(int rx, int ry) { pane->mouseMove(rx, ry, rx + 10, ry + 20); }
  void release(int rx, int ry) { pane->mouseUp(rx, ry, rx + 10, ry + 20, 1); }

  Log log;
  Content content{&log};
  RecordingPane* pane = nullptr;
};

// ---------------------------------------------------------------------------------------
// Geometry

struct BarRow {
  const char* name;
  int visible, content, expLength;
};

class ScrollpaneBars : public ScrollpaneTest, public ::testing::WithParamInterface<BarRow> {};

TEST_P(ScrollpaneBars, BarLength) {
  EXPECT_EQ(pane->getBarLength(GetParam().visible, GetParam().content), GetParam().expLength);
}

// The rows fit visible * visible / content, cut to a whole number: 500 * 500 / 600 is 416.67,
// giving 416. Content equal to the view stays one pixel short at 499, and smaller content gets 0,
// meaning no bar.
INSTANTIATE_TEST_SUITE_P(Scrollpane, ScrollpaneBars,
                         ::testing::Values(BarRow{"twice_the_view", 500, 1000, 250},
                                           BarRow{"smaller_than_view", 500, 499, 0},
                                           BarRow{"equal_to_view", 500, 500, 499},
                                           BarRow{"no_view", 0, 100, 0},
                                           BarRow{"truncated", 500, 600, 416}),
                         RowName());

TEST_F(ScrollpaneTest, ThousandPixelsInA520HighPane) {
  Raster raster(600, 600, al_map_rgb(255, 255, 255));
  pane->setScrollSize(1000, 1000);
  // 520 less the 20 pixel strip of the other bar, the bar's own 250 and one more pixel leaves 249
  // of travel for its top.
  EXPECT_EQ(pane->getTotalLength(520, 250), 249);
  pane->scrollBy(0, 250);
  EXPECT_FLOAT_EQ(pane->getVScroll(), 0.5f);
  EXPECT_EQ(pane->getOffsetY(), 250);
  EXPECT_EQ(pane->getOffsetX(), 0);

  pane->draw(10, 20);
  const std::string track = rgb(al_map_rgb_f(0.5f, 0.5f, 0.5f));
  const std::string bar = "204,204,204";
  EXPECT_EQ(raster.rgb(515, 143), track);  // bar top = 20 + trunc(0.5 * 249)
  EXPECT_EQ(raster.rgb(515, 144), bar);
  EXPECT_EQ(raster.rgb(515, 394), bar);  // length 250, drawn one pixel longer
  EXPECT_EQ(raster.rgb(515, 395), track);
  // At fraction 0 the horizontal bar starts at the pane's left edge, x 10, and its 250 plus one
  // pixels end at 260.
  EXPECT_EQ(raster.rgb(10, 525), bar);
  EXPECT_EQ(raster.rgb(260, 525), bar);
  EXPECT_EQ(raster.rgb(261, 525), track);
  EXPECT_EQ(raster.rgb(509, 525), track);
  EXPECT_EQ(raster.rgb(525, 525), "255,255,255");  // the corner is left alone

  ASSERT_EQ(drawCalls.size(), 1u);
  const DrawCall& call = drawCalls[0];
  EXPECT_EQ(std::vector<int>({call.offsetX, call.offsetY, call.screenX, call.screenY, call.width,
                              call.height, call.layer}),
            std::vector<int>({0, 250, 10, 20, 500, 500, -1}));
  EXPECT_EQ(std::vector<int>({call.clipX, call.clipY, call.clipW, call.clipH}),
            std::vector<int>({10, 20, 500, 500}));
  int cx = 0;
  int cy = 0;
  int cw = 0;
  int ch = 0;
  vela::getClip(&cx, &cy, &cw, &ch);
  EXPECT_EQ(std::vector<int>({cx, cy, cw, ch}), std::vector<int>({0, 0, 600, 600}));
}

TEST_F(ScrollpaneTest, ContentSmallerThanTheViewHasNoBarAndNoOffset) {
  Raster raster(600, 600, al_map_rgb(255, 255, 255));
  pane->setScrollSize(300, 200);
  // The steps go forward, back and well past the content's size, and none of them may produce an
  // offset.
  for (int step : {50, -50, 400}) {
    pane->scrollBy(step, step);
    EXPECT_EQ(pane->getOffsetX(), 0);
    EXPECT_EQ(pane->getOffsetY(), 0);
  }
  pane->draw(10, 20);
  const std::string track = rgb(al_map_rgb_f(0.5f, 0.5f, 0.5f));
  for (int py : {20, 144, 519}) EXPECT_EQ(raster.rgb(515, py), track) << py;
  for (int px : {10, 260, 509}) EXPECT_EQ(raster.rgb(px, 525), track) << px;
}

TEST_F(ScrollpaneTest, ContentAsLargeAsTheViewDoesNotScroll) {
  pane->setScrollSize(500, 500);
  EXPECT_EQ(pane->getBarLength(500, 500), 499);
  // The bar fills its strip, so there is no travel to divide a drag by; the fractions must still
  // come out as exactly 0, not as infinity or NaN.
  EXPECT_EQ(pane->getTotalLength(520, 499), 0);
  pane->mouseScroll(0, 0, 1, 1);
  pane->mouseScroll(0, 0, -1, -1);
  press(515, 100);  // on the bar: a drag with no travel
  moveTo(515, 180);
  release(515, 180);
  press(100, 515);
  moveTo(300, 515);
  release(300, 515);
  EXPECT_EQ(pane->getVScroll(), 0.0f);
  EXPECT_EQ(pane->getHScroll(), 0.0f);
  EXPECT_TRUE(log.empty());
}

// ---------------------------------------------------------------------------------------
// Bars, wheel and pan

TEST_F(ScrollpaneTest, ClickBesideABarMovesAPageLessOneTile) {
  pane->setScrollSize(1000, 1000);
  const float page = 250.0f / 249 - 48.0f / 500;  // one bar length of travel less a 16 x 3 tile

  press(515, 300);  // below the bar (top 0, length 250)
  EXPECT_NEAR(pane->getVScroll(), page, 1e-5);
  press(300, 515);  // right of the horizontal bar
  EXPECT_NEAR(pane->getHScroll(), page, 1e-5);

  // One page is about 0.908, so the bar top is at 226 and its end at 476; 490 lies below it, and a
  // second page would reach 1.816 without the limit.
  press(515, 490);  // below the bar again: never past the end
  EXPECT_FLOAT_EQ(pane->getVScroll(), 1.0f);
  press(515, 100);  // above it (top 249)
  EXPECT_NEAR(pane->getVScroll(), 1 - page, 1e-5);
  EXPECT_TRUE(log.empty());
}

struct WheelRow {
  const char* name;
  bool reverse;
  int dz, dw;
  const char* expStep;
};

// No scroll size is set here: only the requested step is compared, not the resulting position. A
// vertical unit asks for 40 pixels and a horizontal one for 25 the other way, and reverse_scroll
// flips both signs.
class ScrollpaneWheel : public ScrollpaneTest, public ::testing::WithParamInterface<WheelRow> {};

TEST_P(ScrollpaneWheel, Direction) {
  reverse_scroll = GetParam().reverse;
  pane->mouseScroll(7, 9, GetParam().dz, GetParam().dw);
  EXPECT_THAT(pane->steps, ElementsAre(GetParam().expStep));
}

INSTANTIATE_TEST_SUITE_P(Scrollpane, ScrollpaneWheel,
                         ::testing::Values(WheelRow{"vertical", false, 1, 0, "0,40"},
                                           WheelRow{"horizontal", false, 0, 1, "-25,0"},
                                           WheelRow{"vertical_reversed", true, 1, 0, "0,-40"},
                                           WheelRow{"horizontal_reversed", true, 0, 1, "25,0"}),
                         RowName());

TEST_F(ScrollpaneTest, SpaceDragPansWithoutReachingTheContent) {
  pane->setScrollSize(1000, 1000);
  sendKey(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_SPACE);
  press(100, 100);
  moveTo(100, 50);  // dragging the content up moves the view down
  EXPECT_NEAR(pane->getVScroll(), 50.0f / 249, 1e-6);
  EXPECT_EQ(pane->getHScroll(), 0.0f);
  EXPECT_TRUE(log.empty());
  release(100, 50);
  EXPECT_THAT(log, ElementsAre("up 100,150"));  // 50 + trunc(50 / 249 * 500)

  press(515, 400);  // with space held a bar still works as a bar
  // The bar spanned about 50 to 300 before this press, so 400 was a page click below it.
  EXPECT_GT(pane->getVScroll(), 50.0f / 249);
  EXPECT_EQ(log.size(), 1u);

  sendKey(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_SPACE);
  log.clear();
  press(100, 100);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(ScrollpaneTest, DraggingPastAnEdgeScrollsByTheOvershootAndWarpsBack) {
  // With 512 as divisor, fractions such as 30 / 512 are exact in binary floating point, so turning
  // them back into pixels loses none.
  pane->setScrollSize(1012, 1012);  // 512 pixels to scroll on each axis
  press(100, 100);
  moveTo(530, 100);  // 30 past the right edge of the view
  EXPECT_EQ(pane->getOffsetX(), 30);
  // The content gets 570 here, 540 plus the 30 already scrolled: the move is passed on with the
  // offset from before its own step.
  moveTo(540, 100);  // 10 more
  EXPECT_EQ(pane->getOffsetX(), 40);
  moveTo(290, 100);  // back inside: nothing
  // This move scrolls but is absent from the expected log, so a position left of the pane is not
  // passed to the content.
  moveTo(-10, 100);  // 10 before the left edge
  EXPECT_EQ(pane->getOffsetX(), 30);
  EXPECT_EQ(pane->getOffsetY(), 0);
  EXPECT_THAT(pane->steps, ElementsAre("30,0", "10,0", "0,0", "-10,0"));
  // Warps are absolute: the view's right edge at 500 plus the pane's x of 10 gives 510, and the
  // left edge gives 10.
  EXPECT_THAT(ui.warps(), ElementsAre(std::make_pair(510, 120), std::make_pair(510, 120),
                                      std::make_pair(10, 120)));
  EXPECT_THAT(log, ElementsAre("down 100,100", "move 530,100", "move 570,100", "move 330,100"));

  release(-10, 100);
  moveTo(560, 100);  // no content press: no auto-scroll
  EXPECT_EQ(pane->steps.size(), 4u);
  EXPECT_EQ(ui.warps().size(), 3u);
}

TEST_F(ScrollpaneTest, AReleaseEndsABarDragWithoutReachingTheContent) {
  pane->setScrollSize(1000, 1000);
  press(-1, -1);  // the broadcast form of a press does nothing
  press(515, 100);
  // 83 of 249 is a third of the travel, so the offset becomes trunc(500 / 3) = 166; the later
  // content press then arrives at 60 + 166 = 226 and its release at -1 + 166 = 165.
  moveTo(515, 183);
  EXPECT_NEAR(pane->getVScroll(), 83.0f / 249, 1e-6);
  release(-1, -1);
  EXPECT_TRUE(log.empty());

  press(50, 60);
  release(-1, -1);  // after a content press even the (-1, -1) form arrives, shifted
  EXPECT_THAT(log, ElementsAre("down 50,226", "up -1,165"));
}

TEST_F(ScrollpaneTest, OnlyScrollableContentIsTaken) {
  int ax = 0;
  int ay = 0;
  vela::determineAbsolutePosition(&content, &ax, &ay);
  EXPECT_EQ(std::make_pair(ax, ay), std::make_pair(10, 20));
  EXPECT_EQ(content.getParent(), pane);

  auto* other = new T_Scrollpane(al_map_rgb(0, 0, 0), al_map_rgb(0, 0, 0));
  vela::addWidget(other);
  Recorder plain(&log);
  // A refused widget must leave both sides unlinked, with no child in the pane and no parent in
  // the widget.
  other->addScrollable(&plain);
  EXPECT_EQ(other->getChild(), nullptr);
  EXPECT_EQ(plain.getParent(), nullptr);
}

}  // namespace
}  // namespace widgets_test
