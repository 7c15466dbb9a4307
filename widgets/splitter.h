#pragma once
// Splitters: a rectangle divided into two panes, stacked (direction 0) or side by side (any
// other direction), optionally with a 5-pixel draggable divider between them.
//
// Structure: the splitter creates and registers its two panes under itself, so both have the
// splitter as parent and the splitter's `child` is the second pane. The first pane lies on no
// chain; the splitter reaches it through its own overrides. The panes are registered widgets
// and are deleted with their layer, not by the splitter.
//
// Sizes are pixels along the split axis (heights for direction 0, widths otherwise). After
// every layout firstSize + divider + secondSize equals the splitter's extent on that axis.
#include "vela/widget.h"

// A widget that lays out panes.
class T_Splitter_Resizable : public vela::VelaWidget {
 public:
  // Writes the x, y, width and height that `pane`, one of this widget's panes, is to take.
  virtual void paneResize(vela::VelaWidget* pane, float* px, float* py, float* pw,
                          float* ph) = 0;
};

// One pane: holds one content widget as its `child`, gives it its own rectangle, clips the
// content's drawing to it and forwards pointer input to it unchanged. The content is drawn,
// hit-tested and positioned at the pane's origin; its own x and y are not used.
class T_Splitter_Panel : public vela::VelaWidget {
 public:
  // `owner` is not owned.
  explicit T_Splitter_Panel(T_Splitter_Resizable* owner);
  ~T_Splitter_Panel() override;

  T_Splitter_Resizable* getOwner() const { return owner; }

  bool getAbsoluteChildPosition(vela::VelaWidget* widget, int* ax, int* ay) override;
  void draw(int ax, int ay) override;
  void postDraw(int ax, int ay) override;
  void resize() override;
  void translate(int dx, int dy) override;
  void mouseMove(int rx, int ry, int ax, int ay) override;
  void mouseScroll(int z, int w, int dz, int dw) override;
  void mouseDown(int rx, int ry, int ax, int ay, int button) override;
  void mouseUp(int rx, int ry, int ax, int ay, int button) override;

 protected:
  T_Splitter_Resizable* owner;
};

class T_Splitter : public T_Splitter_Resizable {
 public:
  // Needs a toolkit layer: the panes are registered at once.
  explicit T_Splitter(int direction);
  ~T_Splitter() override;

  // Registers `widget` under the first pane; a widget that already has a parent keeps it.
  void addToFirstPane(vela::VelaWidget* widget);
  // Registers `widget` under the second pane, which becomes its parent in any case.
  void addToSecondPane(vela::VelaWidget* widget);

  // -1 stands for a size that is not given. Both given fixes both; one given fixes that one
  // and the other pane takes the rest; none given halves the space. A fixed flag is never
  // cleared; when both are set the first wins at resize time.
  void setSplitSize(int first, int second);
  // Fractions of the space shared by the panes; the fixed flags are left alone.
  void setSplitRatio(float first, float second);
  void setResizable(bool value) { resizable = value; }
  int get_div_size() const { return resizable ? 5 : 0; }

  void paneResize(vela::VelaWidget* pane, float* px, float* py, float* pw, float* ph) override;

  // Hands pointer input to the divider logic and both panes; kind 0 move, 1 release, 2 press,
  // 3 wheel. x, y are relative to the splitter, ax, ay absolute. Only the pane under the
  // pointer (or the splitter itself, on the divider or while dragging) gets real relative
  // coordinates; the others get (-1, -1).
  void passMouseOn(int kind, int x, int y, int ax, int ay, int button, int z, int w, int dz,
                   int dw);
  // The divider logic; x, y relative to the splitter, ax, ay absolute.
  void _mouseDown(int x, int y, int ax, int ay, int button);
  void _mouseMove(int x, int y, int ax, int ay);
  void _mouseUp(int x, int y, int ax, int ay, int button);

  T_Splitter_Panel* getFirstPane() const { return firstPane; }
  T_Splitter_Panel* getSecondPane() const { return secondPane; }
  float getFirstSize() const { return firstSize; }
  float getSecondSize() const { return secondSize; }
  float getRatio() const { return ratio; }
  bool isDragging() const { return dragging; }
  // 1: the shell's cursor; 7 or 8: the resize cursor this splitter set.
  int getCursor() const { return cursor; }

  bool getAbsoluteChildPosition(vela::VelaWidget* widget, int* ax, int* ay) override;
  void draw(int ax, int ay) override;
  void postDraw(int ax, int ay) override;
  void resize() override;
  void translate(int dx, int dy) override;
  void raise() override;
  void lower() override;
  void mouseMove(int rx, int ry, int ax, int ay) override;
  void mouseScroll(int z, int w, int dz, int dw) override;
  void mouseDown(int rx, int ry, int ax, int ay, int button) override;
  void mouseUp(int rx, int ry, int ax, int ay, int button) override;
  void remove() override;
  void chainKeyDown(int keyCode) override;
  void chainKeyUp(int keyCode) override;
  void chainDraw() override;

 protected:
  T_Splitter_Panel* firstPane;
  T_Splitter_Panel* secondPane;
  int direction;
  float firstSize = 0;
  float secondSize = 0;
  bool resizable = false;
  bool dragging = false;
  int dragPos = 0;
  int cursor = 1;
  bool firstSizeFixed = false;
  bool secondSizeFixed = false;
  float ratio = 0.5f;

 private:
  float total() const { return direction == 0 ? height : width; }
  // Offset of the second pane from the splitter's origin along the split axis, truncated.
  int secondOffset() const;
  bool dividerHit(int ax, int ay);
};
