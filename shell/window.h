#pragma once
// The window and its event loop.
#include <allegro5/allegro.h>

extern ALLEGRO_TIMER* timer;
extern double timer_end_time;
extern bool timer_ticking;
extern bool marquee_marked;

// Creates the display and everything the loop needs, up to starting the toolkit. Returns
// false (after a message on standard error) when the window cannot be made.
bool create_window();
// Handles one event in the loop's order. Returns false when the user has chosen to leave.
bool handle_event(ALLEGRO_EVENT& event);
// Runs until the user leaves; then stores the geometry and releases the tool images.
void run_event_loop();
// Stores the window's position, maximised state and size into the settings globals.
void store_window_geometry();
