// One map format's reader, reached the way the user reaches it: the input is written to a file
// named for its format and opened with T_Leveleditor::load(path), the format chosen by the
// name. Each input is opened twice, with sheet 0 cut one way and without sheets (tiles then
// wait for their sheet positions); the second map then gets its sheet as a tile reload gives
// it. How sheet 0 is cut (its width and the tile size, the format's own or one the user gave)
// is picked from the input's bytes.
//
// Besides the sanitizers, every load must leave a consistent model, a failure must show the
// format's own message over the default map, and a map that opens must save in its format,
// and that file must open and save to the same bytes with sheet 0 cut another way; the map
// opened without sheets must save to those bytes too, before and after its sheet arrives.
#include <allegro5/allegro.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/formats/map_formats.h"
#include "editor/leveleditor.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/map_checks.h"
#include "shell/general/general.h"
#include "shell/settings.h"
#include "widgets/scrollpane.h"

#ifndef TILVANE_FUZZ_FORMAT
#error "TILVANE_FUZZ_FORMAT names the format under test"
#endif

struct LevelEditorTestAccess {
  static const TileGrid& tiles(const T_Leveleditor& e) { return e.tiles; }
  static const std::vector<MapGroup>& groups(const T_Leveleditor& e) { return e.groups; }
  static const std::vector<bool>& layerVisible(const T_Leveleditor& e) { return e.layerVisible; }
  static const std::vector<int32_t>& inColumn(const T_Leveleditor& e) { return e.selectedInColumn; }
  static const std::vector<int32_t>& inRow(const T_Leveleditor& e) { return e.selectedInRow; }
  static int32_t selectedCount(const T_Leveleditor& e) { return e.selectedCount; }
};
using Access = LevelEditorTestAccess;

