#pragma once
// Scrollable content and the drawing canvas.
#include "vela/widget.h"

// Content that a scroll pane draws sheltered: clipped to its view and shifted by its offsets.
// Scroll panes reach this side of their content with a dynamic cast.
class T_Scrollable {
 public:
  // offsetX, offsetY: the content pixel shown at the view's top-left; width, height: the
  // visible size.
  virtual void shelteredDraw(int offsetX, int offsetY, int width, int height);

 protected:
  // Content is never deleted through this side.
  ~T_Scrollable() = default;
};

// A canvas draws through this callback: scroll offsets, the view's absolute position on the
// target, its size, and the layer (-1 for all).
using DrawCallback = void (*)(int offsetX, int offsetY, int screenX, int screenY, int width,
                              int height, int layer);

class T_Canvas : public T_Scrollable, public vela::VelaWidget {
 public:
  explicit T_Canvas(DrawCallback callback);
  void shelteredDraw(int offsetX, int offsetY, int width, int height) override;
  ~T_Canvas() override;

 protected:
  DrawCallback drawCallback;
};
