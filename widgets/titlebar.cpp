#include "widgets/titlebar.h"

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include <utility>

#include "shell/general/general.h"
#include "vela/vela.h"

namespace {

constexpr int kShowCross = 1;

// The area the window may be dragged in: the shell's display, or the toolkit's screen when
// there is no display.
void displaySize(int* w, int* h) {
  if (display != nullptr) {
    *w = al_get_display_width(display);
    *h = al_get_display_height(display);
    return;
  }
  vela::getScreenSize(w, h);
}

}  // namespace

T_Titlebar::T_Titlebar(vela::VelaWidget* window, std::string text, ALLEGRO_COLOR background,
                       int titleFlags)
    : target(window), caption(std::move(text)), color(background), flags(titleFlags) {
  x = 0;
  y = 0;
}

T_Titlebar::~T_Titlebar() = default;

void T_Titlebar::draw(int ax, int ay) {
  const float fx = static_cast<float>(ax);
  const float fy = static_cast<float>(ay);
  al_draw_filled_rectangle(fx + 1, fy + 1, fx + width - 1, fy + height - 1, color);
  if (ALLEGRO_FONT* f = vela::getFont()) {
    const std::string text = "  " + caption;
    al_draw_text(f, al_map_rgb(255, 216, 0), fx + 3, fy + 3, ALLEGRO_ALIGN_LEFT, text.c_str());
  }
  if (flags & kShowCross) {
    const ALLEGRO_COLOR red = al_map_rgb(255, 0, 39);
    al_draw_line(fx + width - 24, fy + 5, fx + width - 6, fy + 23, red, 4);
    al_draw_line(fx + width - 24, fy + 23, fx + width - 6, fy + 5, red, 4);
  }
}

void T_Titlebar::mouseDown(int rx, int ry, int ax, int ay, int button) {
  if (button != 1 || rx < 0) return;
  const float fx = static_cast<float>(rx);
  if ((flags & kShowCross) && width - 24 <= fx && fx < width - 6 && 4 < ry && ry <= 22) {
    pushEvent(0, this);
    return;
  }
  dragging = true;
  lastX = ax;
  lastY = ay;
}

void T_Titlebar::mouseUp(int, int, int, int, int button) {
  if (button == 1) dragging = false;
}

// The window may not be dragged so that less than 32 pixels of it stay on the left, its left
// edge comes within 32 pixels of the right edge, or its top leaves [0, height - 28). A refused
// step still moves lastX/lastY on, so the window does not catch up later.
void T_Titlebar::mouseMove(int, int, int ax, int ay) {
  int dw = 0;
  int dh = 0;
  displaySize(&dw, &dh);
  if (!dragging || ax < 0 || ay < 0 || ax >= dw || ay >= dh) {
    dragging = false;
    return;
  }
  const int dx = ax - lastX;
  const int dy = ay - lastY;
  lastX = ax;
  lastY = ay;
  if (target == nullptr) return;
  const int nx = static_cast<int>(target->getX() + static_cast<float>(dx));
  const int ny = static_cast<int>(target->getY() + static_cast<float>(dy));
  if (nx + target->getWidth() > 31 && nx < dw - 32 && ny >= 0 && ny < dh - 28) {
    target->translate(dx, dy);
  }
}

void T_Titlebar::keyDown(int keyCode) {
  if (keyCode == ALLEGRO_KEY_ESCAPE) pushEvent(0, this);
}
