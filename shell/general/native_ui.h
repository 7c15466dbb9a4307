#pragma once
// The seam to the platform's native user interface: message boxes, file and folder choosers,
// menu items, pointer warps and cursors. Every such call in the program goes through
// native::ui(), so tests can install a scripted double and assert each call word for word.
#include <allegro5/allegro.h>
#include <allegro5/allegro_native_dialog.h>

#include <string>
#include <vector>

namespace native {

class Ui {
 public:
  virtual ~Ui() = default;

  // al_show_native_message_box: returns the button pressed (0 when closed, 1 for the first).
  // `buttons` may be null for the platform's default buttons.
  virtual int messageBox(ALLEGRO_DISPLAY* display, const std::string& title,
                         const std::string& heading, const std::string& text,
                         const char* buttons, int flags) = 0;
  // A native file or folder chooser; returns the chosen paths, empty when cancelled.
  virtual std::vector<std::string> fileDialog(ALLEGRO_DISPLAY* display,
                                              const std::string& initialPath,
                                              const std::string& title,
                                              const std::string& patterns, int mode) = 0;

  // Menu items, addressed by id within `menu` (the menu bar).
  virtual int getMenuItemFlags(ALLEGRO_MENU* menu, int id) = 0;
  virtual void setMenuItemFlags(ALLEGRO_MENU* menu, int id, int flags) = 0;
  // Appends an item to the submenu of the item `submenuId`.
  virtual void appendMenuItem(ALLEGRO_MENU* menu, int submenuId, const std::string& caption,
                              int id, int flags) = 0;
  // Removes the first item of the submenu of the item `submenuId`.
  virtual void removeFirstMenuItem(ALLEGRO_MENU* menu, int submenuId) = 0;

  // Pointer.
  virtual void setMouseXY(ALLEGRO_DISPLAY* display, int x, int y) = 0;
  virtual void setSystemMouseCursor(ALLEGRO_DISPLAY* display, ALLEGRO_SYSTEM_MOUSE_CURSOR id) = 0;
  virtual void setMouseCursor(ALLEGRO_DISPLAY* display, ALLEGRO_MOUSE_CURSOR* cursor) = 0;
};

// An interface with no one in front of it, for runs without a window (the command-line tools,
// fuzzing, benchmarks): every call does nothing. A box is answered with `boxAnswer` (0, as if
// it was closed, unless given), a chooser is cancelled, and there is no menu: every item's
// flags are -1, as the platform's interface reports them without a menu bar. Derive from it
// to act on the calls a run needs.
class SilentUi : public Ui {
 public:
  explicit SilentUi(int boxAnswer = 0) : boxAnswer_(boxAnswer) {}

  int messageBox(ALLEGRO_DISPLAY*, const std::string&, const std::string&, const std::string&,
                 const char*, int) override {
    return boxAnswer_;
  }
  std::vector<std::string> fileDialog(ALLEGRO_DISPLAY*, const std::string&, const std::string&,
                                      const std::string&, int) override {
    return {};
  }
  int getMenuItemFlags(ALLEGRO_MENU*, int) override { return -1; }
  void setMenuItemFlags(ALLEGRO_MENU*, int, int) override {}
  void appendMenuItem(ALLEGRO_MENU*, int, const std::string&, int, int) override {}
  void removeFirstMenuItem(ALLEGRO_MENU*, int) override {}
  void setMouseXY(ALLEGRO_DISPLAY*, int, int) override {}
  void setSystemMouseCursor(ALLEGRO_DISPLAY*, ALLEGRO_SYSTEM_MOUSE_CURSOR) override {}
  void setMouseCursor(ALLEGRO_DISPLAY*, ALLEGRO_MOUSE_CURSOR*) override {}

 private:
  int boxAnswer_;
};

// The interface in force: the platform's own unless a test installed another. Whichever it
// is, the dialog-closed handler runs after every message box and file dialog.
Ui& ui();
// Installs `replacement` (not owned); null puts the platform's interface back.
void setUi(Ui* replacement);
// Runs each time a message box or file dialog has closed, before the caller goes on (the shell
// redraws the window there, so that no box opens over what a closed one left). Null for none.
void setDialogClosedHandler(void (*handler)());

}  // namespace native
