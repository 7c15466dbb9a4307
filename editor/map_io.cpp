// Loading and saving maps. The bytes of each format are read and written by editor/formats/;
// this file connects them to the editor: the file dialog, format choice, the messages, the
// recent-files list and the menu state.
#include <allegro5/allegro_native_dialog.h>

#include <vector>

#include "editor/formats/file_io.h"
#include "editor/formats/map_formats.h"
#include "editor/leveleditor.h"
#include "shell/general.h"
#include "shell/menu_items.h"
#include "shell/native_ui.h"
#include "shell/settings.h"
#include "vela/vela.h"

namespace {

FormatContext currentFormatContext() {
  FormatContext context;
  context.tilesPerRow = tiles_per_row();
  context.fixedLayers = General::startLayers;
  return context;
}

void showBox(const char* title, const std::string& heading, const std::string& text,
             const char* buttons, int flags) {
  native::ui().messageBox(display, title, heading, text, buttons, flags);
  vela::clearKeyState();
}

}  // namespace

bool T_Leveleditor::load() {
  std::string path = getLoadSavePath(true);
  if (path.empty()) return false;
  lastSaveName = path;
  operatingFilename = file_name_part(path);
  // The caller refreshes the view either way; a failed read has left an empty map.
  load(path);
  return true;
}

bool T_Leveleditor::load(const std::string& path) {
  groups.clear();
  // The format's settings stay in force whatever happens next.
  levelType = get_level_type(path);

  FileBytes file;
  ReadFailure failure;
  if (!readMapFile(path, levelType, General::startLayers, file, failure)) {
    load_error(failure.heading, failure.text);
    return false;
  }
  MapData map;
  // The reader fills the old map's storage; whatever happens the old map is replaced.
  map.tiles = std::move(tiles);
  tiles.clear();
  std::string message;
  if (!readMap(levelType, file.data(), file.size, currentFormatContext(), map, message)) {
    load_error(message, "");
    return false;
  }

  numLayers = map.tiles.layers();
  adoptGrid(std::move(map.tiles));
  resizeScrollpane();
  groups = std::move(map.groups);
  clear_undoes_redoes();
  marqueeMarked = false;
  floating = false;
  clipboardFull = false;
  disable_selection_menu_items();
  enable_select_all_menu_item();
  changed = false;
  add_to_recent(path, true, false);
  currentLayer = 0;
  return true;
}

bool T_Leveleditor::save(bool saveAs) {
  std::string path;
  if (!saveAs && !lastSaveName.empty()) {
    path = lastSaveName;
  } else {
    path = getLoadSavePath(false);
    if (path.empty()) return false;
  }
  prevSaveName = lastSaveName;
  prevOperatingFilename = operatingFilename;
  lastSaveName = path;
  operatingFilename = file_name_part(path);

  bool saved = save(path, LEVEL_TYPE_UNSET);
  // A refusal has been explained by its own box already; every other failure, a declined
  // format change included, gets the general one.
  if (!saved && !saveErrorShown)
    showBox("Save Error", "Invalid input!", "File could not be saved at this location!", nullptr,
            0);
  return saved;
}

bool T_Leveleditor::save(const std::string& path, LEVEL_TYPE type) {
  saveErrorShown = false;
  if (type == LEVEL_TYPE_UNSET) {
    LEVEL_TYPE oldType = levelType;
    levelType = get_level_type(path);
    if (oldType != LEVEL_TYPE_UNSET && oldType != levelType) {
      int answer = native::ui().messageBox(
          display, "Warning",
          "Changing the level type can cause information loss. We recommend backing up this "
          "level before proceeding.",
          "Proceed anyway?", nullptr, ALLEGRO_MESSAGEBOX_YES_NO);
      vela::clearKeyState();
      if (answer != 1) {
        // The settings that get_level_type applied are not put back.
        levelType = oldType;
        lastSaveName = prevSaveName;
        operatingFilename = prevOperatingFilename;
        return false;
      }
    }
  }
  if (levelType == LEVEL_TYPE_WIDE || levelType == LEVEL_TYPE_COMPACT) {
    if (draw_solids.size() < static_cast<size_t>(numLayers)) draw_solids.resize(numLayers);
    std::fill(draw_solids.begin(), draw_solids.begin() + numLayers, true);
  }

  // The whole file is made in memory first, so that a map the format cannot hold never
  // touches the disk.
  std::vector<uint8_t>& bytes = saveBuffer;
  std::string refusal;
  if (!writeMap(levelType, tiles, groups, currentFormatContext(), bytes, refusal)) {
    showBox("Save Error", "The map could not be saved.", refusal, nullptr, 0);
    saveErrorShown = true;
    return false;
  }
  if (!writeFileAtomically(path, bytes.data(), bytes.size())) return false;

  changed = false;
  showBox("Saved", "", "The map has been saved.", "OK", 0);
  add_to_recent(path, true, false);
  return true;
}

void T_Leveleditor::load_error(const std::string& message, const std::string& detail) {
  new_level(General::areaSize, General::areaSize);
  showBox("Load Error", message, detail, nullptr, 0);
}
