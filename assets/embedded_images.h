#pragma once

// PNG files compiled into the program (see assets/CMakeLists.txt). Each array holds one
// complete file of NAME_png_len bytes; open it with al_open_memfile and load it with
// al_load_bitmap_f(file, ".png"). The arrays live for the whole run and are never freed.

extern const unsigned char icon_png[];  // 48 x 48 window icon
extern const unsigned int icon_png_len;
extern const unsigned char mouse_cursor_png[];  // 32 x 32 pointer, hot spot at (0, 0)
extern const unsigned int mouse_cursor_png_len;
extern const unsigned char moved_tile_png[];  // 7 x 9 moved-cell marker
extern const unsigned int moved_tile_png_len;
extern const unsigned char solid_png[];  // 11 x 11 solid-cell marker
extern const unsigned int solid_png_len;

// Tool bar images, 64 x 64 each.
extern const unsigned char pencil_png[];
extern const unsigned int pencil_png_len;
extern const unsigned char clear_png[];
extern const unsigned int clear_png_len;
extern const unsigned char clone_png[];
extern const unsigned int clone_png_len;
extern const unsigned char fill_png[];
extern const unsigned int fill_png_len;
extern const unsigned char macro_png[];
extern const unsigned int macro_png_len;
extern const unsigned char magic_wand_png[];
extern const unsigned int magic_wand_png_len;
extern const unsigned char marquee_png[];
extern const unsigned int marquee_png_len;
extern const unsigned char mover_png[];
extern const unsigned int mover_png_len;
extern const unsigned char record_png[];
extern const unsigned int record_png_len;
extern const unsigned char screenshot_png[];
extern const unsigned int screenshot_png_len;
extern const unsigned char solids_png[];
extern const unsigned int solids_png_len;
extern const unsigned char toggle_layer_png[];
extern const unsigned int toggle_layer_png_len;
extern const unsigned char toggle_solids_png[];
extern const unsigned int toggle_solids_png_len;