namespace {

constexpr LEVEL_TYPE kFormat = TILVANE_FUZZ_FORMAT;

const std::vector<std::string>& formatMessages() {
  static const std::vector<std::string> tagged = {
      "Error opening file!", "Not an Tilvane map!", "Invalid width/height in map!",
      "Invalid number of layers!", "Premature end of file!"};
  static const std::vector<std::string> compact = {
      "Error opening file!", "Can't load!", "Invalid width/height in map!",
      "Invalid number of layers!", "Invalid tile x pos!"};
  static const std::vector<std::string> indexed = {
      "Error opening file!",  "Invalid width/height in map!", "Invalid nTileTypes!",
      "Invalid tile type!",   "Invalid tile in map!",         "Invalid solid byte in map!"};
  static const std::vector<std::string> wide = {
      "Error opening file!",   "Invalid width in map!", "Invalid height in map!",
      "Invalid number of layers in map!", "Invalid tile in map!", "Invalid sheet in map!",
      "Invalid solid in map!"};
  switch (kFormat) {
    case LEVEL_TYPE_TAGGED:
      return tagged;
    case LEVEL_TYPE_COMPACT:
      return compact;
    case LEVEL_TYPE_INDEXED:
      return indexed;
    default:
      return wide;
  }
}

struct Harness {
  fuzz::QuietUi* ui = nullptr;
  // The editor sits in a scroll pane, as in the window, so that a load also sizes the pane.
  std::unique_ptr<T_Scrollpane> pane;
  std::unique_ptr<T_Leveleditor> editor;
  std::string folder;
  std::string path;
};

Harness& harness() {
  static Harness h;
  if (!h.editor) {
    h.ui = &fuzz::startPlatform();
    General::startLayers = 4;
    General::areaSize = 20;
    h.pane = std::make_unique<T_Scrollpane>(al_map_rgb(0, 0, 0), al_map_rgb(255, 255, 255));
    h.editor = std::make_unique<T_Leveleditor>(nullptr, General::startLayers, nullptr);
    h.pane->addScrollable(h.editor.get());
    h.folder = fuzz::scratchFile("maps");
    std::filesystem::create_directories(h.folder + "/in");
    h.path = h.folder + "/in/" + map_checks::fileNameOf(kFormat);
  }
  return h;
}

// The model's own rules after any load.
void checkModel(const T_Leveleditor& e) {
  const TileGrid& grid = Access::tiles(e);
  fuzz::check(grid.width() >= 1 && grid.height() >= 1 && grid.layers() >= 1, "empty grid");
  fuzz::check(e.getNumLayers() == grid.layers(), "numLayers differs from the cells");
  fuzz::check(Access::layerVisible(e).size() == static_cast<size_t>(grid.layers()),
              "layerVisible length");
  fuzz::check(Access::inColumn(e).size() == static_cast<size_t>(grid.width()) &&
                  Access::inRow(e).size() == static_cast<size_t>(grid.height()),
              "selection counter lengths");
  fuzz::check(Access::selectedCount(e) == 0, "a fresh map has a selection");
  fuzz::check(e.undoCount() == 0 && e.redoCount() == 0, "a fresh map has history");
  fuzz::check(!e.getChanged() && e.getCurrentLayer() == 0, "change flag or layer");
  const bool oneSolidsLayer = kFormat != LEVEL_TYPE_WIDE;
  const MapTile* rec = grid.records().data();
  for (int cell = 0; cell < grid.width() * grid.height(); cell++)
    for (int k = 0; k < grid.layers(); k++, rec++) {
      fuzz::check(rec->flags == 0, "a record read with marks");
      fuzz::check(rec->solid <= 1, "a solid flag other than 0 or 1");
      fuzz::check(!(oneSolidsLayer && k > 0 && rec->solid), "a solid flag above layer 0");
    }
}

// Opens the input with sheet 0 cut as `cut` (no sheet for nullptr); true when it opened.
bool openOnce(const map_checks::SheetCut* cut) {
  Harness& h = harness();
  General::scale = 3;
  use_filename_based_level_types = true;
  recent_files.clear();
  map_checks::useSheet(cut);
  if (!cut) my_tile_size = -1;

  const int boxesBefore = h.ui->boxCount;
  const bool loaded = h.editor->load(h.path);
  T_Leveleditor& e = *h.editor;
  checkModel(e);
  if (loaded) {
    fuzz::check(h.ui->boxCount == boxesBefore, "a successful load showed a box");
    fuzz::check(e.get_level_type() == kFormat, "the format of a loaded map");
    int scrollWidth = 0, scrollHeight = 0;
    h.pane->getScrollSize(&scrollWidth, &scrollHeight);
    const int cell = General::tileSize * General::scale;
    fuzz::check(scrollWidth == e.getWidth() * cell && scrollHeight == e.getHeight() * cell,
                "the scroll pane does not follow the map");
    return true;
  }
  fuzz::check(h.ui->boxCount == boxesBefore + 1 && h.ui->lastTitle == "Load Error",
              "a failed load without its box");
  const auto& messages = formatMessages();
  fuzz::check(std::find(messages.begin(), messages.end(), h.ui->lastHeading) != messages.end(),
              "a load error with another format's message");
  fuzz::check(e.getWidth() == 20 && e.getHeight() == 20 && e.getNumLayers() == 4 &&
                  e.get_level_type() == LEVEL_TYPE_UNSET,
              "a failed load leaves no default map");
  return false;
}

uint32_t hashOf(const uint8_t* data, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < size; i++) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = harness();
  fuzz::writeBytes(h.path, data, size);
  const auto& cuts = map_checks::sheetCuts();
  const uint32_t hash = hashOf(data, size);
  const map_checks::SheetCut& first = cuts[hash % cuts.size()];
  const map_checks::SheetCut& second = cuts[hash / cuts.size() % cuts.size()];

  std::vector<uint8_t> saved;
  const bool opened = openOnce(&first);
  if (opened) {
    const std::string failure =
        map_checks::saveReopenSave(*h.editor, kFormat, h.folder, second, saved);
    fuzz::check(failure.empty(), failure.c_str());
  }
  fuzz::check(openOnce(nullptr) == opened, "a file opens with a sheet but not without");
  if (opened) {
    // Saved before any sheet is loaded, and again once the sheets arrive, as Reload Tiles
    // brings them.
    std::string failure = map_checks::saveGives(*h.editor, kFormat, h.folder, saved);
    fuzz::check(failure.empty(), failure.c_str());
    map_checks::useSheet(&second);
    h.editor->tilesLoaded();
    failure = map_checks::saveGives(*h.editor, kFormat, h.folder, saved);
    fuzz::check(failure.empty(), failure.c_str());
  }
  return 0;
}
