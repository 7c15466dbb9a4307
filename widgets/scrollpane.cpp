#include "widgets/scrollpane.h"

#include <allegro5/allegro_primitives.h>

#include <algorithm>
#include <cstdlib>

#include "shell/general/general.h"
#include "shell/general/native_ui.h"
#include "vela/vela.h"
#include "widgets/canvas.h"

namespace {

constexpr int kBar = 20;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// pos + step / range, clamped. A zero step, and a zero range (nothing to scroll), leave the
// position where it is; a negative range (content smaller than the view) only drives it
// against a limit.
float advance(float pos, float step, float range) {
  if (step == 0 || range == 0) return pos;
  return clamp01(pos + step / range);
}

// One page of a click beside a bar, before the tile correction; not clamped yet, as the
// correction is applied to the raw sum.
float page(float pos, int length, int travel) {
  if (travel == 0) return pos;
  return pos + static_cast<float>(length) / static_cast<float>(travel);
}

// start + delta / range for drags and pans, with the same rule for a zero range.
float dragTo(float current, float start, float delta, float range) {
  if (range == 0) return current;
  return clamp01(start + delta / range);
}

// One axis of auto-scroll. `stored` is the overshoot at the last move and becomes `e`;
// returns the scroll step and sets *warp when the pointer is to be put back on an edge
// (1 the far edge, -1 the near edge, 0 none).
int overshootStep(int e, int& stored, int* warp) {
  const int a = stored;
  stored = e;
  *warp = 0;
  if (e >= 0 && a >= 0) {
    if (e > a) {
      *warp = 1;
      return e - a;
    }
    return 0;
  }
  if ((e > 0 && a < 0) || (e < 0 && a > 0)) return e;
  if (e < a) {
    *warp = -1;
    return std::abs(a) - std::abs(e);
  }
  return 0;
}

// How far `local` lies beyond the view [0, extent] on one axis: positive past the far edge,
// negative before the near one.
int overshoot(int local, float extent) {
  if (static_cast<float>(local) > extent) return static_cast<int>(static_cast<float>(local) - extent);
  if (local < 0) return local;
  return 0;
}

}  // namespace

T_Scrollpane::T_Scrollpane(ALLEGRO_COLOR track, ALLEGRO_COLOR bar)
    : trackColor(track), barColor(bar) {
  x = 0;
  y = 0;
}

// The content belongs to whoever created it.
T_Scrollpane::~T_Scrollpane() = default;

void T_Scrollpane::addScrollable(vela::VelaWidget* content) {
  if (dynamic_cast<T_Scrollable*>(content) == nullptr) return;
  content->setParent(this);
  child = content;
}

void T_Scrollpane::setScrollSize(int w, int h) {
  scrollWidth = w;
  scrollHeight = h;
}

void T_Scrollpane::getScrollSize(int* w, int* h) const {
  if (w != nullptr) *w = scrollWidth;
  if (h != nullptr) *h = scrollHeight;
}

int T_Scrollpane::getOffsetX() const {
  const float range = static_cast<float>(scrollWidth) - (width - kBar);
  return std::max(0, static_cast<int>(hScroll * range));
}

int T_Scrollpane::getOffsetY() const {
  const float range = static_cast<float>(scrollHeight) - (height - kBar);
  return std::max(0, static_cast<int>(vScroll * range));
}

int T_Scrollpane::getBarLength(int visible, int content) const {
  if (content < visible || visible == 0) return 0;
  const double r = static_cast<double>(content) / visible;
  if (r == 0) return 0;
  const int length = static_cast<int>(visible / r);
  return length >= visible ? visible - 1 : length;
}

int T_Scrollpane::getTotalLength(int length, int barLength) const {
  return length - barLength - 21;
}

void T_Scrollpane::scrollBy(int dx, int dy) {
  vScroll = advance(vScroll, static_cast<float>(dy),
                    static_cast<float>(scrollHeight) - (height - kBar));
  hScroll = advance(hScroll, static_cast<float>(dx),
                    static_cast<float>(scrollWidth) - (width - kBar));
}

// ---------------------------------------------------------------------------------------
// Drawing

