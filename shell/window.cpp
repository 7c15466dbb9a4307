#include "shell/window.h"

#include <allegro5/allegro_native_dialog.h>
#include <allegro5/allegro_ttf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/embedded_images.h"
#include "editor/draw.h"
#include "editor/leveleditor.h"
#include "shell/commands.h"
#include "shell/desktop.h"
#include "shell/embedded_png.h"
#include "shell/fonts.h"
#include "shell/frame_copy.h"
#include "shell/general/clock.h"
#include "shell/general/general.h"
#include "shell/general/native_ui.h"
#include "shell/layout.h"
#include "shell/menu.h"
#include "shell/quick_reference.h"
#include "shell/recovery.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/status_line.h"
#include "vela/vela.h"
#include "widgets/combobox.h"
#include "widgets/label.h"
#include "widgets/scrollpane.h"
#include "widgets/tileselector.h"
#include "widgets/toolbar.h"

ALLEGRO_TIMER* timer = nullptr;
double timer_end_time = 0;
bool timer_ticking = false;
bool marquee_marked = false;
bool resize = false;

namespace {

constexpr int kDisplayFlags = ALLEGRO_OPENGL | ALLEGRO_RESIZABLE |
                              ALLEGRO_GENERATE_EXPOSE_EVENTS | ALLEGRO_GTK_TOPLEVEL;
constexpr double kTimerPeriod = 0.1;
constexpr double kPointerTimerSeconds = 5.0;
constexpr int kMinimumWidth = 960;
constexpr int kMinimumHeight = 540;

// The quick reference is to be opened again once its pushed close has been handled.
bool reopen_quick_reference = false;

// ---------------------------------------------------------------------------------------
// When to draw. A frame is drawn at the end of a batch only when what the window shows may
// have changed since the last one: after any input, display, menu or toolkit event, after a
// pointer movement that changed something the window shows, and on a tick of `timer` when
// something drawn with the time moved on (the ants' phase, the tool bar's tooltip, the focus
// rectangle). The menu item timer only updates the native menu, which GTK draws itself.

bool frame_due = true;
// Only the ants' phase moved on: the copy of the last frame with the ants of the new phase
// over it will do, when that copy is kept.
bool ants_due = false;
int frames_drawn = 0;
// The last frame was kept without its ants (shell/frame_copy.h): nothing else was drawn over
// the map's view, so the ants were the last thing drawn there and could be drawn last.
bool frame_copy_kept = false;
// Buttons held, from the presses and releases seen: a movement with a button held drags
// something, and is drawn.
int buttons_held = 0;
// The clock when the pointer last moved over a tool bar button, read after the bar took the
// movement (so never before its own); -1 when it is over none.
double hover_since = -1;
// Where the frame counts go for the tests that drive the window (TILVANE_FRAME_LOG), or empty.
std::string frame_log;

constexpr double kTooltipDelay = 1.0;

bool tooltip_shown(double now) {
  return toolbar && toolbar->getHoverButton() >= 0 && hover_since >= 0 &&
         now - hover_since >= kTooltipDelay;
}

// What a pointer movement without a button held can change on the screen.
struct PointerView {
  std::string status;
  int cellX = -1, cellY = -1;
  int levelX = 0, levelY = 0, sheetX = 0, sheetY = 0;
  int toolbarHover = -1, layerHover = 0, sheetHover = 0;
  bool tooltip = false;
  bool operator==(const PointerView&) const = default;
};

std::string status_shown;
PointerView drawn_view;

PointerView pointer_view(double now) {
  PointerView v;
  v.status = status_shown;
  const int cell = General::tileSize * General::scale;
  if (mouse_x >= 0 && mouse_y >= 0 && cell > 0) {
    v.cellX = mouse_x / cell;
    v.cellY = mouse_y / cell;
  }
  if (levelScrollpane) {
    v.levelX = levelScrollpane->getOffsetX();
    v.levelY = levelScrollpane->getOffsetY();
  }
  if (tileScrollpane) {
    v.sheetX = tileScrollpane->getOffsetX();
    v.sheetY = tileScrollpane->getOffsetY();
  }
  if (toolbar) v.toolbarHover = toolbar->getHoverButton();
  if (layerCombo) v.layerHover = layerCombo->getHover();
  if (sheetCombo) v.sheetHover = sheetCombo->getHover();
  v.tooltip = tooltip_shown(now);
  return v;
}

bool focus_rectangle_shown() {
  const vela::VelaWidget* focussed = vela::getFocussedWidget();
  return focussed != nullptr && focussed->getShowFocusRectangle();
}

// Whether the ants shown are not those of the phase at `now`.
bool ants_moved_on(double now) {
  if (!marquee_frame.placed) return false;
  const AntsPhase ants = ants_phase(now);
  return ants.phase != marquee_frame.ants.phase || ants.firstWhite != marquee_frame.ants.firstWhite;
}

// Whether a tick of `timer` at `now` finds something else drawn with the time out of date.
bool time_moved_on(double now) {
  return tooltip_shown(now) != drawn_view.tooltip || focus_rectangle_shown();
}

// Nothing is drawn over the map's view after the map: no open list, floating panel, tooltip
// or focus rectangle.
bool map_view_uncovered(double now) {
  return !quick_reference_open() && !input_getter_open() &&
         !(layerCombo && layerCombo->isOpen()) && !(sheetCombo && sheetCombo->isOpen()) &&
         !tooltip_shown(now) && !focus_rectangle_shown();
}

bool is_pointer_motion(const ALLEGRO_EVENT& event) {
  return event.type == ALLEGRO_EVENT_MOUSE_AXES || event.type == ALLEGRO_EVENT_MOUSE_WARPED;
}

// Notes what an event may change on the screen before it is handled; a pointer movement is
// judged after it has been handled (note_pointer_motion).
void note_event(const ALLEGRO_EVENT& event, double now) {
  switch (event.type) {
    case ALLEGRO_EVENT_TIMER:
      if (event.timer.source != timer) return;
      if (time_moved_on(now)) frame_due = true;
      if (ants_moved_on(now)) ants_due = true;
      return;
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
      if (event.mouse.button >= 1 && event.mouse.button <= 16)
        buttons_held |= 1 << (event.mouse.button - 1);
      break;
    case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
      if (event.mouse.button >= 1 && event.mouse.button <= 16)
        buttons_held &= ~(1 << (event.mouse.button - 1));
      break;
    default:
      break;
  }
  if (!is_pointer_motion(event) || buttons_held != 0 || input_getter_open()) frame_due = true;
}

void note_pointer_motion(const ALLEGRO_EVENT& event) {
  if (!is_pointer_motion(event)) return;
  const double now = timing::clockSeconds();
  hover_since = toolbar && toolbar->getHoverButton() >= 0 ? now : -1;
  if (!(pointer_view(now) == drawn_view)) frame_due = true;
}

void write_frame_log() {
  if (frame_log.empty()) return;
  const std::string part = frame_log + ".part";
  if (FILE* out = std::fopen(part.c_str(), "w")) {
    std::fprintf(out, "frames %d\nants_cells_read %lld\nants_vertices %d\n", frames_drawn,
                 static_cast<long long>(marquee_frame.cellsRead), marquee_frame.vertices);
    std::fclose(out);
    std::rename(part.c_str(), frame_log.c_str());
  }
}

struct EmbeddedImage {
  const char* name;  // its file in assets/, for messages
  const unsigned char* data;
  unsigned int length;
  ALLEGRO_BITMAP** target;
};

const EmbeddedImage kToolImages[] = {
    {"pencil.png", pencil_png, pencil_png_len, &pencil_icon},
    {"clear.png", clear_png, clear_png_len, &clear_icon},
    {"clone.png", clone_png, clone_png_len, &clone_icon},
    {"fill.png", fill_png, fill_png_len, &fill_icon},
    {"macro.png", macro_png, macro_png_len, &macro_icon},
    {"magic_wand.png", magic_wand_png, magic_wand_png_len, &magic_wand_icon},
    {"marquee.png", marquee_png, marquee_png_len, &marquee_icon},
    {"mover.png", mover_png, mover_png_len, &mover_icon},
    {"record.png", record_png, record_png_len, &record_icon},
    {"screenshot.png", screenshot_png, screenshot_png_len, &screenshot_icon},
    {"solids.png", solids_png, solids_png_len, &solids_icon},
    {"toggle_layer.png", toggle_layer_png, toggle_layer_png_len, &toggle_layer_icon},
    {"toggle_solids.png", toggle_solids_png, toggle_solids_png_len, &toggle_solids_icon},
};

// The position rule for a remembered, not maximised window.
bool useRememberedPosition(const ALLEGRO_MONITOR_INFO& monitor) {
  return !window_maximized && (window_x >= 0 || window_y >= 0) &&
         window_x < monitor.x2 - window_w / 2 && window_y < monitor.y2 - window_h / 2;
}

// Takes a resize at start-up. Mesa's software GL keeps its buffer at the old size until the
// next flip, so a blank frame goes first: the first real frame would otherwise land off its
// place by the change in height.
void acknowledgeStartupResize() {
  al_acknowledge_resize(display);
  al_clear_to_color(al_map_rgb(255, 255, 255));
  al_flip_display();
}

// With a GTK menu bar attached, the bar takes its height from the drawing area: the display
// shrinks right after the menu appears. Waits for that (a second at most) and takes the size,
// so that the first layout is made for the drawing area the window really has.
void takeSizeBelowMenu(ALLEGRO_EVENT_QUEUE* events) {
  ALLEGRO_EVENT event;
  double end = timing::clockSeconds() + 1.0;
  while (timing::clockSeconds() < end) {
    if (al_wait_for_event_timed(events, &event, 0.05) &&
        event.type == ALLEGRO_EVENT_DISPLAY_RESIZE) {
      acknowledgeStartupResize();
      return;
    }
  }
}

// Asks once for the wanted size again, so that the drawing area is what was stored at exit and
// the window does not shrink by the menu bar at every start.
void restoreDrawingArea(ALLEGRO_EVENT_QUEUE* events, int w, int h) {
  if (al_get_display_width(display) == w && al_get_display_height(display) == h) return;
  al_resize_display(display, w, h);
  ALLEGRO_EVENT event;
  double end = timing::clockSeconds() + 1.0;
  while (timing::clockSeconds() < end && al_wait_for_event_timed(events, &event, 0.2))
    if (event.type == ALLEGRO_EVENT_DISPLAY_RESIZE) acknowledgeStartupResize();
}

void trackPointerOverMap(const ALLEGRO_EVENT& event) {
  mouse_x = mouse_y = levelX = levelY = -1;
  if (!levelEditor || !levelScrollpane) return;
  if (!vela::pointOnWidget(levelEditor, event.mouse.x, event.mouse.y)) return;
  int paneX = 0;
  int paneY = 0;
  vela::determineAbsolutePosition(levelScrollpane, &paneX, &paneY);
  mouse_x = event.mouse.x + levelScrollpane->getOffsetX() - paneX;
  mouse_y = event.mouse.y + levelScrollpane->getOffsetY() - paneY;
  int t = General::tileSize;
  levelX = ((mouse_x - mouse_x % t) + t / 2) / t;
  levelY = ((mouse_y - mouse_y % t) + t / 2) / t;
}

// The window's own keys (those of the command list's window routes) and the pointer. Returns
// false for a key whose command was not enabled (an F key that names no layer): that event
// skips the rest of the common tail.
bool handleShellInput(const ALLEGRO_EVENT& event) {
  KeyResult result = KeyResult::None;
  switch (event.type) {
    case ALLEGRO_EVENT_KEY_DOWN:
      result = run_key_command(KeyRoute::WindowPress, event.keyboard.keycode, held_modifiers(),
                               *levelEditor);
      break;
    case ALLEGRO_EVENT_KEY_CHAR:
      result = run_key_command(KeyRoute::WindowChar, event.keyboard.keycode,
                               modifiers_of(event.keyboard.modifiers), *levelEditor);
      break;
    case ALLEGRO_EVENT_KEY_UP:
      result = run_key_command(KeyRoute::WindowRelease, event.keyboard.keycode, held_modifiers(),
                               *levelEditor);
      break;
    case ALLEGRO_EVENT_MOUSE_AXES:
    case ALLEGRO_EVENT_MOUSE_WARPED:
      trackPointerOverMap(event);
      break;
    default:
      break;
  }
  return result != KeyResult::Refused;
}

// Copies the tile selector's choice and the sheet list's into the editor. The choice is first
// kept inside the sheet chosen: the tiles that can be painted from it are those of its own
// size that also lie within sheet 0, whose width numbers every tile.
void syncEditorSelection() {
  if (levelEditor->getTool() == std::string("Layer Mover") && layerCombo)
    levelEditor->setMoverDestLayer(layerCombo->getSelected());
  if (!tileSheets.empty() && tileSelector) {
    const int chosen = sheetCombo ? sheetCombo->getSelected() : -1;
    if (chosen >= 0 && chosen < static_cast<int>(tileSheets.size()) && General::tileSize > 0) {
      ALLEGRO_BITMAP* sheet = tileSheets[static_cast<size_t>(chosen)];
      tileSelector->showSheet(
          chosen, std::min(al_get_bitmap_width(sheet) / General::tileSize, tiles_per_row()),
          std::min(al_get_bitmap_height(sheet) / General::tileSize, tile_rows()));
    }
    int column = 0;
    int row = 0;
    tileSelector->getSelected(&column, &row, nullptr, nullptr);
    levelEditor->setTile(row * tiles_per_row() + column);
    if (sheetCombo) levelEditor->setSheet(sheetCombo->getSelected());
  }
}

// The end of a batch: the queue holds nothing more. Without a window (tests) batches never end.
bool batchEnds() { return queue && al_is_event_queue_empty(queue); }

// A new phase of the ants over the kept frame.
void draw_ants() {
  put_back_frame(display);
  draw_placed_marquee(ants_phase(timing::clockSeconds()));
  al_flip_display();
  ants_due = false;
  ++frames_drawn;
  write_frame_log();
}

void end_batch() {
  if (!batchEnds()) return;
  if (frame_due || (ants_due && !frame_copy_kept))
    draw(false);
  else if (ants_due)
    draw_ants();
}

// Allegro's own maximised flag never changes for a window with a GTK menu bar; the window
// manager's state of the toplevel is the one that counts.
bool displayMaximized() { return display && desktop::maximized(); }

// After a native box or dialog closed, the window is drawn again at once: what shows behind
// the next box is then the editor, not what the closed one left on the screen.
void redrawAfterDialog() {
  if (!display || !levelEditor || al_get_target_bitmap() != al_get_backbuffer(display)) return;
  desktop::settleClosedWindows();
  draw(false);
}

}  // namespace

