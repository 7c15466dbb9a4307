/*
 * Queues the enabling and disabling of menu items and applies the changes once they have been left
 * alone for a moment. Each enable or disable function ends in request(), which drops the opposite
 * entry for the id and sets or renews the due time in the wanted list. The timer runs while
 * entries wait, and apply_menu_item_changes() has to be called repeatedly to hand the due ones to
 * native::ui(). Check marks of the Scale items bypass the queue.
 */
#include "shell/general/menu_items.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "shell/general/clock.h"
#include "shell/general/general.h"
#include "shell/general/native_ui.h"

// request() keeps an id in at most one of these two lists, and there at most once.
std::vector<EnableDisableMenuItem> enable_menu_items;
std::vector<EnableDisableMenuItem> disable_menu_items;
bool menu_item_timer_ticking = false;
ALLEGRO_TIMER* menu_item_timer = nullptr;

namespace {

constexpr double kMenuItemDelay = 0.1;

// Resuming a started timer does nothing; asking first saves the library's locking on every
// request.
void keepTimerTicking() {
  // The flag is set even without a timer, so it still tells that changes are waiting.
  if (menu_item_timer && !al_get_timer_started(menu_item_timer)) al_resume_timer(menu_item_timer);
  menu_item_timer_ticking = true;
}

// Requests the distinct ids[0 .. count - 1] at one moment: the same lists as requesting them
// one after another, with the clock read once. Every selection change asks for a batch, and the
// magic wand makes one per cell it handles.
void request(const int* ids, size_t count, std::vector<EnableDisableMenuItem>& wanted,
             std::vector<EnableDisableMenuItem>& opposite) {
  keepTimerTicking();
  if (!opposite.empty()) {
    // Ids below 64 (every Edit item) are tested against a mask of the batch.
    uint64_t small = 0;
    // Stays true while the mask alone describes the batch, which spares the search below for
    // larger ids.
    bool allSmall = true;
    for (size_t i = 0; i < count; i++) {
      if (ids[i] >= 0 && ids[i] < 64)
        small |= uint64_t{1} << ids[i];
      else
        allSmall = false;
    }
    // For the batch {17, 18} bits 17 and 18 are set: a pending 18 is dropped and a pending 21
    // stays. A pending 69 is searched for only if the batch itself has an id outside 0 to 63.
    auto inBatch = [ids, count, small, allSmall](const EnableDisableMenuItem& e) {
      if (e.id >= 0 && e.id < 64) return ((small >> e.id) & 1) != 0;
      return !allSmall && std::find(ids, ids + count, e.id) != ids + count;
    };
    // Without this, both changes would come due, and the disable would win whatever was asked
    // last, because disables are applied after enables.
    std::erase_if(opposite, inBatch);
  }
  const double due = timing::clockSeconds() + kMenuItemDelay;
  // A repeated batch finds its entries where it left them, one after another.
  size_t next = wanted.size();
  for (size_t i = 0; i < count; i++) {
    const int id = ids[i];
    // With 17, 18, 19 stored in that order, only 17 needs a search; the other two are met at the
    // cursor.
    if (next >= wanted.size() || wanted[next].id != id) {
      auto it = std::find_if(wanted.begin(), wanted.end(),
                             [id](const EnableDisableMenuItem& e) { return e.id == id; });
      // An id that is not found leaves the cursor at the end of the list, which selects the append
      // below.
      next = static_cast<size_t>(it - wanted.begin());
    }
    if (next < wanted.size()) {
      wanted[next++].due = due;
    } else {
      wanted.push_back({id, due});
      // The cursor is at the end again, so the next id is searched for from the start; it may
      // already sit earlier in the list.
      next = wanted.size();
    }
  }
}

// The ids are distinct, as request() requires, and all lie below 64, so the mask covers the whole
// batch.
constexpr int kSelectionItems[] = {EDIT_COPY_ID,       EDIT_COPY_ALL_ID,   EDIT_CUT_ID,
                                   EDIT_CUT_ALL_ID,    EDIT_DELETE_ID,     EDIT_DELETE_ALL_ID,
                                   EDIT_SELECT_NONE_ID};

void applyDue(std::vector<EnableDisableMenuItem>& list, int flags, double now) {
  // The test also makes the change. That works because erase_if asks once per entry, but the
  // interface called here must not request menu changes, as that would alter a list in the middle
  // of its erasure.
  std::erase_if(list, [flags, now](const EnableDisableMenuItem& e) {
    if (now < e.due) return false;
    native::ui().setMenuItemFlags(menu, e.id, flags);
    return true;
  });
}

}  // namespace

void enable_menu_item(int id) { request(&id, 1, enable_menu_items, disable_menu_items); }
void disable_menu_item(int id) { request(&id, 1, disable_menu_items, enable_menu_items); }

void apply_menu_item_changes() {
  // One reading serves both lists, so they are judged against the same moment.
  double now = timing::clockSeconds();
  applyDue(enable_menu_items, 0, now);
  applyDue(disable_menu_items, ALLEGRO_MENU_ITEM_DISABLED, now);
  // Entries not yet due keep the timer going; after a stop, the next request resumes it.
  if (enable_menu_items.empty() && disable_menu_items.empty()) {
    if (menu_item_timer) al_stop_timer(menu_item_timer);
    menu_item_timer_ticking = false;
  }
}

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

void enable_selection_menu_items() {
  request(kSelectionItems, std::size(kSelectionItems), enable_menu_items, disable_menu_items);
}

void disable_selection_menu_items() {
  request(kSelectionItems, std::size(kSelectionItems), disable_menu_items, enable_menu_items);
}

void toggleCheckboxes(int factor) {
  // The ids SCALE_ID + 1 to SCALE_ID + 10 are consecutive, so factor 3 checks id 27. A factor
  // outside 1 to 10 leaves all ten unchecked.
  for (int k = 1; k <= 10; k++)
    native::ui().setMenuItemFlags(menu, SCALE_ID + k,
                                  k == factor ? ALLEGRO_MENU_ITEM_CHECKBOX | ALLEGRO_MENU_ITEM_CHECKED
                                              : ALLEGRO_MENU_ITEM_CHECKBOX);
}
