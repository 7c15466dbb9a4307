/*
 * Checks how a label turns text into lines and what it leaves on a bitmap. The splitting cases
 * compare strings only, while the drawing cases render onto a white raster with the builtin font
 * and measure coloured pixels. Expected positions are relative to a plain draw of the same glyph,
 * which keeps the glyph's own margins out of the numbers.
 */
#include "widgets/label.h"

#include <gtest/gtest.h>

#include "widget_fixture.h"

namespace widgets_test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct SplitRow {
  const char* name;
  std::string text;
  std::vector<std::string> expLines;
};

class LabelSplit : public WidgetTest, public ::testing::WithParamInterface<SplitRow> {};

TEST_P(LabelSplit, LinesOfTheText) {
  T_Label label(GetParam().text, al_map_rgb(0, 0, 0));
  EXPECT_EQ(label.getLines(), GetParam().expLines);
  // The throwaway text leaves one line behind, so setLines must replace and not append; in the
  // empty_text row it must end with no lines at all.
  label.setText("x");
  label.setLines(GetParam().text);
  EXPECT_EQ(label.getLines(), GetParam().expLines);
}

// A newline ends a line and does not start another: two ended lines give two entries, not three,
// and a lone newline gives one empty line, whereas empty text gives none.
INSTANTIATE_TEST_SUITE_P(
    Label, LabelSplit,
    ::testing::Values(SplitRow{"two_lines_each_ended", "a\nb\n", {"a", "b"}},
                      SplitRow{"last_line_unended", "a\nb", {"a", "b"}},
                      SplitRow{"empty_text", "", {}},
                      SplitRow{"only_a_newline", "\n", {""}},
                      SplitRow{"empty_line_inside", "a\n\nb", {"a", "", "b"}},
                      SplitRow{"one_line", "Tile Size:", {"Tile Size:"}}),
    RowName());

TEST_F(WidgetTest, LabelLineOutOfRangeIsEmpty) {
  T_Label label("a\nb\n", al_map_rgb(0, 0, 0));
  EXPECT_EQ(label.getLine(1), "b");
  EXPECT_EQ(label.getLine(2), "");
  EXPECT_EQ(label.getLine(-1), "");
  label.setText("");
  EXPECT_THAT(label.getLines(), IsEmpty());
}

// The builtin font: 8 pixels per line.
class LabelDraw : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    builtin = al_create_builtin_font();
    ASSERT_NE(builtin, nullptr);
    vela::setFont(builtin);
  }
  void TearDown() override {
    // The base teardown comes first, so the font set in SetUp is still alive while it runs.
    WidgetTest::TearDown();
    al_destroy_font(builtin);
  }
  // The box of the red ink a red label leaves, drawn at (20, 30), 100 wide.
  std::vector<int> redInk(const std::string& text, bool status, int indent) {
    Raster raster(200, 100, al_map_rgb(255, 255, 255));
    T_Label label(text, al_map_rgb(255, 0, 0));
    label.setWidth(100);
    label.setStatus(status);
    label.setIndent(indent);
    label.draw(20, 30);
    // The separator is black, so it never widens the red box; it is looked for in a thin band
    // around the label's top edge at y 30.
    if (status) separatorSeen = raster.count("0,0,0", 19, 28, 121, 31) > 0;
    return raster.boxOf("255,0,0");
  }
  ALLEGRO_FONT* builtin = nullptr;
  bool separatorSeen = false;
};

TEST_F(LabelDraw, StatusModeInsetsTheTextAndDrawsASeparator) {
  const std::vector<int> plain = redInk("#", false, 0);
  ASSERT_GE(plain[0], 20);
  ASSERT_GE(plain[1], 30);
  const std::vector<int> indented = redInk("#", false, 10);
  EXPECT_EQ(indented[0], plain[0] + 10);
  EXPECT_EQ(indented[1], plain[1]);
  const std::vector<int> status = redInk("#", true, 10);
  // The indent of 10 plus an inset of 5 gives 15; downwards only the inset applies.
  EXPECT_EQ(status[0], plain[0] + 15);
  EXPECT_EQ(status[1], plain[1] + 5);
  EXPECT_TRUE(separatorSeen);
  const std::vector<int> twoLines = redInk("#\n#", false, 0);
  EXPECT_EQ(twoLines[3], plain[3] + 8);
}

TEST_F(LabelDraw, SeparatorIgnoresTheClipAndTheClipComesBack) {
  Raster raster(200, 100, al_map_rgb(255, 255, 255));
  T_Label label("", al_map_rgb(255, 0, 0));
  label.setWidth(100);
  label.setStatus(true);
  // The clip starts at y 35, below the band searched for the separator, so a draw that obeyed it
  // would leave no black there.
  vela::setClip(20, 35, 100, 20);
  label.draw(20, 30);
  EXPECT_GT(raster.count("0,0,0", 19, 28, 121, 31), 0);
  int cx = 0;
  int cy = 0;
  int cw = 0;
  int ch = 0;
  vela::getClip(&cx, &cy, &cw, &ch);
  EXPECT_EQ(std::vector<int>({cx, cy, cw, ch}), std::vector<int>({20, 35, 100, 20}));
}

}  // namespace
}  // namespace widgets_test
