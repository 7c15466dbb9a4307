#include "shell/menu.h"

#include <deque>
#include <string>
#include <vector>

#include "shell/commands.h"

namespace {

// One row of the bar: a submenu (its caption ends in "->"), the end of one, a separator, or the
// items of the commands from `id` to `lastId` with their initial flags. Flags: 1 check item, 3
// check item with its mark set, 4 disabled.
struct MenuRow {
  const char* submenu;
  int id;
  int lastId;
  int flags;
};

constexpr MenuRow submenuOf(const char* caption, int id) { return {caption, id, id, 0}; }
constexpr MenuRow item(int id, int flags = 0) { return {nullptr, id, id, flags}; }
constexpr MenuRow items(int id, int lastId, int flags) { return {nullptr, id, lastId, flags}; }
constexpr MenuRow kClose{nullptr, 0, 0, 0};
constexpr MenuRow kLine{nullptr, kSeparator, kSeparator, 0};
constexpr int kChecked = ALLEGRO_MENU_ITEM_CHECKBOX | ALLEGRO_MENU_ITEM_CHECKED;

// The menu binds no keys itself: the text after a tab only shows the command's shortcut.
const MenuRow kMenuBar[] = {
    submenuOf("File->", FILE_ID),
    item(FILE_NEW_ID),
    item(FILE_OPEN_ID),
    submenuOf("Open Recent...->", FILE_OPEN_RECENT_ID),  // the recent files, added at start-up
    kClose,
    item(FILE_SAVE_ID),
    item(FILE_SAVE_AS_ID),
    kLine,
    item(FILE_RELOAD_TILES_ID),
    item(FILE_LOAD_TILES_ID),
    item(FILE_SET_TILE_SIZE_ID),
    kLine,
    item(FILE_EXIT_ID),
    kClose,
    submenuOf("Edit->", EDIT_ID),
    item(EDIT_UNDO_ID, ALLEGRO_MENU_ITEM_DISABLED),
    item(EDIT_REDO_ID, ALLEGRO_MENU_ITEM_DISABLED),
    kLine,
    items(EDIT_COPY_ID, EDIT_PASTE_ID, ALLEGRO_MENU_ITEM_DISABLED),
    kLine,
    item(EDIT_SELECT_ALL_ID),
    item(EDIT_SELECT_NONE_ID, ALLEGRO_MENU_ITEM_DISABLED),
    item(EDIT_INVERT_ID),
    kClose,
    submenuOf("Layer->", LAYER_ID),
    items(LAYER_BEFORE_ID, LAYER_DELETE_ID, 0),
    kClose,
    submenuOf("Scale->", SCALE_ID),
    items(SCALE_1_ID, SCALE_1_ID + 1, ALLEGRO_MENU_ITEM_CHECKBOX),
    item(SCALE_1_ID + 2, kChecked),
    items(SCALE_1_ID + 3, SCALE_10_ID, ALLEGRO_MENU_ITEM_CHECKBOX),
    kClose,
    submenuOf("Group->", GROUP_ID),
    items(GROUP_1_ID, GROUP_32_ID, ALLEGRO_MENU_ITEM_CHECKBOX),
    kClose,
    submenuOf("Help->", HELP_ID),
    item(HELP_QUICK_REFERENCE_ID),
    kClose,
    kClose,
};

// The menu's text of item `id`: the command's caption, then a tab and its shortcut in
// parentheses. An item of a family is its number within the family (1 for the first) followed
// by the family's caption.
std::string captionOf(int id) {
  const Command* command = find_command(id);
  if (!command || !command->caption) return "?";
  std::string caption = command->caption;
  if (command->lastId != command->id) caption = std::to_string(id - command->id + 1) + caption;
  if (command->shortcut) caption += std::string("\t(") + command->shortcut + ")";
  return caption;
}

std::vector<ALLEGRO_MENU_INFO> build() {
  // A deque keeps each caption where it is while more are added.
  static std::deque<std::string> captions;
  std::vector<ALLEGRO_MENU_INFO> records;
  auto add = [&records](const char* caption, int id, int flags) {
    records.push_back({caption, static_cast<uint16_t>(id), flags, nullptr});
  };
  for (const MenuRow& row : kMenuBar) {
    if (row.submenu || row.id == 0 || row.id == kSeparator) {
      add(row.submenu, row.id, row.flags);
      continue;
    }
    for (int id = row.id; id <= row.lastId; id++) {
      captions.push_back(captionOf(id));
      add(captions.back().c_str(), id, row.flags);
    }
  }
  return records;
}

}  // namespace

ALLEGRO_MENU_INFO* main_menu_info() {
  static std::vector<ALLEGRO_MENU_INFO> records = build();
  return records.data();
}
