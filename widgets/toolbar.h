#pragma once
// T_Toolbar: the strip of thirteen 50-pixel buttons above the map: nine tools, macro
// recording, the two layer toggles and the screenshot command. It highlights the state each
// button stands for and shows a tooltip once the pointer has rested on a button for a second.
//
// The bar knows the editor only through T_ToolbarHost. Without a host it draws its images and
// frame only and clicks do nothing.
#include <allegro5/allegro.h>

#include "vela/widget.h"

// What the tool bar reads and drives. Implemented by the shell; not owned by the bar.
class T_ToolbarHost {
 public:
  virtual int getToolNum() = 0;
  virtual bool getRecording() = 0;
  virtual int getCurrentLayer() = 0;
  virtual bool isVisible(int layer) = 0;
  // The solids-drawing flag that belongs to the current layer.
  virtual bool solidsShown() = 0;
  virtual void toggleSolids() = 0;
  // As if the key had been pressed in the level editor (modifiers held count).
  virtual void keyDown(int keyCode) = 0;
  virtual void screenshot() = 0;

 protected:
  // Virtual so that implementations need not declare their own; the bar never deletes a host.
  virtual ~T_ToolbarHost() = default;
};

// The button images, 64 by 64, drawn at 48 by 48. Loaded and released by the shell; null
// until then (a null image is not drawn).
extern ALLEGRO_BITMAP* pencil_icon;
extern ALLEGRO_BITMAP* fill_icon;
extern ALLEGRO_BITMAP* clone_icon;
extern ALLEGRO_BITMAP* clear_icon;
extern ALLEGRO_BITMAP* solids_icon;
extern ALLEGRO_BITMAP* marquee_icon;
extern ALLEGRO_BITMAP* magic_wand_icon;
extern ALLEGRO_BITMAP* mover_icon;
extern ALLEGRO_BITMAP* macro_icon;
extern ALLEGRO_BITMAP* record_icon;
extern ALLEGRO_BITMAP* toggle_layer_icon;
extern ALLEGRO_BITMAP* toggle_solids_icon;
extern ALLEGRO_BITMAP* screenshot_icon;

class T_Toolbar : public vela::VelaWidget {
 public:
  T_Toolbar();
  ~T_Toolbar() override;

  void setHost(T_ToolbarHost* toolbarHost) { host = toolbarHost; }
  // The button whose tool number is `tool`, or -1 (first match in the button table).
  int getToolIndex(int tool);
  int getHoverButton() const { return hoverButton; }

  void draw(int ax, int ay) override;
  // Draws the tooltip; registered as a post-draw widget so it lies above everything.
  void postDraw(int ax, int ay) override;
  void mouseMove(int rx, int ry, int ax, int ay) override;
  void mouseDown(int rx, int ry, int ax, int ay, int button) override;
  void mouseUp(int rx, int ry, int ax, int ay, int button) override;

 protected:
  int hoverButton = -1;
  // timing::clockSeconds() of the last movement over a button, and the absolute pointer y then.
  double hoverTime = 0.0;
  int hoverY = 0;
  T_ToolbarHost* host = nullptr;
};
