/*
 * Implements the recording widgets, event builders and fixture shared by the toolkit tests. A
 * handler call on a probe goes through rec and formatCall and ends as one string in a log common
 * to all widgets of a test, so the order of calls can be compared across widgets. Some handlers
 * only record, some also return a preset flag, and update and translate go on to the base class,
 * which carries them down the child chain. The fixture resets the toolkit's global state around
 * each test, and the layer owns the widgets registered through it.
 */
#include "probe.h"

#include <cstdio>

#include "shell/general/clock.h"

namespace vela_test {

std::string formatCall(const std::string& name, const char* op, std::initializer_list<double> args) {
  std::string s = name + "." + op + "(";
  bool first = true;
  for (double a : args) {
    char buf[32];
    // %g prints whole numbers without a decimal point, so 5.0 is logged as 5, and keeps six
    // significant digits.
    std::snprintf(buf, sizeof buf, "%g", a);
    if (!first) s += ",";
    s += buf;
    first = false;
  }
  return s + ")";
}

Probe::Probe(std::string n, Log* l, float px, float py, float w, float h)
    : name(std::move(n)), log(l) {
  // These are base class members, which the initializer list above cannot name.
  x = px;
  y = py;
  width = w;
  height = h;
}

Probe::~Probe() {
  if (destroyed != nullptr) *destroyed = true;
}

void Probe::rec(const char* op, std::initializer_list<double> args) {
  log->push_back(formatCall(name, op, args));
}

vela::VelaWidget* Probe::update() {
  rec("update", {});
  // A preset result returns at once, so the widgets further down the chain are not updated.
  if (updateResult != nullptr) return updateResult;
  return VelaWidget::update();
}

void Probe::translate(int dx, int dy) {
  rec("translate", {double(dx), double(dy)});
  VelaWidget::translate(dx, dy);
}

void Probe::mouseMove(int rx, int ry, int ax, int ay) {
  rec("mouseMove", {double(rx), double(ry), double(ax), double(ay)});
}

void Probe::mouseScroll(int z, int w, int dz, int dw) {
  rec("mouseScroll", {double(z), double(w), double(dz), double(dw)});
}

void Probe::mouseDown(int rx, int ry, int ax, int ay, int button) {
  rec("mouseDown", {double(rx), double(ry), double(ax), double(ay), double(button)});
}

void Probe::mouseUp(int rx, int ry, int ax, int ay, int button) {
  rec("mouseUp", {double(rx), double(ry), double(ax), double(ay), double(button)});
}

bool Probe::keyChar(int k, int u) {
  rec("keyChar", {double(k), double(u)});
  return eatsKeyChar;
}

bool Probe::joyAxisRepeat(int s, int a, float v) {
  rec("joyAxisRepeat", {double(s), double(a), v});
  return eatsAxisRepeat;
}

bool Container::getAbsoluteChildPosition(vela::VelaWidget* widget, int* ax, int* ay) {
  for (const auto& [part, offset] : parts) {
    if (part != widget) continue;
    // Resolves the container's own position first, which climbs through any outer containers, then
    // adds the offset. When no part matches, ax and ay stay untouched.
    vela::determineAbsolutePosition(this, ax, ay);
    *ax += offset.first;
    *ay += offset.second;
    return true;
  }
  return false;
}

ALLEGRO_EVENT mouseEvent(ALLEGRO_EVENT_TYPE type, int px, int py, int button) {
  ALLEGRO_EVENT e{};
  e.mouse.type = type;
  e.mouse.x = px;
  e.mouse.y = py;
  e.mouse.button = static_cast<unsigned>(button);
  return e;
}

ALLEGRO_EVENT keyEvent(ALLEGRO_EVENT_TYPE type, int keyCode, int unichar) {
  ALLEGRO_EVENT e{};
  e.keyboard.type = type;
  e.keyboard.keycode = keyCode;
  e.keyboard.unichar = unichar;
  return e;
}

// The joystick id stays null: a null id names no joystick that could report having no
// buttons, so the toolkit delivers the event.
ALLEGRO_EVENT joyAxisEvent(int stick, int axis, float pos) {
  ALLEGRO_EVENT e{};
  e.joystick.type = ALLEGRO_EVENT_JOYSTICK_AXIS;
  e.joystick.stick = stick;
  e.joystick.axis = axis;
  e.joystick.pos = pos;
  return e;
}

ALLEGRO_EVENT joyButtonEvent(ALLEGRO_EVENT_TYPE type, int button) {
  ALLEGRO_EVENT e{};
  e.joystick.type = type;
  e.joystick.button = button;
  return e;
}

ALLEGRO_EVENT touchEvent(ALLEGRO_EVENT_TYPE type, float px, float py) {
  ALLEGRO_EVENT e{};
  e.touch.type = type;
  // One fixed id makes successive events from this builder belong to the same touch.
  e.touch.id = 7;
  e.touch.x = px;
  e.touch.y = py;
  return e;
}

void VelaTest::SetUp() {
  vela::shutdown();
  vela::setScreenSize(800, 600);
  vela::setScale(1.0f, 1.0f);
  vela::setOffset(0.0f, 0.0f);
  vela::setNewWidgetParent(nullptr);
  vela::setFocusOrder({});
  timing::setTestClock(100.0);
  // There is no display here, so the screen size comes only from the override set above.
  vela::init(nullptr);
  vela::clearKeyState();
  vela::flush();
}

void VelaTest::TearDown() {
  vela::shutdown();
  vela::setNewWidgetParent(nullptr);
  // The size override and the clock are global and would otherwise carry over into later tests.
  vela::setScreenSize(-1, -1);
  timing::useRealClock();
}

Probe* VelaTest::add(const std::string& name, float px, float py, float w, float h,
                     vela::VelaWidget* parent) {
  auto* p = new Probe(name, &log, px, py, w, h);
  // addWidget reads this global parent; clearing it afterwards keeps later registrations
  // top-level.
  vela::setNewWidgetParent(parent);
  vela::addWidget(p);
  vela::setNewWidgetParent(nullptr);
  return p;
}

Container* VelaTest::addContainer(const std::string& name, float px, float py, float w, float h,
                                  vela::VelaWidget* parent) {
  auto* c = new Container(name, &log, px, py, w, h);
  vela::setNewWidgetParent(parent);
  vela::addWidget(c);
  vela::setNewWidgetParent(nullptr);
  return c;
}

std::vector<std::string> VelaTest::registryNames() const {
  std::vector<std::string> names;
  // The cast holds only while every registered widget is a Probe, and a layer must exist, since
  // getWidgets returns null without one.
  for (vela::VelaWidget* w : *vela::getWidgets()) names.push_back(static_cast<Probe*>(w)->name);
  return names;
}

Log VelaTest::callsOf(const std::string& name) const {
  Log out;
  // The dot keeps a name from matching longer names that begin with it, such as S1 and S10.
  const std::string prefix = name + ".";
  for (const std::string& s : log) {
    if (s.rfind(prefix, 0) == 0) out.push_back(s);
  }
  return out;
}

}  // namespace vela_test
