// Directional focus navigation and the repeat step for held joystick buttons and pushes.
#include <cmath>
#include <cstdlib>

#include "shell/general/clock.h"
#include "vela/internal.h"
#include "vela/vela.h"

namespace vela {
namespace {

constexpr double kFirstRepeatDelay = 0.3;
constexpr double kRepeatInterval = 0.15;

struct Box {
  int x, y, w, h;
};

Box absoluteBox(VelaWidget* w) {
  Box b{0, 0, w->getWidth(), w->getHeight()};
  determineAbsolutePosition(w, &b.x, &b.y);
  return b;
}

// Focusable widgets touching the search box, in registry order; containers add their own
// inner candidates first.
std::vector<VelaWidget*> collectCandidates(VelaWidget* focussed, int x1, int y1, int x2, int y2) {
  std::vector<VelaWidget*> out;
  internal::forEachRegistered([&](VelaWidget* w) {
    w->addCollidingChildrenToVector(out, focussed, x1, y1, x2, y2);
    if (w == focussed || !w->acceptsFocus()) return;
    const Box c = absoluteBox(w);
    if (y1 <= c.y + c.h && c.y <= y2 && x1 <= c.x + c.w && c.x <= x2) out.push_back(w);
  });
  return out;
}

// The nearest candidate in the strip W sweeps: smallest gap between W's leading edge and the
// candidate's facing edge, the earlier one on a tie.
VelaWidget* stripSearch(VelaWidget* focussed, const Box& f, int dx, int dy, int sw, int sh) {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0, lead = 0;
  if (dx < 0) {
    x1 = 0, y1 = f.y, x2 = f.x, y2 = f.y + f.h, lead = f.x;
  } else if (dx > 0) {
    x1 = f.x + f.w, y1 = f.y, x2 = sw, y2 = f.y + f.h, lead = f.x + f.w;
  } else if (dy < 0) {
    x1 = f.x, y1 = 0, x2 = f.x + f.w, y2 = f.y, lead = f.y;
  } else {
    x1 = f.x, y1 = f.y + f.h, x2 = f.x + f.w, y2 = sh, lead = f.y + f.h;
  }
  VelaWidget* best = nullptr;
  int bestGap = 0;
  for (VelaWidget* c : collectCandidates(focussed, x1, y1, x2, y2)) {
    const Box b = absoluteBox(c);
    int facing = 0;
    if (dx < 0) facing = b.x + b.w;
    else if (dx > 0) facing = b.x;
    else if (dy < 0) facing = b.y + b.h;
    else facing = b.y;
    const int gap = std::abs(lead - facing);
    if (best == nullptr || gap < bestGap) {
      best = c;
      bestGap = gap;
    }
  }
  return best;
}

// Centres come from the widgets' own x and y, not their absolute positions.
float centreX(VelaWidget* w) { return w->getX() + static_cast<float>(w->getWidth() / 2); }
float centreY(VelaWidget* w) { return w->getY() + static_cast<float>(w->getHeight() / 2); }
int distance(float a, float b) { return static_cast<int>(std::fabs(a - b)); }

// The whole half-screen beyond W, ranked by centre distance along the move first and
// across it second, the earlier candidate on a tie.
VelaWidget* halfScreenSearch(VelaWidget* focussed, const Box& f, int dx, int dy, int sw, int sh) {
  std::vector<VelaWidget*> candidates;
  if (dx < 0) candidates = collectCandidates(focussed, 0, 0, f.x - 1, sh);
  else if (dx > 0) candidates = collectCandidates(focussed, f.x + f.w + 1, 0, sw, sh);
  else if (dy < 0) candidates = collectCandidates(focussed, 0, 0, sw, f.y - 1);
  else candidates = collectCandidates(focussed, 0, f.y + f.h + 1, sw, sh);

  const bool vertical = dy != 0;
  auto along = [&](VelaWidget* c) {
    return vertical ? distance(centreY(c), centreY(focussed)) : distance(centreX(c), centreX(focussed));
  };
  auto across = [&](VelaWidget* c) {
    return vertical ? distance(centreX(c), centreX(focussed)) : distance(centreY(c), centreY(focussed));
  };
  VelaWidget* best = nullptr;
  for (VelaWidget* c : candidates) {
    if (best == nullptr) {
      best = c;
      continue;
    }
    const int a = along(c);
    const int bestA = along(best);
    if (a < bestA || (a == bestA && across(c) < across(best))) best = c;
  }
  return best;
}

}  // namespace

VelaWidget* getWidgetInDirection(VelaWidget* focussed, int dx, int dy) {
  if (focussed == nullptr) return nullptr;
  const bool valid = (dy == 0 && (dx == -1 || dx == 1)) || (dx == 0 && (dy == -1 || dy == 1));
  if (!valid) return nullptr;
  int sw = 0;
  int sh = 0;
  getScreenSize(&sw, &sh);
  const Box f = absoluteBox(focussed);
  if (VelaWidget* found = stripSearch(focussed, f, dx, dy, sw, sh)) return found;
  return halfScreenSearch(focussed, f, dx, dy, sw, sh);
}

void handleJoyAxisRepeat(int axis, float value) {
  if (internal::anyTopLevel([&](VelaWidget* w) { return w->chainJoyAxisRepeat(0, axis, value); })) {
    return;
  }
  VelaWidget* focussed = getFocussedWidget();
  if (focussed == nullptr) return;
  int dx = 0;
  int dy = 0;
  const int direction = value <= -0.5f ? -1 : (value >= 0.5f ? 1 : 0);
  if (direction == 0) return;
  if (axis == 0) dx = direction;
  else dy = direction;
  if (VelaWidget* next = getWidgetInDirection(focussed, dx, dy)) setFocusLosingGaining(next);
}

namespace internal {

// At most one repeat per held button and one per push per call.
void inputRepeatStep() {
  JoyHoldState& joy = joyHold();
  const double now = timing::clockSeconds();
  if (joy.buttonDown) {
    const double delay = joy.buttonDownCount == 0 ? kFirstRepeatDelay : kRepeatInterval;
    if (now - delay > joy.buttonDownTime) {
      joy.buttonDownCount += 1;
      joy.buttonDownTime = now;
      const int button = joy.buttonDownNum;
      forEachTopLevel([&](VelaWidget* w) { w->chainJoyButtonDownRepeat(button); });
    }
  }
  if (joy.axisDown) {
    const double delay = joy.axisDownCount == 0 ? kFirstRepeatDelay : kRepeatInterval;
    if (now - delay > joy.axisDownTime) {
      joy.axisDownCount += 1;
      joy.axisDownTime = now;
      if (joy.axisDownXdir != 0) {
        handleJoyAxisRepeat(0, static_cast<float>(joy.axisDownXdir));
      } else {
        handleJoyAxisRepeat(1, static_cast<float>(joy.axisDownYdir));
      }
    }
  }
}

}  // namespace internal
}  // namespace vela