void draw(bool) {
  if (resize) {
    vela::resize(nullptr);
    resize = false;
  }
  // The ants go last where nothing covers them, so that the frame without them can be kept.
  const double now = timing::clockSeconds();
  marquee_deferred =
      display && levelEditor && al_get_target_bitmap() == al_get_backbuffer(display) &&
      map_view_uncovered(now) &&
      (levelEditor->is_marquee_marked() || levelEditor->is_marquee_floating());
  al_clear_to_color(al_map_rgb(255, 255, 255));
  vela::draw();
  frame_copy_kept = false;
  if (marquee_deferred) {
    marquee_deferred = false;
    if (marquee_frame.placed) {
      frame_copy_kept = keep_frame(display);
      draw_placed_marquee(marquee_frame.ants);
    }
  }
  al_flip_display();
  frame_due = false;
  ants_due = false;
  ++frames_drawn;
  drawn_view = pointer_view(timing::clockSeconds());
  write_frame_log();
}

std::string window_title() {
  std::string name = levelEditor ? levelEditor->getOperatingFilename() : std::string();
  return name.empty() ? "Tilvane" : "Tilvane - " + name;
}

void setTitle() {
  if (display) al_set_window_title(display, window_title().c_str());
}

bool create_window() {
  ALLEGRO_MONITOR_INFO monitor{};
  al_get_monitor_info(0, &monitor);
  al_set_new_display_flags(kDisplayFlags);
  // A maximised window is asked of the window manager once the window is up, and only of one
  // that can maximise: nothing else would answer, and Allegro's own request waits for that
  // answer. Without such a manager the window opens at the size it would have been given.
  const desktop::Screen screen = desktop::probeScreen(monitor);
  const bool askToMaximize = window_maximized && screen.canMaximize;
  if (askToMaximize) {
    window_w = 1280;
    window_h = 800;
  } else if (window_maximized) {
    window_w = screen.usable.w;
    window_h = screen.usable.h;
    al_set_new_window_position(screen.usable.x, screen.usable.y);
  }
  if (useRememberedPosition(monitor)) al_set_new_window_position(window_x, window_y);
  display = al_create_display(window_w, window_h);
  if (!display) {
    std::fprintf(stderr, "tilvane: cannot open a window (is a display available?)\n");
    return false;
  }
  desktop::attach(display);
  // No desktop setting is read for the touchpad's scroll direction: reverse_scroll keeps its
  // default.

  int oldFlags = al_get_new_bitmap_flags();
  al_set_new_bitmap_flags(oldFlags | ALLEGRO_MIN_LINEAR | ALLEGRO_MAG_LINEAR);
  bool imagesLoaded = true;
  for (const EmbeddedImage& image : kToolImages) {
    *image.target = loadEmbeddedPng(image.data, image.length);
    if (!*image.target) {
      std::fprintf(stderr, "tilvane: the built-in tool bar image %s cannot be loaded\n",
                   image.name);
      imagesLoaded = false;
    }
  }
  al_set_new_bitmap_flags(oldFlags);
  if (!imagesLoaded) std::exit(1);

  ALLEGRO_EVENT_QUEUE* displayEvents = al_create_event_queue();
  al_register_event_source(displayEvents, al_get_display_event_source(display));
  menu = al_build_menu(main_menu_info());
  build_recent();
  al_set_display_menu(display, menu);
  takeSizeBelowMenu(displayEvents);
  if (!window_maximized) restoreDrawingArea(displayEvents, window_w, window_h);
  al_destroy_event_queue(displayEvents);

  al_set_window_constraints(display, kMinimumWidth, kMinimumHeight, 0, 0);
  al_apply_window_constraints(display, true);
  desktop::setMinimumDrawingArea(kMinimumWidth, kMinimumHeight);

  std::string fontFile = find_ui_font_file();
  font = fontFile.empty() ? nullptr : al_load_font(fontFile.c_str(), 16, 0);
  if (!font) {
    std::fprintf(stderr, "tilvane: no TrueType sans-serif font found (install fonts-liberation2)\n");
    return false;
  }
  help_font_tiny = al_load_font(fontFile.c_str(), 9, 0);
  help_font_small = al_load_font(fontFile.c_str(), 13, 0);
  help_font_big = al_load_font(fontFile.c_str(), 16, 0);
  choose_help_font();

  queue = al_create_event_queue();
  al_register_event_source(queue, &evtsrc);

  if (ALLEGRO_BITMAP* icon = loadEmbeddedPng(icon_png, icon_png_len)) {
    al_set_display_icon(display, icon);
    al_destroy_bitmap(icon);
  }
  if (ALLEGRO_BITMAP* pointer = loadEmbeddedPng(mouse_cursor_png, mouse_cursor_png_len)) {
    mouse_cursor = al_create_mouse_cursor(pointer, 0, 0);
    native::ui().setMouseCursor(display, mouse_cursor);
    al_destroy_bitmap(pointer);
  }
  moved_tile_bmp = loadEmbeddedPng(moved_tile_png, moved_tile_png_len);
  solid_bmp = loadEmbeddedPng(solid_png, solid_png_len);

  timer = al_create_timer(kTimerPeriod);
  menu_item_timer = al_create_timer(kTimerPeriod);
  al_register_event_source(queue, al_get_timer_event_source(timer));
  al_register_event_source(queue, al_get_timer_event_source(menu_item_timer));
  al_register_event_source(queue, al_get_mouse_event_source());
  al_register_event_source(queue, al_get_keyboard_event_source());
  al_register_event_source(queue, al_get_display_event_source(display));
  al_register_event_source(queue, al_get_default_menu_event_source());
  // The manager's maximise or restore, which may come after the resize that went with it: the
  // common tail then sets the margins for it.
  al_register_event_source(queue, desktop::stateEvents());

  vela::init(display);
  vela::setFont(font);

  if (askToMaximize) {
    desktop::requestMaximize();
  } else if (useRememberedPosition(monitor)) {
    al_set_window_position(display, window_x, window_y);
  }
  // The margins follow the state the window is in; a maximise asked for above arrives later,
  // like any other.
  window_maximized = displayMaximized();
  native::setDialogClosedHandler(redrawAfterDialog);
  if (const char* log = std::getenv("TILVANE_FRAME_LOG")) frame_log = log;
  return true;
}

