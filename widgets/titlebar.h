#pragma once
// T_Titlebar: the caption strip of a floating window. Dragging it moves the target window
// (within limits that keep the window reachable); a click on its close cross, or the Escape
// key, asks the shell to close the window with the shell's user event carrying this title
// bar.
#include <allegro5/allegro.h>

#include <string>

#include "vela/widget.h"

class T_Titlebar : public vela::VelaWidget {
 public:
  // flags bit 0: show the close cross and react to clicks on it. `target` is not owned.
  T_Titlebar(vela::VelaWidget* target, std::string caption, ALLEGRO_COLOR color, int flags);
  ~T_Titlebar() override;

  bool isDragging() const { return dragging; }

  void draw(int ax, int ay) override;
  void mouseMove(int rx, int ry, int ax, int ay) override;
  void mouseDown(int rx, int ry, int ax, int ay, int button) override;
  void mouseUp(int rx, int ry, int ax, int ay, int button) override;
  void keyDown(int keyCode) override;

 protected:
  vela::VelaWidget* target;
  std::string caption;
  ALLEGRO_COLOR color;
  int flags;
  bool dragging = false;
  int lastX = 0;
  int lastY = 0;
};
