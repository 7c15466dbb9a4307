// Allegro's native dialog addon, loaded when it is first used. The addon brings the GTK
// libraries, some fifty of them, and loading those alone costs a command-line run (an export,
// a render) about 12 ms, more than a third of its time, although it never opens a window. So
// the program is not linked with the addon: the functions it uses are defined here, and each
// calls the addon's own, found in the library once it has been loaded.
#include <allegro5/allegro_native_dialog.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kAddonLibrary = "liballegro_dialog.so.5.2";

void* addon() {
  static void* const library = [] {
    void* opened = dlopen(kAddonLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!opened) {
      std::fprintf(stderr, "tilvane: %s could not be loaded: %s\n", kAddonLibrary, dlerror());
      std::abort();
    }
    return opened;
  }();
  return library;
}

// The addon's own function `name`, of the type of ours.
template <typename Function>
Function* addonFunction(const char* name) {
  void* found = dlsym(addon(), name);
  if (!found) {
    std::fprintf(stderr, "tilvane: %s has no function %s\n", kAddonLibrary, name);
    std::abort();
  }
  return reinterpret_cast<Function*>(found);
}

}  // namespace

// Each function looks the addon's up on its first call.
#define TILVANE_ADDON_CALL(name, ...)                                                  \
  static auto* const addonCall = addonFunction<decltype(name)>(#name); \
  return addonCall(__VA_ARGS__)

extern "C" {

bool al_init_native_dialog_addon(void) { TILVANE_ADDON_CALL(al_init_native_dialog_addon); }

int al_show_native_message_box(ALLEGRO_DISPLAY* display, char const* title, char const* heading,
                               char const* text, char const* buttons, int flags) {
  TILVANE_ADDON_CALL(al_show_native_message_box, display, title, heading, text, buttons, flags);
}

ALLEGRO_FILECHOOSER* al_create_native_file_dialog(char const* initial_path, char const* title,
                                                  char const* patterns, int mode) {
  TILVANE_ADDON_CALL(al_create_native_file_dialog, initial_path, title, patterns, mode);
}

bool al_show_native_file_dialog(ALLEGRO_DISPLAY* display, ALLEGRO_FILECHOOSER* dialog) {
  TILVANE_ADDON_CALL(al_show_native_file_dialog, display, dialog);
}

int al_get_native_file_dialog_count(const ALLEGRO_FILECHOOSER* dialog) {
  TILVANE_ADDON_CALL(al_get_native_file_dialog_count, dialog);
}

const char* al_get_native_file_dialog_path(const ALLEGRO_FILECHOOSER* dialog, size_t index) {
  TILVANE_ADDON_CALL(al_get_native_file_dialog_path, dialog, index);
}

void al_destroy_native_file_dialog(ALLEGRO_FILECHOOSER* dialog) {
  TILVANE_ADDON_CALL(al_destroy_native_file_dialog, dialog);
}

ALLEGRO_MENU* al_build_menu(ALLEGRO_MENU_INFO* info) { TILVANE_ADDON_CALL(al_build_menu, info); }

int al_append_menu_item(ALLEGRO_MENU* parent, char const* title, uint16_t id, int flags,
                        ALLEGRO_BITMAP* icon, ALLEGRO_MENU* submenu) {
  TILVANE_ADDON_CALL(al_append_menu_item, parent, title, id, flags, icon, submenu);
}

bool al_remove_menu_item(ALLEGRO_MENU* menu, int pos) {
  TILVANE_ADDON_CALL(al_remove_menu_item, menu, pos);
}

ALLEGRO_MENU* al_find_menu(ALLEGRO_MENU* haystack, uint16_t id) {
  TILVANE_ADDON_CALL(al_find_menu, haystack, id);
}

int al_get_menu_item_flags(ALLEGRO_MENU* menu, int pos) {
  TILVANE_ADDON_CALL(al_get_menu_item_flags, menu, pos);
}

void al_set_menu_item_flags(ALLEGRO_MENU* menu, int pos, int flags) {
  TILVANE_ADDON_CALL(al_set_menu_item_flags, menu, pos, flags);
}

bool al_set_display_menu(ALLEGRO_DISPLAY* display, ALLEGRO_MENU* menu) {
  TILVANE_ADDON_CALL(al_set_display_menu, display, menu);
}

ALLEGRO_EVENT_SOURCE* al_get_default_menu_event_source(void) {
  TILVANE_ADDON_CALL(al_get_default_menu_event_source);
}

}  // extern "C"
