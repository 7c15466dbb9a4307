/*
 * Splits a rectangle into two panes along one axis, draws them with a divider between them, and
 * shares input between the panes and the divider. The split lives in firstSize and secondSize:
 * resize() recomputes them from a fixed size or from ratio, and each pane then fetches its
 * rectangle through paneResize(). Pointer events all go through passMouseOn(), which picks a pane
 * or the splitter itself as target before calling the underscore handlers that keep the drag
 * state. A drag step changes the sizes and ratio and then calls resize(), so it ends in the same
 * layout path as a change from outside.
 */
#include "widgets/splitter.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_primitives.h>

#include "shell/general/general.h"
#include "shell/general/native_ui.h"
#include "vela/vela.h"

// ---------------------------------------------------------------------------------------
// T_Splitter_Panel

T_Splitter_Panel::T_Splitter_Panel(T_Splitter_Resizable* paneOwner) : owner(paneOwner) {
  x = 0;
  y = 0;
  width = 0;
  height = 0;
}

T_Splitter_Panel::~T_Splitter_Panel() = default;

// Content held directly by the pane is reported at the pane's own position; deeper widgets are
// left to the content to find. False from an empty pane lets the splitter go on to its other pane.
bool T_Splitter_Panel::getAbsoluteChildPosition(vela::VelaWidget* widget, int* ax, int* ay) {
  if (child == nullptr) return false;
  if (widget == child) {
    vela::determineAbsolutePosition(this, ax, ay);
    return true;
  }
  return child->getAbsoluteChildPosition(widget, ax, ay);
}

void T_Splitter_Panel::draw(int ax, int ay) {
  int cx = 0;
  int cy = 0;
  int cw = 0;
  int ch = 0;
  // The current clip is read before it is replaced and put back at the end; otherwise this pane's
  // rectangle would stay in force for whatever is drawn next.
  vela::getClip(&cx, &cy, &cw, &ch);
  vela::setClip(ax, ay, getWidth(), getHeight());
  if (child != nullptr) child->draw(ax, ay);
  vela::setClip(cx, cy, cw, ch);
}

void T_Splitter_Panel::postDraw(int ax, int ay) {
  int cx = 0;
  int cy = 0;
  int cw = 0;
  int ch = 0;
  vela::getClip(&cx, &cy, &cw, &ch);
  vela::setClip(ax, ay, getWidth(), getHeight());
  if (child != nullptr) child->postDraw(ax, ay);
  vela::setClip(cx, cy, cw, ch);
}

void T_Splitter_Panel::resize() {
  // The owner writes straight into this pane's rectangle, so its sizes must be settled before this
  // call. resize_child() comes second so that it starts from the new rectangle.
  if (owner != nullptr) owner->paneResize(this, &x, &y, &width, &height);
  resize_child();
}

// The owner places the pane; a shift of the window reaches it through the owner's layout.
void T_Splitter_Panel::translate(int, int) {}

void T_Splitter_Panel::mouseMove(int rx, int ry, int ax, int ay) {
  // Moves meant for something else arrive as (-1, -1) and are forwarded too, so the content can
  // notice that the pointer has left it.
  if (child != nullptr) child->mouseMove(rx, ry, ax, ay);
}

void T_Splitter_Panel::mouseScroll(int z, int w, int dz, int dw) {
  if (child != nullptr) child->mouseScroll(z, w, dz, dw);
}

void T_Splitter_Panel::mouseDown(int rx, int ry, int ax, int ay, int button) {
  if (child != nullptr) child->mouseDown(rx, ry, ax, ay, button);
}

void T_Splitter_Panel::mouseUp(int rx, int ry, int ax, int ay, int button) {
  if (child != nullptr) child->mouseUp(rx, ry, ax, ay, button);
}

// ---------------------------------------------------------------------------------------
// T_Splitter: structure and layout

