// Editing operations that are not built yet. Each definition moves to the file named in
// leveleditor.h when its feature is written; until then they leave the map untouched.
#include "editor/leveleditor.h"

TLV_Point mkpoint(int x, int y) { return TLV_Point{static_cast<float>(x), static_cast<float>(y)}; }

// fill.cpp
void T_Leveleditor::fill(int, int, int, int, int, int, int, std::stack<TLV_Point>&, bool, bool,
                         int, int, int, int) {}
void T_Leveleditor::fill_non_contiguous(int, int, int, int, int, bool, bool, int, int, int, int) {}
void T_Leveleditor::magic(int, int, int, int, int, int, int, std::stack<TLV_Point>&, bool, bool) {}
void T_Leveleditor::magic_non_contiguous(int, int, int, int, int, bool, bool) {}
void T_Leveleditor::add_sub_magic(std::pair<int, int>, bool) {}

// selection.cpp
void T_Leveleditor::sel(int, int) {}
void T_Leveleditor::unsel(int, int) {}
void T_Leveleditor::unmark(std::pair<int, int>) {}
void T_Leveleditor::selectNone() {}
void T_Leveleditor::selectAll() {}
void T_Leveleditor::invertSelection() {}
void T_Leveleditor::get_marquee(int* x1, int* y1, int* x2, int* y2) const {
  if (x1) *x1 = 0;
  if (y1) *y1 = 0;
  if (x2) *x2 = 0;
  if (y2) *y2 = 0;
}
void T_Leveleditor::get_marquee_float_xy(int* x, int* y) const {
  if (x) *x = floatX;
  if (y) *y = floatY;
}
void T_Leveleditor::copy_cut(int, bool) {}
void T_Leveleditor::paste() {}
void T_Leveleditor::delete_marquee(bool, bool) {}
bool T_Leveleditor::anchor_marquee(bool) { return false; }
void T_Leveleditor::marquee_float_to_selection() {}
