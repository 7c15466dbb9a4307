/*
 * Collects requests to enable or disable menu items and applies them after a short delay, so that
 * quick changes back and forth reach the native menu only as the last one. Each request goes into
 * one of two lists with its due time and resumes the timer. apply_menu_item_changes has to be
 * called repeatedly while entries wait; it sets the flags that are due and stops the timer once
 * both lists are empty. The scale check marks bypass the lists and change at once.
 */
#include "shell/menu_items.h"

#include <algorithm>

#include "shell/general.h"
#include "shell/native_ui.h"
#include "vela/clock.h"

// An id is in at most one of the two lists, and there only once; request keeps it so.
std::vector<EnableDisableMenuItem> enable_menu_items;
std::vector<EnableDisableMenuItem> disable_menu_items;
bool menu_item_timer_ticking = false;
// May be null; requests are then still listed, but no timer is resumed or stopped.
ALLEGRO_TIMER* menu_item_timer = nullptr;

namespace {

constexpr double kMenuItemDelay = 0.1;

// The latest request for an id wins. An enable at 5.00 s followed by a disable at 5.05 s drops the
// enable and leaves the disable due at 5.15 s. Repeating the same request moves its due time back
// as well.
void request(int id, std::vector<EnableDisableMenuItem>& wanted,
             std::vector<EnableDisableMenuItem>& opposite) {
  if (menu_item_timer) al_resume_timer(menu_item_timer);
  menu_item_timer_ticking = true;
  std::erase_if(opposite, [id](const EnableDisableMenuItem& e) { return e.id == id; });
  double due = vela::clockSeconds() + kMenuItemDelay;
  auto it = std::find_if(wanted.begin(), wanted.end(),
                         [id](const EnableDisableMenuItem& e) { return e.id == id; });
  if (it != wanted.end())
    it->due = due;
  else
    wanted.push_back({id, due});
}

// The predicate does the work: it sets the flags and returns true to have the entry removed. The
// menu call must not lead back to request, which would change the list while it is being gone
// through.
void applyDue(std::vector<EnableDisableMenuItem>& list, int flags, double now) {
  std::erase_if(list, [flags, now](const EnableDisableMenuItem& e) {
    if (now < e.due) return false;
    native::ui().setMenuItemFlags(menu, e.id, flags);
    return true;
  });
}

}  // namespace

void enable_menu_item(int id) { request(id, enable_menu_items, disable_menu_items); }
void disable_menu_item(int id) { request(id, disable_menu_items, enable_menu_items); }

void apply_menu_item_changes() {
  double now = vela::clockSeconds();
  applyDue(enable_menu_items, 0, now);
  applyDue(disable_menu_items, ALLEGRO_MENU_ITEM_DISABLED, now);
  // The timer may stop only when both lists are empty; an entry not yet due needs a later call.
  if (enable_menu_items.empty() && disable_menu_items.empty()) {
    if (menu_item_timer) al_stop_timer(menu_item_timer);
    menu_item_timer_ticking = false;
  }
}

// These wrappers only fix the id; the item itself changes later, through the lists.
void enable_undo_menu_item() { enable_menu_item(EDIT_UNDO_ID); }
void disable_undo_menu_item() { disable_menu_item(EDIT_UNDO_ID); }
void enable_redo_menu_item() { enable_menu_item(EDIT_REDO_ID); }
void disable_redo_menu_item() { disable_menu_item(EDIT_REDO_ID); }
void enable_copy_menu_item() { enable_menu_item(EDIT_COPY_ID); }
void disable_copy_menu_item() { disable_menu_item(EDIT_COPY_ID); }
void enable_copy_all_menu_item() { enable_menu_item(EDIT_COPY_ALL_ID); }
void disable_copy_all_menu_item() { disable_menu_item(EDIT_COPY_ALL_ID); }
void enable_cut_menu_item() { enable_menu_item(EDIT_CUT_ID); }
void disable_cut_menu_item() { disable_menu_item(EDIT_CUT_ID); }
void enable_cut_all_menu_item() { enable_menu_item(EDIT_CUT_ALL_ID); }
void disable_cut_all_menu_item() { disable_menu_item(EDIT_CUT_ALL_ID); }
void enable_delete_menu_item() { enable_menu_item(EDIT_DELETE_ID); }
void disable_delete_menu_item() { disable_menu_item(EDIT_DELETE_ID); }
void enable_delete_all_menu_item() { enable_menu_item(EDIT_DELETE_ALL_ID); }
void disable_delete_all_menu_item() { disable_menu_item(EDIT_DELETE_ALL_ID); }
void enable_paste_menu_item() { enable_menu_item(EDIT_PASTE_ID); }
void disable_paste_menu_item() { disable_menu_item(EDIT_PASTE_ID); }
void enable_select_all_menu_item() { enable_menu_item(EDIT_SELECT_ALL_ID); }
void disable_select_all_menu_item() { disable_menu_item(EDIT_SELECT_ALL_ID); }
void enable_select_none_menu_item() { enable_menu_item(EDIT_SELECT_NONE_ID); }
void disable_select_none_menu_item() { disable_menu_item(EDIT_SELECT_NONE_ID); }
void enable_layer_before_menu_item() { enable_menu_item(LAYER_BEFORE_ID); }
void disable_layer_before_menu_item() { disable_menu_item(LAYER_BEFORE_ID); }
void enable_layer_after_menu_item() { enable_menu_item(LAYER_AFTER_ID); }
void disable_layer_after_menu_item() { disable_menu_item(LAYER_AFTER_ID); }
void enable_layer_delete_menu_item() { enable_menu_item(LAYER_DELETE_ID); }
void disable_layer_delete_menu_item() { disable_menu_item(LAYER_DELETE_ID); }
void enable_quickref_menu_item() { enable_menu_item(HELP_QUICK_REFERENCE_ID); }
void disable_quickref_menu_item() { disable_menu_item(HELP_QUICK_REFERENCE_ID); }

// Paste and select all are not in this set. The disabling counterpart below names the same seven
// items, so a change to one belongs in the other too.
void enable_selection_menu_items() {
  enable_copy_menu_item();
  enable_copy_all_menu_item();
  enable_cut_menu_item();
  enable_cut_all_menu_item();
  enable_delete_menu_item();
  enable_delete_all_menu_item();
  enable_select_none_menu_item();
}

void disable_selection_menu_items() {
  disable_copy_menu_item();
  disable_copy_all_menu_item();
  disable_cut_menu_item();
  disable_cut_all_menu_item();
  disable_delete_menu_item();
  disable_delete_all_menu_item();
  disable_select_none_menu_item();
}

// Relies on the scale items having consecutive ids from SCALE_ID + 1 to SCALE_ID + 10. A factor of
// 3 marks the third and clears the other nine; a factor outside 1 to 10 leaves none marked.
void toggleCheckboxes(int factor) {
  for (int k = 1; k <= 10; k++)
    native::ui().setMenuItemFlags(menu, SCALE_ID + k,
                                  k == factor ? ALLEGRO_MENU_ITEM_CHECKBOX | ALLEGRO_MENU_ITEM_CHECKED
                                              : ALLEGRO_MENU_ITEM_CHECKBOX);
}
