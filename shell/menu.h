#pragma once
// The native menu bar: its items in order, with the captions of the command list.
#include <allegro5/allegro_native_dialog.h>

#include <cstdint>

// A separator's id: -1 as 16 bits.
constexpr uint16_t kSeparator = static_cast<uint16_t>(-1);

// The menu bar's records for al_build_menu, read in order: a caption ending in "->" opens a
// submenu, a record without caption and id 0 closes it (a last one closes the bar), one with
// id kSeparator is a separator. Built on the first call; lives as long as the program.
ALLEGRO_MENU_INFO* main_menu_info();
