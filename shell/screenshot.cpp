// The screenshot command: the whole map, all layers, one pixel per map pixel, saved as the
// first free "Tilvane-Screenshot-NNNN.png" in the user's home folder.
//
// The picture is composed and encoded band by band on worker threads (write_map_picture)
// and written to the file as it comes; meanwhile the window is drawn again every frame, its
// status line telling how far the screenshot has come.
#include <allegro5/allegro.h>
#include <allegro5/allegro_native_dialog.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/leveleditor.h"
#include "editor/map_compose.h"
#include "shell/general/clock.h"
#include "shell/general/general.h"
#include "shell/general/native_ui.h"
#include "shell/map_picture.h"
#include "shell/shell.h"
#include "shell/status_line.h"
#include "vela/vela.h"
#include "widgets/label.h"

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

// The window drawn again with `status` in the status line, when there is a window to draw
// into.
void showStatus(const std::string& status) {
  if (!display || al_get_target_bitmap() != al_get_backbuffer(display)) return;
  if (statusLabel) statusLabel->setText(status);
  draw(false);
}

void showProgress(double done) {
  showStatus("Saving the screenshot: " + std::to_string(static_cast<int>(done * 100)) + " %");
}

// Writes the screenshot of the open map to `path`; false when it cannot be made or written.
bool writeScreenshot(const std::string& path) {
  const long width = static_cast<long>(levelEditor->getWidth()) * General::tileSize;
  const long height = static_cast<long>(levelEditor->getHeight()) * General::tileSize;
  if (width <= 0 || height <= 0 || width > INT32_MAX / 4 || height > INT32_MAX) return false;
  MapComposer composer;
  if (!composer.prepare(*levelEditor, timing::clockSeconds())) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  MapPictureWork work;
  work.threads = available_cpus();
  work.write = [file](const uint8_t* bytes, size_t length) {
    return std::fwrite(bytes, 1, length, file) == length;
  };
  work.progress = showProgress;
  bool saved = write_map_picture(composer, work);
  saved = std::fclose(file) == 0 && saved;
  // The box that follows shows over the window as it is now.
  showStatus(build_status_line());
  if (statusLabel) statusLabel->setText(build_status_line());
  return saved;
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
  const bool saved = writeScreenshot(path);
  // A half-written file must not take the name.
  if (!saved) std::remove(path.c_str());
  std::string shown = "(" + path + ")";
  if (shown.size() > 199) shown.resize(199);
  if (saved)
    tell("Screenshot Saved", "A screenshot has been saved!", shown);
  else
    tell("Screenshot Error", "The screenshot could not be saved!", shown);
}
