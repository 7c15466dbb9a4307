#pragma once
// vela::VelaWidget, the base class of every widget.
//
// A widget has geometry (float, truncated toward zero wherever an integer is needed) and two
// links: `parent`, the widget it was registered under, and `child`, the one widget that
// receives its chained events and drawing. Containers with several parts keep them in their
// own members. The base owns nothing: registered widgets are deleted by their layer.
#include <vector>

namespace vela {

class VelaWidget {
 public:
  VelaWidget();

  float getX() const { return x; }
  float getY() const { return y; }
  int getWidth() const { return static_cast<int>(width); }
  int getHeight() const { return static_cast<int>(height); }
  void setParent(VelaWidget* p) { parent = p; }
  VelaWidget* getParent() const { return parent; }
  VelaWidget* getChild() const { return child; }
  void setChild(VelaWidget* c) { child = c; }
  bool getShowFocusRectangle() const { return showFocusRectangle; }

  // Takes the parent's size, or the screen size for a top-level widget; x and y stay.
  void resize_self();
  void resize_child();

  // The virtual operations, in slot order.
  virtual void setX(float nx);
  virtual void setY(float ny);
  virtual void setWidth(int w);
  virtual void setHeight(int h);
  // Containers answer true with the absolute position of one of their parts (or of a widget
  // further down inside one of them).
  virtual bool getAbsoluteChildPosition(VelaWidget* widget, int* ax, int* ay);
  // Drawing receives this widget's absolute position.
  virtual void draw(int ax, int ay);
  virtual void preDraw(int ax, int ay);
  virtual void postDraw(int ax, int ay);
  virtual VelaWidget* update();
  virtual void resize();
  virtual void translate(int dx, int dy);
  virtual void raise();
  virtual void lower();
  // Pointer handlers get the position relative to this widget, then the absolute position.
  // A relative position of (-1, -1) means the event happened elsewhere.
  virtual void mouseMove(int rx, int ry, int ax, int ay);
  virtual void mouseScroll(int z, int w, int dz, int dw);
  virtual void mouseDown(int rx, int ry, int ax, int ay, int button);
  virtual void mouseUp(int rx, int ry, int ax, int ay, int button);
  virtual void keyDown(int keyCode);
  virtual void keyUp(int keyCode);
  virtual bool keyChar(int keyCode, int unichar);
  virtual void joyButtonDown(int button);
  virtual void joyButtonDownRepeat(int button);
  virtual void joyButtonUp(int button);
  virtual void joyAxis(int stick, int axis, float pos);
  virtual bool joyAxisRepeat(int stick, int axis, float value);
  virtual void mouseMoveAll(VelaWidget* target, int ax, int ay);
  virtual void mouseDownAll(VelaWidget* target, int ax, int ay, int button);
  virtual void mouseUpAll(VelaWidget* target, int ax, int ay, int button);
  virtual void remove();
  virtual bool acceptsFocus();
  virtual VelaWidget* chainMouseMove(int rx, int ry, int ax, int ay, int z, int w, int dz, int dw);
  virtual VelaWidget* chainMouseDown(int rx, int ry, int ax, int ay, int button);
  virtual VelaWidget* chainMouseUp(int rx, int ry, int ax, int ay, int button);
  virtual void chainKeyDown(int keyCode);
  virtual void chainKeyUp(int keyCode);
  virtual bool chainKeyChar(int keyCode, int unichar);
  virtual void chainJoyButtonDown(int button);
  virtual void chainJoyButtonDownRepeat(int button);
  virtual void chainJoyButtonUp(int button);
  virtual void chainJoyAxis(int stick, int axis, float pos);
  virtual bool chainJoyAxisRepeat(int stick, int axis, float value);
  virtual void chainDraw();
  virtual void losingFocus();
  virtual void gainingFocus();
  // Containers append those inner widgets that directional navigation should consider
  // inside the box (left, top, right, bottom).
  virtual void addCollidingChildrenToVector(std::vector<VelaWidget*>& out, VelaWidget* focussed,
                                            int x1, int y1, int x2, int y2);
  virtual ~VelaWidget();

 protected:
  float x;
  float y;
  float width;
  float height;
  VelaWidget* parent;
  VelaWidget* child;
  bool showFocusRectangle;
};

}  // namespace vela
