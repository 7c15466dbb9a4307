// Event translation: touch to mouse, display to toolkit coordinates, routing to the widgets
// of the top layer, the held-key table and the joystick hold state.
#include <cmath>
#include <cstdlib>

#include "shell/general/clock.h"
#include "vela/internal.h"
#include "vela/vela.h"

namespace vela {
namespace {

constexpr int kKeyCount = ALLEGRO_KEY_MAX;  // 227 key codes, 0 to 226
bool keyState[kKeyCount] = {};
internal::JoyHoldState joy;

bool validKey(int keyCode) { return keyCode >= 0 && keyCode < kKeyCount; }

// A null id names no joystick that could be asked, so only a real joystick reporting no
// buttons drops the event.
bool joystickWithoutButtons(ALLEGRO_JOYSTICK* stick) {
  return stick != nullptr && al_get_joystick_num_buttons(stick) == 0;
}

void axisHoldRule(int stick, int axis, float pos) {
  if (stick != 0) return;
  const float magnitude = std::fabs(pos);
  if (joy.axisDown) {
    if (magnitude <= 0.25f &&
        ((axis == 0 && joy.axisDownXdir != 0) || (axis == 1 && joy.axisDownYdir != 0))) {
      joy.axisDown = false;
    }
    return;
  }
  if (magnitude < 0.5f) return;
  const int direction = pos <= -0.5f ? -1 : 1;
  joy.axisDownXdir = axis == 0 ? direction : 0;
  joy.axisDownYdir = axis == 0 ? 0 : direction;
  joy.axisAxis = axis;
  joy.axisStick = 0;
  joy.axisDownCount = 0;
  joy.axisDownTime = timing::clockSeconds();
  joy.axisDown = true;
  handleJoyAxisRepeat(axis, pos);
}

void moveFocusByArrow(int keyCode) {
  VelaWidget* focussed = getFocussedWidget();
  if (focussed == nullptr) return;
  int dx = 0;
  int dy = 0;
  switch (keyCode) {
    case ALLEGRO_KEY_LEFT: dx = -1; break;
    case ALLEGRO_KEY_RIGHT: dx = 1; break;
    case ALLEGRO_KEY_UP: dy = -1; break;
    case ALLEGRO_KEY_DOWN: dy = 1; break;
    default: return;
  }
  if (VelaWidget* next = getWidgetInDirection(focussed, dx, dy)) setFocusLosingGaining(next);
}

// Pointer routing: the owner's chain takes the event, everybody else on the top-level chains
// hears it as (-1, -1). Over empty space every registered widget hears the (-1, -1) form.
void pointerMove(const ALLEGRO_MOUSE_EVENT& m) {
  if (VelaWidget* owner = determineTopLevelOwner(m.x, m.y)) {
    int ax = 0;
    int ay = 0;
    determineAbsolutePosition(owner, &ax, &ay);
    VelaWidget* target =
        owner->chainMouseMove(m.x - ax, m.y - ay, m.x, m.y, m.z, m.w, m.dz, m.dw);
    internal::forEachTopLevel([&](VelaWidget* w) { w->mouseMoveAll(target, m.x, m.y); });
    return;
  }
  internal::forEachRegistered([&](VelaWidget* w) { w->mouseMove(-1, -1, m.x, m.y); });
}

void pointerDown(const ALLEGRO_MOUSE_EVENT& m) {
  const int button = static_cast<int>(m.button);
  if (VelaWidget* owner = determineTopLevelOwner(m.x, m.y)) {
    int ax = 0;
    int ay = 0;
    determineAbsolutePosition(owner, &ax, &ay);
    VelaWidget* target = owner->chainMouseDown(m.x - ax, m.y - ay, m.x, m.y, button);
    setFocus(target);  // null clears; a target that refuses focus leaves it alone
    internal::forEachTopLevel([&](VelaWidget* w) { w->mouseDownAll(target, m.x, m.y, button); });
    return;
  }
  internal::forEachRegistered([&](VelaWidget* w) { w->mouseDown(-1, -1, m.x, m.y, button); });
}

void pointerUp(const ALLEGRO_MOUSE_EVENT& m) {
  const int button = static_cast<int>(m.button);
  if (VelaWidget* owner = determineTopLevelOwner(m.x, m.y)) {
    int ax = 0;
    int ay = 0;
    determineAbsolutePosition(owner, &ax, &ay);
    VelaWidget* target = owner->chainMouseUp(m.x - ax, m.y - ay, m.x, m.y, button);
    internal::forEachTopLevel([&](VelaWidget* w) { w->mouseUpAll(target, m.x, m.y, button); });
    return;
  }
  internal::forEachRegistered([&](VelaWidget* w) { w->mouseUp(-1, -1, m.x, m.y, button); });
}

}  // namespace

namespace internal {
JoyHoldState& joyHold() { return joy; }
}  // namespace internal

// A touch becomes a primary-button mouse event at the truncated touch position, with the
// touch's movement as dx, dy and no wheel position or change.
void maybe_make_mouse_event(ALLEGRO_EVENT* event) {
  ALLEGRO_EVENT_TYPE type = 0;
  switch (event->type) {
    case ALLEGRO_EVENT_TOUCH_BEGIN: type = ALLEGRO_EVENT_MOUSE_BUTTON_DOWN; break;
    case ALLEGRO_EVENT_TOUCH_END: type = ALLEGRO_EVENT_MOUSE_BUTTON_UP; break;
    case ALLEGRO_EVENT_TOUCH_MOVE: type = ALLEGRO_EVENT_MOUSE_AXES; break;
    default: return;
  }
  // The touch and mouse members overlap in the union: read everything before writing.
  const ALLEGRO_TOUCH_EVENT touch = event->touch;
  event->type = type;
  event->mouse.x = static_cast<int>(touch.x);
  event->mouse.y = static_cast<int>(touch.y);
  event->mouse.z = 0;
  event->mouse.w = 0;
  event->mouse.dx = static_cast<int>(touch.dx);
  event->mouse.dy = static_cast<int>(touch.dy);
  event->mouse.dz = 0;
  event->mouse.dw = 0;
  event->mouse.button = 1;
}

void handleEvent(void* event) {
  ALLEGRO_EVENT copy = *static_cast<ALLEGRO_EVENT*>(event);
  maybe_make_mouse_event(&copy);
  switch (copy.type) {
    case ALLEGRO_EVENT_MOUSE_AXES:
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
    case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
    case ALLEGRO_EVENT_MOUSE_WARPED:
      convertMousePosition(&copy.mouse.x, &copy.mouse.y);
      break;
    default:
      break;
  }
  handleEvent_pretransformed(&copy);
}

// Pointer positions in the event are already toolkit coordinates.
void handleEvent_pretransformed(void* event) {
  ALLEGRO_EVENT e = *static_cast<ALLEGRO_EVENT*>(event);
  maybe_make_mouse_event(&e);
  switch (e.type) {
    case ALLEGRO_EVENT_JOYSTICK_AXIS: {
      if (joystickWithoutButtons(e.joystick.id)) return;
      const ALLEGRO_JOYSTICK_EVENT j = e.joystick;
      axisHoldRule(j.stick, j.axis, j.pos);
      internal::forEachTopLevel([&](VelaWidget* w) { w->chainJoyAxis(j.stick, j.axis, j.pos); });
      break;
    }
    case ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN: {
      const int button = e.joystick.button;
      if (!joy.buttonDown) {
        joy.buttonDown = true;
        joy.buttonDownNum = button;
        joy.buttonDownCount = 0;
        joy.buttonDownTime = timing::clockSeconds();
      }
      internal::forEachTopLevel([&](VelaWidget* w) { w->chainJoyButtonDown(button); });
      internal::forEachTopLevel([&](VelaWidget* w) { w->chainJoyButtonDownRepeat(button); });
      break;
    }
    case ALLEGRO_EVENT_JOYSTICK_BUTTON_UP: {
      const int button = e.joystick.button;
      if (joy.buttonDown && joy.buttonDownNum == button) joy.buttonDown = false;
      internal::forEachTopLevel([&](VelaWidget* w) { w->chainJoyButtonUp(button); });
      break;
    }
    case ALLEGRO_EVENT_KEY_DOWN: {
      const int key = e.keyboard.keycode;
      if (validKey(key)) keyState[key] = true;
      internal::forEachTopLevel([&](VelaWidget* w) { w->chainKeyDown(key); });
      break;
    }
    case ALLEGRO_EVENT_KEY_CHAR: {
      const int key = e.keyboard.keycode;
      const int unichar = e.keyboard.unichar;
      const bool taken =
          internal::anyTopLevel([&](VelaWidget* w) { return w->chainKeyChar(key, unichar); });
      if (!taken) moveFocusByArrow(key);
      break;
    }
    case ALLEGRO_EVENT_KEY_UP: {
      const int key = e.keyboard.keycode;
      if (validKey(key)) keyState[key] = false;
      internal::forEachTopLevel([&](VelaWidget* w) { w->chainKeyUp(key); });
      break;
    }
    case ALLEGRO_EVENT_MOUSE_AXES:
    case ALLEGRO_EVENT_MOUSE_WARPED:
      pointerMove(e.mouse);
      break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
      pointerDown(e.mouse);
      break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
      pointerUp(e.mouse);
      break;
    default:
      break;
  }
}

bool isKeyDown(int keyCode) { return validKey(keyCode) && keyState[keyCode]; }

// No key-up is sent: used after native dialogs, which swallow the releases.
void clearKeyState() {
  for (bool& held : keyState) held = false;
}

void releaseKeysAndButtons() {
  for (int key = 0; key < kKeyCount; ++key) {
    if (!keyState[key]) continue;
    keyState[key] = false;
    internal::forEachTopLevel([&](VelaWidget* w) { w->chainKeyUp(key); });
  }
  if (joy.axisDown) {
    joy.axisDown = false;
    internal::forEachTopLevel(
        [&](VelaWidget* w) { w->chainJoyAxis(joy.axisStick, joy.axisAxis, 0.0f); });
  }
  if (joy.buttonDown) {
    joy.buttonDown = false;
    internal::forEachTopLevel([&](VelaWidget* w) { w->chainJoyButtonUp(joy.buttonDownNum); });
  }
}

void flush() {
  joy.buttonDown = false;
  joy.axisDown = false;
}

}  // namespace vela
