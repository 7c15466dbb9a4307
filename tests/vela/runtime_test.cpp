// The runtime: registration, geometry, layers, focus, update, screen mapping, drawing, clip.
#include <allegro5/allegro_primitives.h>

#include <cmath>
#include <memory>

#include "probe.h"
#include "shell/general/clock.h"

namespace vela_test {
namespace {

using vela::VelaWidget;

using VelaRuntimeTest = VelaTest;

TEST_F(VelaRuntimeTest, AddWidgetLinksUnderCurrentParent) {
  Probe* p = add("P", 0, 0, 10, 10);
  Probe* a = add("A", 0, 0, 10, 10, p);
  Probe* b = add("B", 0, 0, 10, 10, p);
  EXPECT_EQ(a->getParent(), p);
  EXPECT_EQ(b->getParent(), p);
  // A parent has a single child link, and each registration under it overwrites that link. A still
  // names P as its parent but can no longer be reached from P by following child links.
  EXPECT_EQ(p->getChild(), b);

  // A widget that already has a parent keeps it but still becomes the current parent's child.
  Probe* q = add("Q", 0, 0, 10, 10);
  auto* w = new Probe("W", &log, 0, 0, 10, 10);
  w->setParent(q);
  vela::setNewWidgetParent(p);
  vela::addWidget(w);
  vela::setNewWidgetParent(nullptr);
  EXPECT_EQ(w->getParent(), q);
  EXPECT_EQ(p->getChild(), w);
  // The registry keeps the order of registration, whatever the parent links say.
  EXPECT_EQ(registryNames(), (std::vector<std::string>{"P", "A", "B", "Q", "W"}));
}

TEST_F(VelaRuntimeTest, ChainQueries) {
  Probe* root = add("R", 0, 0, 10, 10);
  // X is unrelated and sits between R and its descendants in the registry, so findChildren has to
  // go by links and not by position.
  add("X", 0, 0, 10, 10);
  Probe* mid = add("M", 0, 0, 10, 10, root);
  Probe* leaf = add("L", 0, 0, 10, 10, mid);

  // A top-level widget has no parent above it, so the answer is null and not the widget itself.
  // For L the search climbs L, M, R.
  EXPECT_EQ(vela::getTopLevelParent(root), nullptr);
  EXPECT_EQ(vela::getTopLevelParent(leaf), root);
  EXPECT_TRUE(vela::isDeepChild(leaf, root));
  // The relation is strict: a widget is not its own deep child.
  EXPECT_FALSE(vela::isDeepChild(root, root));
  EXPECT_FALSE(vela::isDeepChild(root, leaf));
  EXPECT_EQ(vela::findChildren(root), (std::vector<VelaWidget*>{mid, leaf}));
}

// outer (5, 5) places inner at (100, 50); inner places part at (10, 20).
TEST_F(VelaRuntimeTest, AbsolutePositionsThroughContainersAndOwnerLookup) {
  Container* outer = addContainer("O", 5, 5, 300, 300);
  Container* inner = addContainer("I", 0, 0, 100, 100, outer);
  Probe* part = add("P", 0, 0, 30, 30, inner);
  outer->place(inner, 100, 50);
  inner->place(part, 10, 20);

  int ax = 0;
  int ay = 0;
  vela::determineAbsolutePosition(part, &ax, &ay);
  // Each container adds its offset to its own position: x is 5 + 100 + 10 = 115 and y is 5 + 50 +
  // 20 = 75.
  EXPECT_EQ(std::make_pair(ax, ay), std::make_pair(115, 75));
  // The part is 30 wide and 30 high, so it covers 115 to 144 across and 75 to 104 down. The far
  // edges, 145 and 105, are already outside.
  EXPECT_TRUE(vela::pointOnWidget(part, 144, 104));
  EXPECT_FALSE(vela::pointOnWidget(part, 145, 75));
  EXPECT_FALSE(vela::pointOnWidget(part, 115, 105));

  Probe loose("U", &log, 3.7f, -2.5f, 1, 1);  // not registered: own x and y, truncated
  vela::determineAbsolutePosition(&loose, &ax, &ay);
  EXPECT_EQ(std::make_pair(ax, ay), std::make_pair(3, -2));

  Probe* first = add("T1", 400, 400, 50, 50);
  Probe* second = add("T2", 420, 420, 50, 50);
  // The point (120, 80) lies on the innermost part, yet the answer is the top of its parent chain.
  // Where T1 and T2 overlap, at (430, 430), the one registered later wins.
  EXPECT_EQ(vela::determineTopLevelOwner(120, 80), outer);
  EXPECT_EQ(vela::determineTopLevelOwner(430, 430), second);
  EXPECT_EQ(vela::determineTopLevelOwner(410, 410), first);
  EXPECT_EQ(vela::determineTopLevelOwner(700, 10), nullptr);
}

TEST_F(VelaRuntimeTest, GeometryHelpers) {
  Probe* w = add("W", 1, 2, 31, 20);
  // The widget is centred on x = 100, and -1 leaves that axis alone. Half of 31 counts as 15, so x
  // becomes 100 - 15 = 85 and not 84.5.
  vela::centerWidget(w, 100, -1);
  EXPECT_EQ(w->getX(), 85.0f);
  EXPECT_EQ(w->getY(), 2.0f);
  // The arguments are two opposite corners of each box, and the edges count as part of it: boxes
  // that share only the corner (10, 10) collide, while a start at 11 against an end at 10 does
  // not.
  EXPECT_TRUE(vela::checkBoxCollision(0, 0, 10, 10, 10, 10, 20, 20));
  EXPECT_FALSE(vela::checkBoxCollision(0, 0, 10, 10, 11, 0, 20, 10));
  EXPECT_FALSE(vela::checkBoxCollision(0, 0, 10, 10, 0, 11, 10, 20));
}

TEST_F(VelaRuntimeTest, PushAndPopKeepLayersAndFocus) {
  Probe* f = add("F", 0, 0, 10, 10);
  f->focusable = true;
  vela::setFocus(f);

  vela::push();
  // A new layer starts without focus; the focus of the layer below is kept aside until the pop.
  EXPECT_EQ(vela::getFocussedWidget(), nullptr);
  bool gDeleted = false;
  Probe* g = add("G", 0, 0, 10, 10);
  g->destroyed = &gDeleted;
  EXPECT_EQ(registryNames(), (std::vector<std::string>{"G"}));

  // Popping deletes the layer's widgets, so g must not be used after this line. That is why the
  // destructor reports through a flag outside the widget.
  EXPECT_TRUE(vela::pop());
  EXPECT_TRUE(gDeleted);
  EXPECT_EQ(vela::getFocussedWidget(), f);
  EXPECT_EQ(registryNames(), (std::vector<std::string>{"F"}));

  vela::push();
  f->focusable = false;  // no longer accepts focus: the pop leaves none
  EXPECT_TRUE(vela::pop());
  EXPECT_EQ(vela::getFocussedWidget(), nullptr);

  // This removes the last layer, the one made by the fixture. With no layer left, pop reports
  // false and there is no registry, so registryNames cannot be called from here on.
  EXPECT_TRUE(vela::pop());
  EXPECT_FALSE(vela::pop());
  EXPECT_EQ(vela::getWidgets(), nullptr);
}

TEST_F(VelaRuntimeTest, HiddenTopLayerIsNotDrawnButGetsEvents) {
  add("A", 0, 0, 10, 10);
  vela::hide();
  vela::draw();
  EXPECT_TRUE(log.empty());
  send(mouseEvent(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 5, 5));
  EXPECT_EQ(log, (Log{"A.mouseDown(5,5,5,5,1)"}));
  clearLog();
  vela::unhide();
  vela::draw();
  EXPECT_EQ(log, (Log{"A.draw(0,0)"}));
}

TEST_F(VelaRuntimeTest, LowerLayersAreDrawnFirstAndHearNothing) {
  add("L", 0, 0, 10, 10);
  vela::push();
  Probe* p = add("P", 20, 0, 10, 10);
  add("S1", 20, 0, 5, 5, p);  // registered but off the chain: P's child is S2
  add("S2", 20, 0, 5, 5, p);

  vela::drawRect(0, 0, 1, 1);  // the box is ignored
  EXPECT_EQ(log, (Log{"L.draw(0,0)", "P.draw(20,0)", "S2.draw(20,0)"}));

  clearLog();
  send(mouseEvent(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN, 5, 5));
  EXPECT_TRUE(callsOf("L").empty());
  // The point (5, 5) misses P, which starts at x = 20, so P hears of the press with -1 as both
  // relative coordinates. L does lie under the point, but only the top layer gets events.
  EXPECT_EQ(callsOf("P"), (Log{"P.mouseDown(-1,-1,5,5,1)"}));
}

TEST_F(VelaRuntimeTest, FocusChangesOnlyToWidgetsThatAcceptIt) {
  Probe* n = add("N", 0, 0, 10, 10);
  Probe* f1 = add("F1", 0, 0, 10, 10);
  Probe* f2 = add("F2", 0, 0, 10, 10);
  Probe* f3 = add("F3", 0, 0, 10, 10);
  for (Probe* f : {f1, f2, f3}) f->focusable = true;

  vela::setFocus(n);
  EXPECT_EQ(vela::getFocussedWidget(), nullptr);
  vela::setFocus(f1);
  // A widget that refuses focus leaves the current holder in place; only null clears the focus.
  vela::setFocus(n);
  EXPECT_EQ(vela::getFocussedWidget(), f1);
  vela::setFocus(nullptr);
  EXPECT_EQ(vela::getFocussedWidget(), nullptr);
  EXPECT_TRUE(log.empty());  // setFocus sends no notifications

  vela::setFocus(f1);
  // Both notifications go out even though N refuses and F1 keeps the focus. The log below
  // therefore holds F1.losingFocus twice, once for this call and once for the real change to F2.
  vela::setFocusLosingGaining(n);
  EXPECT_EQ(vela::getFocussedWidget(), f1);
  vela::setFocusLosingGaining(f2);
  EXPECT_EQ(vela::getFocussedWidget(), f2);
  EXPECT_EQ(log, (Log{"F1.losingFocus()", "N.gainingFocus()", "F1.losingFocus()",
                      "F2.gainingFocus()"}));

  vela::setFocusOrder({f1, f2, f3});
  struct Step {
    void (*move)();
    Probe* from;
    Probe* to;
  };
  // The order does not wrap: going forward from F3 or back from F1 stays put.
  const std::vector<Step> steps = {
      {vela::focusNext, f3, f3},  {vela::focusPrevious, f3, f2}, {vela::focusPrevious, f1, f1},
      {vela::focusNext, f1, f2}};
  for (const Step& s : steps) {
    // Clearing first makes each row independent of where the previous one left the focus.
    vela::setFocus(nullptr);
    vela::setFocus(s.from);
    s.move();
    EXPECT_EQ(vela::getFocussedWidget(), s.to);
  }

  vela::setFocusOrder({f1, f2});
  vela::setFocus(f3);  // not in the order: neither direction has a neighbour
  vela::focusPrevious();
  vela::focusNext();
  EXPECT_EQ(vela::getFocussedWidget(), f3);

  // A null entry counts as a neighbour: moving onto it clears the focus, so F1 is told of the loss
  // and no widget gains.
  vela::setFocusOrder({f1, nullptr});
  vela::setFocus(f1);
  clearLog();
  vela::focusNext();
  EXPECT_EQ(vela::getFocussedWidget(), nullptr);
  EXPECT_EQ(log, (Log{"F1.losingFocus()"}));
}

TEST_F(VelaRuntimeTest, UpdateStopsAtFirstResultUpdateAllCollects) {
  add("A", 0, 0, 1, 1);
  Probe* b = add("B", 0, 0, 1, 1);
  Probe* c = add("C", 0, 0, 1, 1);
  b->updateResult = b;
  c->updateResult = c;
  // Widgets are updated in registry order until one returns a non-null result, so C is not
  // reached. updateAll calls all three and leaves out A's null.
  EXPECT_EQ(vela::update(), b);
  EXPECT_EQ(log, (Log{"A.update()", "B.update()"}));
  clearLog();
  EXPECT_EQ(vela::updateAll(), (std::vector<VelaWidget*>{b, c}));
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(VelaRuntimeTest, ScreenSizeOverride) {
  int w = 0;
  int h = 0;
  vela::getScreenSize(&w, &h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(800, 600));
  h = 0;
  // Either output pointer may be null when only one dimension is wanted.
  vela::getScreenSize(nullptr, &h);
  EXPECT_EQ(h, 600);
  vela::setScreenSize(0, 0);  // no override and no display
  vela::getScreenSize(&w, &h);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(-1, -1));
}

// The conversions depend only on scale and offset, so this test runs without the fixture and needs
// no layer.
TEST(VelaScreenMapping, DisplayAndToolkitCoordinates) {
  struct Row {
    float scale, offset;
    int display, toolkit;  // convertMousePosition: display -> toolkit
    int toolkitIn, displayOut;  // bufferToScreenPos: toolkit -> display
  };
  // Both directions scale first and then apply the offset, so they are not inverses of each other.
  // In the first row 100 becomes 100 / 2 - 10 = 40, while 40 becomes 40 * 2 + 10 = 90.
  const std::vector<Row> rows = {
      {2, 10, 100, 40, 40, 90},
      {2, 0, 101, 50, 50, 100},
      {2, 0, -3, -1, -3, -6},       // truncation toward zero
      {1.5f, 0.5f, 10, 5, 5, 8},    // 6.67 -> 6, then 6 - 0.5 -> 5; 7.5 + 0.5 -> 8
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "scale " << r.scale << " offset " << r.offset);
    vela::setScale(r.scale, r.scale);
    vela::setOffset(r.offset, r.offset);
    int px = r.display;
    int py = r.display;
    vela::convertMousePosition(&px, &py);
    EXPECT_EQ(std::make_pair(px, py), std::make_pair(r.toolkit, r.toolkit));
    px = r.toolkitIn;
    py = r.toolkitIn;
    vela::bufferToScreenPos(&px, &py, 0, 0);
    EXPECT_EQ(std::make_pair(px, py), std::make_pair(r.displayOut, r.displayOut));
  }
  // No fixture tidies up after this test, so it restores the global scale and offset itself.
  vela::setScale(1, 1);
  vela::setOffset(0, 0);
}

// A memory bitmap as the drawing target, cleared to black.
class MemoryTarget {
 public:
  MemoryTarget(int w, int h) {
    // A memory bitmap needs no display, so drawing and reading pixels work without a window. The
    // flag stays in force for later bitmaps created on this thread.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    bitmap = al_create_bitmap(w, h);
    al_set_target_bitmap(bitmap);
    al_clear_to_color(al_map_rgb(0, 0, 0));
  }
  ~MemoryTarget() {
    // The target is released first so that the destroyed bitmap does not remain the current one.
    al_set_target_bitmap(nullptr);
    al_destroy_bitmap(bitmap);
  }
  std::vector<int> rgb(int px, int py) const {
    unsigned char r = 0, g = 0, b = 0;
    al_unmap_rgb(al_get_pixel(bitmap, px, py), &r, &g, &b);
    return {r, g, b};
  }
  ALLEGRO_BITMAP* bitmap;
};

TEST_F(VelaRuntimeTest, DrawRunsPreLayersFocusRectanglePost) {
  MemoryTarget target(100, 100);
  Probe* f = add("F", 10, 20, 30, 40);
  f->focusable = true;
  vela::setFocus(f);
  vela::addPreDrawWidget(f);
  vela::addPostDrawWidget(f);
  // The second registration is deliberate: duplicates are kept, and postDraw runs once for each.
  vela::addPostDrawWidget(f);

  struct Row {
    double time;
    int level;  // red and green of the outline; blue is 0
  };
  // The outline's brightness follows the clock: half at 100.5 s, full at 101, half again at 101.5
  // and none at 102. Draw order does not change with it.
  for (const Row& r : std::vector<Row>{{101.0, 255}, {100.5, 128}, {101.5, 128}, {102.0, 0}}) {
    SCOPED_TRACE(testing::Message() << "time " << r.time);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    timing::setTestClock(r.time);
    clearLog();
    vela::draw();
    EXPECT_EQ(log, (Log{"F.preDraw(10,20)", "F.draw(10,20)", "F.postDraw(10,20)",
                        "F.postDraw(10,20)"}));
    // These are three corners of the outline. The last pixel inside is position + size - 1, so 10
    // + 30 - 1 = 39 and 20 + 40 - 1 = 59.
    for (auto [px, py] : {std::pair{10, 20}, std::pair{39, 59}, std::pair{39, 20}}) {
      const std::vector<int> c = target.rgb(px, py);
      // Half of 255 is 127.5, which may land on either neighbour, hence the tolerance of 1.
      EXPECT_NEAR(c[0], r.level, 1) << px << "," << py;
      EXPECT_NEAR(c[1], r.level, 1) << px << "," << py;
      EXPECT_EQ(c[2], 0);
    }
    EXPECT_EQ(target.rgb(20, 30), (std::vector<int>{0, 0, 0}));  // outline only
    EXPECT_EQ(target.rgb(40, 60), (std::vector<int>{0, 0, 0}));
  }
}

// One case: a scale, a translation and a requested box, followed by the clipping rectangle
// expected in target pixels, ex to eh.
struct ClipRow {
  const char* name;
  float scale;
  float tx, ty;  // translation of the current transform
  int x, y, w, h;
  int ex, ey, ew, eh;
};

class ClipMapping : public VelaTest, public ::testing::WithParamInterface<ClipRow> {};

TEST_P(ClipMapping, SetClipMapsToTargetPixels) {
  const ClipRow& r = GetParam();
  MemoryTarget target(200, 200);
  ALLEGRO_TRANSFORM t;
  al_identity_transform(&t);
  al_translate_transform(&t, r.tx, r.ty);
  // The transform belongs to the current target bitmap, so it has to be set after MemoryTarget has
  // made its bitmap the target.
  al_use_transform(&t);
  vela::setScale(r.scale, r.scale);

  vela::setClip(r.x, r.y, r.w, r.h);
  int cx = 0, cy = 0, cw = 0, ch = 0;
  al_get_clipping_rectangle(&cx, &cy, &cw, &ch);
  EXPECT_EQ((std::vector<int>{cx, cy, cw, ch}), (std::vector<int>{r.ex, r.ey, r.ew, r.eh}));
  EXPECT_TRUE(vela::isClipSet());
}

// Positions are scaled, then translated: 10 * 2 + 5 = 25 and 20 * 2 + 7 = 47. At scale 1.5 a box
// at 1 with size 1 gives 1.5 for both; the position drops to 1 and the size grows to 2.
INSTANTIATE_TEST_SUITE_P(
    Vela, ClipMapping,
    ::testing::Values(ClipRow{"Scale1", 1, 0, 0, 10, 20, 30, 40, 10, 20, 30, 40},
                      ClipRow{"Scale1Point5", 1.5f, 0, 0, 10, 20, 30, 40, 15, 30, 45, 60},
                      ClipRow{"PositionTruncatedSizeRoundedUp", 1.5f, 0, 0, 1, 1, 1, 1, 1, 1, 2, 2},
                      ClipRow{"TranslationAddedUnscaled", 2, 5, 7, 10, 20, 30, 40, 25, 47, 60, 80}),
    RowName{});

TEST_F(VelaRuntimeTest, ClippedClipIntersectsOrKeepsAndClearRestoresScreen) {
  MemoryTarget target(200, 200);
  // The height differs from the bitmap's 200, which shows that a cleared clip takes its size from
  // the screen setting and not from the target.
  vela::setScreenSize(200, 150);
  auto current = [] {
    int x = 0, y = 0, w = 0, h = 0;
    vela::getClip(&x, &y, &w, &h);
    return std::vector<int>{x, y, w, h};
  };
  vela::setClip(10, 10, 50, 50);
  // The current clip covers 10 to 59 on both axes. The overlap starts at (30, 40) and ends at 59,
  // which leaves 30 by 20.
  vela::setClippedClip(30, 40, 100, 100);
  EXPECT_EQ(current(), (std::vector<int>{30, 40, 30, 20}));
  // Without any overlap the current clip stays as it is and does not become empty.
  vela::setClippedClip(100, 100, 10, 10);  // entirely outside
  EXPECT_EQ(current(), (std::vector<int>{30, 40, 30, 20}));
  vela::setClippedClip(60, 40, 10, 10);  // touching the right edge is outside
  EXPECT_EQ(current(), (std::vector<int>{30, 40, 30, 20}));

  vela::clearClip();
  EXPECT_FALSE(vela::isClipSet());
  EXPECT_EQ(current(), (std::vector<int>{0, 0, 200, 150}));

  vela::setClip(1, 2, 3, 4);
  Probe* top = add("T", 0, 0, 1, 1);
  vela::resize(nullptr);  // clears the clip, then resizes the top-level widgets
  EXPECT_FALSE(vela::isClipSet());
  EXPECT_EQ(current(), (std::vector<int>{0, 0, 200, 150}));
  EXPECT_EQ(top->getWidth(), 200);
  EXPECT_EQ(top->getHeight(), 150);
}

TEST_F(VelaRuntimeTest, CurrentTimeMillisFollowsTheClock) {
  // 12.3456 s is 12345.6 ms, and the fraction is dropped, not rounded.
  timing::setTestClock(12.3456);
  EXPECT_EQ(vela::currentTimeMillis(), 12345);
}

}  // namespace
}  // namespace vela_test
