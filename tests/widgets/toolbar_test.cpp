/*
 * Checks which button of a toolbar a click or hover falls on, what the click asks of the host, and
 * what is drawn for highlights, images and the tooltip. The toolbar is not added to the toolkit;
 * the tests call its handlers and draw passes directly. A fake host supplies the state that the
 * highlights depend on and logs the commands it receives. Tooltip tests also step the test clock,
 * because the delay is measured from the last pointer movement.
 */
#include "widgets/toolbar.h"

#include <allegro5/allegro_primitives.h>
#include <gtest/gtest.h>

#include "shell/general/clock.h"
#include "shell/general/general.h"
#include "widget_fixture.h"

namespace widgets_test {
namespace {

using ::testing::ElementsAre;

// The getters hand back plain fields that a test sets beforehand. The commands are logged and
// change none of those fields, so a click cannot alter what is drawn later.
class FakeHost : public T_ToolbarHost {
 public:
  int tool = 0;
  bool recording = false;
  int layer = 0;
  // -1 matches none of the layers used here, so no layer counts as visible until a test picks one.
  int visibleLayer = -1;
  bool solids = false;
  Log calls;

  int getToolNum() override { return tool; }
  bool getRecording() override { return recording; }
  int getCurrentLayer() override { return layer; }
  bool isVisible(int l) override { return l == visibleLayer; }
  bool solidsShown() override { return solids; }
  void toggleSolids() override { calls.push_back("toggleSolids"); }
  void keyDown(int keyCode) override { calls.push_back("key " + std::to_string(keyCode)); }
  void screenshot() override { calls.push_back("screenshot"); }
};

class ToolbarTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    bar.setWidth(700);
    bar.setHeight(52);
    bar.setHost(&host);
  }
  // Declared before the toolbar so that it is destroyed after it, as the toolbar is given a
  // pointer to it.
  FakeHost host;
  T_Toolbar bar;
};

TEST_F(ToolbarTest, ToolIndexIsTheButtonOfTheTool) {
  // Indexed by tool number: tool 1 is on button 3 and tool 4 on button 2. A number past the table
  // gives -1.
  const int expected[] = {0, 3, 4, 8, 2, 7, 1, 5, 6};
  for (int tool = 0; tool < 9; tool++) EXPECT_EQ(bar.getToolIndex(tool), expected[tool]) << tool;
  EXPECT_EQ(bar.getToolIndex(9), -1);
}

struct ClickRow {
  const char* name;
  int x, y;
  std::string expCall;  // empty: nothing
};

class ToolbarClick : public ToolbarTest, public ::testing::WithParamInterface<ClickRow> {};

TEST_P(ToolbarClick, Button) {
  host.solids = true;
  bar.mouseDown(GetParam().x, GetParam().y, 0, 0, 3);
  if (GetParam().expCall.empty()) {
    EXPECT_TRUE(host.calls.empty());
  } else {
    // ElementsAre also fails on extra calls, so a click must reach the host exactly once.
    EXPECT_THAT(host.calls, ElementsAre(GetParam().expCall));
  }
}

// Has to build the same text as FakeHost::keyDown, since the two are compared as strings.
std::string key(int code) { return "key " + std::to_string(code); }

// Buttons are 50 pixels wide: 549 / 50 is button 10, 550 starts button 11, and 649 is the last
// pixel of button 12. From 650 on there is no button although the bar is 700 wide.
INSTANTIATE_TEST_SUITE_P(
    Toolbar, ToolbarClick,
    ::testing::Values(ClickRow{"pencil", 0, 10, key(ALLEGRO_KEY_P)},
                      ClickRow{"fill", 50, 10, key(ALLEGRO_KEY_F)},
                      ClickRow{"clone", 125, 10, key(ALLEGRO_KEY_K)},
                      ClickRow{"clear", 175, 10, key(ALLEGRO_KEY_C)},
                      ClickRow{"solids", 225, 10, key(ALLEGRO_KEY_S)},
                      ClickRow{"marquee", 275, 10, key(ALLEGRO_KEY_Q)},
                      ClickRow{"magic_wand", 325, 10, key(ALLEGRO_KEY_W)},
                      ClickRow{"layer_mover", 375, 10, key(ALLEGRO_KEY_V)},
                      ClickRow{"macro", 425, 10, key(ALLEGRO_KEY_M)},
                      ClickRow{"record", 475, 10, key(ALLEGRO_KEY_R)},
                      ClickRow{"toggle_layer", 549, 10, key(ALLEGRO_KEY_T)},
                      ClickRow{"toggle_solids_flips_only_the_flag", 550, 10, "toggleSolids"},
                      ClickRow{"screenshot", 649, 10, "screenshot"},
                      ClickRow{"past_the_buttons", 650, 10, ""},
                      ClickRow{"far_right", 699, 10, ""},
                      ClickRow{"elsewhere", -1, -1, ""},
                      ClickRow{"above", 10, -1, ""}),
    RowName());

