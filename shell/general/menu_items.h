#pragma once
// Menu item ids and the queued enabling and disabling of menu items.
//
// The editor asks for items to be switched whenever its history, clipboard, selection or layer
// limits change. A request takes effect at the earliest 0.1 s later, when the event loop
// applies the due entries (apply_menu_item_changes); the opposite pending request for the same
// id is cancelled, and repeating a request pushes its due time on.
#include <allegro5/allegro.h>

#include <vector>

enum MenuId : int {
  FILE_ID = 1,
  FILE_NEW_ID = 2,
  FILE_OPEN_ID = 3,
  FILE_OPEN_RECENT_ID = 4,
  FILE_SAVE_ID = 5,
  FILE_SAVE_AS_ID = 6,
  FILE_RELOAD_TILES_ID = 7,
  FILE_LOAD_TILES_ID = 8,
  FILE_SET_TILE_SIZE_ID = 9,
  FILE_EXIT_ID = 10,
  EDIT_ID = 11,
  EDIT_UNDO_ID = 12,
  EDIT_REDO_ID = 13,
  EDIT_SELECT_ALL_ID = 14,
  EDIT_SELECT_NONE_ID = 15,
  EDIT_INVERT_ID = 16,
  EDIT_COPY_ID = 17,
  EDIT_COPY_ALL_ID = 18,
  EDIT_CUT_ID = 19,
  EDIT_CUT_ALL_ID = 20,
  EDIT_DELETE_ID = 21,
  EDIT_DELETE_ALL_ID = 22,
  EDIT_PASTE_ID = 23,
  SCALE_ID = 24,
  SCALE_1_ID = 25,
  SCALE_10_ID = 34,
  GROUP_ID = 35,
  GROUP_1_ID = 36,
  GROUP_32_ID = 67,
  LAYER_ID = 68,
  LAYER_BEFORE_ID = 69,
  LAYER_AFTER_ID = 70,
  LAYER_DELETE_ID = 71,
  HELP_ID = 72,
  HELP_QUICK_REFERENCE_ID = 73,
  // Open Recent entry i has the id RECENT_FIRST_ID + i.
  RECENT_FIRST_ID = 4095,
};

struct EnableDisableMenuItem {
  int id;
  double due;  // clock time in seconds from which the change applies
};

extern std::vector<EnableDisableMenuItem> enable_menu_items;
extern std::vector<EnableDisableMenuItem> disable_menu_items;
extern bool menu_item_timer_ticking;
// Started and stopped with the queue when it exists (the window's); may be null.
extern ALLEGRO_TIMER* menu_item_timer;

void enable_menu_item(int id);
void disable_menu_item(int id);
// Applies every due entry; stops the timer once both queues are empty.
void apply_menu_item_changes();

void enable_undo_menu_item();
void disable_undo_menu_item();
void enable_redo_menu_item();
void disable_redo_menu_item();
void enable_copy_menu_item();
void disable_copy_menu_item();
void enable_copy_all_menu_item();
void disable_copy_all_menu_item();
void enable_cut_menu_item();
void disable_cut_menu_item();
void enable_cut_all_menu_item();
void disable_cut_all_menu_item();
void enable_delete_menu_item();
void disable_delete_menu_item();
void enable_delete_all_menu_item();
void disable_delete_all_menu_item();
void enable_paste_menu_item();
void disable_paste_menu_item();
void enable_select_all_menu_item();
void disable_select_all_menu_item();
void enable_select_none_menu_item();
void disable_select_none_menu_item();
void enable_layer_before_menu_item();
void disable_layer_before_menu_item();
void enable_layer_after_menu_item();
void disable_layer_after_menu_item();
void enable_layer_delete_menu_item();
void disable_layer_delete_menu_item();
void enable_quickref_menu_item();
void disable_quickref_menu_item();

// The seven items that follow the selection: Copy, Copy All, Cut, Cut All, Delete,
// Delete All and Select None.
void enable_selection_menu_items();
void disable_selection_menu_items();

// Gives the check mark to the Scale item of `factor` alone.
void toggleCheckboxes(int factor);