bool handle_event(ALLEGRO_EVENT& event) {
  if (recovery::on_event(event)) return true;
  bool taken = false;
  double now = timing::clockSeconds();
  note_event(event, now);

  // The pointer left the window (or went onto its menu bar): the tool bar forgets its button.
  if (event.type == ALLEGRO_EVENT_MOUSE_LEAVE_DISPLAY && toolbar) toolbar->mouseMove(-1, -1, -1, -1);

  if (event.type == ALLEGRO_EVENT_MOUSE_AXES) {
    timer_end_time = now + kPointerTimerSeconds;
    if (!timer_ticking) {
      if (timer) al_resume_timer(timer);
      timer_ticking = true;
    }
  }
  if (!marquee_marked && timer_ticking && now > timer_end_time) {
    if (timer) al_stop_timer(timer);
    timer_ticking = false;
  }

  switch (event.type) {
    case ALLEGRO_EVENT_DISPLAY_RESIZE:
      maybe_remove_input_getters();
      if (display) al_acknowledge_resize(display);
      resize = true;
      if (display) draw(false);
      choose_help_font();
      if (quick_reference_open()) {
        request_close_quick_reference();
        reopen_quick_reference = true;
      }
      break;
    case ALLEGRO_EVENT_DISPLAY_CLOSE:
      maybe_remove_input_getters();
      if (confirm_leave()) return false;
      break;
    case ALLEGRO_EVENT_MENU_CLICK:
      maybe_remove_input_getters();
      if (!run_command(static_cast<int>(event.user.data1))) return false;
      break;
    case ALLEGRO_EVENT_DISPLAY_SWITCH_OUT:
      vela::clearKeyState();
      break;
    default:
      if (event.type == VELA_USER_EVENT_TYPE) {
        if (event.user.data1 == vela::VELA_EVENT_OBJECT && event.user.data2)
          close_panel_of(reinterpret_cast<vela::VelaWidget*>(event.user.data2));
      } else if (input_getter_open()) {
        taken = true;
        route_to_input_getter(event);
      } else if (!handleShellInput(event)) {
        end_batch();
        return true;
      }
      break;
  }

  // The common tail.
  raise_quick_reference();
  syncEditorSelection();
  if (event.type == ALLEGRO_EVENT_MOUSE_BUTTON_DOWN && quick_reference_open() &&
      !pointer_on_quick_reference(event.mouse.x, event.mouse.y)) {
    request_close_quick_reference();
    taken = true;
  }
  if (!taken) vela::handleEvent(&event);
  if (reopen_quick_reference && !quick_reference_open()) {
    add_help();
    reopen_quick_reference = false;
  }
  status_shown = build_status_line();
  if (statusLabel) statusLabel->setText(status_shown);
  bool maximized = displayMaximized();
  if (maximized != window_maximized) {
    window_maximized = maximized;
    set_margins(maximized ? 5 : 0);
    // The resize that came with the new state may have been laid out already.
    resize = true;
    frame_due = true;
  }
  note_pointer_motion(event);
  end_batch();
  return true;
}

