/*
 * Carries the program's native user interface calls to Allegro or to an installed replacement.
 * Callers get the same forwarding object from ui() every time; it passes each call to whatever
 * `current` points at, and after a box or chooser it runs the dialog-closed handler. The platform
 * class does the Allegro work and turns menu and pointer calls into no-ops when there is no menu
 * or display. The objects are static, while a replacement belongs to whoever installed it.
 */
#include "shell/general/native_ui.h"

namespace native {
namespace {

class PlatformUi final : public Ui {
 public:
  int messageBox(ALLEGRO_DISPLAY* display, const std::string& title, const std::string& heading,
                 const std::string& text, const char* buttons, int flags) override {
    // `buttons` stays a plain pointer all the way, because null has a meaning that an empty string
    // could not carry.
    return al_show_native_message_box(display, title.c_str(), heading.c_str(), text.c_str(),
                                      buttons, flags);
  }

  std::vector<std::string> fileDialog(ALLEGRO_DISPLAY* display, const std::string& initialPath,
                                      const std::string& title, const std::string& patterns,
                                      int mode) override {
    std::vector<std::string> paths;
    // An empty path is passed as null, meaning that no starting place was given.
    ALLEGRO_FILECHOOSER* chooser = al_create_native_file_dialog(
        initialPath.empty() ? nullptr : initialPath.c_str(), title.c_str(), patterns.c_str(), mode);
    // A chooser that could not be created looks to the caller like a cancelled one: both give an
    // empty list.
    if (!chooser) return paths;
    if (al_show_native_file_dialog(display, chooser)) {
      int count = al_get_native_file_dialog_count(chooser);
      // The paths are copied into strings here because Allegro's belong to the chooser, which is
      // destroyed below.
      for (int i = 0; i < count; i++) paths.emplace_back(al_get_native_file_dialog_path(chooser, i));
    }
    al_destroy_native_file_dialog(chooser);
    return paths;
  }

  int getMenuItemFlags(ALLEGRO_MENU* menu, int id) override {
    // Allegro takes a positive number here as an id and looks through the submenus too, so the
    // menu bar is enough to reach any item. It also answers -1 for an item it cannot find.
    return menu ? al_get_menu_item_flags(menu, id) : -1;
  }

  void setMenuItemFlags(ALLEGRO_MENU* menu, int id, int flags) override {
    if (menu) al_set_menu_item_flags(menu, id, flags);
  }

  void appendMenuItem(ALLEGRO_MENU* menu, int submenuId, const std::string& caption, int id,
                      int flags) override {
    // Ids must fit in 16 bits: 65537 would be cut to 1 and find another item's submenu. When no
    // submenu is found, nothing is appended.
    ALLEGRO_MENU* submenu = menu ? al_find_menu(menu, static_cast<uint16_t>(submenuId)) : nullptr;
    if (submenu)
      al_append_menu_item(submenu, caption.c_str(), static_cast<uint16_t>(id), flags, nullptr,
                          nullptr);
  }

  void removeFirstMenuItem(ALLEGRO_MENU* menu, int submenuId) override {
    ALLEGRO_MENU* submenu = menu ? al_find_menu(menu, static_cast<uint16_t>(submenuId)) : nullptr;
    // A non-positive position counts items from the start: 0 is the first.
    if (submenu) al_remove_menu_item(submenu, 0);
  }

  void setMouseXY(ALLEGRO_DISPLAY* display, int x, int y) override {
    if (display) al_set_mouse_xy(display, x, y);
  }

  void setSystemMouseCursor(ALLEGRO_DISPLAY* display, ALLEGRO_SYSTEM_MOUSE_CURSOR id) override {
    if (display) al_set_system_mouse_cursor(display, id);
  }

  void setMouseCursor(ALLEGRO_DISPLAY* display, ALLEGRO_MOUSE_CURSOR* cursor) override {
    // The cursor is tested as well, since the shared one is null until it has been created.
    if (display && cursor) al_set_mouse_cursor(display, cursor);
  }
};

PlatformUi platformUi;
// Never null, because setUi() turns null into the platform's object; the forwarding calls rely on
// that and do not test it.
Ui* current = &platformUi;
void (*dialogClosed)() = nullptr;

// What ui() hands out: passes every call to the interface in force and tells the handler when
// a box or a dialog is over.
class Front final : public Ui {
 public:
  int messageBox(ALLEGRO_DISPLAY* display, const std::string& title, const std::string& heading,
                 const std::string& text, const char* buttons, int flags) override {
    int answer = current->messageBox(display, title, heading, text, buttons, flags);
    // A handler must not open a box or chooser through ui(): its closing would run the handler
    // again from inside itself.
    if (dialogClosed) dialogClosed();
    return answer;
  }

  std::vector<std::string> fileDialog(ALLEGRO_DISPLAY* display, const std::string& initialPath,
                                      const std::string& title, const std::string& patterns,
                                      int mode) override {
    std::vector<std::string> paths = current->fileDialog(display, initialPath, title, patterns, mode);
    // Runs after a cancelled chooser too, and after one that could not be created.
    if (dialogClosed) dialogClosed();
    return paths;
  }

  int getMenuItemFlags(ALLEGRO_MENU* menu, int id) override {
    return current->getMenuItemFlags(menu, id);
  }
  void setMenuItemFlags(ALLEGRO_MENU* menu, int id, int flags) override {
    current->setMenuItemFlags(menu, id, flags);
  }
  void appendMenuItem(ALLEGRO_MENU* menu, int submenuId, const std::string& caption, int id,
                      int flags) override {
    current->appendMenuItem(menu, submenuId, caption, id, flags);
  }
  void removeFirstMenuItem(ALLEGRO_MENU* menu, int submenuId) override {
    current->removeFirstMenuItem(menu, submenuId);
  }
  void setMouseXY(ALLEGRO_DISPLAY* display, int x, int y) override {
    current->setMouseXY(display, x, y);
  }
  void setSystemMouseCursor(ALLEGRO_DISPLAY* display, ALLEGRO_SYSTEM_MOUSE_CURSOR id) override {
    current->setSystemMouseCursor(display, id);
  }
  void setMouseCursor(ALLEGRO_DISPLAY* display, ALLEGRO_MOUSE_CURSOR* cursor) override {
    current->setMouseCursor(display, cursor);
  }
};

Front front;

}  // namespace

// The reference stays good across setUi(), so a caller that kept it reaches the new interface as
// well.
Ui& ui() { return front; }

void setDialogClosedHandler(void (*handler)()) { dialogClosed = handler; }

// The replacement must outlive its use: put the platform's back before destroying it. Passing ui()
// itself would make the forwarding object call itself without end.
void setUi(Ui* replacement) { current = replacement ? replacement : &platformUi; }

}  // namespace native
