// The commands behind the menu ids, and the New, Open and Open Recent commands with the
// refresh of the shell after the map was replaced.
#include <allegro5/allegro.h>

#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/general/native_ui.h"
#include "shell/layout.h"
#include "shell/menu.h"
#include "shell/quick_reference.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/tilesheets.h"
#include "vela/vela.h"
#include "widgets/combobox.h"
#include "widgets/scrollpane.h"

std::string command_line_tiles_path;

namespace {

constexpr int kScrollToStart = -1000000;

// Asks before the map with unsaved changes is replaced; true when the user agreed (or there
// was nothing to lose).
bool mayReplaceMap(const char* question) {
  if (!levelEditor->getChanged()) return true;
  int answer = native::ui().messageBox(display, "Warning", "The map has changed!", question,
                                       nullptr, ALLEGRO_MESSAGEBOX_YES_NO);
  vela::clearKeyState();
  return answer == 1;
}

void refreshLayers() {
  setTitle();
  levelEditor->sync_layer_menu_items();
  draw_solids.assign(static_cast<size_t>(levelEditor->getNumLayers()), true);
  if (layerCombo) {
    layerCombo->setNumItems(levelEditor->getNumLayers());
    layerCombo->setSelected(levelEditor->getLayer());
  }
}

void closeLayerList() {
  if (layerCombo) layerCombo->close_combo();
}

void setGroupTypeFromMenu() {
  int mask = 0;
  for (int n = 0; n < 32; n++) {
    int flags = native::ui().getMenuItemFlags(menu, GROUP_1_ID + n);
    if (flags >= 0 && (flags & ALLEGRO_MENU_ITEM_CHECKED)) mask |= static_cast<int>(1u << n);
  }
  levelEditor->set_group_type(mask);
}

std::string loadTilesStart() {
  if (!command_line_tiles_path.empty()) return command_line_tiles_path;
  char* cwd = al_get_current_directory();
  std::string start = cwd ? cwd : ".";
  al_free(cwd);
  return start;
}

}  // namespace

void map_refresh() {
  refreshLayers();
  levelEditor->resizeScrollpane();
  if (levelScrollpane) levelScrollpane->scrollBy(kScrollToStart, kScrollToStart);
}

void new_map() {
  if (!mayReplaceMap("Really create a new map?")) return;
  add_level_size_getter();
}

void new_map_real(int width, int height) {
  levelEditor->new_level(width, height);
  map_refresh();
}

void do_open() {
  if (!mayReplaceMap("Really load a new map?")) return;
  if (levelEditor->load()) map_refresh();
}

void open_recent(int index) {
  if (index < 0 || static_cast<size_t>(index) >= recent_files.size()) return;
  if (!mayReplaceMap("Really load a new map?")) return;
  // The load reorders the list.
  std::string path = recent_files[static_cast<size_t>(index)];
  if (levelEditor->load(path)) {
    levelEditor->setLastSaveName(path);
    levelEditor->setOperatingFilename(file_name_part(path));
    map_refresh();
  } else {
    refreshLayers();
  }
}

void set_scale(int factor) {
  General::scale = factor;
  last_scale = factor;
  levelEditor->resizeScrollpane();
  if (!tileSheets.empty() && tileScrollpane) {
    int w = 0;
    int h = 0;
    get_ss(&w, &h);
    tileScrollpane->setScrollSize(w, h);
  }
  toggleCheckboxes(factor);
}

bool run_menu_command(int id) {
  T_Leveleditor& editor = *levelEditor;
  if (id >= RECENT_FIRST_ID) {
    open_recent(id - RECENT_FIRST_ID);
    return true;
  }
  if (id >= SCALE_1_ID && id <= SCALE_10_ID) {
    set_scale(id - SCALE_ID);
    return true;
  }
  if (id >= GROUP_1_ID && id <= GROUP_32_ID) {
    setGroupTypeFromMenu();
    return true;
  }
  switch (id) {
    case FILE_NEW_ID: new_map(); break;
    case FILE_OPEN_ID: do_open(); break;
    case FILE_SAVE_ID:
    case FILE_SAVE_AS_ID:
      // A save may have changed the format, and with it whether layers can be added.
      editor.save(id == FILE_SAVE_AS_ID);
      setTitle();
      editor.sync_layer_menu_items();
      break;
    case FILE_RELOAD_TILES_ID: reload_tiles(); break;
    case FILE_LOAD_TILES_ID: load_tiles(loadTilesStart()); break;
    case FILE_SET_TILE_SIZE_ID: add_tile_size_getter(); break;
    case FILE_EXIT_ID: return !confirm_leave();
    case EDIT_UNDO_ID:
      editor.doUndo();
      closeLayerList();
      break;
    case EDIT_REDO_ID:
      editor.doRedo();
      closeLayerList();
      break;
    case EDIT_SELECT_ALL_ID: editor.selectAll(); break;
    case EDIT_SELECT_NONE_ID: editor.anchor_marquee(false); break;
    case EDIT_INVERT_ID: editor.invertSelection(); break;
    case EDIT_COPY_ID: editor.copy_cut(ALLEGRO_KEY_C, false); break;
    case EDIT_COPY_ALL_ID: editor.copy_cut(ALLEGRO_KEY_C, true); break;
    case EDIT_CUT_ID: editor.copy_cut(ALLEGRO_KEY_X, false); break;
    case EDIT_CUT_ALL_ID: editor.copy_cut(ALLEGRO_KEY_X, true); break;
    case EDIT_DELETE_ID: editor.delete_selection(false); break;
    case EDIT_DELETE_ALL_ID: editor.delete_selection(true); break;
    case EDIT_PASTE_ID: editor.paste(); break;
    // The layer items are greyed while the format cannot add or delete layers; a click that
    // was on its way before they turned grey does nothing either.
    case LAYER_BEFORE_ID:
      if (!General::can_add_and_delete_layers) break;
      editor.insertLayer(editor.getLayer());
      closeLayerList();
      break;
    case LAYER_AFTER_ID: {
      if (!General::can_add_and_delete_layers) break;
      int c = editor.getLayer();
      bool last = layerCombo ? layerCombo->getSize() == c + 1 : c + 1 == editor.getNumLayers();
      editor.insertLayer(last ? -1 : c + 1);
      closeLayerList();
      break;
    }
    case LAYER_DELETE_ID:
      if (!General::can_add_and_delete_layers) break;
      editor.deleteLayer(editor.getLayer());
      closeLayerList();
      break;
    case HELP_QUICK_REFERENCE_ID: add_help(); break;
    default: break;
  }
  return true;
}
