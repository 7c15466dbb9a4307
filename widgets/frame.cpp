#include "widgets/frame.h"

#include <allegro5/allegro_primitives.h>

#include <string>
#include <vector>

#include "shell/general/general.h"
#include "vela/vela.h"
#include "widgets/label.h"

T_Frame::T_Frame(ALLEGRO_COLOR frameColor, int w, int h, T_Label* tableLabel)
    : color(frameColor), label(tableLabel) {
  x = 0;
  y = 0;
  width = static_cast<float>(w);
  height = static_cast<float>(h);
}

T_Frame::~T_Frame() = default;

void T_Frame::setPosition(int px, int py) {
  x = static_cast<float>(px);
  y = static_cast<float>(py);
}

bool T_Frame::getAbsoluteChildPosition(vela::VelaWidget* widget, int* ax, int* ay) {
  if (child == nullptr) return false;
  if (widget == child) {
    vela::determineAbsolutePosition(this, ax, ay);
    return true;
  }
  return child->getAbsoluteChildPosition(widget, ax, ay);
}

void T_Frame::resize() { resize_child(); }

void T_Frame::translate(int dx, int dy) {
  x += static_cast<float>(dx);
  y += static_cast<float>(dy);
  if (child != nullptr) child->translate(dx, dy);
}

void T_Frame::draw(int ax, int ay) {
  const float fx = static_cast<float>(ax);
  const float fy = static_cast<float>(ay);
  al_draw_filled_rectangle(fx + 5, fy + 5, fx + width + 5, fy + height + 5,
                           al_map_rgba(0, 0, 0, 100));
  al_draw_filled_rectangle(fx, fy, fx + width, fy + height, al_map_rgb(255, 255, 255));

  ALLEGRO_FONT* f = label != nullptr ? label->getFont() : help_font;
  const int lineHeight = f != nullptr ? al_get_font_line_height(f) : 0;
  if (lineHeight > 0) drawTable(fx, fy, static_cast<float>(lineHeight));

  const ALLEGRO_COLOR light = al_map_rgba(255, 255, 255, 150);
  const ALLEGRO_COLOR dark = al_map_rgba(0, 0, 0, 150);
  al_draw_line(fx, fy + 0.5f, fx + width, fy + 0.5f, light, 1);
  al_draw_line(fx + 0.5f, fy, fx + 0.5f, fy + height - 1, light, 1);
  al_draw_line(fx + width - 0.5f, fy + 1, fx + width - 0.5f, fy + height, dark, 1);
  al_draw_line(fx, fy + height - 0.5f, fx + width, fy + height - 0.5f, dark, 1);
}

// Rows start below the 28-pixel title strip, one per label line, while a whole row still fits
// above the bottom. Runs of non-empty lines form tables: every second row of a table is
// banded and each row has edges left and right; an empty line ends a table. Rules are drawn
// only for lines 1 to n - 2: a black one above a table's first row, and a grey and a black one
// below a row that is followed by an empty line.
void T_Frame::drawTable(float fx, float fy, float lh) {
  const ALLEGRO_COLOR black = al_map_rgb(0, 0, 0);
  const ALLEGRO_COLOR grey = al_map_rgb(238, 238, 238);
  std::vector<std::string> lines;
  if (label != nullptr) lines = label->getLines();
  const int count = static_cast<int>(lines.size());
  // Without a label every row counts as a non-empty line.
  auto empty = [&](int i) {
    if (label == nullptr) return false;
    return i >= count || lines[static_cast<size_t>(i)].empty();
  };

  const float left = fx + 24;
  const float right = fx + width - 25;
  int i = 0;
  int r = 0;
  float ly = fy + 28;
  while (height - lh > ly - fy) {
    if (label != nullptr && 0 < i && i < count - 1 && (r == 0 || empty(i + 1))) {
      if (r == 0) al_draw_line(left, ly - 1, right, ly - 1, black, 1);
      if (empty(i + 1)) {
        al_draw_line(left, ly + lh + 1, right, ly + lh + 1, grey, 1);
        al_draw_line(left, ly + lh + 2, right, ly + lh + 2, black, 1);
      }
    }
    if (empty(i)) {
      r = 0;
    } else {
      if (r % 2 == 1) al_draw_filled_rectangle(fx + 25, ly, right, ly + lh, grey);
      al_draw_line(fx + 25, ly - 1, fx + 25, ly + lh + 1, black, 1);
      al_draw_line(right, ly - 1, right, ly + lh + 1, black, 1);
      r++;
    }
    ly += lh;
    i++;
  }
}
