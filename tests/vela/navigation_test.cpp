// Directional focus navigation and the timed repeat of held joystick buttons and pushes.
#include <algorithm>

#include "probe.h"
#include "shell/general/clock.h"

namespace vela_test {
namespace {

using vela::VelaWidget;

struct Candidate {
  const char* name;
  float x, y, w, h;
  // Rows may leave this out; a false value checks that a nearer widget is passed over.
  bool focusable = true;
};

struct DirectionRow {
  const char* name;
  float wx, wy;  // the focussed widget's position; it is 20 x 20
  int dx, dy;
  std::vector<Candidate> candidates;  // registered in this order after the focussed widget
  const char* expected;               // "" for none
};

class VelaDirection : public VelaTest, public ::testing::WithParamInterface<DirectionRow> {};

TEST_P(VelaDirection, PicksTheWidgetInDirection) {
  const DirectionRow& row = GetParam();
  Probe* w = add("W", row.wx, row.wy, 20, 20);
  w->focusable = true;
  // Registration order follows the row, which matters because ties go to the earlier widget.
  for (const Candidate& c : row.candidates) add(c.name, c.x, c.y, c.w, c.h)->focusable = c.focusable;
  VelaWidget* got = vela::getWidgetInDirection(w, row.dx, row.dy);
  // The cast holds because the widgets registered here are all Probes. A null result is compared
  // as the empty name.
  EXPECT_EQ(got == nullptr ? "" : static_cast<Probe*>(got)->name, row.expected);
}

// W spans 100 to 120 on both axes, and its strip is that span extended in the direction asked.
// Inside the strip the nearest edge wins, so R2 at 130 beats R1 at 150. A second search runs when
// the strip is empty: the nearest row counts first, then the horizontal distance. D3 is 50 away
// sideways but in row 400, so it loses to the row at 300, where D2 at 60 beats D1 at 100. In the
// full tie both are 70 away.
INSTANTIATE_TEST_SUITE_P(
    Vela, VelaDirection,
    ::testing::Values(
        DirectionRow{"RightNearestLeftEdgeInStrip", 100, 100, 1, 0,
                     {{"R1", 150, 105, 10, 10}, {"R2", 130, 95, 10, 10}, {"R3", 170, 110, 10, 10}},
                     "R2"},
        DirectionRow{"StripTieEarlierWins", 100, 100, 1, 0,
                     {{"T1", 140, 110, 10, 10}, {"T2", 140, 100, 10, 10}}, "T1"},
        DirectionRow{"OverlappingWIsStillCandidate", 100, 100, 1, 0,
                     {{"R", 130, 100, 10, 10}, {"O", 115, 100, 20, 20}}, "O"},
        DirectionRow{"NonFocusableSkipped", 100, 100, 1, 0,
                     {{"N", 125, 100, 10, 10, false}, {"R", 160, 100, 10, 10}}, "R"},
        DirectionRow{"LeftStrip", 100, 100, -1, 0,
                     {{"L1", 50, 100, 10, 10}, {"L2", 80, 110, 10, 10}}, "L2"},
        DirectionRow{"UpStrip", 100, 100, 0, -1,
                     {{"U1", 105, 40, 10, 10}, {"U2", 100, 70, 10, 10}}, "U2"},
        DirectionRow{"AboveStripFoundBySecondSearch", 100, 100, 1, 0,
                     {{"U", 130, 50, 10, 10}}, "U"},
        DirectionRow{"StripBeatsNearerWidgetOutsideIt", 100, 100, 1, 0,
                     {{"U", 125, 70, 10, 10}, {"F", 400, 110, 10, 10}}, "F"},
        DirectionRow{"SecondSearchNearestRowThenHorizontal", 100, 100, 0, 1,
                     {{"D3", 150, 400, 20, 20}, {"D1", 200, 300, 20, 20}, {"D2", 40, 300, 20, 20}},
                     "D2"},
        DirectionRow{"SecondSearchFullTieFirstRegistered", 100, 100, 0, 1,
                     {{"D1", 170, 300, 20, 20}, {"D2", 30, 300, 20, 20}}, "D1"},
        DirectionRow{"LeftFromScreenEdgeFindsNothing", 0, 100, -1, 0,
                     {{"R", 100, 100, 10, 10}, {"D", 0, 300, 10, 10}}, ""},
        DirectionRow{"NotADirection", 100, 100, 1, 1, {{"R", 130, 100, 10, 10}}, ""}),
    RowName{});

// Appends one inner widget that is registered nowhere and does not accept focus.
class Offering : public Probe {
 public:
  using Probe::Probe;
  // Must be set before a search, since the pointer is offered as it stands. It is not owned.
  VelaWidget* inner = nullptr;
  void addCollidingChildrenToVector(std::vector<VelaWidget*>& out, VelaWidget*, int, int, int,
                                    int) override {
    out.push_back(inner);
  }
};

using VelaNavigation = VelaTest;

TEST_F(VelaNavigation, ContainerOfferedWidgetsAreCandidatesWithoutTests) {
  Probe* w = add("W", 100, 100, 20, 20);
  w->focusable = true;
  add("R", 130, 100, 10, 10)->focusable = true;
  Probe inner("I", &log, 125, 100, 5, 5);
  auto* offering = new Offering("C", &log, 500, 500, 10, 10);
  offering->inner = &inner;
  vela::addWidget(offering);
  // The inner widget at 125 beats R at 130 although it is not registered and does not accept
  // focus: what a container offers is taken without those tests. The container itself lies far off
  // at (500, 500).
  EXPECT_EQ(vela::getWidgetInDirection(w, 1, 0), &inner);
}

TEST_F(VelaNavigation, ArrowKeyAtScreenEdgeLeavesFocus) {
  Probe* w = add("W", 0, 100, 20, 20);
  // W sits at x = 0, so nothing can lie to its left; R on the right must not be picked instead.
  w->focusable = true;
  add("R", 100, 100, 20, 20)->focusable = true;
  vela::setFocus(w);
  send(keyEvent(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_LEFT));
  EXPECT_EQ(vela::getFocussedWidget(), w);
  send(keyEvent(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_A));  // not an arrow
  EXPECT_EQ(vela::getFocussedWidget(), w);
  // Comparing the focus alone would miss a focus that was dropped and given back; the count rules
  // that out.
  EXPECT_EQ(std::count(log.begin(), log.end(), "W.losingFocus()"), 0);
}

TEST_F(VelaNavigation, JoyAxisStepNeedsHalfDeflectionAndAnUnconsumedRepeat) {
  Probe* left = add("L", 50, 100, 20, 20);
  Probe* w = add("W", 100, 100, 20, 20);
  Probe* below = add("D", 100, 200, 20, 20);
  for (Probe* p : {left, w, below}) p->focusable = true;
  vela::setFocus(w);

  // 0.4 is below half, so the repeat is delivered but takes no step. The sign gives the direction,
  // as -0.6 moves left, and exactly 0.5 is enough.
  vela::handleJoyAxisRepeat(0, 0.4f);
  EXPECT_EQ(vela::getFocussedWidget(), w);
  vela::handleJoyAxisRepeat(0, -0.6f);
  EXPECT_EQ(vela::getFocussedWidget(), left);
  vela::setFocus(w);
  vela::handleJoyAxisRepeat(3, 0.5f);  // any axis but 0 is vertical
  EXPECT_EQ(vela::getFocussedWidget(), below);

  vela::setFocus(w);
  // L is registered first, so its consuming the repeat blocks the step and also keeps the call
  // from D, whose log below has no entry for axis 1.
  left->eatsAxisRepeat = true;
  vela::handleJoyAxisRepeat(1, 1.0f);
  EXPECT_EQ(vela::getFocussedWidget(), w);
  EXPECT_EQ(callsOf("D"), (Log{"D.joyAxisRepeat(0,0,0.4)", "D.joyAxisRepeat(0,0,-0.6)",
                               "D.joyAxisRepeat(0,3,0.5)", "D.gainingFocus()"}));
}

TEST_F(VelaNavigation, HeldButtonRepeatsAfterFirstDelayThenAtInterval) {
  add("P", 0, 0, 10, 10);
  // Counts over the whole log, including the repeat sent by the press itself, so the count starts
  // at 1.
  auto repeats = [&] {
    return std::count(log.begin(), log.end(), "P.joyButtonDownRepeat(5)");
  };
  send(joyButtonEvent(ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN, 5));
  struct Step {
    double advance;
    long count;
  };
  // The first delay lies between 0.29 s and 0.31 s. After that repeat, 0.14 s more is too early
  // and 0.16 s is enough, which gives counts 3, 4 and 5.
  const std::vector<Step> steps = {
      {0.29, 1}, {0.02, 2}, {0.0, 2},  // at most one repeat per update
      {0.14, 2}, {0.02, 3}, {0.16, 4}, {0.16, 5}};
  double elapsed = 0;
  for (const Step& s : steps) {
    elapsed += s.advance;
    SCOPED_TRACE(testing::Message() << "after " << elapsed << " s");
    // The clock moves by hand and nothing repeats until update looks at it, so the test needs no
    // real waiting.
    timing::advanceTestClock(s.advance);
    vela::update();
    EXPECT_EQ(repeats(), s.count);
  }
  send(joyButtonEvent(ALLEGRO_EVENT_JOYSTICK_BUTTON_UP, 5));
  // A full second would be long enough for a further repeat if the release had not ended the hold.
  timing::advanceTestClock(1.0);
  vela::update();
  EXPECT_EQ(repeats(), 5);
}

TEST_F(VelaNavigation, HeldStickMovesFocusAtOnceAfterFirstDelayThenAtInterval) {
  std::vector<Probe*> row;
  for (int i = 0; i < 5; ++i) {
    // The widgets stand 50 apart in one line, so each step to the right has exactly one nearest
    // neighbour.
    row.push_back(add("W" + std::to_string(i), 50.0f * static_cast<float>(i), 100, 20, 20));
    row.back()->focusable = true;
  }
  vela::setFocus(row[0]);
  // The push takes its first step at once, from W0 to W1, before any time passes.
  send(joyAxisEvent(0, 0, 0.6f));
  EXPECT_EQ(vela::getFocussedWidget(), row[1]);
  struct Step {
    double advance;
    int focus;
  };
  // Same timing as for a held button: no step at 0.29 s, one at 0.31 s, and then one each time
  // roughly 0.15 s more has gone by.
  for (const Step& s : std::vector<Step>{{0.29, 1}, {0.02, 2}, {0.14, 2}, {0.02, 3}, {0.16, 4}}) {
    timing::advanceTestClock(s.advance);
    vela::update();
    EXPECT_EQ(vela::getFocussedWidget(), row[s.focus]) << "after advancing " << s.advance;
  }
}

TEST_F(VelaNavigation, TimedRepeatOfAxis2PushIsVerticalUnitStep) {
  add("P", 0, 0, 10, 10);
  send(joyAxisEvent(0, 2, -0.7f));
  // Just past the first delay, so a single update sends one timed repeat.
  timing::advanceTestClock(0.31);
  vela::update();
  // The push itself reports axis 2 and -0.7. The timed repeat keeps only direction and sign, as
  // axis 1 and -1, and it goes out before the widget's own update.
  EXPECT_EQ(callsOf("P"), (Log{"P.joyAxisRepeat(0,2,-0.7)", "P.joyAxis(0,2,-0.7)",
                               "P.joyAxisRepeat(0,1,-1)", "P.update()"}));
}

}  // namespace
}  // namespace vela_test