void T_Scrollpane::draw_self(int ax, int ay) {
  const float fx = static_cast<float>(ax);
  const float fy = static_cast<float>(ay);
  const float trackLeft = static_cast<float>(static_cast<int>(fx + width - kBar));
  const float trackTop = static_cast<float>(static_cast<int>(fy + height - kBar));

  const int vLength = getBarLength(static_cast<int>(height - kBar), scrollHeight);
  const int vTop = static_cast<int>(vScroll * static_cast<float>(getTotalLength(getHeight(), vLength)));
  al_draw_filled_rectangle(trackLeft, fy, trackLeft + kBar, trackTop, trackColor);
  if (vLength > 0) {
    al_draw_filled_rectangle(trackLeft, fy + static_cast<float>(vTop), trackLeft + kBar,
                             fy + static_cast<float>(vTop + vLength + 1), barColor);
  }

  const int hLength = getBarLength(static_cast<int>(width - kBar), scrollWidth);
  const int hLeft = static_cast<int>(hScroll * static_cast<float>(getTotalLength(getWidth(), hLength)));
  al_draw_filled_rectangle(fx, trackTop, trackLeft, trackTop + kBar, trackColor);
  if (hLength > 0) {
    al_draw_filled_rectangle(fx + static_cast<float>(hLeft), trackTop,
                             fx + static_cast<float>(hLeft + hLength + 1), trackTop + kBar,
                             barColor);
  }
}

void T_Scrollpane::draw(int ax, int ay) {
  draw_self(ax, ay);
  auto* content = dynamic_cast<T_Scrollable*>(child);
  if (content == nullptr) return;
  const int visibleW = static_cast<int>(width - kBar);
  const int visibleH = static_cast<int>(height - kBar);
  int cx = 0;
  int cy = 0;
  int cw = 0;
  int ch = 0;
  vela::getClip(&cx, &cy, &cw, &ch);
  vela::setClip(ax, ay, visibleW, visibleH);
  content->shelteredDraw(getOffsetX(), getOffsetY(), visibleW, visibleH);
  vela::setClip(cx, cy, cw, ch);
}

bool T_Scrollpane::getAbsoluteChildPosition(vela::VelaWidget* widget, int* ax, int* ay) {
  if (child == nullptr) return false;
  if (widget == child) {
    vela::determineAbsolutePosition(this, ax, ay);
    return true;
  }
  return child->getAbsoluteChildPosition(widget, ax, ay);
}

// ---------------------------------------------------------------------------------------
// Pointer input. x, y are relative to the scroll pane, ax, ay absolute; the content gets
// content coordinates (view-relative plus the offsets).

void T_Scrollpane::mouseScroll(int, int, int dz, int dw) {
  if (reverse_scroll) {
    scrollBy(25 * dw, -40 * dz);
  } else {
    scrollBy(-25 * dw, 40 * dz);
  }
}

void T_Scrollpane::mouseDown(int px, int py, int ax, int ay, int button) {
  const float fx = static_cast<float>(px);
  const float fy = static_cast<float>(py);
  const int tile = General::tileSize * General::scale;

  if (fx > width - kBar) {
    const int length = getBarLength(static_cast<int>(height - kBar), scrollHeight);
    const int travel = getTotalLength(getHeight(), length);
    const int top = static_cast<int>(vScroll * static_cast<float>(travel));
    if (top <= py && py <= top + length) {
      draggingV = true;
      dragStart = ay;
      dragStartPos = vScroll;
    } else if (py > top + length) {
      vScroll = page(vScroll, length, travel);
      scrollBy(0, -tile);
      vScroll = std::min(vScroll, 1.0f);
    } else {
      vScroll = page(vScroll, -length, travel);
      scrollBy(0, tile);
      vScroll = std::max(vScroll, 0.0f);
    }
    return;
  }

  if (fy > height - kBar) {
    const int length = getBarLength(static_cast<int>(width - kBar), scrollWidth);
    const int travel = getTotalLength(getWidth(), length);
    const int left = static_cast<int>(hScroll * static_cast<float>(travel));
    if (left <= px && px <= left + length) {
      draggingH = true;
      dragStart = ax;
      dragStartPos = hScroll;
    } else if (px > left + length) {
      hScroll = page(hScroll, length, travel);
      scrollBy(-tile, 0);
      hScroll = std::min(hScroll, 1.0f);
    } else {
      hScroll = page(hScroll, -length, travel);
      scrollBy(tile, 0);
      hScroll = std::max(hScroll, 0.0f);
    }
    return;
  }

  if (vela::isKeyDown(ALLEGRO_KEY_SPACE) && px >= 0 && fx <= width - kBar && py >= 0 &&
      fy <= height - kBar) {
    panning = true;
    panStartX = ax;
    panStartY = ay;
    panStartV = vScroll;
    panStartH = hScroll;
    return;
  }

  if (px >= 0 && child != nullptr) {
    contentPressed = true;
    overshootX = 0;
    overshootY = 0;
    child->mouseDown(px + getOffsetX(), py + getOffsetY(), ax, ay, button);
  }
}

