#pragma once
// T_Frame: a floating panel with a drop shadow and bevelled edges, which also draws the ruled,
// banded table behind the lines of a label. Its content (its `child`) is placed at the
// frame's origin; the label, which draws its own text, sits inside that content 28 pixels
// below the frame's top, so the table rows line up with the label's lines.
#include <allegro5/allegro.h>

#include "vela/widget.h"

class T_Label;

class T_Frame : public vela::VelaWidget {
 public:
  // `label` may be null and is not owned. `color` is kept but not drawn.
  T_Frame(ALLEGRO_COLOR color, int w, int h, T_Label* label);
  ~T_Frame() override;

  void setPosition(int px, int py);

  bool getAbsoluteChildPosition(vela::VelaWidget* widget, int* ax, int* ay) override;
  void draw(int ax, int ay) override;
  // The frame keeps its own size and position; only the content is laid out.
  void resize() override;
  void translate(int dx, int dy) override;

 protected:
  ALLEGRO_COLOR color;
  T_Label* label;

 private:
  void drawTable(float fx, float fy, float lineHeight);
};
