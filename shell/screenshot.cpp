// The screenshot command: the whole map, all layers, one pixel per map pixel, saved as the
// first free "Tilvane-Screenshot-NNNN.png" in the user's home folder.
#include <allegro5/allegro.h>
#include <allegro5/allegro_native_dialog.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/general/native_ui.h"
#include "shell/shell.h"
#include "vela/vela.h"

namespace {

constexpr int kLastNumber = 9998;

bool fileExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

void tell(const char* title, const char* heading, const std::string& text) {
  native::ui().messageBox(display, title, heading, text, nullptr, 0);
  vela::clearKeyState();
}

}  // namespace

ALLEGRO_BITMAP* render_map(int scale) {
  int oldScale = General::scale;
  General::scale = scale;
  levelEditor->resizeScrollpane();
  int w = levelEditor->getWidth() * General::tileSize * scale;
  int h = levelEditor->getHeight() * General::tileSize * scale;
  ALLEGRO_BITMAP* bitmap = al_create_bitmap(w, h);
  if (bitmap) {
    ALLEGRO_BITMAP* oldTarget = al_get_target_bitmap();
    al_set_target_bitmap(bitmap);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    draw_yellow_and_purple = false;
    levelDrawCallback(0, 0, 0, 0, w, h, -1);
    draw_yellow_and_purple = true;
    al_set_target_bitmap(oldTarget);
  }
  General::scale = oldScale;
  levelEditor->resizeScrollpane();
  return bitmap;
}

// The message boxes of a failed screenshot say why; nothing is left behind under the name.
void screenshot() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    tell("Screenshot Error", "The screenshot could not be saved!",
         "The home folder (HOME) is not set.");
    return;
  }
  std::string folder = home;
  if (folder.back() != '/') folder += '/';
  std::string path;
  for (int n = 0; n <= kLastNumber && path.empty(); n++) {
    char name[64];
    std::snprintf(name, sizeof name, "Tilvane-Screenshot-%04d.png", n);
    if (!fileExists(folder + name)) path = folder + name;
  }
  if (path.empty()) {
    tell("Screenshot Error", "The screenshot could not be saved!",
         "Every name from Tilvane-Screenshot-0000.png to Tilvane-Screenshot-9998.png is taken.");
    return;
  }
  ALLEGRO_BITMAP* bitmap = render_map(1);
  bool saved = bitmap && al_save_bitmap(path.c_str(), bitmap);
  if (bitmap) al_destroy_bitmap(bitmap);
  // A half-written file must not take the name.
  if (!saved) std::remove(path.c_str());
  std::string shown = "(" + path + ")";
  if (shown.size() > 199) shown.resize(199);
  if (saved)
    tell("Screenshot Saved", "A screenshot has been saved!", shown);
  else
    tell("Screenshot Error", "The screenshot could not be saved!", shown);
}