T_Splitter::T_Splitter(int splitDirection)
    : firstPane(new T_Splitter_Panel(this)),
      secondPane(new T_Splitter_Panel(this)),
      direction(splitDirection) {
  // addWidget() registers under the current new-widget parent, so that global is pointed at the
  // splitter for two calls and then restored. Left unrestored, widgets the caller adds later would
  // land in this splitter.
  vela::VelaWidget* saved = vela::getNewWidgetParent();
  vela::setNewWidgetParent(this);
  vela::addWidget(firstPane);
  vela::addWidget(secondPane);
  vela::setNewWidgetParent(saved);
}

// The panes belong to the toolkit's layer.
T_Splitter::~T_Splitter() = default;

void T_Splitter::addToFirstPane(vela::VelaWidget* widget) {
  vela::VelaWidget* saved = vela::getNewWidgetParent();
  vela::setNewWidgetParent(firstPane);
  vela::addWidget(widget);
  vela::setNewWidgetParent(saved);
}

void T_Splitter::addToSecondPane(vela::VelaWidget* widget) {
  // Both links are set by hand before registration, which replaces a parent the widget may bring
  // with it.
  secondPane->setChild(widget);
  widget->setParent(secondPane);
  vela::VelaWidget* saved = vela::getNewWidgetParent();
  vela::setNewWidgetParent(secondPane);
  vela::addWidget(widget);
  vela::setNewWidgetParent(saved);
}

// With an extent of 405 and the 5-pixel divider, shared is 400: setSplitSize(100, -1) gives sizes
// 100 and 300 and a ratio of 0.25.
void T_Splitter::setSplitSize(int first, int second) {
  const float div = static_cast<float>(get_div_size());
  const float shared = total() - div;
  // Two given sizes are stored without checking them against the extent, and ratio is left alone.
  // The next resize() keeps the first and recomputes the second as the rest.
  if (first != -1 && second != -1) {
    firstSize = static_cast<float>(first);
    secondSize = static_cast<float>(second);
    firstSizeFixed = true;
    secondSizeFixed = true;
    return;
  }
  // No flag is set here, so unless an earlier call fixed a size, later layouts go by ratio.
  if (first == -1 && second == -1) {
    firstSize = shared / 2;
    secondSize = total() - div - firstSize;
  } else if (first == -1) {
    secondSize = static_cast<float>(second);
    firstSize = total() - div - secondSize;
    secondSizeFixed = true;
  } else {
    firstSize = static_cast<float>(first);
    secondSize = total() - div - firstSize;
    firstSizeFixed = true;
  }
  // A splitter that has not been laid out yet has no shared space; its proportion stays
  // as it was instead of becoming 0 / 0.
  if (shared != 0) ratio = firstSize / shared;
}

// Only the first fraction is remembered, since resize() passes 1 - ratio as the second; the two
// should add up to 1 to fill the space. If a size is fixed, the value computed here becomes the
// one that the next resize() holds on to.
void T_Splitter::setSplitRatio(float first, float second) {
  const float shared = total() - static_cast<float>(get_div_size());
  firstSize = shared * first;
  secondSize = shared * second;
  ratio = first;
}

void T_Splitter::paneResize(vela::VelaWidget* pane, float* px, float* py, float* pw, float* ph) {
  // Both panes are placed at 0, 0. The second pane's offset is not stored in its rectangle but
  // added in getAbsoluteChildPosition(), so adding it here as well would count it twice.
  const float size = pane == firstPane ? firstSize : secondSize;
  *px = 0;
  *py = 0;
  if (direction == 0) {
    *pw = width;
    *ph = size;
  } else {
    *pw = size;
    *ph = height;
  }
}

void T_Splitter::resize() {
  // The order matters: total() reads the splitter's own width or height, the split is computed
  // from total(), and the panes read the split.
  resize_self();
  // A fixed pane keeps its pixels, cut to a whole number, while the other absorbs the change.
  // Growing from 405 to 505 with the first fixed at 100 takes the second from 300 to 400.
  if (firstSizeFixed) {
    setSplitSize(static_cast<int>(firstSize), -1);
  } else if (secondSizeFixed) {
    setSplitSize(-1, static_cast<int>(secondSize));
  } else {
    setSplitRatio(ratio, 1 - ratio);
  }
  firstPane->resize();
  secondPane->resize();
}

