// The map model: construction, new maps and sizes, layers, the choice of format from a file
// name, tile numbers after a sheet reload, and the load/save file dialog.
#include <allegro5/allegro.h>
#include <allegro5/allegro_native_dialog.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>

#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "shell/general/native_ui.h"
#include "vela/vela.h"
#include "widgets/scrollpane.h"

std::string file_name_part(const std::string& path) {
  size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

T_Leveleditor::T_Leveleditor(DrawCallback drawCallback, int layers, T_Tileselector* tileSelector)
    : T_Canvas(drawCallback), numLayers(layers), selector(tileSelector) {
  new_level(General::areaSize, General::areaSize);
}

T_Leveleditor::~T_Leveleditor() {
  if (dialogPath) al_destroy_path(dialogPath);
}

void T_Leveleditor::new_level(int width, int height) {
  currentLayer = 0;
  numLayers = General::startLayers;
  numberedPerRow = tiles_per_row();
  clear_undoes_redoes();
  size(width, height);
  if (dialogPath) al_destroy_path(dialogPath);
  dialogPath = al_create_path(nullptr);
  lastSaveName.clear();
  operatingFilename.clear();
  diskPath.clear();
  diskStamp = FileStamp{};
  undoWarningShown = false;
  marquee.marked = false;
  marquee.floating = false;
  marquee.clipboardFull = false;
  changed = false;
  selectedCount = 0;
  levelType = LEVEL_TYPE_UNSET;
  groups.clear();
  disable_selection_menu_items();
  enable_select_all_menu_item();
  // A map without a format yet takes layer edits unless every save is bound to the indexed
  // format, whose layer count is fixed.
  General::can_add_and_delete_layers =
      use_filename_based_level_types || command_line_level_type != LEVEL_TYPE_INDEXED;
  sync_layer_menu_items();
}

void T_Leveleditor::size(int width, int height) { adoptGrid(TileGrid(width, height, numLayers)); }

void T_Leveleditor::adoptGrid(TileGrid&& grid) {
  tiles = std::move(grid);
  clear_undoes_redoes();
  selectedCount = 0;
  selectedInRow.assign(tiles.height(), 0);
  selectedInColumn.assign(tiles.width(), 0);
  layerVisible.assign(numLayers, true);
}

void T_Leveleditor::setLayer(int layer) {
  layer = std::clamp(layer, 0, std::max(0, numLayers - 1));
  if (layer != currentLayer) movedCells.clear();
  currentLayer = layer;
}

bool T_Leveleditor::isVisible(int layer) const {
  return layer >= 0 && static_cast<size_t>(layer) < layerVisible.size() && layerVisible[layer];
}

void T_Leveleditor::toggleLayerVisibility(int layer) {
  if (layer >= 0 && static_cast<size_t>(layer) < layerVisible.size())
    layerVisible[layer] = !layerVisible[layer];
}

void T_Leveleditor::apply_level_type_settings(LEVEL_TYPE type) {
  one_solids_layer = type != LEVEL_TYPE_WIDE;
  General::can_add_and_delete_layers = type != LEVEL_TYPE_INDEXED;
  if (my_tile_size < 0) General::tileSize = type == LEVEL_TYPE_COMPACT ? 12 : 16;
}

LEVEL_TYPE T_Leveleditor::get_level_type(const std::string& fileName) {
  if (!use_filename_based_level_types) {
    LEVEL_TYPE type = LEVEL_TYPE_TAGGED;
    switch (command_line_level_type) {
      case 4:
        type = LEVEL_TYPE_WIDE;
        break;
      case 3:
        type = LEVEL_TYPE_INDEXED;
        break;
      case 2:
        type = LEVEL_TYPE_COMPACT;
        break;
      default:
        break;
    }
    apply_level_type_settings(type);
    return type;
  }

  // Only the first three characters of the extension are folded, so "MAP" and "QV2" match
  // but "AREA" does not.
  std::string extension;
  size_t dot = fileName.find_last_of('.');
  if (dot != std::string::npos) extension = fileName.substr(dot + 1);
  for (size_t i = 0; i < extension.size() && i < 3; i++)
    extension[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(extension[i])));

  size_t separator = fileName.find_last_of('/');
  if (separator == std::string::npos) separator = fileName.find_last_of('\\');
  std::string baseName =
      separator == std::string::npos ? fileName : fileName.substr(separator + 1);

  LEVEL_TYPE type;
  if (baseName == "area")
    type = LEVEL_TYPE_WIDE;
  else if (extension == "qv2")
    type = LEVEL_TYPE_TAGGED;
  else if (extension == "area")
    type = LEVEL_TYPE_INDEXED;
  else if (extension == "map")
    type = LEVEL_TYPE_COMPACT;
  else
    return LEVEL_TYPE_TAGGED;
  apply_level_type_settings(type);
  return type;
}