TEST_F(ToolbarTest, WithoutAHostClicksDoNothingAndOnlyImagesAndFrameAreDrawn) {
  T_Toolbar lone;
  lone.setWidth(700);
  lone.mouseDown(10, 10, 10, 10, 1);
  Raster raster(700, 60, al_map_rgb(255, 255, 255));
  lone.draw(0, 0);
  EXPECT_EQ(raster.rgb(300, 50), "0,0,0");
  // Rows 0 to 49 must still be plain background, so no highlight appears without a host to ask.
  EXPECT_EQ(raster.count("255,255,255", 0, 0, 699, 49), 700 * 50);
}

struct HighlightRow {
  const char* name;
  int button;
  std::string expected;
};

class ToolbarHighlight : public ToolbarTest, public ::testing::WithParamInterface<HighlightRow> {};

// Clone is the current tool, a macro is being recorded, the solids of the current layer are
// drawn and the current layer (2) is visible; the pencil image is solid red.
TEST_P(ToolbarHighlight, Draw) {
  // Filling the image makes it the drawing target, and that is the target the raster below
  // remembers and puts back.
  ALLEGRO_BITMAP* red = al_create_bitmap(64, 64);
  al_set_target_bitmap(red);
  al_clear_to_color(al_map_rgb(255, 0, 0));
  pencil_icon = red;
  host.tool = 4;
  host.recording = true;
  host.solids = true;
  host.layer = 2;
  host.visibleLayer = 2;
  {
    // Lives in its own block so that it restores the earlier target while that bitmap still
    // exists.
    Raster raster(700, 60, al_map_rgb(255, 255, 255));
    bar.draw(0, 0);
    // Samples the middle of a button: button 2 is read at x 125.
    EXPECT_EQ(raster.rgb(50 * GetParam().button + 25, 25), GetParam().expected);
    EXPECT_EQ(raster.rgb(300, 50), "0,0,0");
    // The frame's lower edge is the single row 50; row 51 is background again.
    EXPECT_EQ(raster.rgb(300, 51), "255,255,255");
  }
  // The icon is a global that the fixture does not reset, so it is cleared here before its bitmap
  // goes; a later draw would otherwise use a destroyed bitmap.
  pencil_icon = nullptr;
  al_destroy_bitmap(red);
}

// Tool 4 is on button 2, hence the highlight there. Expected tints go through rgb() so that they
// are rounded to 8 bits as the pixels are.
INSTANTIATE_TEST_SUITE_P(
    Toolbar, ToolbarHighlight,
    ::testing::Values(HighlightRow{"pencil_image", 0, "255,0,0"},
                      HighlightRow{"fill_not_current", 1, "255,255,255"},
                      HighlightRow{"clone_current_tool", 2, rgb(al_map_rgb_f(0.5f, 0.5f, 1.0f))},
                      HighlightRow{"record", 9, rgb(al_map_rgb_f(1.0f, 0.5f, 0.5f))},
                      HighlightRow{"layer_visible", 10, rgb(al_map_rgb_f(0.5f, 1.0f, 0.5f))},
                      HighlightRow{"solids_shown", 11, rgb(al_map_rgb_f(0.5f, 1.0f, 0.5f))},
                      HighlightRow{"screenshot_never", 12, "255,255,255"}),
    RowName());

TEST_F(ToolbarTest, ImageIsScaledTo48AndLayerHighlightFollowsTheCurrentLayer) {
  ALLEGRO_BITMAP* red = al_create_bitmap(64, 64);
  al_set_target_bitmap(red);
  al_clear_to_color(al_map_rgb(255, 0, 0));
  screenshot_icon = red;
  host.tool = 0;
  host.layer = 1;
  host.visibleLayer = 2;
  {
    Raster raster(700, 60, al_map_rgb(255, 255, 255));
    bar.draw(0, 0);
    // Button 12 starts at x 600 and its 48-pixel image at 601, so the image ends at 648, with 600
    // and 649 left as background.
    EXPECT_EQ(raster.rgb(601, 1), "255,0,0");
    EXPECT_EQ(raster.rgb(648, 48), "255,0,0");
    EXPECT_EQ(raster.rgb(649, 25), "255,255,255");
    EXPECT_EQ(raster.rgb(600, 25), "255,255,255");
    // The middle of button 10 stays plain because the current layer is 1 while the visible one is
    // 2.
    EXPECT_EQ(raster.rgb(525, 25), "255,255,255");
    EXPECT_EQ(raster.rgb(25, 25), rgb(al_map_rgb_f(0.5f, 0.5f, 1.0f)));
  }
  screenshot_icon = nullptr;
  al_destroy_bitmap(red);
}

