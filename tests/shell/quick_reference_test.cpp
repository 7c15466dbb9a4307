// The quick reference: its two columns, its size and place, opening and closing it through the
// loop, and the help font chosen by window size.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "shell/quick_reference.h"
#include "shell/window.h"
#include "shell_events.h"
#include "vela/vela.h"
#include "widgets/combobox.h"
#include "widgets/frame.h"
#include "widgets/label.h"
#include "widgets/splitter.h"
#include "widgets/titlebar.h"

namespace {

// Every line of `text`, the one after the last line break included.
std::vector<std::string> allLines(const std::string& text) {
  // Starting with one empty line means that text without a break gives one line and a final break
  // gives an empty last one: "a\n" becomes "a" and "".
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

// The expected keys and descriptions, row by row; a blank row is blank in both columns, which
// keeps the two texts level. The literals with \x92 are split in two because a hex escape takes in
// every hex digit after it, and F, 1, 2 and 0 are all hex digits.
const std::vector<std::pair<std::string, std::string>> kRows = {
    {"", ""},
    {"P", "Switch to the pencil tool (RMB to pick tile)"},
    {"F", "Switch to fill tool (Alt for clear fill, Ctrl for non-contiguous, RMB to test visible layers)"},
    {"C", "Switch to the clear tool (Shift clears all layers)"},
    {"S", "Switch to the solids tool"},
    {"K", "Switch to the clone tool"},
    {"V", "Switch to the layer mover tool"},
    {"M", "Switch to the macro tool"},
    {"R", "Start/stop recording a macro"},
    {"", ""},
    {"Q", "Switch to the marquee tool (Shift to add, Alt to subtract)"},
    {"W", "Switch to the magic wand tool (Shift to add, Alt to subtract, Ctrl for non-contiguous, RMB to test visible layers)"},
    {"Ctrl+A", "Select all"},
    {"Ctrl+D", "Select none"},
    {"Ctrl+Shift+I", "Invert selection"},
    {"Ctrl+C", "Copy (Shift for all layers)"},
    {"Ctrl+X", "Cut (Shift for all layers)"},
    {"Delete", "Delete (Shift for all layers)"},
    {"Ctrl+V", "Paste"},
    {"", ""},
    {"G", "Add a group (using marquee)"},
    {"Alt+G", "Delete a group (using marquee)"},
    {"", ""},
    {"T", "Toggle current layer drawing"},
    {"Ctrl+T", "Toggle current layer solids drawing"},
    {"", ""},
    {"F1\xE2\x86\x92" "F12", "Jump to layer/Toggle layer visibility"},
    {"1\xE2\x86\x92" "0", "Set the scale factor"},
    {"", ""},
    {"Ctrl+Left", "Insert a column at the cursor"},
    {"Ctrl+Right", "Insert a column after the cursor"},
    {"Alt+X", "Delete the column at the cursor"},
    {"Ctrl+Up", "Insert a row at the cursor"},
    {"Ctrl+Down", "Insert a row after the cursor"},
    {"Alt+Y", "Delete the row at the cursor"},
    {"Alt+Up", "Insert a layer before the current layer"},
    {"Alt+Down", "Insert a layer after the current layer"},
    {"Alt+L", "Delete the current layer"},
    {"", ""},
    {"Ctrl+N", "Start a new map"},
    {"Ctrl+O", "Open a map"},
    {"Ctrl+S", "Save the map"},
    {"Ctrl+Shift+S", "Save the map with a new name"},
    {"", ""},
    {"Ctrl+Z", "Undo"},
    {"Ctrl+Y", "Redo"},
    {"", ""},
    {"Enter", "Save a screenshot as PNG (Tilvane-Screenshot-####.png)"},
    {"", ""},
    {"", ""},
};

TEST(QuickReferenceText, TwoColumnsOfFiftyLinesSideBySide) {
  ASSERT_EQ(kRows.size(), 50u);
  std::vector<std::string> keys = allLines(quick_reference_keys());
  std::vector<std::string> descriptions = allLines(quick_reference_descriptions());
  // Both counts must hold before the loop, which indexes the two lists by the rows of kRows.
  ASSERT_EQ(keys.size(), 50u);
  ASSERT_EQ(descriptions.size(), 50u);
  for (size_t i = 0; i < kRows.size(); i++) {
    EXPECT_EQ(keys[i], kRows[i].first) << "keys line " << i;
    EXPECT_EQ(descriptions[i], kRows[i].second) << "descriptions line " << i;
  }
}

class QuickReferenceTest : public ShellEventsFixture {
 protected:
  // Opening and closing the panel queue changes to its menu item in global lists, so these are
  // emptied here to keep them out of the next test.
  void TearDown() override {
    enable_menu_items.clear();
    disable_menu_items.clear();
    ShellEventsFixture::TearDown();
  }

  // Looks for a change still waiting in the given list; whether it is an enable or a disable
  // depends on which list the caller passes.
  static bool queued(const std::vector<EnableDisableMenuItem>& list, int id) {
    return std::any_of(list.begin(), list.end(),
                       [id](const EnableDisableMenuItem& item) { return item.id == id; });
  }
  // The width in pixels of the longest line as drawn in the given font, from which the expected
  // panel width is built.
  static int widest(ALLEGRO_FONT* f, const char* text) {
    int w = 0;
    for (const std::string& line : allLines(text)) w = std::max(w, al_get_text_width(f, line.c_str()));
    return w;
  }
  // Ctrl goes down before H and comes up after it, so H arrives with Ctrl held and no key stays
  // down for the events that follow.
  void ctrlH() {
    send(shellKey(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_LCTRL));
    send(shellKey(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_H));
    send(shellKey(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_H));
    send(shellKey(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_LCTRL));
  }
};

TEST_F(QuickReferenceTest, SizeAndPlaceFollowTheHelpFont) {
  // The window size and the font are set before add_help, since the panel's size and place are
  // worked out from them when it opens.
  vela::setScreenSize(1920, 1080);
  help_font = font13;
  add_help();
  ASSERT_TRUE(quick_reference_open());
  int k = widest(font13, quick_reference_keys());
  int d = widest(font13, quick_reference_descriptions());
  int h = al_get_font_line_height(font13) * 51;
  // The left column takes its widest line plus 75 and the right one its widest line plus 45. With
  // k at 100 and d at 700, for example, the panel is 920 wide and its left edge is at 960 - 460 =
  // 500.
  int w = k + 75 + d + 45;
  EXPECT_EQ(quickRefFrame->getWidth(), w);
  EXPECT_EQ(quickRefFrame->getHeight(), h);
  EXPECT_EQ(quickRefFrame->getX(), 1920 / 2 - w / 2);
  // The top sits at three quarters of the centred offset, cut to a whole pixel and never above 0.
  // A line height of 15, for example, gives h = 765, an offset of 540 - 382 = 158 and a top of
  // 118.
  EXPECT_EQ(quickRefFrame->getY(), std::max(0, static_cast<int>((1080 / 2 - h / 2) * 0.75)));
  EXPECT_EQ(quickRefFrame->getChild(), quickRefSplitter);
  EXPECT_EQ(quickRefSplitter->getFirstSize(), 28);
  EXPECT_EQ(quickRefSplitter->getFirstPane()->getChild(), quickRefTitlebar);
  EXPECT_EQ(quickRefSplitter->getSecondPane()->getChild(), quickRefBottomSplitter);
  EXPECT_EQ(quickRefBottomSplitter->getFirstSize(), k + 75);
  EXPECT_EQ(quickRefBottomSplitter->getFirstPane()->getChild(), quickRefContent1);
  EXPECT_EQ(quickRefBottomSplitter->getSecondPane()->getChild(), quickRefContent2);
  EXPECT_EQ(quickRefContent1->getFont(), font13);
  EXPECT_EQ(quickRefContent2->getFont(), font13);
  // The text ends with two empty rows and only the last is dropped, hence 49 lines and not 48.
  EXPECT_EQ(quickRefContent1->getLines().size(), 49u) << "the label drops the empty last line";
  EXPECT_TRUE(queued(disable_menu_items, HELP_QUICK_REFERENCE_ID));
}

TEST_F(QuickReferenceTest, TopStaysOnTheScreenLeftEdgeMayNot) {
  vela::setScreenSize(960, 540);
  add_help();  // the 16-pixel font: taller and wider than the window
  ASSERT_TRUE(quick_reference_open());
  EXPECT_EQ(quickRefFrame->getY(), 0);
  EXPECT_EQ(quickRefFrame->getX(), 480 - quickRefFrame->getWidth() / 2);
  // This needs a panel at least 962 pixels wide: 480 - 962 / 2 is -1, and unlike the top it is not
  // raised to 0.
  EXPECT_LT(quickRefFrame->getX(), 0);
}

TEST_F(QuickReferenceTest, CtrlHWhileOpenChangesNothing) {
  ctrlH();
  ASSERT_TRUE(quick_reference_open());
  T_Frame* frame = quickRefFrame;
  // The widget count would show a second panel added beside the first, which the frame's pointer
  // and position alone might not.
  size_t widgets = vela::getWidgets()->size();
  float x = frame->getX();
  ctrlH();
  EXPECT_EQ(quickRefFrame, frame);
  EXPECT_EQ(vela::getWidgets()->size(), widgets);
  EXPECT_EQ(quickRefFrame->getX(), x);
}

TEST_F(QuickReferenceTest, AClickOutsideClosesItAndDoesNothingElse) {
  help_font = font9;  // a panel that leaves the layer list's left end free
  add_help();
  // The press at x = 100 is outside the panel only if the panel starts further right.
  ASSERT_GT(quickRefFrame->getX(), 100);
  size_t widgetsOpen = vela::getWidgets()->size();
  send(shellPress(100, 60));
  EXPECT_FALSE(quick_reference_open());
  EXPECT_FALSE(layerCombo->isOpen()) << "the click went no further";
  EXPECT_EQ(quickRefTitlebar, nullptr);
  EXPECT_EQ(quickRefContent1, nullptr);
  EXPECT_LT(vela::getWidgets()->size(), widgetsOpen);
  EXPECT_TRUE(queued(enable_menu_items, HELP_QUICK_REFERENCE_ID));
  // The same press now opens the layer list, which proves that the point lies on it and that the
  // first press was used up by closing the panel.
  send(shellPress(100, 60));
  EXPECT_TRUE(layerCombo->isOpen()) << "the same click with the panel closed";
}

TEST_F(QuickReferenceTest, AClickOnThePanelKeepsItOpen) {
  add_help();
  // A point 100 pixels in from the panel's top left corner; the position is read from the frame
  // because it depends on the font and window size.
  send(shellPress(static_cast<int>(quickRefFrame->getX()) + 100,
                  static_cast<int>(quickRefFrame->getY()) + 100));
  EXPECT_TRUE(quick_reference_open());
}

TEST_F(QuickReferenceTest, EscapeAndTheCrossClose) {
  add_help();
  sendKey(ALLEGRO_KEY_ESCAPE);
  EXPECT_FALSE(quick_reference_open()) << "Escape";
  // Escape has closed the panel, so it is opened afresh to try the cross.
  add_help();
  int right = static_cast<int>(quickRefFrame->getX()) + quickRefFrame->getWidth();
  // The cross is aimed at from the right edge, as the panel's width varies with the font; 12
  // pixels down is within the 28 given to the title bar.
  send(shellPress(right - 15, static_cast<int>(quickRefFrame->getY()) + 12));
  EXPECT_FALSE(quick_reference_open()) << "the cross";
}

TEST_F(QuickReferenceTest, AWindowResizeReopensItForTheNewSize) {
  vela::setScreenSize(1280, 800);
  // 1280 by 800 meets the limits of 1200 by 700 but not those of 1900 by 900, so the panel first
  // opens with font13.
  choose_help_font();
  add_help();
  ASSERT_EQ(quickRefContent1->getFont(), font13);
  // The new size is set before the event is sent, because the font chosen during the resize
  // depends on it.
  vela::setScreenSize(1920, 1080);
  send(shellEvent(ALLEGRO_EVENT_DISPLAY_RESIZE));
  ASSERT_TRUE(quick_reference_open());
  EXPECT_EQ(help_font, font16);
  // The label's own font is checked as well as help_font: changing the global alone would leave
  // the open panel at its old size.
  EXPECT_EQ(quickRefContent1->getFont(), font16);
  EXPECT_EQ(quickRefFrame->getHeight(), al_get_font_line_height(font16) * 51);
  EXPECT_EQ(quickRefFrame->getX(), 960 - quickRefFrame->getWidth() / 2);
}

// One window size and the font expected for it; the name becomes part of the test's name.
struct FontRow {
  const char* name;
  int w, h;
  int size;  // 16, 13 or 9
};

// Adds the font rows as parameters to the quick reference fixture, so each row runs as a test with
// its own setup and teardown.
class HelpFont : public QuickReferenceTest, public ::testing::WithParamInterface<FontRow> {};

TEST_P(HelpFont, ByWindowSize) {
  vela::setScreenSize(GetParam().w, GetParam().h);
  // Cleared first, so that a font left from earlier cannot pass for the one chosen here.
  help_font = nullptr;
  choose_help_font();
  ALLEGRO_FONT* expected = GetParam().size == 16 ? font16 : GetParam().size == 13 ? font13 : font9;
  EXPECT_EQ(help_font, expected);
}

// The rows stand on both sides of each limit: 1900 by 900 still gets 16 while a width of 1899 or a
// height of 899 gets 13, and 1200 by 700 still gets 13 while 1199 or 699 gets 9. Width and height
// must both reach a limit, so 1920 by 699 gets 9 in spite of its width.
INSTANTIATE_TEST_SUITE_P(QuickReference, HelpFont,
                         ::testing::Values(FontRow{"full_hd", 1920, 1080, 16},
                                           FontRow{"big_at_its_limits", 1900, 900, 16},
                                           FontRow{"narrower", 1899, 1080, 13},
                                           FontRow{"lower", 1920, 899, 13},
                                           FontRow{"laptop", 1280, 800, 13},
                                           FontRow{"small_at_its_limits", 1200, 700, 13},
                                           FontRow{"wide_but_low", 1920, 699, 9},
                                           FontRow{"narrow_but_high", 1199, 1080, 9},
                                           FontRow{"minimum_window", 960, 540, 9}),
                         [](const ::testing::TestParamInfo<FontRow>& row) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // needs each name to be unique, which a new row has to respect.
                           return std::string(row.param.name);
                         });

}  // namespace
