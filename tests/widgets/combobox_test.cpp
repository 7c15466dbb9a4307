/*
 * Checks a drop-down chooser by sending pointer input through the splitter that holds it and
 * reading back its state and its drawn pixels. The fixture builds a fixed geometry, so tests name
 * absolute window positions and let press and moveTo turn them into splitter-local ones. A choice
 * comes back through a plain function that appends to a vector shared by the tests, which SetUp
 * empties. Time comes from a test clock that has to be advanced by hand, because presses that
 * follow too closely are dropped. Tests of list rows fill in entries and selection first and open
 * afterwards, since opening decides which entry is shown on top.
 */
#include "widgets/combobox.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/general/clock.h"
#include "widget_fixture.h"
#include "widgets/splitter.h"

namespace widgets_test {
namespace {

using ::testing::ElementsAre;

// At namespace scope because the callback is a bare function with no context argument; SetUp
// clears it so choices do not leak from one test into the next.
std::vector<int> chosen;
void recordChoice(int index) { chosen.push_back(index); }

const ALLEGRO_COLOR kBox = al_map_rgb(0, 216, 255);
const ALLEGRO_COLOR kText = al_map_rgb(0, 0, 0);
const ALLEGRO_COLOR kHover = al_map_rgb(0, 162, 191);

// The chooser alone in the first pane of a top-level splitter at (10, 20), 28 pixels high
// while closed; pointer input reaches it through the splitter, as in the window.
class ComboboxTest : public WidgetTest {
 protected:
  // The base fixture goes first, and the font is set before widgets are built and laid out. The
  // second resize is needed after setSplitSize, so that the layout is run again with the 28-pixel
  // first pane.
  void SetUp() override {
    WidgetTest::SetUp();
    chosen.clear();
    builtin = al_create_builtin_font();
    ASSERT_NE(builtin, nullptr);
    vela::setFont(builtin);
    splitter = new T_Splitter(0);
    splitter->setX(10);
    splitter->setY(20);
    vela::addWidget(splitter);
    // The 7 is the largest number of entries shown at once; a longer list has to be scrolled.
    combo = new T_Combobox(7, kBox, kText, kHover);
    combo->set_callback(recordChoice);
    splitter->addToFirstPane(combo);
    vela::resize(nullptr);
    splitter->setSplitSize(28, -1);
    vela::resize(nullptr);
  }
  void TearDown() override {
    // The base teardown runs while the font still exists; the font that vela::setFont was given is
    // destroyed last.
    WidgetTest::TearDown();
    al_destroy_font(builtin);
  }
  // Absolute positions; each press comes a tenth of a second after the previous one.
  void press(int ax, int ay, int button = 1) {
    // A tenth of a second is twice the 50 ms guard, so a press sent through this helper is not
    // dropped for coming too early.
    timing::advanceTestClock(0.1);
    splitter->mouseDown(ax - 10, ay - 20, ax, ay, button);
  }
  void moveTo(int ax, int ay) { splitter->mouseMove(ax - 10, ay - 20, ax, ay); }
  // Top of shown row r (0 the top arrow row), absolute.
  static int rowTop(int r) { return 20 + 28 * r; }
  // Row 0 lies where the closed chooser was, so the press also leaves the pointer on the top arrow
  // row. A failed ASSERT here returns from open() only; the calling test carries on.
  void open() {
    press(30, 30);
    ASSERT_TRUE(combo->isOpen());
  }

