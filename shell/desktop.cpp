#include "shell/desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <allegro5/allegro_x.h>
#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace desktop {
namespace {

// Our own connection to the X server, used on the main thread only. Allegro's and GTK's
// connections belong to their threads.
Display* connection() {
  static Display* x = XOpenDisplay(nullptr);
  return x;
}

Window toplevel = 0;     // the window the manager sees (GTK's toplevel)
Window drawingArea = 0;  // GTK's window that holds the display's own X window

// The toplevel's state as GTK last heard it from the manager, kept up to date on GTK's thread.
std::atomic<bool> gtkMaximized{false};
std::atomic<bool> gtkWatching{false};

ALLEGRO_EVENT_SOURCE* stateSource() {
  static ALLEGRO_EVENT_SOURCE source;
  static bool ready = (al_init_user_event_source(&source), true);
  (void)ready;
  return &source;
}

Atom atom(const char* name) { return XInternAtom(connection(), name, False); }

// The 32-bit items of a property (atoms, windows, cardinals); empty when it is missing.
std::vector<unsigned long> property(Window window, const char* name, Atom type) {
  std::vector<unsigned long> items;
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long rest = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(connection(), window, atom(name), 0, 1024, False, type, &actualType,
                         &format, &count, &rest, &data) == Success &&
      data && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const unsigned long* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  if (data) XFree(data);
  return items;
}

bool contains(const std::vector<unsigned long>& items, Atom wanted) {
  return std::find(items.begin(), items.end(), wanted) != items.end();
}

std::vector<Window> childrenOf(Window window) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<Window> found;
  if (!XQueryTree(connection(), window, &root, &parent, &children, &count)) return found;
  if (children) {
    found.assign(children, children + count);
    XFree(children);
  }
  return found;
}

// The window a running manager names as its own, checked both ways: a manager that has gone
// may leave its root property behind. The window is looked for among the root's children
// before it is read, since reading a window that is gone would end the program.
bool windowManagerRuns(Window root) {
  std::vector<unsigned long> check = property(root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  if (check.empty()) return false;
  std::vector<Window> children = childrenOf(root);
  if (std::find(children.begin(), children.end(), check[0]) == children.end()) return false;
  std::vector<unsigned long> self = property(check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW);
  return !self.empty() && self[0] == check[0];
}

Window parentOf(Window window) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(connection(), window, &root, &parent, &children, &count)) return 0;
  if (children) XFree(children);
  return parent == root ? 0 : parent;
}

bool hasClass(Window window) {
  XClassHint hint{};
  if (!XGetClassHint(connection(), window, &hint)) return false;
  XFree(hint.res_name);
  XFree(hint.res_class);
  return true;
}

// GTK and GDK, reached through the library that the native dialog addon has loaded by the time
// the window exists: the program is not linked with them, so that a run from the command line,
// which opens no window, does not load them (see shell/general/native_dialog_addon.cpp). GLib
// and GObject, which are small, are linked as usual. On GTK's thread only.
struct Toolkit {
  GdkDisplay* (*displayGetDefault)();
  GType (*x11DisplayType)();
  GdkWindow* (*x11WindowLookup)(GdkDisplay*, Window);
  void (*windowUserData)(GdkWindow*, gpointer*);
  GType (*windowType)();
  gboolean (*isMaximized)(GtkWindow*);
  void (*maximize)(GtkWindow*);
  void (*setSizeRequest)(GtkWidget*, gint, gint);
  void (*displaySync)(GdkDisplay*);
  bool ready = false;
};

template <typename Function>
void lookUp(void* library, const char* name, Function& function, bool& found) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  found = found && function;
}

