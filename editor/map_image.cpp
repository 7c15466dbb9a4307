// Taking the map as one value and putting such a value back (recovery copies).
#include "editor/map_image.h"

#include "editor/editor_host.h"
#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"

void T_Leveleditor::take_map_image(MapImage& image) const {
  image.tiles = tiles;
  take_map_facts(image);
}

void T_Leveleditor::take_map_facts(MapImage& image) const {
  image.groups = groups;
  image.levelType = levelType;
  image.numberedPerRow = numberedPerRow;
  image.lastSaveName = lastSaveName;
  image.operatingFilename = operatingFilename;
  image.diskPath = diskPath;
  image.diskStamp = diskStamp;
}

void T_Leveleditor::restore_map_image(MapImage&& image) {
  // Everything a new map resets (history, selection, menu items), then the image's map.
  new_level(1, 1);
  const int tileSizeBefore = General::tileSize;
  levelType = image.levelType;
  if (levelType != LEVEL_TYPE_UNSET) apply_level_type_settings(levelType);
  // Selection marks and fill marks belong to the session that made them.
  for (MapTile& t : image.tiles.records()) t.flags = 0;
  numLayers = image.tiles.layers();
  adoptGrid(std::move(image.tiles));
  groups = std::move(image.groups);
  numberedPerRow = image.numberedPerRow;
  if (General::tileSize != tileSizeBefore) {
    if (T_EditorHost* host = editorHost()) host->tileSizeChanged();
  }
  // The records keep their sheet positions whatever sheets are loaded now.
  tilesLoaded();
  lastSaveName = std::move(image.lastSaveName);
  operatingFilename = std::move(image.operatingFilename);
  diskPath = std::move(image.diskPath);
  diskStamp = image.diskStamp;
  changed = true;
  sync_layer_menu_items();
}
