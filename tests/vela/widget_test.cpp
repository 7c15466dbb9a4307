// The widget base class: chain dispatch, broadcasts, raise, lower, remove and resize.
#include <memory>

#include "probe.h"

namespace vela_test {
namespace {

using vela::VelaWidget;

// Selects which pointer call a row makes; both parameterized tests below share it.
enum class Op { Move, Down, Up };

struct PointerRow {
  const char* name;
  float cx, cy, cw, ch;  // the child's box (absolute: it has no container)
  Op op;
  int px, py;
  const char* target;  // "P", "C" or "" for none
  Log calls;
};

class ChainPointer : public VelaTest, public ::testing::WithParamInterface<PointerRow> {};

// P is top-level at (0, 0, 50, 50) and C is its child.
TEST_P(ChainPointer, DeepestWidgetUnderPointerTakesTheEvent) {
  const PointerRow& row = GetParam();
  Probe* p = add("P", 0, 0, 50, 50);
  add("C", row.cx, row.cy, row.cw, row.ch, p);
  VelaWidget* got = nullptr;
  switch (row.op) {
    // P sits at the origin, so the same numbers serve as relative and absolute coordinates. A move
    // also carries the wheel values, which reach the widget that was hit as a separate
    // mouseScroll.
    case Op::Move: got = p->chainMouseMove(row.px, row.py, row.px, row.py, 7, 8, 1, -1); break;
    case Op::Down: got = p->chainMouseDown(row.px, row.py, row.px, row.py, 2); break;
    case Op::Up: got = p->chainMouseUp(row.px, row.py, row.px, row.py, 1); break;
  }
  // The chain call returns the widget that took the event, or null when the pointer is over none
  // of them.
  EXPECT_EQ(got == nullptr ? "" : static_cast<Probe*>(got)->name, row.target);
  EXPECT_EQ(log, row.calls);
}

// Relative coordinates are the pointer minus the widget's corner: 11 - 10 = 1 and 15 - 10 = 5. A
// width of 3.9 is cut to 3, so C covers x 10 to 12 and a pointer at 13 falls to P. A child is
// tested against its own box alone, so (55, 55) hits C although P ends at 49.
INSTANTIATE_TEST_SUITE_P(
    Vela, ChainPointer,
    ::testing::Values(
        PointerRow{"OverChildMoveThenScroll", 10, 10, 3.9f, 20, Op::Move, 11, 15, "C",
                   {"C.mouseMove(1,5,11,15)", "C.mouseScroll(7,8,1,-1)"}},
        PointerRow{"ChildWidth3Point9CountsAs3", 10, 10, 3.9f, 20, Op::Move, 13, 15, "P",
                   {"P.mouseMove(13,15,13,15)", "P.mouseScroll(7,8,1,-1)"}},
        PointerRow{"RightEdgeIsOutside", 10, 10, 5, 5, Op::Move, 50, 20, "", {}},
        PointerRow{"BottomEdgeIsOutside", 10, 10, 5, 5, Op::Down, 20, 50, "", {}},
        PointerRow{"ChildNotClippedToParent", 40, 40, 20, 20, Op::Move, 55, 55, "C",
                   {"C.mouseMove(15,15,55,55)", "C.mouseScroll(7,8,1,-1)"}},
        PointerRow{"DownOverChild", 10, 10, 5, 5, Op::Down, 14, 10, "C",
                   {"C.mouseDown(4,0,14,10,2)"}},
        PointerRow{"UpOverParentOnly", 10, 10, 5, 5, Op::Up, 30, 30, "P",
                   {"P.mouseUp(30,30,30,30,1)"}}),
    RowName{});

struct BroadcastRow {
  const char* name;
  Op op;
  const char* target;  // "" for a null target
  Log calls;
};

class Broadcast : public VelaTest, public ::testing::WithParamInterface<BroadcastRow> {};

TEST_P(Broadcast, EveryChainMemberButTheTargetHearsMinusOne) {
  const BroadcastRow& row = GetParam();
  Probe* a = add("A", 0, 0, 10, 10);
  Probe* b = add("B", 0, 0, 10, 10, a);
  Probe* c = add("C", 0, 0, 10, 10, b);
  VelaWidget* target = nullptr;
  // When no name matches, the target stays null and nobody is skipped.
  for (Probe* w : {a, b, c}) {
    if (w->name == row.target) target = w;
  }
  switch (row.op) {
    // The point (5, 6) lies inside all three boxes, yet the listeners still get -1, -1: a
    // broadcast does not test positions, and only the absolute pair is real.
    case Op::Move: a->mouseMoveAll(target, 5, 6); break;
    case Op::Down: a->mouseDownAll(target, 5, 6, 3); break;
    case Op::Up: a->mouseUpAll(target, 5, 6, 3); break;
  }
  EXPECT_EQ(log, row.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Vela, Broadcast,
    ::testing::Values(
        BroadcastRow{"MoveSkipsMiddleTarget", Op::Move, "B",
                     {"A.mouseMove(-1,-1,5,6)", "C.mouseMove(-1,-1,5,6)"}},
        BroadcastRow{"DownWithNullTargetReachesAll", Op::Down, "",
                     {"A.mouseDown(-1,-1,5,6,3)", "B.mouseDown(-1,-1,5,6,3)",
                      "C.mouseDown(-1,-1,5,6,3)"}},
        BroadcastRow{"UpSkipsHeadTarget", Op::Up, "A",
                     {"B.mouseUp(-1,-1,5,6,3)", "C.mouseUp(-1,-1,5,6,3)"}}),
    RowName{});

class VelaWidgetTest : public VelaTest {
 protected:
  // A -> B -> C, all registered, A top-level.
  void makeChain() {
    a = add("A", 0, 0, 10, 10);
    b = add("B", 0, 0, 10, 10, a);
    c = add("C", 0, 0, 10, 10, b);
  }
  // Null until makeChain runs. The layer owns the widgets afterwards, unless a test removes them.
  Probe* a = nullptr;
  Probe* b = nullptr;
  Probe* c = nullptr;
};

TEST_F(VelaWidgetTest, ConsumableEventsStopAtFirstTrueNotificationsReachAll) {
  makeChain();
  b->eatsKeyChar = true;
  // B takes the character, so C never sees it and the head reports true.
  EXPECT_TRUE(a->chainKeyChar(65, 97));
  EXPECT_EQ(log, (Log{"A.keyChar(65,97)", "B.keyChar(65,97)"}));

  clearLog();
  b->eatsKeyChar = false;
  EXPECT_FALSE(a->chainKeyChar(65, 97));
  EXPECT_EQ(log.size(), 3u);

  clearLog();
  // The head is asked before its child, so A alone can end the dispatch.
  a->eatsAxisRepeat = true;
  EXPECT_TRUE(a->chainJoyAxisRepeat(0, 1, -1.0f));
  EXPECT_EQ(log, (Log{"A.joyAxisRepeat(0,1,-1)"}));

  clearLog();
  b->eatsKeyChar = true;  // a widget that took a character does not stop notifications
  a->chainKeyDown(12);
  a->chainJoyButtonUp(3);
  EXPECT_EQ(log, (Log{"A.keyDown(12)", "B.keyDown(12)", "C.keyDown(12)", "A.joyButtonUp(3)",
                      "B.joyButtonUp(3)", "C.joyButtonUp(3)"}));
}

TEST_F(VelaWidgetTest, UpdateAndTranslateFollowTheChain) {
  makeChain();
  // R is not registered or linked; its address only marks the result. C returns it, and B and A
  // pass it back up unchanged.
  Probe result("R", &log, 0, 0, 0, 0);
  c->updateResult = &result;
  EXPECT_EQ(a->update(), &result);
  EXPECT_EQ(log, (Log{"A.update()", "B.update()", "C.update()"}));
  clearLog();
  a->translate(3, -4);
  EXPECT_EQ(log, (Log{"A.translate(3,-4)", "B.translate(3,-4)", "C.translate(3,-4)"}));
}

// Registry [A, X, B, C] with the chain A -> B -> C.
TEST_F(VelaWidgetTest, RaiseAndLowerMoveTheChainWithTheWidget) {
  a = add("A", 0, 0, 10, 10);
  add("X", 0, 0, 10, 10);
  b = add("B", 0, 0, 10, 10, a);
  c = add("C", 0, 0, 10, 10, b);

  // The chain moves to the end of the registry in chain order, so A still precedes B and C.
  a->raise();
  EXPECT_EQ(registryNames(), (std::vector<std::string>{"X", "A", "B", "C"}));
  // Each member in turn goes to the front, A first and C last, so the chain ends up reversed
  // there.
  a->lower();
  EXPECT_EQ(registryNames(), (std::vector<std::string>{"C", "B", "A", "X"}));
}

TEST_F(VelaWidgetTest, RemoveTakesTheChainOutOfTheRuntime) {
  makeChain();
  add("O", 50, 50, 10, 10);
  vela::addPreDrawWidget(b);
  vela::addPostDrawWidget(b);
  b->focusable = true;
  vela::setFocus(b);

  // The registry no longer holds B and C, so the fixture's shutdown will not delete them and the
  // pointers below must.
  b->remove();  // takes C with it; the test owns both now
  std::unique_ptr<Probe> ownedB(b);
  std::unique_ptr<Probe> ownedC(c);
  EXPECT_EQ(registryNames(), (std::vector<std::string>{"A", "O"}));
  EXPECT_EQ(vela::getFocussedWidget(), nullptr);

  // Drawing follows child links, so A's link to B is cleared before the draw. The log then also
  // shows that B has left the pre-draw and post-draw lists.
  a->setChild(nullptr);
  clearLog();
  vela::draw();
  EXPECT_EQ(log, (Log{"A.draw(0,0)", "O.draw(50,50)"}));
}

TEST_F(VelaWidgetTest, RemoveOfUnregisteredWidgetStillReachesChainAndFocus) {
  Probe* registered = add("R", 0, 0, 10, 10);
  auto loose = std::make_unique<Probe>("U", &log, 0, 0, 10, 10);
  // Only the child link is set, so R can be reached from U even though U itself is in no registry.
  loose->setChild(registered);
  loose->focusable = true;
  vela::setFocus(loose.get());

  loose->remove();
  // R was registered, but the removal took it out of the layer, so the test has to delete it.
  std::unique_ptr<Probe> ownedR(registered);
  EXPECT_TRUE(vela::getWidgets()->empty());
  EXPECT_EQ(vela::getFocussedWidget(), nullptr);
}

TEST_F(VelaWidgetTest, ResizeFillsScreenOrParent) {
  vela::setScreenSize(640, 480);
  Probe* top = add("T", 5, 6, 1, 1);
  Probe* inner = add("I", 7, 8, 1, 1, top);
  // A top-level widget takes the screen size and its child takes the parent's new size. The
  // child's offset of (7, 8) is not subtracted.
  top->resize();
  EXPECT_EQ((std::vector<int>{top->getWidth(), top->getHeight(), inner->getWidth(),
                              inner->getHeight()}),
            (std::vector<int>{640, 480, 640, 480}));
  EXPECT_EQ(top->getX(), 5.0f);  // the position is kept
  inner->setWidth(10);
  inner->setHeight(20);
  Probe* deepest = add("D", 0, 0, 1, 1, inner);
  // Passes the size of inner, 10 by 20, on to D without first fitting inner to its own parent.
  inner->resize_child();
  EXPECT_EQ(deepest->getWidth(), 10);
  EXPECT_EQ(deepest->getHeight(), 20);
}

}  // namespace
}  // namespace vela_test