const Toolkit& toolkit() {
  static const Toolkit gtk = [] {
    Toolkit t{};
    void* library = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!library) return t;
    bool found = true;
    lookUp(library, "gdk_display_get_default", t.displayGetDefault, found);
    lookUp(library, "gdk_x11_display_get_type", t.x11DisplayType, found);
    lookUp(library, "gdk_x11_window_lookup_for_display", t.x11WindowLookup, found);
    lookUp(library, "gdk_window_get_user_data", t.windowUserData, found);
    lookUp(library, "gtk_window_get_type", t.windowType, found);
    lookUp(library, "gtk_window_is_maximized", t.isMaximized, found);
    lookUp(library, "gtk_window_maximize", t.maximize, found);
    lookUp(library, "gtk_widget_set_size_request", t.setSizeRequest, found);
    lookUp(library, "gdk_display_sync", t.displaySync, found);
    t.ready = found;
    return t;
  }();
  return gtk;
}

// A GTK window of the widget, or null.
GtkWindow* windowOf(GtkWidget* widget) {
  if (!widget || !g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(widget),
                                             toolkit().windowType()))
    return nullptr;
  return reinterpret_cast<GtkWindow*>(widget);
}

// Work handed to GTK's own thread (Allegro runs the GTK main loop there), waited for at most
// `wait`. Work that is still pending when the wait ends runs later all the same.
struct ToolkitCall {
  std::function<void()> work;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
};

gboolean runToolkitCall(gpointer data) {
  auto* held = static_cast<std::shared_ptr<ToolkitCall>*>(data);
  std::shared_ptr<ToolkitCall> call = *held;
  delete held;
  call->work();
  {
    std::lock_guard<std::mutex> lock(call->mutex);
    call->finished = true;
  }
  call->done.notify_all();
  return G_SOURCE_REMOVE;
}

bool onToolkitThread(std::function<void()> work, std::chrono::milliseconds wait) {
  auto call = std::make_shared<ToolkitCall>();
  call->work = std::move(work);
  g_idle_add(runToolkitCall, new std::shared_ptr<ToolkitCall>(call));
  std::unique_lock<std::mutex> lock(call->mutex);
  return call->done.wait_for(lock, wait, [&] { return call->finished; });
}

// On GTK's thread: the widget that owns an X window of ours, or null.
GtkWidget* widgetOf(Window window) {
  const Toolkit& gtk = toolkit();
  if (!gtk.ready) return nullptr;
  GdkDisplay* display = gtk.displayGetDefault();
  if (!display || !g_type_check_instance_is_a(reinterpret_cast<GTypeInstance*>(display),
                                              gtk.x11DisplayType()))
    return nullptr;
  GdkWindow* gdkWindow = gtk.x11WindowLookup(display, window);
  if (!gdkWindow) return nullptr;
  gpointer widget = nullptr;
  gtk.windowUserData(gdkWindow, &widget);
  return static_cast<GtkWidget*>(widget);
}

// On GTK's thread, each time the manager changes the toplevel's state.
gboolean stateChanged(GtkWidget*, GdkEventWindowState* event, gpointer) {
  // Not once the window is being taken down: the queue may be gone.
  if (!gtkWatching) return FALSE;
  const bool now = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
  if (gtkMaximized.exchange(now) != now) {
    ALLEGRO_EVENT notice{};
    notice.user.type = kStateChanged;
    al_emit_user_event(stateSource(), &notice, nullptr);
  }
  return FALSE;
}

}  // namespace

