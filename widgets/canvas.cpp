/*
 * Forwards sheltered drawing to a stored callback, adding the canvas's absolute position.
 */
#include "widgets/canvas.h"

#include "vela/vela.h"

void T_Scrollable::shelteredDraw(int, int, int, int) {}

T_Canvas::T_Canvas(DrawCallback callback) : drawCallback(callback) {
  x = 0;
  y = 0;
}

T_Canvas::~T_Canvas() = default;

void T_Canvas::shelteredDraw(int offsetX, int offsetY, int width, int height) {
  int ax = 0;
  int ay = 0;
  vela::determineAbsolutePosition(this, &ax, &ay);
  // A null callback draws nothing; -1 asks for all layers.
  if (drawCallback) drawCallback(offsetX, offsetY, ax, ay, width, height, -1);
}
