// Test entry for the toolkit's tests: the platform library is installed without a display.
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!al_install_system(ALLEGRO_VERSION_INT, nullptr)) return 2;
  al_init_font_addon();
  al_init_primitives_addon();
  return RUN_ALL_TESTS();
}
