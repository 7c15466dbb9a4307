#include "shell/embedded_png.h"

#include <allegro5/allegro_image.h>
#include <allegro5/allegro_memfile.h>

ALLEGRO_BITMAP* loadEmbeddedPng(const unsigned char* data, unsigned int length) {
  // The memory file only reads: the data stays as it is.
  ALLEGRO_FILE* file = al_open_memfile(const_cast<unsigned char*>(data), length, "r");
  if (!file) return nullptr;
  ALLEGRO_BITMAP* bitmap = al_load_bitmap_f(file, ".png");
  al_fclose(file);
  return bitmap;
}
