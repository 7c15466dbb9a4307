/*
 * Supplies the default behaviour that concrete widgets override piecemeal. Plain handlers do
 * nothing, while the chain functions walk the `child` links: pointer events go to one widget found
 * by hit testing, key and joystick events run from the outer widget inward, and the broadcasts
 * tell the rest of the chain about a pointer event that landed elsewhere. Raising, lowering and
 * removing work on the registry returned by getWidgets(), so they find a widget only while its
 * layer is on top.
 */
#include "vela/widget.h"

#include <algorithm>

#include "vela/internal.h"
#include "vela/vela.h"

namespace vela {
namespace {

// Takes out the first match and keeps the order of the rest. A widget that is not listed changes
// nothing, so remove() can try several lists without asking first.
void eraseFirst(std::vector<VelaWidget*>& list, VelaWidget* w) {
  auto it = std::find(list.begin(), list.end(), w);
  if (it != list.end()) list.erase(it);
}

// True when the absolute point lies in w's rectangle; (wx, wy) receives w's absolute position.
bool hits(VelaWidget* w, int px, int py, int* wx, int* wy) {
  determineAbsolutePosition(w, wx, wy);
  // The right and bottom edges are excluded: a widget at x 10 with width 20 is hit from 10 to 29,
  // so neighbours that touch never both claim a point.
  return *wx <= px && px < *wx + w->getWidth() && *wy <= py && py < *wy + w->getHeight();
}

}  // namespace

VelaWidget::VelaWidget()
    : x(0), y(0), width(0), height(0), parent(nullptr), child(nullptr), showFocusRectangle(true) {}

VelaWidget::~VelaWidget() = default;

void VelaWidget::resize_self() {
  if (parent != nullptr) {
    // The size passes through the integer getters, so a parent 100.7 wide gives 100.
    width = static_cast<float>(parent->getWidth());
    height = static_cast<float>(parent->getHeight());
    return;
  }
  int sw = 0;
  int sh = 0;
  getScreenSize(&sw, &sh);
  width = static_cast<float>(sw);
  height = static_cast<float>(sh);
}

void VelaWidget::resize_child() {
  if (child != nullptr) child->resize();
}

void VelaWidget::setX(float nx) { x = nx; }
void VelaWidget::setY(float ny) { y = ny; }
void VelaWidget::setWidth(int w) { width = static_cast<float>(w); }
void VelaWidget::setHeight(int h) { height = static_cast<float>(h); }

bool VelaWidget::getAbsoluteChildPosition(VelaWidget*, int*, int*) { return false; }

void VelaWidget::draw(int, int) {}
void VelaWidget::preDraw(int, int) {}
void VelaWidget::postDraw(int, int) {}

// The answer comes from the first override down the chain; without a child it is null.
VelaWidget* VelaWidget::update() {
  if (child == nullptr) return nullptr;
  return child->update();
}

// The own size must be set first, because a child that copies its parent's size reads it during
// resize_child().
void VelaWidget::resize() {
  resize_self();
  resize_child();
}

// The base leaves its own x and y alone and only passes the shift on. A widget that floats at a
// position of its own has to override this and move itself too.
void VelaWidget::translate(int dx, int dy) {
  if (child != nullptr) child->translate(dx, dy);
}

// The chain members are looked up in the registry (not followed through `child`) so that
// they keep their relative registry order after the move.
void VelaWidget::raise() {
  if (std::vector<VelaWidget*>* reg = getWidgets()) {
    auto it = std::find(reg->begin(), reg->end(), this);
    if (it != reg->end()) {
      // Erasing before appending keeps the widget registered once.
      reg->erase(it);
      reg->push_back(this);
    }
  }
  // findChildren() returns a vector of its own, so the calls in this loop can reorder the registry
  // while it runs.
  for (VelaWidget* w : findChildren(this)) w->raise();
}

// Counterpart of raise() that moves to the front of the registry. A widget that is not registered
// stays out of it, but its children are still lowered.
void VelaWidget::lower() {
  if (std::vector<VelaWidget*>* reg = getWidgets()) {
    auto it = std::find(reg->begin(), reg->end(), this);
    if (it != reg->end()) {
      reg->erase(it);
      reg->insert(reg->begin(), this);
    }
  }
  for (VelaWidget* w : findChildren(this)) w->lower();
}

void VelaWidget::mouseMove(int, int, int, int) {}
void VelaWidget::mouseScroll(int, int, int, int) {}
void VelaWidget::mouseDown(int, int, int, int, int) {}
void VelaWidget::mouseUp(int, int, int, int, int) {}
void VelaWidget::keyDown(int) {}
void VelaWidget::keyUp(int) {}
// False means the character was not used, which lets chainKeyChar() offer it to the child.
bool VelaWidget::keyChar(int, int) { return false; }
void VelaWidget::joyButtonDown(int) {}
void VelaWidget::joyButtonDownRepeat(int) {}
void VelaWidget::joyButtonUp(int) {}
void VelaWidget::joyAxis(int, int, float) {}
bool VelaWidget::joyAxisRepeat(int, int, float) { return false; }

// The target is skipped because it gets the event with real relative coordinates; the walk still
// goes on below it. With a null target the whole chain is told.
void VelaWidget::mouseMoveAll(VelaWidget* target, int ax, int ay) {
  if (this != target) mouseMove(-1, -1, ax, ay);
  if (child != nullptr) child->mouseMoveAll(target, ax, ay);
}

// Same walk as mouseMoveAll(). The absolute position stays valid, which lets an open drop-down
// notice a press outside itself and close.
void VelaWidget::mouseDownAll(VelaWidget* target, int ax, int ay, int button) {
  if (this != target) mouseDown(-1, -1, ax, ay, button);
  if (child != nullptr) child->mouseDownAll(target, ax, ay, button);
}

void VelaWidget::mouseUpAll(VelaWidget* target, int ax, int ay, int button) {
  if (this != target) mouseUp(-1, -1, ax, ay, button);
  if (child != nullptr) child->mouseUpAll(target, ax, ay, button);
}

// After remove() the caller owns the widget again; the layer will not delete it.
void VelaWidget::remove() {
  if (std::vector<VelaWidget*>* reg = getWidgets()) eraseFirst(*reg, this);
  eraseFirst(internal::preDrawList(), this);
  eraseFirst(internal::postDrawList(), this);
  // The child runs its own remove(), so the rest of the chain leaves the lists too and gives up
  // the focus if it holds it.
  if (child != nullptr) child->remove();
  if (getFocussedWidget() == this) setFocus(nullptr);
}

bool VelaWidget::acceptsFocus() { return false; }

// Descends as long as the point lies in the child and returns the widget that took the event, or
// null when nothing was hit. Relative coordinates are recomputed at each step: for a child at (30,
// 40), the point (35, 50) arrives as (5, 10).
VelaWidget* VelaWidget::chainMouseMove(int rx, int ry, int ax, int ay, int z, int w, int dz,
                                       int dw) {
  int cx = 0;
  int cy = 0;
  if (child != nullptr && hits(child, ax, ay, &cx, &cy)) {
    return child->chainMouseMove(ax - cx, ay - cy, ax, ay, z, w, dz, dw);
  }
  int sx = 0;
  int sy = 0;
  // Tested only after the child has missed, so a child reaching beyond this widget's rectangle can
  // still be hit.
  if (!hits(this, ax, ay, &sx, &sy)) return nullptr;
  mouseMove(rx, ry, ax, ay);
  mouseScroll(z, w, dz, dw);
  return this;
}

VelaWidget* VelaWidget::chainMouseDown(int rx, int ry, int ax, int ay, int button) {
  int cx = 0;
  int cy = 0;
  if (child != nullptr && hits(child, ax, ay, &cx, &cy)) {
    return child->chainMouseDown(ax - cx, ay - cy, ax, ay, button);
  }
  int sx = 0;
  int sy = 0;
  if (!hits(this, ax, ay, &sx, &sy)) return nullptr;
  mouseDown(rx, ry, ax, ay, button);
  return this;
}

// The release goes to the widget under the pointer now, which need not be the one that received
// the press.
VelaWidget* VelaWidget::chainMouseUp(int rx, int ry, int ax, int ay, int button) {
  int cx = 0;
  int cy = 0;
  if (child != nullptr && hits(child, ax, ay, &cx, &cy)) {
    return child->chainMouseUp(ax - cx, ay - cy, ax, ay, button);
  }
  int sx = 0;
  int sy = 0;
  if (!hits(this, ax, ay, &sx, &sy)) return nullptr;
  mouseUp(rx, ry, ax, ay, button);
  return this;
}

// Nothing can consume the key here: this widget and then its child both receive it.
void VelaWidget::chainKeyDown(int keyCode) {
  keyDown(keyCode);
  if (child != nullptr) child->chainKeyDown(keyCode);
}

void VelaWidget::chainKeyUp(int keyCode) {
  keyUp(keyCode);
  if (child != nullptr) child->chainKeyUp(keyCode);
}

// Stops at the first widget that uses the character, so an outer widget takes precedence over its
// child.
bool VelaWidget::chainKeyChar(int keyCode, int unichar) {
  if (keyChar(keyCode, unichar)) return true;
  return child != nullptr && child->chainKeyChar(keyCode, unichar);
}

void VelaWidget::chainJoyButtonDown(int button) {
  joyButtonDown(button);
  if (child != nullptr) child->chainJoyButtonDown(button);
}

void VelaWidget::chainJoyButtonDownRepeat(int button) {
  joyButtonDownRepeat(button);
  if (child != nullptr) child->chainJoyButtonDownRepeat(button);
}

void VelaWidget::chainJoyButtonUp(int button) {
  joyButtonUp(button);
  if (child != nullptr) child->chainJoyButtonUp(button);
}

void VelaWidget::chainJoyAxis(int stick, int axis, float pos) {
  joyAxis(stick, axis, pos);
  if (child != nullptr) child->chainJoyAxis(stick, axis, pos);
}

bool VelaWidget::chainJoyAxisRepeat(int stick, int axis, float value) {
  if (joyAxisRepeat(stick, axis, value)) return true;
  return child != nullptr && child->chainJoyAxisRepeat(stick, axis, value);
}

// The position is looked up anew for each widget instead of being handed down. The parent draws
// first, so its child paints over it.
void VelaWidget::chainDraw() {
  int ax = 0;
  int ay = 0;
  determineAbsolutePosition(this, &ax, &ay);
  draw(ax, ay);
  if (child != nullptr) child->chainDraw();
}

void VelaWidget::losingFocus() {}
void VelaWidget::gainingFocus() {}

void VelaWidget::addCollidingChildrenToVector(std::vector<VelaWidget*>&, VelaWidget*, int, int,
                                              int, int) {}

}  // namespace vela