namespace {

// Gives a record the number of its sheet position on a sheet `newPerRow` tiles wide; the
// position itself stays (see tilePosition).
void renumber(MapTile& t, int oldPerRow, int newPerRow) {
  if (t.number < 0 && t.number != UNRESOLVED_TILE) return;
  int x = 0;
  int y = 0;
  if (!tilePosition(t, oldPerRow, x, y)) {
    // Read by number while no sheet was loaded: the position follows from the number.
    t.x = static_cast<uint8_t>(t.number % newPerRow);
    t.y = static_cast<uint8_t>(t.number / newPerRow);
    return;
  }
  const int64_t number = x + int64_t{y} * newPerRow;
  // A position that no number of the new sheet reaches keeps its old number.
  if (number > kMaxTileNumber) return;
  t.number = static_cast<int>(number);
  t.x = static_cast<uint8_t>(x);
  t.y = static_cast<uint8_t>(y);
}

}  // namespace

void T_Leveleditor::tilesLoaded() {
  // Without a usable sheet 0 there is nothing to convert with; records keep what they hold.
  const int tpr = tiles_per_row();
  if (tpr <= 0) return;
  const int old = numberedPerRow;
  // The map, the clipboard, the selection's copy of the map and the history, which undo puts
  // back; the macro holds tiles of the same map, which replay puts back.
  rewrite_tiles([&](MapTile* records, size_t count) {
    for (size_t i = 0; i < count; i++) renumber(records[i], old, tpr);
  });
  for (_TilePlusPlus& step : macro) {
    if (step.number < 0 || old <= 0) continue;
    MapTile t = makeTile(step.number, step.sheet, 0, step.number % old, step.number / old);
    renumber(t, old, tpr);
    step.number = t.number;
  }
  numberedPerRow = tpr;
}

void T_Leveleditor::resizeScrollpane() {
  auto* pane = dynamic_cast<T_Scrollpane*>(getParent());
  if (!pane) return;
  // A large map at a large tile size is wider than an int can count in pixels.
  const int64_t cell = int64_t{General::tileSize} * General::scale;
  auto pixels = [cell](int cells) {
    return static_cast<int>(std::min<int64_t>(cells * cell, INT_MAX));
  };
  pane->setScrollSize(pixels(getWidth()), pixels(getHeight()));
}

std::string T_Leveleditor::getLoadSavePath(bool load) {
  std::vector<std::string> chosen = native::ui().fileDialog(
      display, al_path_cstr(dialogPath, '/'), load ? "Load Area" : "Save Area", "*.*",
      load ? ALLEGRO_FILECHOOSER_FILE_MUST_EXIST : ALLEGRO_FILECHOOSER_SAVE);
  // Key releases while the dialog was open never reached the toolkit.
  vela::clearKeyState();
  if (chosen.size() != 1) return "";
  ALLEGRO_PATH* folder = al_create_path(chosen[0].c_str());
  al_set_path_filename(folder, nullptr);
  al_destroy_path(dialogPath);
  dialogPath = folder;
  return chosen[0];
}
