#pragma once
// T_Scrollpane: a view onto larger content, with 20-pixel scroll bars along its right and
// bottom edges, the mouse wheel, space-key panning and auto-scroll past the edges.
//
// The content is the pane's `child` and must also be a T_Scrollable. The pane neither owns nor
// registers it. Pointer handlers of the content receive content coordinates: the position
// relative to the view plus the scroll offsets.
#include <allegro5/allegro.h>

#include "vela/widget.h"

class T_Scrollpane : public vela::VelaWidget {
 public:
  T_Scrollpane(ALLEGRO_COLOR trackColor, ALLEGRO_COLOR barColor);
  ~T_Scrollpane() override;

  void addScrollable(vela::VelaWidget* content);
  void setScrollSize(int w, int h);
  void getScrollSize(int* w, int* h) const;
  int getSizeX() const { return scrollWidth; }
  int getSizeY() const { return scrollHeight; }
  int getOffsetX() const;
  int getOffsetY() const;
  int getBarLength(int visible, int content) const;
  int getTotalLength(int length, int barLength) const;
  virtual void scrollBy(int dx, int dy);
  void draw_self(int ax, int ay);

  bool getAbsoluteChildPosition(vela::VelaWidget* widget, int* ax, int* ay) override;
  void draw(int ax, int ay) override;
  void mouseMove(int x, int y, int ax, int ay) override;
  void mouseDown(int x, int y, int ax, int ay, int button) override;
  void mouseUp(int x, int y, int ax, int ay, int button) override;
  void mouseScroll(int z, int w, int dz, int dw) override;

  float getVScroll() const { return vScroll; }
  float getHScroll() const { return hScroll; }

 protected:
  int scrollWidth = 0;
  int scrollHeight = 0;
  float vScroll = 0;
  float hScroll = 0;
  ALLEGRO_COLOR trackColor;
  ALLEGRO_COLOR barColor;
  bool draggingH = false;
  bool draggingV = false;
  int dragStart = 0;
  float dragStartPos = 0;
  bool contentPressed = false;
  int overshootX = 0;
  int overshootY = 0;
  bool panning = false;
  float panStartH = 0;
  float panStartV = 0;
  int panStartX = 0;
  int panStartY = 0;
};
