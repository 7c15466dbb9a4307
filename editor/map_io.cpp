// Loading and saving maps. The bytes of each format are read and written by editor/formats/;
// this file connects them to the editor: the file dialog, format choice, the messages, the
// recent-files list (the host's) and the menu state.
#include <allegro5/allegro_native_dialog.h>

#include <vector>

#include "editor/editor_host.h"
#include "editor/file_stamp.h"
#include "editor/formats/map_file.h"
#include "editor/formats/map_formats.h"
#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "shell/general/native_ui.h"
#include "vela/vela.h"

namespace {

// What a reader or writer needs to know of the sheets: for a read the sheets loaded now, for a
// write the tiles per row that the map's numbers were worked out with.
FormatContext formatContext(int tilesPerRow) {
  FormatContext context;
  context.tilesPerRow = tilesPerRow;
  context.fixedLayers = General::startLayers;
  return context;
}

void tellMapFileUsed(const std::string& path) {
  if (T_EditorHost* host = editorHost()) host->mapFileUsed(path);
}

void tellTileSizeChanged() {
  if (T_EditorHost* host = editorHost()) host->tileSizeChanged();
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
  // The format's settings stay in force whatever happens next; a tile size of its own cuts the
  // sheets again, loaded or not.
  const int tileSizeBefore = General::tileSize;
  levelType = get_level_type(path);
  const bool loaded = read_map_file(path);
  if (General::tileSize != tileSizeBefore) {
    tellTileSizeChanged();
    tilesLoaded();
  }
  return loaded;
}

bool T_Leveleditor::read_map_file(const std::string& path) {
  // Taken before the read: a change while reading then counts as a change since.
  const FileStamp stamp = stampOf(path);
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
  const FormatContext context = formatContext(tiles_per_row());
  if (!readMap(levelType, file.data(), file.size, context, map, message)) {
    load_error(message, "");
    return false;
  }

  numLayers = map.tiles.layers();
  numberedPerRow = context.tilesPerRow;
  adoptGrid(std::move(map.tiles));
  resizeScrollpane();
  groups = std::move(map.groups);
  clear_undoes_redoes();
  marquee.marked = false;
  marquee.floating = false;
  marquee.clipboardFull = false;
  disable_selection_menu_items();
  enable_select_all_menu_item();
  changed = false;
  undoWarningShown = false;
  diskPath = path;
  diskStamp = stamp;
  tellMapFileUsed(path);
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
  if (!saved) {
    // A save that did not happen leaves the map's file where it was, so that the next Save
    // does not go to the failed target.
    lastSaveName = prevSaveName;
    operatingFilename = prevOperatingFilename;
    // A refusal has been explained by its own box already; every other failure, a declined
    // format change included, gets the general one.
    if (!saveErrorShown)
      showBox("Save Error", "Invalid input!", saveFailureText(saveFailure), nullptr, 0);
  }
  return saved;
}

bool T_Leveleditor::save(const std::string& path, LEVEL_TYPE type) {
  saveErrorShown = false;
  saveFailure.clear();
  // The map's numbers were worked out with the sheets as they are cut now; the format chosen
  // below may bring another tile size, which must not change what the numbers mean.
  const int numbering = tiles_per_row();
  // Everything a save may change, put back when it does not happen.
  const LEVEL_TYPE oldType = levelType;
  const int oldTileSize = General::tileSize;
  const bool oldOneSolidsLayer = one_solids_layer;
  const bool oldLayerEdits = General::can_add_and_delete_layers;
  const std::vector<bool> oldDrawSolids = draw_solids;
  auto fail = [&] {
    levelType = oldType;
    General::tileSize = oldTileSize;
    one_solids_layer = oldOneSolidsLayer;
    General::can_add_and_delete_layers = oldLayerEdits;
    draw_solids = oldDrawSolids;
    return false;
  };

  if (type == LEVEL_TYPE_UNSET) {
    levelType = get_level_type(path);
    if (oldType != LEVEL_TYPE_UNSET && oldType != levelType) {
      int answer = native::ui().messageBox(
          display, "Warning",
          "Changing the level type can cause information loss. We recommend backing up this "
          "level before proceeding.",
          "Proceed anyway?", nullptr, ALLEGRO_MESSAGEBOX_YES_NO);
      vela::clearKeyState();
      if (answer != 1) return fail();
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
  if (!writeMap(levelType, tiles, groups, formatContext(numbering), bytes, refusal)) {
    showBox("Save Error", "The map could not be saved.", refusal, nullptr, 0);
    saveErrorShown = true;
    return fail();
  }
  if (!may_overwrite(path)) {
    saveErrorShown = true;
    return fail();
  }
  if (!writeFileAtomically(path, bytes.data(), bytes.size(), &saveFailure)) return fail();

  changed = false;
  diskPath = path;
  diskStamp = stampOf(path);
  // The steps on either side of this state now differ from the file.
  mark_history_unsaved();
  if (General::tileSize != oldTileSize) {
    // Shown at the format's tile size from now on, every tile in its place.
    tellTileSizeChanged();
    tilesLoaded();
  }
  showBox("Saved", "", "The map has been saved.", "OK", 0);
  tellMapFileUsed(path);
  return true;
}

bool T_Leveleditor::may_overwrite(const std::string& path) {
  if (path != diskPath || !diskStamp.exists) return true;
  const FileStamp now = stampOf(path);
  // A file that is gone has nothing to lose.
  if (!now.exists || now == diskStamp) return true;
  const int answer = native::ui().messageBox(
      display, "File Changed",
      file_name_part(path) + " has been changed by another program since it was opened or saved.",
      "Replace it with this map?", nullptr, ALLEGRO_MESSAGEBOX_YES_NO);
  vela::clearKeyState();
  return answer == 1;
}

void T_Leveleditor::load_error(const std::string& message, const std::string& detail) {
  new_level(General::areaSize, General::areaSize);
  showBox("Load Error", message, detail, nullptr, 0);
}
