#pragma once
// The native menu bar: its table, its captions, and the commands behind its ids.
#include <allegro5/allegro_native_dialog.h>

#include <cstdint>

#include "shell/general/menu_items.h"

inline constexpr const char FILE_NEW_ID_STR[] = "New...\t(Ctrl+N)";
inline constexpr const char FILE_OPEN_ID_STR[] = "Open...\t(Ctrl+O)";
inline constexpr const char FILE_SAVE_ID_STR[] = "Save\t(Ctrl+S)";
inline constexpr const char FILE_SAVE_AS_ID_STR[] = "Save As...\t(Ctrl+Shift+S)";
inline constexpr const char FILE_RELOAD_TILES_ID_STR[] = "Reload Tiles";
inline constexpr const char FILE_LOAD_TILES_ID_STR[] = "Load Tiles...";
inline constexpr const char FILE_SET_TILE_SIZE_ID_STR[] = "Set Tile Size...";
inline constexpr const char FILE_EXIT_ID_STR[] = "Exit";
inline constexpr const char EDIT_UNDO_ID_STR[] = "Undo\t(Ctrl+Z)";
inline constexpr const char EDIT_REDO_ID_STR[] = "Redo\t(Ctrl+Y)";
inline constexpr const char EDIT_COPY_ID_STR[] = "Copy\t(Ctrl+C)";
inline constexpr const char EDIT_COPY_ALL_ID_STR[] = "Copy (all layers)\t(Ctrl+Shift+C)";
inline constexpr const char EDIT_CUT_ID_STR[] = "Cut\t(Ctrl+X)";
inline constexpr const char EDIT_CUT_ALL_ID_STR[] = "Cut (all layers)\t(Ctrl+Shift+X)";
inline constexpr const char EDIT_DELETE_ID_STR[] = "Delete\t(Delete)";
inline constexpr const char EDIT_DELETE_ALL_ID_STR[] = "Delete (all layers)\t(Shift+Delete)";
inline constexpr const char EDIT_PASTE_ID_STR[] = "Paste\t(Ctrl+V)";
inline constexpr const char EDIT_SELECT_ALL_ID_STR[] = "Select All\t(Ctrl+A)";
inline constexpr const char EDIT_SELECT_NONE_ID_STR[] = "Select None\t(Ctrl+D)";
inline constexpr const char EDIT_INVERT_ID_STR[] = "Invert Selection\t(Ctrl+Shift+I)";
inline constexpr const char LAYER_BEFORE_ID_STR[] = "Insert Layer Before\t(Alt+Up)";
inline constexpr const char LAYER_AFTER_ID_STR[] = "Insert Layer After\t(Alt+Down)";
inline constexpr const char LAYER_DELETE_ID_STR[] = "Delete Layer\t(Alt+L)";
inline constexpr const char HELP_QUICK_REFERENCE_ID_STR[] = "Quick Reference\t(Ctrl+H)";

// A separator's id: -1 as 16 bits.
constexpr uint16_t kSeparator = static_cast<uint16_t>(-1);

extern ALLEGRO_MENU_INFO main_menu_info[];

// Runs the command of a menu item id. Returns false when the user chose to leave the program.
bool run_menu_command(int id);