  ALLEGRO_FONT* builtin = nullptr;
  T_Splitter* splitter = nullptr;
  T_Combobox* combo = nullptr;
};

// expTop is the index of the first entry shown after opening.
struct OpenRow {
  const char* name;
  int entries, selected, expTop;
};

class ComboboxOpen : public ComboboxTest, public ::testing::WithParamInterface<OpenRow> {};

// The top entry is the selection minus 3, held within 0 and entries minus shown rows. With 12
// entries, selection 10 gives 7, cut to 12 - 7 = 5; selection 3 gives exactly 0.
TEST_P(ComboboxOpen, GrowsItsPaneAndCentresTheSelection) {
  combo->setNumItems(GetParam().entries);
  combo->setSelected(GetParam().selected);
  open();
  const int n = std::min(GetParam().entries, 7);
  EXPECT_EQ(combo->getShow(), n);
  EXPECT_EQ(combo->getTop(), GetParam().expTop);
  EXPECT_EQ(combo->getHover(), -1);
  // The 56 is two arrow rows of 28 pixels. Seven entries give 196 + 56 = 252, three give 84 + 56 =
  // 140; pane and chooser must agree.
  EXPECT_FLOAT_EQ(splitter->getFirstSize(), 28.0f * n + 56);
  EXPECT_EQ(combo->getHeight(), 28 * n + 56);
  EXPECT_TRUE(chosen.empty());
}

INSTANTIATE_TEST_SUITE_P(Combobox, ComboboxOpen,
                         ::testing::Values(OpenRow{"twelve_selected_10", 12, 10, 5},
                                           OpenRow{"twelve_selected_3", 12, 3, 0},
                                           OpenRow{"twelve_selected_8", 12, 8, 5},
                                           OpenRow{"twelve_selected_9", 12, 9, 5},
                                           OpenRow{"twelve_selected_0", 12, 0, 0},
                                           OpenRow{"three_selected_2", 3, 2, 0}),
                         RowName());

// expIndex is a shown row counted from 0, or a code: -1 for the top arrow row, -2 for the bottom
// one, -4 for outside.
struct IndexRow {
  const char* name;
  int ax, ay, expIndex;
};

class ComboboxIndex : public ComboboxTest, public ::testing::WithParamInterface<IndexRow> {};

// Twelve entries, seven shown: the list is 800 wide and 252 high from (10, 20).
TEST_P(ComboboxIndex, RowUnderAWindowPosition) {
  // The chooser stays closed here, yet getIndex already answers with the geometry of the open
  // list.
  combo->setNumItems(12);
  EXPECT_EQ(combo->getIndex(GetParam().ax, GetParam().ay), GetParam().expIndex);
}

// The bounds differ by axis: x 810, one past the 800-pixel width, still counts as inside, while y
// 272 (20 + 252) is already outside. The bottom arrow row starts at 20 + 28 * 8 = 244.
INSTANTIATE_TEST_SUITE_P(Combobox, ComboboxIndex,
                         ::testing::Values(IndexRow{"top_left", 10, 20, -1},
                                           IndexRow{"left_of_it", 9, 30, -4},
                                           IndexRow{"above_it", 10, 19, -4},
                                           IndexRow{"first_entry", 10, 48, 0},
                                           IndexRow{"last_entry", 10, 243, 6},
                                           IndexRow{"bottom_arrow", 10, 244, -2},
                                           IndexRow{"bottom_arrow_last_pixel", 10, 271, -2},
                                           IndexRow{"bottom_edge", 10, 272, -4},
                                           IndexRow{"right_edge", 810, 30, -1},
                                           IndexRow{"right_of_it", 811, 30, -4}),
                         RowName());

// With three entries all of them fit, so the arrows in rows 0 and 4 have nothing to scroll;
// pressing them must neither close the list nor move it.
TEST_F(ComboboxTest, ArrowsScrollOnlyWhileThereIsMore) {
  combo->setNumItems(3);
  open();
  press(400, rowTop(0) + 5);
  press(400, rowTop(4) + 5);
  EXPECT_TRUE(combo->isOpen());
  EXPECT_EQ(combo->getTop(), 0);

  combo->close_combo();
  combo->setNumItems(12);
  combo->setSelected(10);
  open();
  ASSERT_EQ(combo->getTop(), 5);
  press(400, rowTop(8) + 5);  // bottom arrow: already at the end
  EXPECT_EQ(combo->getTop(), 5);
  // Two presses on the top arrow take the top from 5 to 3, one on the bottom arrow brings it to 4;
  // an arrow press moves by a single entry.
  press(400, rowTop(0) + 5);
  press(400, rowTop(0) + 5);
  EXPECT_EQ(combo->getTop(), 3);
  press(400, rowTop(8) + 5);
  EXPECT_EQ(combo->getTop(), 4);
  EXPECT_TRUE(combo->isOpen());
  EXPECT_TRUE(chosen.empty());
}

// The callback receives the index in the whole list, not the shown row. Reopening with 7 selected
// puts 7 - 3 = 4 on top, so row 4 is entry 7 again, and choosing it still calls back.
TEST_F(ComboboxTest, ChoosingAnEntryCallsBackAndCloses) {
  combo->setNumItems(12);
  combo->setSelected(10);
  open();
  press(400, rowTop(3) + 5);  // the third shown entry: 5 + 2
  EXPECT_FALSE(combo->isOpen());
  EXPECT_EQ(combo->getSelected(), 7);
  EXPECT_EQ(combo->getHover(), -4);
  EXPECT_FLOAT_EQ(splitter->getFirstSize(), 28);
  EXPECT_EQ(combo->getHeight(), 28);

  open();
  ASSERT_EQ(combo->getTop(), 4);
  press(400, rowTop(4) + 5);  // the selected one again
  EXPECT_THAT(chosen, ElementsAre(7, 7));
}

TEST_F(ComboboxTest, APressAtTheBottomEdgeClosesWithoutAChoice) {
  combo->setNumItems(12);
  combo->setSelected(4);
  open();
  press(400, rowTop(9) - 1);  // last pixel row of the bottom arrow row
  EXPECT_TRUE(combo->isOpen());
  press(400, rowTop(9));  // 28 * 7 + 56 below the top: outside
  EXPECT_FALSE(combo->isOpen());
  EXPECT_EQ(combo->getSelected(), 4);
  EXPECT_TRUE(chosen.empty());
  EXPECT_FLOAT_EQ(splitter->getFirstSize(), 28);
}

// Calls mouseDown directly, since press() would advance the clock past the guard. The early press
// at 40 ms must not restart the guard either, or the one at 60 ms would be dropped. Position y 80
// is 60 below the top, in row 2, which is entry 1.
TEST_F(ComboboxTest, PressesCloserThanFiftyMillisecondsAreIgnored) {
  combo->setNumItems(12);
  open();
  timing::advanceTestClock(0.04);
  splitter->mouseDown(390, 60, 400, 80, 1);
  EXPECT_TRUE(combo->isOpen());
  timing::advanceTestClock(0.02);
  splitter->mouseDown(390, 60, 400, 80, 2);  // only button 1 counts, and it sets no guard
  EXPECT_TRUE(combo->isOpen());
  splitter->mouseDown(390, 60, 400, 80, 1);
  EXPECT_FALSE(combo->isOpen());
  EXPECT_THAT(chosen, ElementsAre(1));
}

TEST_F(ComboboxTest, EntriesAndSelection) {
  // The selection is set while there are no entries and stays 9 with four of them: setNumItems
  // does not clamp it.
  combo->setSelected(9);
  combo->setNumItems(4);
  EXPECT_THAT(combo->getValues(), ElementsAre("Layer 0", "Layer 1", "Layer 2", "Layer 3"));
  EXPECT_EQ(combo->getSelected(), 9);
  combo->clearValues();
  combo->addValue("tiles0.png");
  EXPECT_THAT(combo->getValues(), ElementsAre("tiles0.png"));
  EXPECT_EQ(combo->getShow(), 1);
  // A maximum of -1 selects the default of five shown entries.
  T_Combobox defaults(-1, kBox, kText, kHover);
  defaults.setNumItems(9);
  EXPECT_EQ(defaults.getShow(), 5);
}

// While closed, hover is -3 over the chooser and -4 away from it. Once open, the top is 5, so row
// 2 reports entry 5 + 1 = 6, an index in the whole list.
TEST_F(ComboboxTest, HoverTracksThePointer) {
  combo->setNumItems(12);
  moveTo(30, 30);
  EXPECT_EQ(combo->getHover(), -3);
  moveTo(30, 300);  // below the chooser's pane: heard as (-1, -1)
  EXPECT_EQ(combo->getHover(), -4);
  combo->setSelected(10);
  open();
  moveTo(30, rowTop(2) + 3);
  EXPECT_EQ(combo->getHover(), 6);
  moveTo(30, rowTop(8) + 3);
  EXPECT_EQ(combo->getHover(), -2);
}

TEST_F(ComboboxTest, OpensAboveItsNeighbours) {
  auto* neighbour = new Recorder(nullptr);
  vela::addWidget(neighbour);
  open();
  std::vector<vela::VelaWidget*>* reg = vela::getWidgets();
  // Both searches run over the same registry vector, so the iterators compare by position: greater
  // means later in the registry.
  const auto at = [&](vela::VelaWidget* w) { return std::find(reg->begin(), reg->end(), w); };
  EXPECT_GT(at(splitter), at(neighbour));
}

TEST_F(ComboboxTest, WorksOutsideASplitter) {
  auto* lone = new T_Combobox(7, kBox, kText, kHover);
  vela::addWidget(lone);
  lone->setWidth(100);
  lone->setNumItems(2);
  // The press does not go through press(), so the clock is moved here to clear the guard.
  timing::advanceTestClock(1);
  lone->mouseDown(5, 5, 5, 5, 1);
  EXPECT_TRUE(lone->isOpen());
  EXPECT_EQ(lone->getHeight(), 28 * 2 + 56);
  lone->close_combo();
  EXPECT_EQ(lone->getHeight(), 28);
}

// ---------------------------------------------------------------------------------------
// Drawing

TEST_F(ComboboxTest, ClosedShowsTheSelectionAndBothArrows) {
  // The sample at x 795 is 10 + 800 - 15, and the text box from y 24 to 31 covers the eight pixel
  // rows of the builtin font.
  Raster raster(820, 100, al_map_rgb(255, 255, 255));
  combo->setNumItems(3);
  combo->setSelected(1);
  combo->draw(10, 20);
  EXPECT_EQ(raster.rgb(12, 22), rgb(kBox));
  EXPECT_EQ(raster.rgb(795, 28), "0,0,0");    // up arrow around x + W - 15
  EXPECT_EQ(raster.rgb(795, 39), "0,0,0");    // down arrow
  EXPECT_GT(raster.count("0,0,0", 14, 24, 70, 31), 0);  // "Layer 1"
  moveTo(30, 30);
  combo->draw(10, 20);
  EXPECT_EQ(raster.rgb(12, 22), rgb(kHover));

  T_Combobox narrow(7, kBox, kText, kHover);
  narrow.setWidth(100);
  narrow.draw(0, 60);
  EXPECT_EQ(raster.rgb(100, 62), rgb(kBox));  // rows reach one pixel beyond the width
  EXPECT_EQ(raster.rgb(101, 62), "255,255,255");
}

TEST_F(ComboboxTest, OpenListIsDrawnPastTheClipWithDeadArrowsInHoverColour) {
  Raster raster(820, 400, al_map_rgb(255, 255, 255));
  combo->setNumItems(3);
  open();
  // The clip is cut to the closed chooser's 28 pixels, while the open list is 140 high; drawing
  // has to lift the clip to show the rest and put it back afterwards, as the last check confirms.
  vela::setClip(10, 20, 800, 28);
  combo->draw(10, 20);
  EXPECT_EQ(raster.rgb(15, 22), "0,39,255");  // the top arrow row is under the pointer
  EXPECT_EQ(raster.rgb(410, 37), rgb(kHover));
  EXPECT_EQ(raster.rgb(15, rowTop(4) + 2), rgb(kBox));
  EXPECT_EQ(raster.rgb(410, rowTop(4) + 11), rgb(kHover));
  int cx = 0;
  int cy = 0;
  int cw = 0;
  int ch = 0;
  vela::getClip(&cx, &cy, &cw, &ch);
  EXPECT_EQ(std::vector<int>({cx, cy, cw, ch}), std::vector<int>({10, 20, 800, 28}));
}

TEST_F(ComboboxTest, OpenListMarksSelectionAndHoverAndLiveArrows) {
  Raster raster(820, 400, al_map_rgb(255, 255, 255));
  combo->setNumItems(12);
  combo->setSelected(7);
  // Selection 7 puts entry 4 on top, so row r shows entry 3 + r: row 3 is entry 6, row 4 the
  // selected 7, row 5 the hovered 8. Top 4 lies between 0 and 5, so both arrows are live.
  open();  // entries 4 to 10
  moveTo(30, rowTop(5) + 3);  // entry 8
  combo->draw(10, 20);
  EXPECT_EQ(raster.rgb(410, 37), "0,0,0");                  // more above
  EXPECT_EQ(raster.rgb(410, rowTop(8) + 11), "0,0,0");      // more below
  // "*Layer 7" has an eighth character, "Layer 6" has not.
  EXPECT_GT(raster.count("0,0,0", 70, rowTop(4) + 4, 77, rowTop(4) + 11), 0);
  // Builtin characters are 8 pixels wide and the text starts at x 14, so an eighth character would
  // fill x 70 to 77.
  EXPECT_EQ(raster.count("0,0,0", 70, rowTop(3) + 4, 77, rowTop(3) + 11), 0);
  EXPECT_EQ(raster.rgb(12, rowTop(5) + 1), rgb(kHover));
  EXPECT_GT(raster.count("255,255,255", 14, rowTop(5) + 4, 70, rowTop(5) + 11), 0);
  EXPECT_EQ(raster.rgb(12, rowTop(6) + 1), rgb(kBox));
}

}  // namespace
}  // namespace widgets_test
