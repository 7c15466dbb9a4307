// Test entry for everything above the toolkit: the platform library and its addons are
// installed without a display, the shell's user event source exists, and the shell hosts the
// layers below it as in the program.
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "shell/general/general.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Settings folders and screenshots go to a private home, never the developer's own.
  char home[] = "/tmp/tilvane-test-home-XXXXXX";
  if (!mkdtemp(home)) return 2;
  setenv("HOME", home, 1);
  al_set_org_name("Brambury");
  al_set_app_name("Tilvane");
  if (!al_install_system(ALLEGRO_VERSION_INT, nullptr)) return 2;
  al_init_image_addon();
  al_init_font_addon();
  al_init_ttf_addon();
  al_init_primitives_addon();
  al_init_user_event_source(&evtsrc);
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  install_shell_hosts();
  int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return result;
}
