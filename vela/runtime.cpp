// The toolkit's process-wide state: the layer stack, registration, geometry, screen size,
// scale and offset, focus, update, and the shared font and display handles.
// Drawing and clipping are in draw.cpp, events in events.cpp, navigation in navigation.cpp.
#include <algorithm>
#include <cmath>

#include "shell/general/clock.h"
#include "vela/internal.h"
#include "vela/vela.h"

namespace vela {
namespace {

// The front element is the top layer. Input, focus search and update reach widgets through
// getWidgets() and so see only that layer, while drawing walks the whole stack. The stack owns its
// layers and their widgets: deleteTopLayer() frees both.
std::vector<Vela*> stack;
// Index-aligned with `stack`: the focus to give back when that layer is popped.
std::vector<VelaWidget*> stackFocus;
// Not owned, and null when nothing has focus. Widget code may run while it is null, so readers
// test it first.
VelaWidget* focussedWidget = nullptr;
std::vector<VelaWidget*> focusOrderList;
std::vector<VelaWidget*> preDrawWidgets;
std::vector<VelaWidget*> postDrawWidgets;
// Stays in force for each addWidget() call until it is replaced; set it to null to register
// top-level widgets again.
VelaWidget* currentParent = nullptr;
ALLEGRO_FONT* font = nullptr;
ALLEGRO_DISPLAY* display = nullptr;
int screenWidth = 0;
int screenHeight = 0;
int screenSizeOverrideX = -1;
int screenSizeOverrideY = -1;
// Used as divisors in convertMousePosition(), so neither may be zero.
float x_scale = 1.0f;
float y_scale = 1.0f;
float x_offset = 0.0f;
float y_offset = 0.0f;

// Needs a non-empty stack. The layer is still at the front while its widgets are destroyed, so
// getWidgets() returns this same list; a widget's destructor must not add to or remove from it,
// because the range loop is walking it. The matching stackFocus entry is left to the caller.
void deleteTopLayer() {
  Vela* layer = stack.front();
  for (VelaWidget* w : layer->widgets) delete w;
  delete layer;
  stack.erase(stack.begin());
}

void deletestack() {
  while (!stack.empty()) deleteTopLayer();
  stackFocus.clear();
  focussedWidget = nullptr;
}

}  // namespace

namespace internal {
std::vector<VelaWidget*>& preDrawList() { return preDrawWidgets; }
std::vector<VelaWidget*>& postDrawList() { return postDrawWidgets; }
std::vector<Vela*>& layers() { return stack; }
}  // namespace internal

// ---------------------------------------------------------------------------------------
// Layers

void init(ALLEGRO_DISPLAY* d) {
  display = d;
  deletestack();
  // A base layer must exist before widgets are added, since addWidget() registers nothing on an
  // empty stack. Its null focus entry keeps the two vectors the same length.
  stack.push_back(new Vela);
  stackFocus.push_back(nullptr);
  focussedWidget = nullptr;
  // Called without outputs just to refresh screenWidth and screenHeight, which happens when no
  // override is set.
  getScreenSize(nullptr, nullptr);
}

void push() {
  stack.insert(stack.begin(), new Vela);
  // The new layer's entry holds the focus of the layer beneath it, which is what pop() needs once
  // this layer is gone. No losingFocus() call is made here.
  stackFocus.insert(stackFocus.begin(), focussedWidget);
  focussedWidget = nullptr;
}

// The widgets of the popped layer are deleted without being taken out of the pre- and
// post-draw lists; whoever put them there must remove() them first.
bool pop() {
  if (stack.empty()) return false;
  deleteTopLayer();
  VelaWidget* restore = nullptr;
  if (!stackFocus.empty()) {
    restore = stackFocus.front();
    stackFocus.erase(stackFocus.begin());
  }
  // The widget is asked again because its answer may have changed while it was covered. Focus is
  // assigned directly, without gainingFocus().
  focussedWidget = (restore != nullptr && restore->acceptsFocus()) ? restore : nullptr;
  return true;
}

void shutdown() {
  deletestack();
  // These lists hold raw pointers to widgets that may just have been deleted, so they are emptied
  // too.
  preDrawWidgets.clear();
  postDrawWidgets.clear();
}

// Affects drawing only: a hidden top layer still gets events and updates.
void hide() {
  if (!stack.empty()) stack.front()->hidden = true;
}

void unhide() {
  if (!stack.empty()) stack.front()->hidden = false;
}

ALLEGRO_DISPLAY* getDisplay() { return display; }

// The pointer refers to the front layer's own vector, so fetch it again after anything that may
// push or pop.
std::vector<VelaWidget*>* getWidgets() { return stack.empty() ? nullptr : &stack.front()->widgets; }

// ---------------------------------------------------------------------------------------
// Registration

void setNewWidgetParent(VelaWidget* parent) { currentParent = parent; }
VelaWidget* getNewWidgetParent() { return currentParent; }

void addWidget(VelaWidget* widget) {
  if (widget == nullptr) return;
  // A parent set beforehand is kept. Registry order matters later: updates run first to last, hit
  // tests last to first.
  if (widget->getParent() == nullptr) widget->setParent(currentParent);
  if (currentParent != nullptr) currentParent->setChild(widget);
  if (!stack.empty()) stack.front()->widgets.push_back(widget);
}

std::vector<VelaWidget*> findChildren(VelaWidget* widget) {
  std::vector<VelaWidget*> out;
  std::vector<VelaWidget*>* reg = getWidgets();
  if (reg == nullptr || widget == nullptr) return out;
  for (VelaWidget* w : *reg) {
    if (w != nullptr && isDeepChild(w, widget)) out.push_back(w);
  }
  return out;
}

// Follows the single getChild() link downwards from the ancestor. A widget is not its own deep
// child.
bool isDeepChild(VelaWidget* widget, VelaWidget* ancestor) {
  if (widget == nullptr || ancestor == nullptr) return false;
  // A chain that loops back on itself is cut at the first repeat.
  for (VelaWidget* c = ancestor->getChild(); c != nullptr && c != ancestor; c = c->getChild()) {
    if (c == widget) return true;
  }
  return false;
}

// Returns null for a widget that has no parent, so callers must handle a widget that is itself
// top-level.
VelaWidget* getTopLevelParent(VelaWidget* widget) {
  if (widget == nullptr) return nullptr;
  VelaWidget* top = widget->getParent();
  while (top != nullptr && top->getParent() != nullptr) top = top->getParent();
  return top;
}

// ---------------------------------------------------------------------------------------
// Geometry

void determineAbsolutePosition(VelaWidget* widget, int* ax, int* ay) {
  // A container may place its children itself, so every other registered widget is asked and the
  // first to answer wins. Otherwise the widget's own x and y are used, truncated toward zero.
  if (std::vector<VelaWidget*>* reg = getWidgets()) {
    for (std::size_t i = 0; i < reg->size(); ++i) {
      VelaWidget* w = (*reg)[i];
      if (w == nullptr || w == widget) continue;
      int cx = 0;
      int cy = 0;
      if (w->getAbsoluteChildPosition(widget, &cx, &cy)) {
        *ax = cx;
        *ay = cy;
        return;
      }
    }
  }
  *ax = static_cast<int>(widget->getX());
  *ay = static_cast<int>(widget->getY());
}

bool pointOnWidget(VelaWidget* widget, int px, int py) {
  int ax = 0;
  int ay = 0;
  determineAbsolutePosition(widget, &ax, &ay);
  // Right and bottom edges are exclusive: at x 10 and width 20, columns 10 to 29 hit and 30
  // misses.
  return ax <= px && px < ax + widget->getWidth() && ay <= py && py < ay + widget->getHeight();
}

VelaWidget* determineTopLevelOwner(int px, int py) {
  std::vector<VelaWidget*>* reg = getWidgets();
  if (reg == nullptr) return nullptr;
  // Backwards, so that where widgets overlap the one registered last wins.
  for (std::size_t i = reg->size(); i-- > 0;) {
    VelaWidget* w = (*reg)[i];
    if (w == nullptr || !pointOnWidget(w, px, py)) continue;
    VelaWidget* top = getTopLevelParent(w);
    return top != nullptr ? top : w;
  }
  return nullptr;
}

bool checkBoxCollision(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  // Edges are inclusive, so boxes that merely touch collide: one ending at x 10 meets one starting
  // at x 10. Each box needs its smaller corner first.
  return x1 <= x4 && x2 >= x3 && y1 <= y4 && y2 >= y3;
}

void centerWidget(VelaWidget* widget, int cx, int cy) {
  // A negative centre leaves that axis alone. The half size is an integer division: width 25
  // centred on 100 gives x 88.
  if (cx >= 0) widget->setX(static_cast<float>(cx - widget->getWidth() / 2));
  if (cy >= 0) widget->setY(static_cast<float>(cy - widget->getHeight() / 2));
}

void translateAll(int dx, int dy) {
  internal::forEachRegistered([&](VelaWidget* w) { w->translate(dx, dy); });
}

void resize(VelaWidget* widget) {
  // Done first, so widgets resize with clipping reset to the full current screen.
  clearClip();
  if (widget != nullptr) {
    widget->resize();
    return;
  }
  internal::forEachTopLevel([](VelaWidget* w) { w->resize(); });
}

// ---------------------------------------------------------------------------------------
// Screen size, scale and offset

void setScreenSize(int w, int h) {
  screenSizeOverrideX = w;
  screenSizeOverrideY = h;
}

void getScreenSize(int* w, int* h) {
  int sw = screenSizeOverrideX;
  int sh = screenSizeOverrideY;
  // Only the width decides whether the override applies. Without one the size is read afresh on
  // each call, and both values are -1 if the calling thread has no current display.
  if (screenSizeOverrideX <= 0) {
    screenWidth = -1;
    screenHeight = -1;
    if (ALLEGRO_DISPLAY* current = al_get_current_display()) {
      ALLEGRO_BITMAP* buffer = al_get_backbuffer(current);
      screenWidth = al_get_bitmap_width(buffer);
      screenHeight = al_get_bitmap_height(buffer);
    }
    sw = screenWidth;
    sh = screenHeight;
  }
  if (w != nullptr) *w = sw;
  if (h != nullptr) *h = sh;
}

void setScale(float sx, float sy) {
  x_scale = sx;
  y_scale = sy;
}

void setOffset(float ox, float oy) {
  x_offset = ox;
  y_offset = oy;
}

// Display pixels to toolkit pixels. The offset is in toolkit units, subtracted after the
// division.
void convertMousePosition(int* px, int* py) {
  // With scale 2 and offset 10, pixel 205 becomes 102.5, is truncated to 102 and ends as 92.
  const float fx = std::trunc(static_cast<float>(*px) / x_scale) - x_offset;
  const float fy = std::trunc(static_cast<float>(*py) / y_scale) - y_offset;
  *px = static_cast<int>(fx);
  *py = static_cast<int>(fy);
}

void bufferToScreenPos(int* px, int* py, int, int) {
  *px = static_cast<int>(static_cast<float>(*px) * x_scale + x_offset);
  *py = static_cast<int>(static_cast<float>(*py) * y_scale + y_offset);
}

namespace internal {
float xScale() { return x_scale; }
float yScale() { return y_scale; }
}  // namespace internal

// ---------------------------------------------------------------------------------------
// Focus

void setFocus(VelaWidget* widget) {
  // Null clears the focus, while a widget that refuses leaves the old one in place. No focus
  // callbacks run here.
  if (widget == nullptr) {
    focussedWidget = nullptr;
  } else if (widget->acceptsFocus()) {
    focussedWidget = widget;
  }
}

void setFocusLosingGaining(VelaWidget* widget) {
  if (focussedWidget != nullptr) focussedWidget->losingFocus();
  if (widget == nullptr) {
    focussedWidget = nullptr;
    return;
  }
  // gainingFocus() comes before acceptsFocus(), so the callback can still influence the answer.
  widget->gainingFocus();
  if (widget->acceptsFocus()) focussedWidget = widget;
}

VelaWidget* getFocussedWidget() { return focussedWidget; }

void setFocusOrder(std::vector<VelaWidget*> order) { focusOrderList = std::move(order); }

void focusNext() {
  if (focussedWidget == nullptr) return;
  // Stops at the end without wrapping: with the order A, B, C, focus moves from B to C and then
  // stays. A widget listed twice is found at its first place.
  auto it = std::find(focusOrderList.begin(), focusOrderList.end(), focussedWidget);
  if (it == focusOrderList.end() || it + 1 == focusOrderList.end()) return;
  setFocusLosingGaining(*(it + 1));
}

// A focussed widget that is not in the order list has no entry before it: nothing happens.
void focusPrevious() {
  if (focussedWidget == nullptr || focusOrderList.empty()) return;
  // This check keeps it - 1 below from stepping before the beginning.
  if (focusOrderList.front() == focussedWidget) return;
  auto it = std::find(focusOrderList.begin(), focusOrderList.end(), focussedWidget);
  if (it == focusOrderList.end()) return;
  setFocusLosingGaining(*(it - 1));
}

void setFocusWrap(bool) {}

// ---------------------------------------------------------------------------------------
// Update

VelaWidget* update() {
  internal::inputRepeatStep();
  for (std::size_t i = 0;; ++i) {
    // Looked up again on each turn because a widget's update() may change the registry or the
    // layer stack. The first non-null result ends the pass, so later widgets are not updated in
    // this call.
    std::vector<VelaWidget*>* reg = getWidgets();
    if (reg == nullptr || i >= reg->size()) return nullptr;
    VelaWidget* w = (*reg)[i];
    if (w == nullptr) continue;
    if (VelaWidget* result = w->update()) return result;
  }
}

std::vector<VelaWidget*> updateAll() {
  std::vector<VelaWidget*> results;
  // Unlike update(), this visits every registered widget whatever it returns, and does not run the
  // joystick repeat step.
  internal::forEachRegistered([&](VelaWidget* w) {
    if (VelaWidget* result = w->update()) results.push_back(result);
  });
  return results;
}

// ---------------------------------------------------------------------------------------
// Shared handles and time

void setFont(ALLEGRO_FONT* f) { font = f; }
ALLEGRO_FONT* getFont() { return font; }

// With a 32-bit int, a clock reading of about 2147483.6 seconds, roughly 24.8 days, is where the
// result turns negative.
int currentTimeMillis() {
  // Through 64 bits so that a long-running clock wraps instead of overflowing.
  return static_cast<int>(static_cast<long long>(timing::clockSeconds() * 1000.0));
}

}  // namespace vela
