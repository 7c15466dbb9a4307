#include <allegro5/allegro.h>

#include "editor/leveleditor.h"
#include "shell/general.h"
#include "shell/shell.h"

std::string window_title() {
  std::string name = levelEditor ? levelEditor->getOperatingFilename() : std::string();
  return name.empty() ? "Tilvane" : "Tilvane - " + name;
}

void setTitle() {
  if (display) al_set_window_title(display, window_title().c_str());
}
