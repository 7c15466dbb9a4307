// Drawing of the layers and the focus rectangle, and clipping in toolkit coordinates.
#include <allegro5/allegro_primitives.h>

#include <algorithm>
#include <cmath>

#include "shell/general/clock.h"
#include "vela/internal.h"
#include "vela/vela.h"

namespace vela {
namespace {

bool clipSet = false;

void callWithPosition(std::vector<VelaWidget*>& list, void (VelaWidget::*fn)(int, int)) {
  // By index: a callback may add to or remove from the list.
  for (std::size_t i = 0; i < list.size(); ++i) {
    VelaWidget* w = list[i];
    int ax = 0;
    int ay = 0;
    determineAbsolutePosition(w, &ax, &ay);
    (w->*fn)(ax, ay);
  }
}

}  // namespace

void draw() {
  callWithPosition(internal::preDrawList(), &VelaWidget::preDraw);
  int sw = 0;
  int sh = 0;
  getScreenSize(&sw, &sh);
  drawRect(0, 0, sw, sh);
  VelaWidget* focussed = getFocussedWidget();
  if (focussed != nullptr && focussed->getShowFocusRectangle()) {
    int ax = 0;
    int ay = 0;
    determineAbsolutePosition(focussed, &ax, &ay);
    drawFocusRectangle(ax, ay, focussed->getWidth(), focussed->getHeight());
  }
  callWithPosition(internal::postDrawList(), &VelaWidget::postDraw);
}

// Every layer from the bottom of the stack up to the top one; the box is not used.
void drawRect(int, int, int, int) {
  std::vector<Vela*>& stack = internal::layers();
  for (std::size_t i = stack.size(); i-- > 0;) {
    Vela* layer = stack[i];
    if (layer->hidden) continue;
    for (std::size_t j = 0; j < layer->widgets.size(); ++j) {
      VelaWidget* w = layer->widgets[j];
      if (w != nullptr && w->getParent() == nullptr) w->chainDraw();
    }
  }
}

// Pulses from black to yellow and back every two seconds.
void drawFocusRectangle(int x, int y, int w, int h) {
  const double t = std::fmod(timing::clockSeconds(), 2.0);
  const float v = static_cast<float>(t <= 1.0 ? t : 2.0 - t);
  al_draw_rectangle(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f,
                    static_cast<float>(x + w) - 0.5f, static_cast<float>(y + h) - 0.5f,
                    al_map_rgb_f(v, v, 0.0f), 1.0f);
}

// The box is in toolkit coordinates; only the toolkit scale and the translation of the
// current transform are applied (not the transform's scale).
void setClip(int x, int y, int w, int h) {
  float tx = 0.0f;
  float ty = 0.0f;
  if (const ALLEGRO_TRANSFORM* t = al_get_current_transform()) {
    tx = t->m[3][0];
    ty = t->m[3][1];
  }
  const float sx = internal::xScale();
  const float sy = internal::yScale();
  const int left = static_cast<int>(std::trunc(static_cast<float>(x) * sx) + tx);
  const int top = static_cast<int>(std::trunc(static_cast<float>(y) * sy) + ty);
  const int width = static_cast<int>(std::ceil(static_cast<float>(w) * sx));
  const int height = static_cast<int>(std::ceil(static_cast<float>(h) * sy));
  if (al_get_target_bitmap() != nullptr) al_set_clipping_rectangle(left, top, width, height);
  clipSet = true;
}

// The current rectangle is read back in target pixels and treated as toolkit coordinates,
// which is exact at scale 1 without translation.
void setClippedClip(int x, int y, int w, int h) {
  int cx = 0;
  int cy = 0;
  int cw = 0;
  int ch = 0;
  getClip(&cx, &cy, &cw, &ch);
  if (x < cx + cw && cx < x + w && y < cy + ch && cy < y + h) {
    const int left = std::max(x, cx);
    const int top = std::max(y, cy);
    const int right = std::min(x + w, cx + cw);
    const int bottom = std::min(y + h, cy + ch);
    setClip(left, top, right - left, bottom - top);
  } else {
    setClip(cx, cy, cw, ch);
  }
}

void clearClip() {
  clipSet = false;
  int sw = 0;
  int sh = 0;
  getScreenSize(&sw, &sh);
  if (al_get_target_bitmap() != nullptr) al_set_clipping_rectangle(0, 0, sw, sh);
}

void getClip(int* x, int* y, int* w, int* h) {
  int cx = 0;
  int cy = 0;
  int cw = 0;
  int ch = 0;
  if (al_get_target_bitmap() != nullptr) al_get_clipping_rectangle(&cx, &cy, &cw, &ch);
  *x = cx;
  *y = cy;
  *w = cw;
  *h = ch;
}

bool isClipSet() { return clipSet; }

void addPreDrawWidget(VelaWidget* widget) { internal::preDrawList().push_back(widget); }
void addPostDrawWidget(VelaWidget* widget) { internal::postDrawList().push_back(widget); }

}  // namespace vela
