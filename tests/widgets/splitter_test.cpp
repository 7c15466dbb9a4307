/*
 * Checks how a two-pane splitter divides its extent, drags its divider, forwards input to its
 * panes and draws. Each test builds a top-level splitter through makeSplitter; those that depend
 * on sizes lay it out by setting the screen size and asking the toolkit to resize. Input is then
 * given either straight to the splitter's handlers or as an event through the toolkit. Widgets
 * placed in the panes append to one shared log, so the order of its entries shows the order in
 * which the panes were served.
 */
#include "widgets/splitter.h"

#include <allegro5/allegro_primitives.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/general/general.h"
#include "widget_fixture.h"

namespace widgets_test {
namespace {

using ::testing::ElementsAre;

// Paints far beyond its own rectangle, so that only the pane's clip bounds it; logs the
// positions postDraw is called with.
class Fill : public vela::VelaWidget {
 public:
  Fill(ALLEGRO_COLOR c, Log* l) : colour(c), log(l) {}
  void draw(int, int) override { al_draw_filled_rectangle(-1000, -1000, 2000, 2000, colour); }
  void postDraw(int ax, int ay) override {
    log->push_back("postDraw " + std::to_string(ax) + "," + std::to_string(ay));
  }
  ALLEGRO_COLOR colour;
  Log* log;
};

class SplitterTest : public WidgetTest {
 protected:
  // A top-level splitter at (10, 20); its size is the screen size.
  T_Splitter* makeSplitter(int direction, bool resizable) {
    auto* s = new T_Splitter(direction);
    s->setResizable(resizable);
    s->setX(10);
    s->setY(20);
    vela::addWidget(s);
    return s;
  }
  static void layOut(int w, int h) {
    // The size has to be stored first, because resize(nullptr) is given none and lays out against
    // the screen size.
    vela::setScreenSize(w, h);
    vela::resize(nullptr);
  }
  static std::pair<int, int> positionOf(vela::VelaWidget* w) {
    int ax = 0;
    int ay = 0;
    vela::determineAbsolutePosition(w, &ax, &ay);
    return {ax, ay};
  }
  static bool registered(vela::VelaWidget* w) {
    // Compares pointers without following them, so it can be asked about a widget that was just
    // taken out.
    std::vector<vela::VelaWidget*>* reg = vela::getWidgets();
    return std::find(reg->begin(), reg->end(), w) != reg->end();
  }
  Log log;
};

// ---------------------------------------------------------------------------------------
// Sizes and layout

struct SizeRow {
  const char* name;
  int direction;
  bool resizable;
  int total;          // extent along the split axis at the first layout
  int first, second;  // setSplitSize arguments; ignored when splitRatio >= 0
  float splitRatio;   // >= 0: setSplitRatio(splitRatio, 1 - splitRatio) instead
  int laterTotal;     // > 0: lay out again at this extent
  // Floats, since a divider can leave an odd remainder: (100 - 5) / 2 is 47.5.
  float expFirst, expSecond, expRatio;
  // Whole pixels, with the fraction cut off: 47.5 + 5 = 52.5 gives 52.
  int expOffset;  // second pane's offset from the splitter along the axis
};

class SplitterSizes : public SplitterTest, public ::testing::WithParamInterface<SizeRow> {};

TEST_P(SplitterSizes, PaneSizesRatioAndSecondPaneOffset) {
  const SizeRow& row = GetParam();
  T_Splitter* s = makeSplitter(row.direction, row.resizable);
  // Varies the extent along the split axis and holds the other one at 400, which the last check of
  // this test relies on. Direction 0 stacks the panes, so the total is a height there and a width
  // otherwise.
  auto layOutAxis = [&](int total) {
    if (row.direction == 0) {
      layOut(400, total);
    } else {
      layOut(total, 400);
    }
  };
  // The split is set against this first extent; a later extent then shows what is kept, the pixels
  // of a fixed pane or the proportion of unfixed ones.
  layOutAxis(row.total);
  if (row.splitRatio >= 0) {
    s->setSplitRatio(row.splitRatio, 1 - row.splitRatio);
  } else {
    s->setSplitSize(row.first, row.second);
  }
  if (row.laterTotal > 0) layOutAxis(row.laterTotal);

  EXPECT_FLOAT_EQ(s->getFirstSize(), row.expFirst);
  EXPECT_FLOAT_EQ(s->getSecondSize(), row.expSecond);
  EXPECT_FLOAT_EQ(s->getRatio(), row.expRatio);
  // The first pane starts at the splitter's own corner in both directions, so only the second one
  // needs an expected offset.
  EXPECT_EQ(positionOf(s->getFirstPane()), std::make_pair(10, 20));
  const auto expected = row.direction == 0 ? std::make_pair(10, 20 + row.expOffset)
                                           : std::make_pair(10 + row.expOffset, 20);
  EXPECT_EQ(positionOf(s->getSecondPane()), expected);
  if (row.laterTotal > 0) {
    const bool stacked = row.direction == 0;
    // Pane widgets carry whole pixels. The rows that lay out twice all expect whole sizes, so the
    // casts lose nothing.
    EXPECT_EQ(stacked ? s->getFirstPane()->getHeight() : s->getFirstPane()->getWidth(),
              static_cast<int>(row.expFirst));
    EXPECT_EQ(stacked ? s->getSecondPane()->getHeight() : s->getSecondPane()->getWidth(),
              static_cast<int>(row.expSecond));
    EXPECT_EQ(stacked ? s->getFirstPane()->getWidth() : s->getFirstPane()->getHeight(), 400);
  }
}

// A divider takes 5 pixels before the rest is shared out. With a ratio of 0.25 a total of 805
// leaves 800, so the panes get 200 and 600 and the second starts at 205. A fixed pane keeps its
// pixels and the other takes the remainder: 51 of 800 leaves 749, and the ratio becomes 51 / 800.
// When both are fixed, 20 and 30 in 100, the first stays at 20 and the second is stretched to 80.
INSTANTIATE_TEST_SUITE_P(
    Splitter, SplitterSizes,
    ::testing::Values(
        SizeRow{"halves_without_divider", 0, false, 100, -1, -1, -1, 0, 50, 50, 0.5f, 50},
        SizeRow{"halves_with_divider", 0, true, 100, -1, -1, -1, 0, 47.5f, 47.5f, 0.5f, 52},
        SizeRow{"side_by_side_with_divider", 1, true, 100, -1, -1, -1, 0, 47.5f, 47.5f, 0.5f,
                52},
        SizeRow{"fixed_first_keeps_its_pixels", 0, false, 600, 51, -1, -1, 800, 51, 749,
                51.0f / 800, 51},
        SizeRow{"fixed_second_keeps_its_pixels", 0, false, 600, -1, 30, -1, 800, 770, 30,
                770.0f / 800, 770},
        SizeRow{"both_fixed_first_wins", 0, false, 100, 20, 30, -1, 100, 20, 80, 0.2f, 20},
        SizeRow{"unfixed_keeps_its_proportion", 0, true, 605, 0, 0, 0.25f, 805, 200, 600,
                0.25f, 205}),
    RowName());

TEST_F(SplitterTest, SplitSizeBeforeLayoutKeepsTheRatioUsable) {
  T_Splitter* s = makeSplitter(0, false);
  // Set before this test has asked for any layout. The ratio must come out of it usable, so that
  // 300 pixels without a divider still split into 150 and 150.
  s->setSplitSize(-1, -1);
  layOut(400, 300);
  EXPECT_FLOAT_EQ(s->getFirstSize(), 150);
  EXPECT_FLOAT_EQ(s->getSecondSize(), 150);
}

// ---------------------------------------------------------------------------------------
// Divider drag and hover

TEST_F(SplitterTest, DragRefusesPanesUnder32PixelsAndKeepsItsAnchor) {
  T_Splitter* s = makeSplitter(0, true);
  auto* top = new Recorder(&log, "first");
  s->addToFirstPane(top);
  layOut(400, 205);
  s->setSplitRatio(0.5f, 0.5f);  // 100 + 5 + 100; the divider covers y 120..124
  layOut(400, 205);

  // The press at y 122 with a first size of 100 is the anchor: a move to ay asks for 100 + (ay -
  // 122).
  s->mouseDown(5, 102, 15, 122, 1);
  ASSERT_TRUE(s->isDragging());
  // The pane hears the press too; dropping that entry leaves one entry for each step below.
  log.clear();

  struct Step {
    int ay;
    float expFirst;
    float expSecond;
  };
  // Each size is measured from the press: 54 asks for 100 - 68 = 32, and 190 for 100 + 68 = 168,
  // which leaves 32. A refused move must not shift the anchor; if the one to 53 did, the next step
  // would give 101 and not 32.
  const Step steps[] = {
      {53, 100, 100},   // first pane would be 31
      {54, 32, 168},    // 32 is accepted
      {191, 32, 168},   // second pane would be 31
      {190, 168, 32},   // 32 is accepted
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.ay);
    s->mouseMove(5, step.ay - 20, 15, step.ay);
    EXPECT_FLOAT_EQ(s->getFirstSize(), step.expFirst);
    EXPECT_FLOAT_EQ(s->getSecondSize(), step.expSecond);
    // The pane widget follows the drag at once, with no layout in between.
    EXPECT_EQ(s->getFirstPane()->getHeight(), static_cast<int>(step.expFirst));
  }
  EXPECT_FLOAT_EQ(s->getRatio(), 168.0f / 200);
  // While dragging the panes hear every move as (-1, -1).
  ASSERT_EQ(log.size(), 4u);
  // Position 0 means the entry begins with this text; the absolute position after it differs from
  // step to step. Refused moves are passed on as well, hence four entries.
  for (const std::string& entry : log) EXPECT_EQ(entry.find("first move -1,-1"), 0u) << entry;

