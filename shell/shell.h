#pragma once
// The shell's commands and state that other parts of the program call.
#include <allegro5/allegro.h>

#include <string>

class T_ToolbarHost;

// Makes the shell the host of the layers below it (the level editor and the value-entry
// dialogs). Once, before any of them is used.
void install_shell_hosts();
// What the window's tool bar reads and drives (the window's editor).
T_ToolbarHost& shell_toolbar_host();

// Sets the window title: "Tilvane", or "Tilvane - " and the editor's operating file name.
void setTitle();
// The window title setTitle() would set now.
std::string window_title();

// One frame: lays the tree out when a resize is due, clears to white, draws, flips. The bool is
// not looked at (callers pass false).
void draw(bool);
// A layout pass of the whole widget tree is due before the next frame.
extern bool resize;

// The Scale command: factor 1 to 10.
void set_scale(int factor);

// File commands.
void new_map();
void new_map_real(int width, int height);
void do_open();
void open_recent(int index);
// Brings the shell's per-map state up to date after the map was replaced.
void map_refresh();
// Asks "Really exit?" when the map has unsaved changes; true when the program may leave.
bool confirm_leave();

// The screenshot command.
void screenshot();
// The whole map drawn as the screenshot draws it, at `scale`; null when the bitmap cannot be
// made. The caller owns the bitmap.
ALLEGRO_BITMAP* render_map(int scale);