// The splitter fills its holder; a shift is answered by laying out again.
void T_Splitter::translate(int, int) { resize(); }

int T_Splitter::secondOffset() const {
  return static_cast<int>(firstSize + static_cast<float>(get_div_size()));
}

bool T_Splitter::getAbsoluteChildPosition(vela::VelaWidget* widget, int* ax, int* ay) {
  // Anything other than the panes themselves must be inside their content; the second pane is
  // asked only when the first does not know the widget.
  if (widget != firstPane && widget != secondPane) {
    if (firstPane->getAbsoluteChildPosition(widget, ax, ay)) return true;
    return secondPane->getAbsoluteChildPosition(widget, ax, ay);
  }
  int ox = 0;
  int oy = 0;
  vela::determineAbsolutePosition(this, &ox, &oy);
  float dx = 0;
  float dy = 0;
  // For a splitter at (10, 20) with direction 0, a first size of 100 and a 5-pixel divider, the
  // second pane is at (10, 125).
  if (widget == secondPane) {
    if (direction == 0) {
      dy = static_cast<float>(secondOffset());
    } else {
      dx = static_cast<float>(secondOffset());
    }
  }
  *ax = static_cast<int>(static_cast<float>(ox) + dx + widget->getX());
  *ay = static_cast<int>(static_cast<float>(oy) + dy + widget->getY());
  return true;
}

// ---------------------------------------------------------------------------------------
// T_Splitter: drawing

void T_Splitter::draw(int ax, int ay) {
  int px = 0;
  int py = 0;
  vela::determineAbsolutePosition(firstPane, &px, &py);
  firstPane->draw(px, py);
  vela::determineAbsolutePosition(secondPane, &px, &py);
  secondPane->draw(px, py);
  if (!resizable) return;

  int cx = 0;
  int cy = 0;
  int cw = 0;
  int ch = 0;
  vela::getClip(&cx, &cy, &cw, &ch);
  // The divider lies outside both panes, so it is drawn with no clip; the previous one is restored
  // after the loop.
  vela::clearClip();
  const ALLEGRO_COLOR black = al_map_rgb_f(0, 0, 0);
  const float fx = static_cast<float>(ax);
  const float fy = static_cast<float>(ay);
  for (int i = 0; i < 5; i++) {
    // The half pixel puts each one-pixel line on a pixel centre: with a first size of 100 the
    // lines run from 100.5 to 104.5 and fill pixels 100 to 104. The loop count has to match
    // get_div_size().
    const float at = firstSize + 0.5f + static_cast<float>(i);
    if (direction == 0) {
      al_draw_line(fx, fy + at, fx + width, fy + at, black, 1);
    } else {
      al_draw_line(fx + at, fy, fx + at, fy + height, black, 1);
    }
  }
  vela::setClip(cx, cy, cw, ch);
}

void T_Splitter::postDraw(int ax, int ay) {
  firstPane->postDraw(ax, ay);
  const float shift = firstSize + static_cast<float>(get_div_size());
  if (direction == 0) {
    secondPane->postDraw(ax, static_cast<int>(static_cast<float>(ay) + shift));
  } else {
    secondPane->postDraw(static_cast<int>(static_cast<float>(ax) + shift), ay);
  }
}

// The panes are drawn by draw(); nothing is chained.
void T_Splitter::chainDraw() {
  int ax = 0;
  int ay = 0;
  vela::determineAbsolutePosition(this, &ax, &ay);
  draw(ax, ay);
}

// ---------------------------------------------------------------------------------------
// T_Splitter: registry order, removal and keys

void T_Splitter::raise() {
  vela::VelaWidget::raise();
  firstPane->raise();
  secondPane->raise();
}

void T_Splitter::lower() {
  vela::VelaWidget::lower();
  if (firstPane != nullptr && firstPane->getChild() != nullptr) firstPane->getChild()->lower();
  if (secondPane != nullptr && secondPane->getChild() != nullptr) secondPane->getChild()->lower();
}