  // Released off the splitter and with another button than the one pressed, which still ends the
  // drag.
  s->mouseUp(-1, -1, 400, 400, 3);
  EXPECT_FALSE(s->isDragging());
  // The dragged ratio outlives a new layout: 405 - 5 = 400, and 0.84 of that is 336.
  layOut(400, 405);
  EXPECT_FLOAT_EQ(s->getFirstSize(), 168.0f / 200 * 400);
}

struct BoundaryRow {
  const char* name;
  bool resizable;
  int total;
  // Complete log entries, compared in the order first pane, second pane.
  const char* expFirst;
  const char* expSecond;
  bool expDragging;
};

class SplitterBoundary : public SplitterTest, public ::testing::WithParamInterface<BoundaryRow> {};

TEST_P(SplitterBoundary, PointerExactlyAtFirstSize) {
  const BoundaryRow& row = GetParam();
  T_Splitter* s = makeSplitter(0, row.resizable);
  s->addToFirstPane(new Recorder(&log, "first"));
  s->addToSecondPane(new Recorder(&log, "second"));
  layOut(400, row.total);
  // The first pane now covers 0 to 49, so a pointer at 50 is on the first pixel after it. That
  // pixel belongs to the second pane, or to the divider when there is one.
  s->setSplitSize(50, -1);
  layOut(400, row.total);

  s->mouseDown(5, 50, 15, 70, 1);
  // Both panes hear the press with its true absolute position; a pane that is not hit gets (-1,
  // -1) as the relative one.
  EXPECT_THAT(log, ElementsAre(row.expFirst, row.expSecond));
  EXPECT_EQ(s->isDragging(), row.expDragging);
}

INSTANTIATE_TEST_SUITE_P(
    Splitter, SplitterBoundary,
    ::testing::Values(BoundaryRow{"no_divider_second_pane", false, 100, "first down -1,-1 @15,70 b1",
                                  "second down 5,0 @15,70 b1", false},
                      BoundaryRow{"divider_of_five", true, 105, "first down -1,-1 @15,70 b1",
                                  "second down -1,-1 @15,70 b1", true}),
    RowName());

TEST_F(SplitterTest, PointerPositionsForEachPaneSideBySide) {
  T_Splitter* s = makeSplitter(1, true);
  s->addToFirstPane(new Recorder(&log, "first"));
  s->addToSecondPane(new Recorder(&log, "second"));
  layOut(205, 300);  // 100 + 5 + 100
  // The second pane starts at 100 + 5 = 105, so x 130 becomes 25 there, while y 7 across the split
  // is passed on unchanged.
  s->mouseUp(130, 7, 140, 27, 1);
  s->mouseDown(-1, -1, 0, 0, 2);  // the broadcast form goes nowhere real
  EXPECT_THAT(log, ElementsAre("first up -1,-1 @140,27 b1", "second up 25,7 @140,27 b1",
                               "first down -1,-1 @0,0 b2", "second down -1,-1 @0,0 b2"));
}

struct CursorRow {
  const char* name;
  int direction;
  // With the splitter at (10, 20) and a first size of 50, the divider covers y 70 to 74 when
  // stacked and x 60 to 64 side by side.
  int ax, ay;  // a point on the divider
  int expCursor;
};

class SplitterCursor : public SplitterTest, public ::testing::WithParamInterface<CursorRow> {};

TEST_P(SplitterCursor, HoverSetsTheResizeCursorOnceAndGivesTheShellsBack) {
  const CursorRow& row = GetParam();
  T_Splitter* s = makeSplitter(row.direction, true);
  layOut(105, 105);
  s->setSplitSize(50, -1);
  layOut(105, 105);

  // The relative position is (0, 0) while the absolute one lies on the divider, so the hit has to
  // come from the absolute one. The repeated move must not set the cursor again.
  s->mouseMove(0, 0, row.ax, row.ay);
  s->mouseMove(0, 0, row.ax, row.ay);
  EXPECT_EQ(s->getCursor(), row.expCursor);
  s->mouseMove(-1, -1, 0, 0);
  s->mouseMove(-1, -1, 0, 0);
  EXPECT_EQ(s->getCursor(), 1);

  // Four moves may cause two native calls: one that sets the resize cursor on entering and one
  // that gives the shell's cursor back on leaving.
  const std::vector<UiCall> system = ui.calls("setSystemMouseCursor");
  ASSERT_EQ(system.size(), 1u);
  EXPECT_EQ(system[0].id, row.expCursor);
  EXPECT_EQ(ui.calls("setMouseCursor").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Splitter, SplitterCursor,
    ::testing::Values(CursorRow{"stacked_resize_n", 0, 15, 72, ALLEGRO_SYSTEM_MOUSE_CURSOR_RESIZE_N},
                      CursorRow{"side_by_side_resize_w", 1, 62, 25,
                                ALLEGRO_SYSTEM_MOUSE_CURSOR_RESIZE_W}),
    RowName());

TEST_F(SplitterTest, WithoutDividerNothingIsHitAndTheCursorStays) {
  T_Splitter* s = makeSplitter(0, false);
  layOut(100, 100);
  // Relative y 50 is where a divider would begin if there were one, as 100 pixels split into 50
  // and 50.
  s->mouseMove(5, 50, 15, 70);
  s->mouseDown(5, 50, 15, 70, 1);
  EXPECT_FALSE(s->isDragging());
  EXPECT_TRUE(ui.calls().empty());
}

// ---------------------------------------------------------------------------------------
// Wheel, keys, removal, drawing

TEST_F(SplitterTest, WheelIsPassedOnlyByANestedSplitter) {
  T_Splitter* outer = makeSplitter(0, false);
  outer->setX(0);
  outer->setY(0);
  auto* outerFirst = new Recorder(&log, "outerFirst");
  // The wheel arrives in a mouse-axes event that also carries a pointer position, so moves are
  // kept out of the log to leave the wheel entries alone in it.
  outerFirst->logMoves = false;
  outer->addToFirstPane(outerFirst);
  auto* inner = new T_Splitter(0);
  outer->addToSecondPane(inner);
  auto* innerFirst = new Recorder(&log, "innerFirst");
  innerFirst->logMoves = false;
  inner->addToFirstPane(innerFirst);
  layOut(400, 200);  // outer 100 + 100; inner (y 100..200) 50 + 50

  auto wheelAt = [](int px, int py) {
    ALLEGRO_EVENT event{};
    // In Allegro's event union this field and mouse.type share storage. The zeroed event leaves dw
    // at 0, as the expected entry shows.
    event.type = ALLEGRO_EVENT_MOUSE_AXES;
    event.mouse.type = ALLEGRO_EVENT_MOUSE_AXES;
    event.mouse.x = px;
    event.mouse.y = py;
    event.mouse.dz = 1;
    vela::handleEvent(&event);
  };
  wheelAt(5, 10);   // outer first pane: the outermost splitter drops the wheel
  EXPECT_TRUE(log.empty());
  wheelAt(5, 120);  // inner first pane
  EXPECT_THAT(log, ElementsAre("innerFirst scroll dz1 dw0"));
}

TEST_F(SplitterTest, KeyDownReachesBothPanesKeyCharOnlyTheSecond) {
  T_Splitter* s = makeSplitter(0, false);
  s->addToFirstPane(new Recorder(&log, "first"));
  s->addToSecondPane(new Recorder(&log, "second"));
  // No layout is needed, since keys are passed on without regard to a position. ALLEGRO_KEY_A has
  // the value 1, which is the number in the log.
  sendKey(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_A);
  sendKey(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_A);
  EXPECT_THAT(log, ElementsAre("first keyDown 1", "second keyDown 1", "second keyChar 1"));
}

TEST_F(SplitterTest, RemoveTakesBothPanesAndTheirContentsOut) {
  T_Splitter* s = makeSplitter(0, false);
  auto* a = new Recorder(&log);
  auto* b = new Recorder(&log);
  s->addToFirstPane(a);
  s->addToSecondPane(b);
  // Stands beside the splitter to show that remove() takes out the splitter's own widgets and does
  // not empty the whole list.
  auto* other = new Recorder(&log);
  vela::addWidget(other);

  s->remove();
  for (vela::VelaWidget* w : {static_cast<vela::VelaWidget*>(s), static_cast<vela::VelaWidget*>(
                                  s->getFirstPane()),
                              static_cast<vela::VelaWidget*>(s->getSecondPane()),
                              static_cast<vela::VelaWidget*>(a), static_cast<vela::VelaWidget*>(b)}) {
    EXPECT_FALSE(registered(w));
  }
  EXPECT_TRUE(registered(other));
  // remove() unregisters without freeing, so the test deletes each widget itself. The splitter
  // goes last because the panes are reached through it.
  delete a;
  delete b;
  delete s->getFirstPane();
  delete s->getSecondPane();
  delete s;
}

TEST_F(SplitterTest, DrawsPanesClippedAndTheDividerOverThem) {
  // Becomes the drawing target here, so it must exist before vela::draw() and stay alive until the
  // pixels are read.
  Raster raster(100, 105, al_map_rgb(255, 255, 255));
  T_Splitter* s = makeSplitter(0, true);
  // At the origin, splitter coordinates and raster coordinates are the same.
  s->setX(0);
  s->setY(0);
  s->addToFirstPane(new Fill(al_map_rgb(255, 0, 0), &log));
  s->addToSecondPane(new Fill(al_map_rgb(0, 0, 255), &log));
  layOut(100, 105);
  s->setSplitSize(50, -1);
  layOut(100, 105);

  vela::draw();
  EXPECT_EQ(raster.rgb(50, 0), "255,0,0");
  EXPECT_EQ(raster.rgb(50, 49), "255,0,0");
  // The rows between the panes, 50 to 54, have to be black although both fills reach far across
  // them, so the divider is painted after the panes.
  for (int row = 50; row < 55; row++) EXPECT_EQ(raster.rgb(50, row), "0,0,0") << row;
  EXPECT_EQ(raster.rgb(50, 55), "0,0,255");
  EXPECT_EQ(raster.rgb(99, 104), "0,0,255");

  // Each pane passes its own absolute position on, 0 and 50 + 5 = 55. The log must hold just these
  // two entries, so the draw above may not have added any.
  s->postDraw(0, 0);
  EXPECT_THAT(log, ElementsAre("postDraw 0,0", "postDraw 0,55"));
}

}  // namespace
}  // namespace widgets_test
