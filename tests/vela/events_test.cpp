// Event translation: coordinate conversion, pointer routing, focus on press, key state,
// touch conversion and the joystick hold state.
#include "probe.h"

namespace vela_test {
namespace {

using vela::VelaWidget;

// Works on its own copy of the event, so the call can wrap mouseEvent directly inside a table row.
ALLEGRO_EVENT withWheel(ALLEGRO_EVENT e, int z, int w, int dz, int dw) {
  e.mouse.z = z;
  e.mouse.w = w;
  e.mouse.dz = dz;
  e.mouse.dw = dw;
  return e;
}

// An event of the toolkit's own user type. The routing table expects no widget call from it.
ALLEGRO_EVENT userEvent() {
  ALLEGRO_EVENT e{};
  e.user.type = ALLEGRO_GET_EVENT_TYPE('V', 'e', 'l', 'a');
  e.user.data1 = vela::VELA_EVENT_OBJECT;
  return e;
}

using VelaConversion = VelaTest;

TEST_F(VelaConversion, ScaleTwoReachesWidgetsHalvedAndCallerEventUntouched) {
  add("W", 40, 20, 20, 20);
  vela::setScale(2, 2);
  ALLEGRO_EVENT e = withWheel(mouseEvent(ALLEGRO_EVENT_MOUSE_AXES, 101, 51), 3, 4, 1, 2);
  vela::handleEvent(&e);
  // 101 / 2 gives 50 and 51 / 2 gives 25 in whole numbers; less the widget's corner (40, 20) that
  // is (10, 5). The wheel values are passed on unscaled.
  EXPECT_EQ(log, (Log{"W.mouseMove(10,5,50,25)", "W.mouseScroll(3,4,1,2)"}));
  // The conversion must work on a copy, because the caller may still use its event in display
  // coordinates.
  EXPECT_EQ(e.mouse.x, 101);
  EXPECT_EQ(e.mouse.y, 51);

  clearLog();  // taken as toolkit coordinates: (101, 51) is off the widget
  vela::handleEvent_pretransformed(&e);
  EXPECT_EQ(log, (Log{"W.mouseMove(-1,-1,101,51)"}));
}

// Registry [A, B, S, S1, S2]: the chain A -> B, and S with two panes of which only S2 is
// S's child (S1 is registered but on no chain, like a splitter's first pane).
struct RoutingRow {
  const char* name;
  ALLEGRO_EVENT event;
  // Compared with the whole log, so the order of calls and the absence of any other call are
  // checked too.
  Log calls;
};

class VelaPointerRouting : public VelaTest, public ::testing::WithParamInterface<RoutingRow> {
 protected:
  void SetUp() override {
    VelaTest::SetUp();
    Probe* a = add("A", 0, 0, 100, 100);
    add("B", 10, 10, 20, 20, a);
    Probe* s = add("S", 200, 0, 100, 100);
    add("S1", 200, 0, 50, 100, s);
    // Added after S1 under the same parent, S2 ends up as the child of S, which leaves S1 off the
    // chain.
    add("S2", 250, 0, 50, 100, s);
  }
};

TEST_P(VelaPointerRouting, OwnerChainTakesItOthersHearMinusOne) {
  send(GetParam().event);
  EXPECT_EQ(log, GetParam().calls);
}

// The target hears first, in its own coordinates: (15, 15) less B's corner (10, 10) is (5, 5). The
// other chain members follow with (-1, -1), and S1 is passed over because no chain leads to it. A
// point on S1 goes to S itself. Where no widget lies under the pointer, the whole registry is
// walked, so S1 hears as well. A scroll follows a move for the target alone. Touch positions lose
// their fraction: 260.9 becomes 260, which is 10 within S2.
INSTANTIATE_TEST_SUITE_P(
    Vela, VelaPointerRouting,
    ::testing::Values(
        RoutingRow{"MoveOverChild",
                   withWheel(mouseEvent(ALLEGRO_EVENT_MOUSE_AXES, 15, 15), 9, 0, -1, 0),
                   {"B.mouseMove(5,5,15,15)", "B.mouseScroll(9,0,-1,0)",
                    "A.mouseMove(-1,-1,15,15)", "S.mouseMove(-1,-1,15,15)",
                    "S2.mouseMove(-1,-1,15,15)"}},
        RoutingRow{"MoveOverOffChainPaneGoesToItsTopLevel",
                   mouseEvent(ALLEGRO_EVENT_MOUSE_WARPED, 210, 10),
                   {"S.mouseMove(10,10,210,10)", "S.mouseScroll(0,0,0,0)",
                    "A.mouseMove(-1,-1,210,10)", "B.mouseMove(-1,-1,210,10)",
                    "S2.mouseMove(-1,-1,210,10)"}},
        RoutingRow{"MoveOverEmptySpaceReachesEveryRegistered",
                   mouseEvent(ALLEGRO_EVENT_MOUSE_AXES, 500, 500),
                   {"A.mouseMove(-1,-1,500,500)", "B.mouseMove(-1,-1,500,500)",
                    "S.mouseMove(-1,-1,500,500)", "S1.mouseMove(-1,-1,500,500)",
                    "S2.mouseMove(-1,-1,500,500)"}},
        RoutingRow{"DownOverChild", mouseEvent(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 15, 15, 2),
                   {"B.mouseDown(5,5,15,15,2)", "A.mouseDown(-1,-1,15,15,2)",
                    "S.mouseDown(-1,-1,15,15,2)", "S2.mouseDown(-1,-1,15,15,2)"}},
        RoutingRow{"UpOverEmptySpace", mouseEvent(ALLEGRO_EVENT_MOUSE_BUTTON_UP, 150, 5, 3),
                   {"A.mouseUp(-1,-1,150,5,3)", "B.mouseUp(-1,-1,150,5,3)",
                    "S.mouseUp(-1,-1,150,5,3)", "S1.mouseUp(-1,-1,150,5,3)",
                    "S2.mouseUp(-1,-1,150,5,3)"}},
        RoutingRow{"TouchBeginIsPrimaryPressAtTruncatedPosition",
                   touchEvent(ALLEGRO_EVENT_TOUCH_BEGIN, 260.9f, 40.2f),
                   {"S2.mouseDown(10,40,260,40,1)", "A.mouseDown(-1,-1,260,40,1)",
                    "B.mouseDown(-1,-1,260,40,1)", "S.mouseDown(-1,-1,260,40,1)"}},
        RoutingRow{"TouchMoveHasNoWheel", touchEvent(ALLEGRO_EVENT_TOUCH_MOVE, 11, 12),
                   {"B.mouseMove(1,2,11,12)", "B.mouseScroll(0,0,0,0)",
                    "A.mouseMove(-1,-1,11,12)", "S.mouseMove(-1,-1,11,12)",
                    "S2.mouseMove(-1,-1,11,12)"}},
        RoutingRow{"TouchCancelIgnored", touchEvent(ALLEGRO_EVENT_TOUCH_CANCEL, 15, 15), {}},
        RoutingRow{"UserEventIgnored", userEvent(), {}}),
    RowName{});

using VelaPointer = VelaTest;

TEST_F(VelaPointer, PressMovesFocusToTargetOrClearsItOnNullTarget) {
  Probe* f = add("F", 0, 0, 10, 10);
  f->focusable = true;
  add("N", 20, 0, 10, 10);
  Probe* t = add("T", 100, 0, 10, 10);
  add("X", 150, 150, 10, 10, t);  // under T, off T's chain
  // Added later under T, M takes the place of X as T's child, so X stays registered but off the
  // chain.
  add("M", 120, 0, 10, 10, t);    // T's child

  struct Step {
    int x, y;
    VelaWidget* focusAfter;
  };
  const std::vector<Step> steps = {
      {5, 5, f},        // focusable target takes the focus
      {25, 5, f},       // a target that refuses focus leaves it
      {500, 500, f},    // empty space leaves it
      {155, 155, nullptr},  // owner T, but nothing on its chain is under the pointer
  };
  // The steps share one focus: the second and third rows expect f because the first gave it the
  // focus, and the last has something to clear.
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "press at " << s.x << "," << s.y);
    send(mouseEvent(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, s.x, s.y));
    EXPECT_EQ(vela::getFocussedWidget(), s.focusAfter);
  }
  // The null-target press reached every chain member in the (-1, -1) form, X not at all.
  EXPECT_EQ(callsOf("T").back(), "T.mouseDown(-1,-1,155,155,1)");
  EXPECT_EQ(callsOf("M").back(), "M.mouseDown(-1,-1,155,155,1)");
  // The press at (500, 500) hit nothing and so walked the whole registry; the other presses had an
  // owner and went along the chains, which miss X.
  EXPECT_EQ(callsOf("X"), (Log{"X.mouseDown(-1,-1,500,500,1)"}));
}