void T_Splitter::remove() {
  vela::VelaWidget::remove();
  firstPane->remove();
  secondPane->remove();
}

// Keys go to both panes, wherever the pointer is.
void T_Splitter::chainKeyDown(int keyCode) {
  firstPane->chainKeyDown(keyCode);
  secondPane->chainKeyDown(keyCode);
}

void T_Splitter::chainKeyUp(int keyCode) {
  firstPane->chainKeyUp(keyCode);
  secondPane->chainKeyUp(keyCode);
}

// ---------------------------------------------------------------------------------------
// T_Splitter: pointer input

void T_Splitter::mouseMove(int rx, int ry, int ax, int ay) {
  passMouseOn(0, rx, ry, ax, ay, 0, 0, 0, 0, 0);
}

void T_Splitter::mouseDown(int rx, int ry, int ax, int ay, int button) {
  passMouseOn(2, rx, ry, ax, ay, button, 0, 0, 0, 0);
}

void T_Splitter::mouseUp(int rx, int ry, int ax, int ay, int button) {
  passMouseOn(1, rx, ry, ax, ay, button, 0, 0, 0, 0);
}

// The wheel comes without a position, so the platform's pointer is read as it stands (in
// display coordinates, which equal the toolkit's here). The outermost splitter has no holder
// to measure from and ignores the wheel.
void T_Splitter::mouseScroll(int z, int w, int dz, int dw) {
  if (parent == nullptr) return;
  int mx = 0;
  int my = 0;
  if (al_is_mouse_installed()) {
    ALLEGRO_MOUSE_STATE state;
    al_get_mouse_state(&state);
    mx = state.x;
    my = state.y;
  }
  int px = 0;
  int py = 0;
  // The position is measured from the holder's origin, which equals the splitter's own as long as
  // the splitter fills its holder.
  vela::determineAbsolutePosition(parent, &px, &py);
  passMouseOn(3, mx - px, my - py, mx, my, 0, z, w, dz, dw);
}

void T_Splitter::passMouseOn(int kind, int x, int y, int ax, int ay, int button, int z, int w,
                             int dz, int dw) {
  enum Target { kSelf, kFirst, kSecond };
  const float div = static_cast<float>(get_div_size());
  const float along = static_cast<float>(direction == 0 ? y : x);
  Target target = kSelf;
  // With a first size of 100 and a 5-pixel divider, 99 belongs to the first pane, 100 to 104 to
  // the splitter and 105 to the second pane. During a drag the target stays kSelf, so the panes do
  // not react to a pointer crossing them. An event marked (-1, -1) by an outer splitter counts as
  // the first pane's and is still (-1, -1) when it gets there.
  if (!dragging) {
    if (along < firstSize) {
      target = kFirst;
    } else if (along >= firstSize + div) {
      target = kSecond;
    }
  }

  const int ownX = target == kSelf ? x : -1;
  const int ownY = target == kSelf ? y : -1;
  const int firstX = target == kFirst ? x : -1;
  const int firstY = target == kFirst ? y : -1;
  int secondX = -1;
  int secondY = -1;
  if (target == kSecond) {
    // The second pane counts from its own edge: with a shift of 105, position 110 becomes 5.
    const float shift = firstSize + div;
    if (direction == 0) {
      secondX = x;
      secondY = static_cast<int>(static_cast<float>(y) - shift);
    } else {
      secondX = static_cast<int>(static_cast<float>(x) - shift);
      secondY = y;
    }
  }

  switch (kind) {
    case 0:
      // The splitter comes first, so a drag step has already laid out the panes when they receive
      // the move.
      _mouseMove(ownX, ownY, ax, ay);
      firstPane->mouseMove(firstX, firstY, ax, ay);
      secondPane->mouseMove(secondX, secondY, ax, ay);
      break;
    case 1:
      // The target was chosen while dragging was still set, so the release that ends a drag
      // reaches both panes as (-1, -1).
      _mouseUp(ownX, ownY, ax, ay, button);
      firstPane->mouseUp(firstX, firstY, ax, ay, button);
      secondPane->mouseUp(secondX, secondY, ax, ay, button);
      break;
    case 2:
      _mouseDown(ownX, ownY, ax, ay, button);
      firstPane->mouseDown(firstX, firstY, ax, ay, button);
      secondPane->mouseDown(secondX, secondY, ax, ay, button);
      break;
    case 3:
      // The wheel handler takes no position that could mark an event as meant for another widget,
      // so only the target is called; over the divider or during a drag nobody is.
      if (target == kFirst) firstPane->mouseScroll(z, w, dz, dw);
      if (target == kSecond) secondPane->mouseScroll(z, w, dz, dw);
      break;
    default:
      break;
  }
}