Screen probeScreen(const ALLEGRO_MONITOR_INFO& monitor) {
  Screen screen;
  screen.usable = {monitor.x1, monitor.y1, monitor.x2 - monitor.x1, monitor.y2 - monitor.y1};
  if (!connection()) return screen;
  Window root = DefaultRootWindow(connection());
  if (!windowManagerRuns(root)) return screen;
  std::vector<unsigned long> supported = property(root, "_NET_SUPPORTED", XA_ATOM);
  screen.canMaximize = contains(supported, atom("_NET_WM_STATE")) &&
                       contains(supported, atom("_NET_WM_STATE_MAXIMIZED_VERT")) &&
                       contains(supported, atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
  // x, y, width and height per desktop; the first desktop's will do for a new window.
  std::vector<unsigned long> work = property(root, "_NET_WORKAREA", XA_CARDINAL);
  if (work.size() >= 4 && work[2] > 0 && work[3] > 0)
    screen.usable = {static_cast<int>(work[0]), static_cast<int>(work[1]),
                     static_cast<int>(work[2]), static_cast<int>(work[3])};
  return screen;
}

void attach(ALLEGRO_DISPLAY* display) {
  toplevel = drawingArea = 0;
  gtkWatching = false;
  if (!display || !connection()) return;
  Window own = al_get_x_window_id(display);
  toplevel = own;
  // GTK names its toplevel with a class; the windows between it and ours have none.
  for (Window w = parentOf(own); w; w = parentOf(w)) {
    if (!drawingArea) drawingArea = w;
    if (hasClass(w)) {
      toplevel = w;
      break;
    }
  }
  if (toplevel == own) {
    drawingArea = 0;
    return;
  }
  Window window = toplevel;
  onToolkitThread(
      [window] {
        GtkWidget* widget = widgetOf(window);
        GtkWindow* gtkWindow = windowOf(widget);
        if (!gtkWindow) return;
        gtkMaximized = toolkit().isMaximized(gtkWindow);
        g_signal_connect(widget, "window-state-event", G_CALLBACK(stateChanged), nullptr);
        gtkWatching = true;
      },
      std::chrono::milliseconds(500));
}

void requestMaximize() {
  if (!toplevel) return;
  Window window = toplevel;
  if (drawingArea) {
    // GTK keeps its own idea of the toplevel's state, so the request goes through it.
    onToolkitThread(
        [window] {
          if (GtkWindow* gtkWindow = windowOf(widgetOf(window))) toolkit().maximize(gtkWindow);
        },
        std::chrono::milliseconds(0));
    return;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom("_NET_WM_STATE");
  event.xclient.format = 32;
  event.xclient.data.l[0] = 1;  // add
  event.xclient.data.l[1] = static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_VERT"));
  event.xclient.data.l[2] = static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
  event.xclient.data.l[3] = 1;  // asked by an application
  XSendEvent(connection(), DefaultRootWindow(connection()), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(connection());
}

bool maximized() {
  if (gtkWatching) return gtkMaximized;
  if (!toplevel) return false;
  std::vector<unsigned long> state = property(toplevel, "_NET_WM_STATE", XA_ATOM);
  return contains(state, atom("_NET_WM_STATE_MAXIMIZED_VERT")) &&
         contains(state, atom("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

ALLEGRO_EVENT_SOURCE* stateEvents() { return stateSource(); }

void setMinimumDrawingArea(int w, int h) {
  if (!drawingArea) return;
  Window area = drawingArea;
  // GTK writes the toplevel's size hints from its widgets' requests, so the request is made on
  // the widget that holds the display.
  onToolkitThread(
      [area, w, h] {
        if (GtkWidget* widget = widgetOf(area)) toolkit().setSizeRequest(widget, w, h);
      },
      std::chrono::milliseconds(500));
}

void detach() {
  const Window window = toplevel;
  const bool watched = gtkWatching.exchange(false);
  toplevel = drawingArea = 0;
  if (!window) return;
  // GTK runs the calls handed to it in order, so once this one has run no earlier one is left
  // to run while the library takes the window and GTK's thread down.
  onToolkitThread(
      [window, watched] {
        if (!watched) return;
        if (GtkWidget* widget = widgetOf(window))
          g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(stateChanged),
                                               nullptr);
      },
      std::chrono::milliseconds(2000));
}

void settleClosedWindows() {
  if (!drawingArea) return;
  onToolkitThread(
      [] {
        const Toolkit& gtk = toolkit();
        if (!gtk.ready) return;
        if (GdkDisplay* display = gtk.displayGetDefault()) gtk.displaySync(display);
      },
      std::chrono::milliseconds(500));
}

}  // namespace desktop
