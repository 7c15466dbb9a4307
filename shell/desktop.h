#pragma once
// What the desktop tells the window and what the window asks of it, where Allegro cannot do it
// for a display with a GTK menu bar: the manager then sees GTK's toplevel window, not the
// display's own X window, so Allegro's maximise, its maximised flag and its size constraints
// miss it. X11 and GTK underneath; every call is safe without a display or a window manager
// and never waits for the window manager.
#include <allegro5/allegro.h>

namespace desktop {

struct Area {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// The screen a new window opens on, read before the window exists.
struct Screen {
  // A window manager runs that can maximise windows (_NET_WM_STATE_MAXIMIZED_VERT and _HORZ).
  bool canMaximize = false;
  // Where windows may go: the manager's work area, else the monitor's bounds.
  Area usable;
};
Screen probeScreen(const ALLEGRO_MONITOR_INFO& monitor);

// Finds the toplevel window the manager sees for `display`; the calls below act on it. Null
// forgets the window.
void attach(ALLEGRO_DISPLAY* display);
// Forgets the window before the program ends: the state notices stop, and the work handed to
// GTK's thread so far has run (waited for at most a short while).
void detach();
// Asks the manager to maximise the window and returns at once.
void requestMaximize();
// Whether the manager shows the window maximised now.
bool maximized();
// Sends an event (of type kStateChanged) each time the manager maximises or restores the
// window; it may come some time after the resize that went with it.
ALLEGRO_EVENT_SOURCE* stateEvents();
constexpr unsigned kStateChanged = ALLEGRO_GET_EVENT_TYPE('T', 'l', 'v', 'W');
// The smallest drawing area the window may be given. The toplevel's size hints then carry it,
// plus the menu bar's height.
void setMinimumDrawingArea(int w, int h);
// Waits, for at most a short while, until GTK has handed every window it closed back to the
// X server, so that drawing afterwards also paints where a closed dialog was.
void settleClosedWindows();

}  // namespace desktop