using VelaKeys = VelaTest;
using VelaJoystickButtons = VelaTest;

TEST_F(VelaKeys, KeyStateFollowsDownAndUpAndClearsSilently) {
  Probe* a = add("A", 0, 0, 10, 10);
  add("B", 0, 0, 10, 10, a);
  send(keyEvent(ALLEGRO_EVENT_KEY_DOWN, 5));
  EXPECT_TRUE(vela::isKeyDown(5));
  // Clears the table without key-up calls, as the log check below shows: it holds the two key-down
  // calls and nothing more.
  vela::clearKeyState();
  EXPECT_FALSE(vela::isKeyDown(5));
  EXPECT_EQ(log, (Log{"A.keyDown(5)", "B.keyDown(5)"}));

  send(keyEvent(ALLEGRO_EVENT_KEY_DOWN, ALLEGRO_KEY_CAPSLOCK));
  // 226 is ALLEGRO_KEY_CAPSLOCK, the highest Allegro key code, so the table has to reach that far.
  EXPECT_TRUE(vela::isKeyDown(226));
  send(keyEvent(ALLEGRO_EVENT_KEY_UP, ALLEGRO_KEY_CAPSLOCK));
  EXPECT_FALSE(vela::isKeyDown(226));

  send(keyEvent(ALLEGRO_EVENT_KEY_DOWN, 300));  // beyond the table: delivered, not stored
  EXPECT_EQ(log.back(), "B.keyDown(300)");
  EXPECT_FALSE(vela::isKeyDown(300));
  // A negative code must read as not held instead of indexing before the table.
  EXPECT_FALSE(vela::isKeyDown(-1));
}

