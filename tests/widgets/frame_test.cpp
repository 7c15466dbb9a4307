// Frames, title bars and blanks.
#include "widgets/frame.h"

#include <gtest/gtest.h>

#include "shell/general/general.h"
#include "widget_fixture.h"
#include "widgets/blank.h"
#include "widgets/label.h"
#include "widgets/titlebar.h"

namespace widgets_test {
namespace {

// Colours are compared as the "r,g,b" text that Raster::rgb returns, so a failed check prints
// readable values.
const std::string kWhite = "255,255,255";
const std::string kBlack = "0,0,0";
const std::string kGrey = "238,238,238";

// One sampled pixel and the colour it must have. In the frame tables x and y count from the
// frame's own corner; in the blank's table they are raster positions.
struct PixelRow {
  const char* name;
  int x, y;
  std::string expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PixelRow; without it a failing parameter would be printed as raw bytes.
void PrintTo(const PixelRow& row, std::ostream* os) {
  *os << row.name << " (" << row.x << ", " << row.y << ") " << row.expected;
}

// The builtin font is 8 pixels high, so table row i spans y 28 + 8i to 35 + 8i. A line drawn
// at an integer coordinate c lands on pixel c - 1.
class FrameTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    builtin = al_create_builtin_font();
    ASSERT_NE(builtin, nullptr);
    vela::setFont(builtin);
  }
  // The base teardown comes before the font is destroyed, so the font given to vela::setFont
  // outlives that cleanup.
  void TearDown() override {
    WidgetTest::TearDown();
    al_destroy_font(builtin);
  }
  ALLEGRO_FONT* builtin = nullptr;
};

class FrameTable : public FrameTest, public ::testing::WithParamInterface<PixelRow> {};

// Lines A, B, "", C, D: A plain, B banded with a grey and a black rule below it, the empty
// line without edges, C with a black rule above it and no band, D banded without rules.
TEST_P(FrameTable, FiveLineExample) {
  Raster raster(220, 320, al_map_rgb(255, 255, 255));
  // The frame takes a pointer to the label, and the label's lines decide the table's rules and
  // bands. Declared first, the label is destroyed after the frame.
  T_Label label("A\nB\n\nC\nD", al_map_rgb(0, 0, 0));
  T_Frame frame(al_map_rgb(1, 2, 3), 200, 300, &label);
  frame.draw(0, 0);
  EXPECT_EQ(raster.rgb(GetParam().x, GetParam().y), GetParam().expected);
}

// Text rows start at y 28 (A), 36 (B), 44 (empty), 52 (C) and 60 (D), and the band samples sit in
// the middle of a row. Row parity alone does not decide the band: B is row 1 and D is row 4, yet
// both have one. The edge lines at x 25 and 175 land on pixels 24 and 174, and the shadow is
// sampled at (203, 303), beyond the 200 x 300 face.
INSTANTIATE_TEST_SUITE_P(
    Frame, FrameTable,
    ::testing::Values(PixelRow{"A_no_rule_above", 100, 26, kWhite},
                      PixelRow{"A_no_band", 100, 32, kWhite},
                      PixelRow{"A_left_edge", 24, 32, kBlack},
                      PixelRow{"B_band", 100, 40, kGrey},
                      PixelRow{"B_band_ends_before_right_edge", 173, 40, kGrey},
                      PixelRow{"B_right_edge", 174, 40, kBlack},
                      PixelRow{"B_outside_right_edge", 175, 40, kWhite},
                      PixelRow{"B_grey_rule_below", 100, 44, kGrey},
                      PixelRow{"B_black_rule_below", 100, 45, kBlack},
                      PixelRow{"empty_line_no_edge", 24, 47, kWhite},
                      PixelRow{"empty_line_no_band", 100, 48, kWhite},
                      PixelRow{"C_black_rule_above", 100, 50, kBlack},
                      PixelRow{"C_no_band", 100, 56, kWhite},
                      PixelRow{"D_no_rule_above", 100, 58, kWhite},
                      PixelRow{"D_band", 100, 64, kGrey},
                      PixelRow{"D_no_rule_below", 100, 68, kWhite},
                      PixelRow{"past_the_lines_no_edge", 24, 72, kWhite},
                      PixelRow{"shadow", 203, 303, "155,155,155"},
                      PixelRow{"bevel_right", 199, 100, "104,104,104"},
                      PixelRow{"bevel_bottom", 100, 299, "104,104,104"}),
    RowName());

class FrameRows : public FrameTest, public ::testing::WithParamInterface<PixelRow> {};

// Without a label every row is a banded, edged table row in the shell's help font; in a frame
// 300 high with an 8-pixel font the last row starts at y + 284 (300 - 8 > 284 - 0 holds,
// 292 does not).
TEST_P(FrameRows, RowRangeWithoutLabel) {
  // A frame without a label measures and steps its rows by this shared font, so it has to be set
  // before draw.
  help_font = builtin;
  Raster raster(260, 360, al_map_rgb(255, 255, 255));
  T_Frame frame(al_map_rgb(0, 0, 0), 200, 300, nullptr);
  // Drawn away from the origin, so a row computed without the frame's position would miss the
  // samples, which get the same offset added below.
  frame.draw(30, 40);
  EXPECT_EQ(raster.rgb(GetParam().x + 30, GetParam().y + 40), GetParam().expected);
}

// Rows start at 28 + 8i: row 31 covers 276 to 283 and is banded, row 32 starts at 284 and is the
// last. Its edge line still colours pixel 292, so the check that no further row follows samples
// 296, in the middle of where row 33 would be.
INSTANTIATE_TEST_SUITE_P(Frame, FrameRows,
                         ::testing::Values(PixelRow{"first_row_not_banded", 100, 32, kWhite},
                                           PixelRow{"second_row_banded", 100, 40, kGrey},
                                           PixelRow{"no_rule_without_label", 100, 26, kWhite},
                                           PixelRow{"row_31_banded", 100, 280, kGrey},
                                           PixelRow{"last_row_edge", 24, 291, kBlack},
                                           PixelRow{"last_row_edge_end", 24, 292, kBlack},
                                           PixelRow{"no_row_at_292", 24, 296, kWhite}),
                         RowName());

// The new widget goes under the parent set by setNewWidgetParent, which is reset to nullptr at
// once so that later widgets do not land in the frame. After the move by (5, 6) the layout is run
// again: it must keep the frame at 200 x 300, and the child fills it from its new corner (105,
// 56).
TEST_F(FrameTest, MovesWithItsContentAndKeepsItsSize) {
  auto* frame = new T_Frame(al_map_rgb(0, 0, 0), 200, 300, nullptr);
  frame->setPosition(100, 50);
  vela::addWidget(frame);
  Log log;
  auto* content = new Recorder(&log);
  vela::setNewWidgetParent(frame);
  vela::addWidget(content);
  vela::setNewWidgetParent(nullptr);

  frame->translate(5, 6);
  vela::resize(nullptr);
  int ax = 0;
  int ay = 0;
  vela::determineAbsolutePosition(content, &ax, &ay);
  EXPECT_EQ(std::make_pair(ax, ay), std::make_pair(105, 56));
  EXPECT_EQ(std::make_pair(frame->getWidth(), frame->getHeight()), std::make_pair(200, 300));
  EXPECT_EQ(std::make_pair(content->getWidth(), content->getHeight()), std::make_pair(200, 300));
}

// ---------------------------------------------------------------------------------------
// Title bar

class TitlebarTest : public FrameTest {
 protected:
  // The queue listens on the shared event source through which title bars post their close
  // requests; it is registered before a test creates a bar, so no request is missed.
  void SetUp() override {
    FrameTest::SetUp();
    queue = al_create_event_queue();
    al_register_event_source(queue, &evtsrc);
  }
  // Destroying the queue also unregisters it from evtsrc, so it is gone before the base fixture
  // cleans up.
  void TearDown() override {
    al_destroy_event_queue(queue);
    FrameTest::TearDown();
  }
  // The close requests emitted for `bar` since the last call.
  int closeRequests(vela::VelaWidget* bar) {
    int n = 0;
    ALLEGRO_EVENT event;
    while (al_get_next_event(queue, &event)) {
      if (event.type == VELA_USER_EVENT_TYPE && event.user.data1 == vela::VELA_EVENT_OBJECT &&
          event.user.data2 == reinterpret_cast<intptr_t>(bar)) {
        n++;
      }
    }
    return n;
  }
  ALLEGRO_EVENT_QUEUE* queue = nullptr;
};

// One press on a bar 200 wide and 28 high. rx and ry are relative to the bar, flags 1 shows the
// closing cross and 0 hides it.
struct ClickRow {
  const char* name;
  int flags, button, rx, ry;
  bool expClose, expDrag;
};

class TitlebarClick : public TitlebarTest, public ::testing::WithParamInterface<ClickRow> {};

TEST_P(TitlebarClick, CrossOrDrag) {
  const ClickRow& row = GetParam();
  // There is no window to move, so the drag shows in isDragging() alone.
  T_Titlebar bar(nullptr, "Help", al_map_rgb(0, 0, 0), row.flags);
  bar.setWidth(200);
  bar.setHeight(28);
  // The absolute position is offset by (40, 30), which makes a hit test on the wrong pair of
  // coordinates fail.
  bar.mouseDown(row.rx, row.ry, row.rx + 40, row.ry + 30, row.button);
  EXPECT_EQ(closeRequests(&bar), row.expClose ? 1 : 0);
  EXPECT_EQ(bar.isDragging(), row.expDrag);
}

// The cross covers x 176 to 193 and y 5 to 22: the left and bottom bounds count, the right and top
// ones do not. A press with button 1 on the bar that misses the cross starts a drag, and so does
// one on its place when it is hidden. The position (-1, -1) stands for a press off the bar and
// does neither.
INSTANTIATE_TEST_SUITE_P(
    Titlebar, TitlebarClick,
    ::testing::Values(ClickRow{"cross", 1, 1, 180, 10, true, false},
                      ClickRow{"cross_left_edge", 1, 1, 176, 10, true, false},
                      ClickRow{"cross_right_edge_excluded", 1, 1, 194, 10, false, true},
                      ClickRow{"cross_top_excluded", 1, 1, 180, 4, false, true},
                      ClickRow{"cross_bottom_included", 1, 1, 180, 22, true, false},
                      ClickRow{"button_two_ignored", 1, 2, 180, 10, false, false},
                      ClickRow{"cross_hidden_drags", 0, 1, 180, 10, false, true},
                      ClickRow{"press_elsewhere", 1, 1, -1, -1, false, false}),
    RowName());

// No pointer event is sent at all, so the request can come from the key alone; the A key first
// shows that other keys are not taken for Escape.
TEST_F(TitlebarTest, EscapeAsksToCloseWhereverThePointerIs) {
  auto* bar = new T_Titlebar(nullptr, "Help", al_map_rgb(0, 0, 0), 1);
  vela::addWidget(bar);
  sendKey(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_A);
  EXPECT_EQ(closeRequests(bar), 0);
  sendKey(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_ESCAPE);
  EXPECT_EQ(closeRequests(bar), 1);
}

// One pointer event with the window position and drag state expected after it. The steps share one
// window, so an expectation depends on the steps before it.
struct DragStep {
  char kind;  // 'p' press, 'm' move, 'u' release with button 1, '2' release with button 2
  int ax, ay;
  int expX, expY;
  bool expDragging;
};

// On a 400 x 300 screen a 100-pixel-wide window must keep 32 pixels on the left
// (x > -69), stay left of x 368 and keep its top in [0, 272).
TEST_F(TitlebarTest, DragLimits) {
  // The limits follow from this size: at x -68 the 100-pixel window still shows 32 pixels, 368 is
  // 400 - 32, and 272 is 300 - 28.
  vela::setScreenSize(400, 300);
  T_Frame window(al_map_rgb(0, 0, 0), 100, 50, nullptr);
  window.setPosition(100, 100);
  T_Titlebar bar(&window, "Help", al_map_rgb(0, 0, 0), 1);
  // A move shifts the window by the distance from the previous pointer position, and a refused
  // move still updates that position. From 390 to 222 is -168, so x goes from 100 to -68; 221 is
  // refused, and returning to 222 counts as +1 and gives -67. In the same way the refused y 4
  // makes the move to 275 a step of 271. A new press sets the reference afresh without moving the
  // window.
  const DragStep steps[] = {
      {'p', 390, 105, 100, 100, true},
      {'m', 222, 105, -68, 100, true},  // 32 pixels remain
      {'m', 221, 105, -68, 100, true},  // 31 would remain: refused
      {'m', 222, 105, -67, 100, true},  // moving back follows at once
      {'2', 222, 105, -67, 100, true},  // only button 1 ends a drag
      {'p', 0, 105, -67, 100, true},
      {'m', 367, 105, 300, 100, true},
      {'p', 0, 105, 300, 100, true},
      {'m', 67, 105, 367, 100, true},
      {'m', 68, 105, 367, 100, true},  // x 368: refused
      {'m', 68, 5, 367, 0, true},
      {'m', 68, 4, 367, 0, true},      // above the top: refused
      {'m', 68, 275, 367, 271, true},
      {'m', 68, 276, 367, 271, true},  // y 272: refused
      {'m', 68, 300, 367, 271, false},  // outside the display: the drag ends
      {'m', 60, 200, 367, 271, false},
      {'p', 60, 200, 367, 271, true},
      {'u', 60, 200, 367, 271, false},
  };
  for (const DragStep& step : steps) {
    // Names the step in a failure message, since the expectations below are the same lines for the
    // whole sequence.
    SCOPED_TRACE(std::string(1, step.kind) + " " + std::to_string(step.ax) + "," +
                 std::to_string(step.ay));
    switch (step.kind) {
      // The bar-relative position stays (5, 5) throughout, so the drag can follow only the
      // absolute one.
      case 'p': bar.mouseDown(5, 5, step.ax, step.ay, 1); break;
      case 'm': bar.mouseMove(5, 5, step.ax, step.ay); break;
      case 'u': bar.mouseUp(5, 5, step.ax, step.ay, 1); break;
      default: bar.mouseUp(5, 5, step.ax, step.ay, 2); break;
    }
    EXPECT_EQ(std::make_pair(static_cast<int>(window.getX()), static_cast<int>(window.getY())),
              std::make_pair(step.expX, step.expY));
    EXPECT_EQ(bar.isDragging(), step.expDragging);
  }
}

// The caption starts at x 3 with 8-pixel characters: two spaces fill x 3 to 18, and "Help" follows
// from 19 to 50. The cross is sampled at (185, 14), near the middle of its hit box.
TEST_F(TitlebarTest, DrawsBackgroundIndentedCaptionAndCross) {
  Raster raster(220, 40, al_map_rgb(255, 255, 255));
  T_Titlebar bar(nullptr, "Help", al_map_rgb(0, 0, 0), 1);
  bar.setWidth(200);
  bar.setHeight(28);
  bar.draw(0, 0);
  EXPECT_EQ(raster.rgb(0, 0), kWhite);
  EXPECT_EQ(raster.rgb(2, 2), kBlack);
  EXPECT_EQ(raster.rgb(185, 14), "255,0,39");
  EXPECT_EQ(raster.count("255,216,0", 3, 3, 18, 11), 0);  // the two leading spaces
  EXPECT_GT(raster.count("255,216,0", 19, 3, 51, 11), 0);

  Raster plain(220, 40, al_map_rgb(255, 255, 255));
  T_Titlebar noCross(nullptr, "Help", al_map_rgb(0, 0, 0), 0);
  noCross.setWidth(200);
  noCross.setHeight(28);
  noCross.draw(0, 0);
  // The area from x 170 to 199 holds the whole hit box of the cross, so a hidden cross must leave
  // no red in it.
  EXPECT_EQ(plain.count("255,0,39", 170, 0, 199, 27), 0);
}

// ---------------------------------------------------------------------------------------
// Blank

struct BlankRow {
  // One setting of the two constructor flags with the pixels to check; an expected colour of "bg"
  // means that the pixel keeps the raster's background.
  const char* name;
  bool ruleOnRight, drawRule;
  std::vector<PixelRow> pixels;
};

class BlankRule : public WidgetTest, public ::testing::WithParamInterface<BlankRow> {};

// A blank 10 x 20 at (100, 50) on a dark background; its fill covers x 101 to 109. The rule
// is drawn with the clip lifted, one pixel beyond the top and the bottom.
TEST_P(BlankRule, Placement) {
  // The fill is white and the rule black, so the background is neither; an undrawn pixel can be
  // told from both.
  const std::string dark = "50,50,50";
  Raster raster(200, 100, al_map_rgb(50, 50, 50));
  T_Blank blank(GetParam().ruleOnRight, GetParam().drawRule);
  blank.setWidth(10);
  blank.setHeight(20);
  // The clip is the blank's own rectangle, y 50 to 69. The rule reaches 49 and 70, which shows
  // only if drawing lifts the clip, and the check at the end demands that it is put back.
  vela::setClip(100, 50, 10, 20);
  blank.draw(100, 50);
  for (const PixelRow& p : GetParam().pixels) {
    EXPECT_EQ(raster.rgb(p.x, p.y), p.expected == "bg" ? dark : p.expected) << p.name;
  }
  int cx = 0;
  int cy = 0;
  int cw = 0;
  int ch = 0;
  vela::getClip(&cx, &cy, &cw, &ch);
  EXPECT_EQ(std::vector<int>({cx, cy, cw, ch}), std::vector<int>({100, 50, 10, 20}));
}

// A vertical line at x c colours pixel c - 1: the right rule at 110 lands on 109, over the fill's
// last column, and the left rule at 101 lands on 100, the column the fill leaves out. Without a
// rule that column stays background.
INSTANTIATE_TEST_SUITE_P(
    Blank, BlankRule,
    ::testing::Values(
        BlankRow{"rule_on_right_at_110", true, true,
                 {{"rule_above", 109, 49, kBlack},
                  {"rule", 109, 60, kBlack},
                  {"rule_below", 109, 70, kBlack},
                  {"fill", 105, 60, kWhite},
                  {"left_column_unfilled", 100, 60, "bg"},
                  {"beyond", 110, 60, "bg"}}},
        BlankRow{"rule_on_left_at_101", false, true,
                 {{"rule_above", 100, 49, kBlack},
                  {"rule", 100, 60, kBlack},
                  {"rule_below", 100, 70, kBlack},
                  {"right_column_filled", 109, 60, kWhite}}},
        BlankRow{"no_rule", true, false,
                 {{"left", 100, 60, "bg"}, {"right", 109, 60, kWhite}, {"above", 109, 49, "bg"}}}),
    RowName());

}  // namespace
}  // namespace widgets_test
