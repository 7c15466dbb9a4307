#pragma once
// Process-wide settings and the shell's shared globals.
//
// Everything here lives on the main thread. The window, the widget tree and the editor fill
// the pointers in at start-up; code that runs without a window (tests, headless tools) finds
// them null and must check before use.
#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_native_dialog.h>

#include <cstdint>
#include <vector>

class T_Leveleditor;
class T_Combobox;
class T_Tileselector;
class T_Scrollpane;
class T_Toolbar;
class T_Label;

namespace General {
extern int areaSize;     // width and height of a new map in cells
extern int tileSize;     // tile edge in pixels, in the sheets and in the map
extern int startLayers;  // layer count of a new map, and the fixed count of the indexed format
extern bool can_add_and_delete_layers;
extern int scale;        // display zoom: one map pixel is scale x scale screen pixels
}  // namespace General

// Map-format settings (switched by the format of the map in use).
extern bool one_solids_layer;
extern std::vector<bool> draw_solids;  // per layer: draw the solids overlay
extern bool use_filename_based_level_types;
extern int command_line_level_type;    // a LEVEL_TYPE value, 1 to 4
extern int my_tile_size;               // tile size the user gave; -1 = none

// Tile sheets and their table of fully transparent tiles.
extern std::vector<ALLEGRO_BITMAP*> tileSheets;

// blank.at(row, column, sheet): true when every pixel of that tile has alpha 0. The table has
// sheet 0's grid for every sheet.
struct BlankTable {
  int rows = 0;
  int columns = 0;
  int sheets = 0;
  std::vector<uint8_t> cells;
  bool inside(int row, int column, int sheet) const {
    return row >= 0 && row < rows && column >= 0 && column < columns && sheet >= 0 &&
           sheet < sheets;
  }
  // Tiles outside the table count as blank: nothing can be painted from them.
  bool at(int row, int column, int sheet) const {
    return !inside(row, column, sheet) ||
           cells[(static_cast<size_t>(row) * columns + column) * sheets + sheet] != 0;
  }
  void reset(int r, int c, int s) {
    rows = r;
    columns = c;
    sheets = s;
    cells.assign(static_cast<size_t>(r) * c * s, 0);
  }
  void set(int row, int column, int sheet, bool isBlank) {
    cells[(static_cast<size_t>(row) * columns + column) * sheets + sheet] = isBlank ? 1 : 0;
  }
};
extern BlankTable blank;

// Tiles per row of sheet 0 (its width / General::tileSize), 0 when no sheet is loaded.
int tiles_per_row();
// Tile rows of sheet 0, 0 when no sheet is loaded.
int tile_rows();

// The window and its machinery.
extern ALLEGRO_DISPLAY* display;
extern ALLEGRO_EVENT_QUEUE* queue;
extern ALLEGRO_EVENT_SOURCE evtsrc;
extern ALLEGRO_MENU* menu;
extern ALLEGRO_FONT* font;
extern ALLEGRO_FONT* help_font;
extern ALLEGRO_FONT* help_font_tiny;
extern ALLEGRO_FONT* help_font_small;
extern ALLEGRO_FONT* help_font_big;
extern ALLEGRO_MOUSE_CURSOR* mouse_cursor;
extern ALLEGRO_BITMAP* solid_bmp;
extern ALLEGRO_BITMAP* moved_tile_bmp;

// The widgets other parts reach.
extern T_Leveleditor* levelEditor;
extern T_Combobox* layerCombo;
extern T_Combobox* sheetCombo;
extern T_Tileselector* tileSelector;
extern T_Scrollpane* levelScrollpane;
extern T_Scrollpane* tileScrollpane;
extern T_Toolbar* toolbar;
extern T_Label* statusLabel;

// Pointer over the map view, in scaled content pixels (scroll offset included); -1 when the
// pointer is not over the map.
extern int mouse_x;
extern int mouse_y;
// False only while a screenshot is drawn: the map view leaves out backdrop and pointer cell.
extern bool draw_yellow_and_purple;
extern bool reverse_scroll;

// The shell's user event: type VELA_USER_EVENT_TYPE, data1 0, data2 the widget whose floating
// panel is to be closed. The int is not looked at (callers pass 0): data1 is always 0.
constexpr unsigned VELA_USER_EVENT_TYPE = ALLEGRO_GET_EVENT_TYPE('V', 'e', 'l', 'a');
void pushEvent(int, void* widget);