void run_event_loop() {
  for (;;) {
    bool selection = levelEditor->is_marquee_marked() || levelEditor->is_marquee_floating();
    if (selection != marquee_marked) {
      marquee_marked = selection;
      if (selection) {
        al_resume_timer(timer);
        timer_ticking = true;
      } else {
        al_stop_timer(timer);
        timer_ticking = false;
      }
    }
    reopen_quick_reference = false;
    if (menu_item_timer_ticking) apply_menu_item_changes();
    do {
      ALLEGRO_EVENT event;
      al_wait_for_event(queue, &event);
      if (!handle_event(event)) return;
    } while (!al_is_event_queue_empty(queue));
  }
}

bool confirm_leave() {
  if (!levelEditor->getChanged()) return true;
  int answer = native::ui().messageBox(display, "Confirm Exit", "The map has changed!",
                                       "Really exit?", nullptr, ALLEGRO_MESSAGEBOX_YES_NO);
  vela::clearKeyState();
  return answer == 1;
}

void store_window_geometry() {
  al_get_window_position(display, &window_x, &window_y);
  window_maximized = displayMaximized();
  window_w = al_get_display_width(display);
  window_h = al_get_display_height(display);
  for (const EmbeddedImage& image : kToolImages) {
    al_destroy_bitmap(*image.target);
    *image.target = nullptr;
  }
  // The window goes with the library at exit; nothing of GTK's may still be on its way to it.
  desktop::detach();
}
