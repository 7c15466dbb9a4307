/*
 * Holds the one definition of each setting and pointer that the shell's parts share, with its
 * value before anything is set up. Two functions derive the tile grid from the first sheet and the
 * current tile size on every call, so they follow a change of either. The last one posts a user
 * event through the shared event source.
 */
#include "shell/general/general.h"

namespace General {
int areaSize = 20;
int tileSize = 16;
int startLayers = 4;
bool can_add_and_delete_layers = true;
int scale = 3;
}  // namespace General

bool one_solids_layer = false;
std::vector<bool> draw_solids;
bool use_filename_based_level_types = false;
int command_line_level_type = 1;
int my_tile_size = -1;

std::vector<ALLEGRO_BITMAP*> tileSheets;
BlankTable blank;

int tiles_per_row() {
  // A tile size of 0 must not reach the division. Partial tiles are dropped: a sheet 130 pixels
  // wide with 16-pixel tiles gives 8.
  if (tileSheets.empty() || General::tileSize < 1) return 0;
  return al_get_bitmap_width(tileSheets[0]) / General::tileSize;
}

int tile_rows() {
  if (tileSheets.empty() || General::tileSize < 1) return 0;
  return al_get_bitmap_height(tileSheets[0]) / General::tileSize;
}

ALLEGRO_DISPLAY* display = nullptr;
ALLEGRO_EVENT_QUEUE* queue = nullptr;
ALLEGRO_EVENT_SOURCE evtsrc;
ALLEGRO_MENU* menu = nullptr;
ALLEGRO_FONT* font = nullptr;
ALLEGRO_FONT* help_font = nullptr;
ALLEGRO_FONT* help_font_tiny = nullptr;
ALLEGRO_FONT* help_font_small = nullptr;
ALLEGRO_FONT* help_font_big = nullptr;
ALLEGRO_MOUSE_CURSOR* mouse_cursor = nullptr;
ALLEGRO_BITMAP* solid_bmp = nullptr;
ALLEGRO_BITMAP* moved_tile_bmp = nullptr;

T_Leveleditor* levelEditor = nullptr;
T_Combobox* layerCombo = nullptr;
T_Combobox* sheetCombo = nullptr;
T_Tileselector* tileSelector = nullptr;
T_Scrollpane* levelScrollpane = nullptr;
T_Scrollpane* tileScrollpane = nullptr;
T_Toolbar* toolbar = nullptr;
T_Label* statusLabel = nullptr;

int mouse_x = -1;
int mouse_y = -1;
bool draw_yellow_and_purple = true;
bool reverse_scroll = true;

void pushEvent(int, void* widget) {
  ALLEGRO_EVENT event{};
  event.user.type = VELA_USER_EVENT_TYPE;
  event.user.data1 = 0;  // the toolkit's VELA_EVENT_OBJECT
  // Only the address travels, so the widget must still exist when the event is handled.
  event.user.data2 = reinterpret_cast<intptr_t>(widget);
  al_emit_user_event(&evtsrc, &event, nullptr);
}
