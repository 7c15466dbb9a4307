#pragma once
// A copy of the back buffer kept between frames, so that a frame that differs from the last
// only in a few lines can be made by putting the copy back and drawing those lines over it.
// The back buffer's contents after a flip are not to be relied on, so the copy is put back
// whole.
#include <allegro5/allegro.h>

// Keeps the back buffer of `display` as it is now (a copy of its size, made anew when the size
// changes). False when no copy could be made.
bool keep_frame(ALLEGRO_DISPLAY* display);
// Puts the kept copy back into the back buffer; nothing when none is kept.
void put_back_frame(ALLEGRO_DISPLAY* display);