void T_Scrollpane::mouseMove(int px, int py, int ax, int ay) {
  if (draggingV) {
    const int length = getBarLength(static_cast<int>(height - kBar), scrollHeight);
    const float travel = static_cast<float>(getTotalLength(getHeight(), length));
    vScroll = dragTo(vScroll, dragStartPos, static_cast<float>(ay - dragStart), travel);
  } else if (draggingH) {
    const int length = getBarLength(static_cast<int>(width - kBar), scrollWidth);
    const float travel = static_cast<float>(getTotalLength(getWidth(), length));
    hScroll = dragTo(hScroll, dragStartPos, static_cast<float>(ax - dragStart), travel);
  } else if (panning) {
    // Dragging the content down or right moves the view up or left.
    const int vLength = getBarLength(static_cast<int>(height - kBar), scrollHeight);
    const float vTravel = static_cast<float>(getTotalLength(getHeight(), vLength));
    vScroll = dragTo(vScroll, panStartV, static_cast<float>(panStartY - ay), vTravel);
    const int hLength = getBarLength(static_cast<int>(width - kBar), scrollWidth);
    const float hTravel = static_cast<float>(getTotalLength(getWidth(), hLength));
    hScroll = dragTo(hScroll, panStartH, static_cast<float>(panStartX - ax), hTravel);
  } else if (px >= 0 && child != nullptr) {
    child->mouseMove(px + getOffsetX(), py + getOffsetY(), ax, ay);
  }

  if (!contentPressed) return;

  // Auto-scroll: pushing the pointer past an edge with the button held scrolls by the
  // distance pushed and puts the pointer back on that edge, so it has to keep pushing.
  int ox = 0;
  int oy = 0;
  vela::determineAbsolutePosition(this, &ox, &oy);
  int warpX = 0;
  int warpY = 0;
  const int stepX = overshootStep(overshoot(ax - ox, width - kBar), overshootX, &warpX);
  const int stepY = overshootStep(overshoot(ay - oy, height - kBar), overshootY, &warpY);
  scrollBy(stepX, stepY);
  if (warpX == 0 && warpY == 0) return;

  // Toolkit coordinates double as display coordinates: the program runs at scale 1.
  int toX = ax;
  int toY = ay;
  if (warpX > 0) toX = static_cast<int>(static_cast<float>(ox) + width - kBar);
  if (warpX < 0) toX = ox;
  if (warpY > 0) toY = static_cast<int>(static_cast<float>(oy) + height - kBar);
  if (warpY < 0) toY = oy;
  native::ui().setMouseXY(display, toX, toY);
}

// Every release ends a drag, a pan or a content press; only the last one reaches the content
// (also in its (-1, -1) form, shifted by the offsets like any other position).
void T_Scrollpane::mouseUp(int px, int py, int ax, int ay, int button) {
  contentPressed = false;
  panning = false;
  if (draggingV || draggingH) {
    draggingV = false;
    draggingH = false;
    return;
  }
  if (child != nullptr) child->mouseUp(px + getOffsetX(), py + getOffsetY(), ax, ay, button);
}
