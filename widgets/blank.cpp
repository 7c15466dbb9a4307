/*
 * Paints a white rectangle and, if asked, a one-pixel black vertical rule that ignores the current
 * clip.
 */
#include "widgets/blank.h"

#include <allegro5/allegro_primitives.h>

#include "vela/vela.h"

T_Blank::T_Blank(bool onRight, bool withRule) : ruleOnRight(onRight), drawRule(withRule) {}

T_Blank::~T_Blank() = default;

void T_Blank::draw(int ax, int ay) {
  const float fx = static_cast<float>(ax);
  const float fy = static_cast<float>(ay);
  al_draw_filled_rectangle(fx + 1, fy, fx + width, fy + height, al_map_rgb(255, 255, 255));
  if (!drawRule) return;
  int cx = 0;
  int cy = 0;
  int cw = 0;
  int ch = 0;
  // The clip must be read before clearClip() so that the last call can put it back.
  vela::getClip(&cx, &cy, &cw, &ch);
  vela::clearClip();
  const float e = ruleOnRight ? fx + width : fx + 1;
  al_draw_line(e, fy - 1, e, fy + height + 1, al_map_rgb(0, 0, 0), 1);
  vela::setClip(cx, cy, cw, ch);
}