TEST_F(VelaKeys, ReleaseKeysAndButtonsSendsUpsInAscendingOrderOnce) {
  Probe* a = add("A", 0, 0, 10, 10);
  add("B", 0, 0, 10, 10, a);
  // Pressed as 30 then 10, so that the ascending order of the releases cannot come from the order
  // of the presses.
  send(keyEvent(ALLEGRO_EVENT_KEY_DOWN, 30));
  send(keyEvent(ALLEGRO_EVENT_KEY_DOWN, 10));
  send(joyButtonEvent(ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN, 2));
  // 0.9 is past the half deflection, so this also starts a push, which the release has to end.
  send(joyAxisEvent(0, 1, 0.9f));
  clearLog();

  vela::releaseKeysAndButtons();
  // Keys come first, then the pushed axis is sent back to 0, then the joystick button goes up.
  // Each step reaches both widgets before the next begins.
  EXPECT_EQ(log, (Log{"A.keyUp(10)", "B.keyUp(10)", "A.keyUp(30)", "B.keyUp(30)",
                      "A.joyAxis(0,1,0)", "B.joyAxis(0,1,0)", "A.joyButtonUp(2)",
                      "B.joyButtonUp(2)"}));
  EXPECT_FALSE(vela::isKeyDown(10));
  EXPECT_FALSE(vela::isKeyDown(30));
  clearLog();
  // The first call reset the held state, so the second finds nothing to release.
  vela::releaseKeysAndButtons();
  EXPECT_TRUE(log.empty());
}

TEST_F(VelaKeys, ConsumedKeyCharStopsAtFirstTopLevelAndMovesNoFocus) {
  Probe* first = add("A", 0, 0, 10, 10);
  Probe* focussed = add("F", 100, 100, 10, 10);
  Probe* right = add("R", 200, 100, 10, 10);
  focussed->focusable = true;
  right->focusable = true;
  vela::setFocus(focussed);

  // A is registered first and reports the character as consumed, so neither F nor R hears it and
  // the arrow does not move the focus.
  first->eatsKeyChar = true;
  send(keyEvent(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_RIGHT));
  EXPECT_EQ(log, (Log{"A.keyChar(83,0)"}));
  EXPECT_EQ(vela::getFocussedWidget(), focussed);

  clearLog();
  first->eatsKeyChar = false;
  send(keyEvent(ALLEGRO_EVENT_KEY_CHAR, ALLEGRO_KEY_RIGHT));
  // With nobody consuming it, the character reaches all three widgets before the arrow moves the
  // focus from F to R.
  EXPECT_EQ(log, (Log{"A.keyChar(83,0)", "F.keyChar(83,0)", "R.keyChar(83,0)",
                      "F.losingFocus()", "R.gainingFocus()"}));
  EXPECT_EQ(vela::getFocussedWidget(), right);
}

struct AxisRow {
  const char* name;
  int stick;
  std::vector<std::pair<int, float>> moves;  // (axis, position) in order
  Log calls;
  const char* release;  // what releaseKeysAndButtons sends afterwards, "" for nothing
};

class VelaJoystickAxis : public VelaTest, public ::testing::WithParamInterface<AxisRow> {};

