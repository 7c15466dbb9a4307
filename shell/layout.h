#pragma once
// The window's widget tree, its margins, and the two value-entry dialogs.
#include <allegro5/allegro.h>

#include "vela/widget.h"

class T_Splitter;

extern T_Splitter* rootSplitter;
extern T_Splitter* bodySplitter;
extern T_Splitter* workSplitter;
extern T_Splitter* levelSideSplitter;
extern T_Splitter* tileSideSplitter;
extern T_Splitter* buffer1;
extern T_Splitter* buffer2;
extern T_Splitter* buffer3;
extern T_Splitter* buffer4;
extern T_Splitter* buffer5;
extern T_Splitter* buffer6;

// The splitters and the two lists, before the command line and the tile sheets.
void create_splitters_and_lists();
// The rest of the tree after the tile sheets were loaded: panes, editor, status, tool bar;
// then the tree is assembled and laid out.
void create_views_and_assemble();
// Scrolls the map view back to the map's top-left corner.
void scroll_map_view_to_start();
// Margin around the three rows: 5 while the window is maximised, 0 otherwise.
void set_margins(int margin);
// The layer list's callback.
void layer_callback(int index);

// Value-entry dialogs.
void add_tile_size_getter();
void add_level_size_getter();
void maybe_remove_input_getters();
bool input_getter_open();
// While a dialog is open it takes every event (a press on its panel reaches the toolkit too).
void route_to_input_getter(ALLEGRO_EVENT& event);
// True when `widget` is the title bar or the content of an open dialog.
bool is_input_getter_widget(vela::VelaWidget* widget);
// What the tile size dialog's accepted size does: a size other than the current one asks
// before it is applied; on Yes the sheets are loaded again at the new size and the views and
// the tile selection start over.
void apply_tile_size(int size);
