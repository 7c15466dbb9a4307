#pragma once
// Bitmaps of the images built into the program (assets/embedded_images.h).
#include <allegro5/allegro.h>

// The PNG of `length` bytes at `data`, loaded as the image addon loads a ".png" file, with the
// new-bitmap flags in force; null when it cannot be loaded. The caller owns the bitmap.
ALLEGRO_BITMAP* loadEmbeddedPng(const unsigned char* data, unsigned int length);