// ---------------------------------------------------------------------------------------
// Tooltip

class ToolbarTooltip : public ToolbarTest {
 protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    builtin = al_create_builtin_font();
    ASSERT_NE(builtin, nullptr);
    // Must follow the base SetUp, which sets help_font to null.
    help_font = builtin;
  }
  void TearDown() override {
    // Runs first because it clears help_font; the font can then be destroyed with nothing in the
    // shell still pointing to it.
    ToolbarTest::TearDown();
    al_destroy_font(builtin);
  }
  // Draws the post-draw pass at (0, 0) on grey and reports whether the tooltip box for button
  // 3 ("Clear (C)", 72 pixels of 8-pixel text) with the pointer at y 10 is there: white from
  // (155, 34) to (237, 52) with a black edge on the left.
  bool clearTooltipShown() {
    Raster raster(700, 100, al_map_rgb(90, 90, 90));
    bar.postDraw(0, 0);
    // The box starts 5 pixels into the button and 24 below the pointer: 150 + 5 = 155 and 10 + 24
    // = 34. Its width is the text plus 10, 72 + 10 = 82, so it ends at 237 and x 240 is outside.
    const bool shown = raster.rgb(157, 36) == "255,255,255" && raster.rgb(155, 40) == "0,0,0" &&
                       raster.rgb(232, 36) == "255,255,255" && raster.rgb(240, 36) == "90,90,90";
    const bool blank = raster.count("90,90,90", 0, 0, 699, 99) == 700 * 100;
    // A box in another place or of another size is neither shown nor blank, and fails here instead
    // of passing as hidden.
    EXPECT_TRUE(shown || blank);
    return shown;
  }
  ALLEGRO_FONT* builtin = nullptr;
};

TEST_F(ToolbarTooltip, OnlyAfterASecondAtRest) {
  bar.mouseMove(160, 10, 160, 10);
  EXPECT_EQ(bar.getHoverButton(), 3);
  // The fixture's clock stood at 100 when the pointer moved, so this is just short of a second and
  // 101.0 is exactly one.
  timing::setTestClock(100.999);
  EXPECT_FALSE(clearTooltipShown());
  timing::setTestClock(101.0);
  EXPECT_TRUE(clearTooltipShown());

  bar.mouseMove(170, 10, 170, 10);  // every movement restarts the wait
  // The pointer moved at 101.0 within the same button, so 101.9 is 0.9 seconds later and the box
  // must be hidden again.
  timing::setTestClock(101.9);
  EXPECT_FALSE(clearTooltipShown());
  timing::setTestClock(102.0);
  EXPECT_TRUE(clearTooltipShown());
}

TEST_F(ToolbarTooltip, NoneAfterThePointerLeft) {
  bar.mouseMove(160, 10, 160, 10);
  bar.mouseMove(-1, -1, 300, 300);
  EXPECT_EQ(bar.getHoverButton(), -1);
  // Well past the delay, so the missing tooltip is due to the pointer having left and not to the
  // wait.
  timing::setTestClock(105);
  EXPECT_FALSE(clearTooltipShown());

  bar.mouseMove(160, 10, 160, 10);
  bar.mouseMove(650, 10, 650, 10);  // right of the last button
  EXPECT_EQ(bar.getHoverButton(), -1);
  timing::setTestClock(110);
  EXPECT_FALSE(clearTooltipShown());
}

TEST_F(ToolbarTooltip, TextAndBoxFollowTheButton) {
  bar.mouseMove(560, 40, 560, 40);  // button 11 at y 40: box from (555, 64)
  timing::setTestClock(102);
  // Wider than the bar, because the box runs past its 700 pixels: 555 + 176 + 10 = 741.
  Raster raster(800, 120, al_map_rgb(90, 90, 90));
  bar.postDraw(0, 0);
  // "Toggle Solids (Ctrl+T)" is 176 pixels: the box reaches x 741.
  EXPECT_EQ(raster.rgb(557, 66), "255,255,255");
  EXPECT_EQ(raster.rgb(736, 66), "255,255,255");
  EXPECT_EQ(raster.rgb(745, 66), "90,90,90");
  // The area lies inside the box's edges, so black pixels in it can come only from the text.
  EXPECT_GT(raster.count("0,0,0", 560, 69, 736, 76), 0);
}

}  // namespace
}  // namespace widgets_test