// A push starts between 0.4, which is too little, and 0.6; once started it survives 0.3 and ends
// at 0.2. The gap between the two limits keeps a stick resting near one of them from switching the
// push on and off.
TEST_P(VelaJoystickAxis, HoldStartsAtHalfAndEndsAtAQuarter) {
  const AxisRow& row = GetParam();
  add("P", 0, 0, 10, 10);
  // The hold carries over from one move to the next, so each row's moves must be sent in their
  // given order.
  for (auto [axis, pos] : row.moves) send(joyAxisEvent(row.stick, axis, pos));
  EXPECT_EQ(log, row.calls);
  clearLog();
  // Shows whether a push is still held: if so, its axis is sent back to 0; if it has ended,
  // nothing is sent.
  vela::releaseKeysAndButtons();
  EXPECT_EQ(log, std::string(row.release).empty() ? Log{} : Log{row.release});
}

// The move that starts a push sends the repeat before the plain axis call; later moves send just
// the axis call. A push on axis 0 is not ended by axis 1 returning to 0, and one on axis 2 is not
// ended even by its own 0, so both still need the release. On stick 1 even 0.9 starts no hold.
INSTANTIATE_TEST_SUITE_P(
    Vela, VelaJoystickAxis,
    ::testing::Values(
        AxisRow{"Point6StartsPushAndStepsAtOnce", 0, {{0, 0.6f}},
                {"P.joyAxisRepeat(0,0,0.6)", "P.joyAxis(0,0,0.6)"}, "P.joyAxis(0,0,0)"},
        AxisRow{"Point3KeepsPush", 0, {{0, 0.6f}, {0, 0.3f}},
                {"P.joyAxisRepeat(0,0,0.6)", "P.joyAxis(0,0,0.6)", "P.joyAxis(0,0,0.3)"},
                "P.joyAxis(0,0,0)"},
        AxisRow{"Point2EndsPush", 0, {{0, 0.6f}, {0, 0.3f}, {0, 0.2f}},
                {"P.joyAxisRepeat(0,0,0.6)", "P.joyAxis(0,0,0.6)", "P.joyAxis(0,0,0.3)",
                 "P.joyAxis(0,0,0.2)"},
                ""},
        AxisRow{"Point4StartsNothing", 0, {{0, 0.4f}}, {"P.joyAxis(0,0,0.4)"}, ""},
        AxisRow{"Axis2PushNotEndedByZero", 0, {{2, -0.7f}, {2, 0.0f}},
                {"P.joyAxisRepeat(0,2,-0.7)", "P.joyAxis(0,2,-0.7)", "P.joyAxis(0,2,0)"},
                "P.joyAxis(0,2,0)"},
        AxisRow{"Axis1EndsVerticalPush", 0, {{1, 0.7f}, {1, 0.1f}},
                {"P.joyAxisRepeat(0,1,0.7)", "P.joyAxis(0,1,0.7)", "P.joyAxis(0,1,0.1)"}, ""},
        AxisRow{"Axis1CannotEndHorizontalPush", 0, {{0, -0.8f}, {1, 0.0f}},
                {"P.joyAxisRepeat(0,0,-0.8)", "P.joyAxis(0,0,-0.8)", "P.joyAxis(0,1,0)"},
                "P.joyAxis(0,0,0)"},
        AxisRow{"OtherStickOnlyDelivered", 1, {{0, 0.9f}}, {"P.joyAxis(1,0,0.9)"}, ""}),
    RowName{});

TEST_F(VelaJoystickButtons, HeldJoystickButtonIsNotReplacedBySecond) {
  Probe* a = add("A", 0, 0, 10, 10);
  add("B", 0, 0, 10, 10, a);
  send(joyButtonEvent(ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN, 3));
  // The press reaches both widgets first, and the first repeat follows at once, without waiting
  // for the timer.
  EXPECT_EQ(log, (Log{"A.joyButtonDown(3)", "B.joyButtonDown(3)", "A.joyButtonDownRepeat(3)",
                      "B.joyButtonDownRepeat(3)"}));
  // While 3 is held, 4 is delivered but not taken as the held button, so its release leaves the
  // hold on 3 alone.
  send(joyButtonEvent(ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN, 4));
  send(joyButtonEvent(ALLEGRO_EVENT_JOYSTICK_BUTTON_UP, 4));
  EXPECT_EQ(callsOf("A").back(), "A.joyButtonUp(4)");
  clearLog();
  vela::releaseKeysAndButtons();
  // Button 3 is still the held one, and 4 leaves no trace.
  EXPECT_EQ(log, (Log{"A.joyButtonUp(3)", "B.joyButtonUp(3)"}));

  // Sets up both kinds of hold again, so that the empty log at the end shows flush dropping the
  // button and the push.
  send(joyButtonEvent(ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN, 1));
  send(joyAxisEvent(0, 0, 1.0f));
  vela::flush();  // forgets both holds without telling anyone
  clearLog();
  vela::releaseKeysAndButtons();
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace vela_test