// Takes absolute coordinates and counts the near edge but not the far one: a splitter at y 20 with
// a first size of 100 is hit on rows 120 to 124. Without a divider the range is empty.
bool T_Splitter::dividerHit(int ax, int ay) {
  int ox = 0;
  int oy = 0;
  vela::determineAbsolutePosition(this, &ox, &oy);
  const float px = static_cast<float>(ax);
  const float py = static_cast<float>(ay);
  const float fox = static_cast<float>(ox);
  const float foy = static_cast<float>(oy);
  const float div = static_cast<float>(get_div_size());
  if (direction == 0) {
    return fox <= px && px < fox + width && foy + firstSize <= py && py < foy + firstSize + div;
  }
  return foy <= py && py < foy + height && fox + firstSize <= px && px < fox + firstSize + div;
}

void T_Splitter::_mouseDown(int, int, int ax, int ay, int) {
  if (resizable && dividerHit(ax, ay)) {
    dragging = true;
    // Only the coordinate along the split axis is kept, in absolute terms, so the layout changes
    // made by the drag do not disturb it.
    dragPos = direction == 0 ? ay : ax;
  }
}

// Any button released anywhere ends the drag, because passMouseOn() calls this for each release it
// is given.
void T_Splitter::_mouseUp(int, int, int, int, int) { dragging = false; }

void T_Splitter::_mouseMove(int, int, int ax, int ay) {
  if (dragging) {
    const int delta = (direction == 0 ? ay : ax) - dragPos;
    const float d = static_cast<float>(delta);
    // A refused step leaves dragPos behind, so the pointer has to come back before the
    // divider follows again.
    if (firstSize + d >= 32 && secondSize - d >= 32) {
      // What one pane gains the other loses, so the sum stays the same: 100 and 300 moved by 10
      // become 110 and 290. The test above keeps each pane at 32 pixels or more.
      firstSize += d;
      secondSize -= d;
      dragPos += delta;
      const float shared = static_cast<float>(static_cast<int>(total()) - get_div_size());
      // ratio has to be current before resize(), which rebuilds the sizes from it when neither is
      // fixed. When one is fixed, resize() starts from the size changed above, so the drag lasts
      // in either case.
      ratio = firstSize / shared;
      resize();
    }
    // The cursor is left alone during a drag, so the resize shape stays even when the pointer runs
    // off the divider.
    return;
  }

  if (resizable && dividerHit(ax, ay)) {
    const int wanted = direction == 0 ? ALLEGRO_SYSTEM_MOUSE_CURSOR_RESIZE_N
                                      : ALLEGRO_SYSTEM_MOUSE_CURSOR_RESIZE_W;
    // cursor remembers what this splitter set last, so the platform is called only on entering or
    // leaving the divider, and a splitter that changed nothing does not override a cursor set
    // elsewhere.
    if (cursor != wanted) {
      native::ui().setSystemMouseCursor(al_get_current_display(),
                                        static_cast<ALLEGRO_SYSTEM_MOUSE_CURSOR>(wanted));
      cursor = wanted;
    }
  } else if (cursor != 1) {
    native::ui().setMouseCursor(display, mouse_cursor);
    cursor = 1;
  }
}
