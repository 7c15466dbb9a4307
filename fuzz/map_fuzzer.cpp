// One map format's reader, reached the way the user reaches it: the input is written to a file
// and opened with T_Leveleditor::load(path). Each input is opened twice, with a tile sheet
// loaded and without one (tiles then wait for their sheet positions), and the second map then
// gets its sheet as a tile reload gives it.
//
// Besides the sanitizers, every load must leave a consistent model, a failure must show the
// format's own message over the default map, and whatever the format's writer accepts must read
// back and write again to the same bytes.
#include <allegro5/allegro.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/formats/map_formats.h"
#include "editor/leveleditor.h"
#include "fuzz/fuzz_support.h"
#include "shell/general.h"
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
  ALLEGRO_BITMAP* sheet = nullptr;
  // The editor sits in a scroll pane, as in the window, so that a load also sizes the pane.
  std::unique_ptr<T_Scrollpane> pane;
  std::unique_ptr<T_Leveleditor> editor;
  std::string path;
};

Harness& harness() {
  static Harness h;
  if (!h.editor) {
    h.ui = &fuzz::startPlatform();
    // 8 x 4 tiles of 16 pixels.
    h.sheet = al_create_bitmap(128, 64);
    General::startLayers = 4;
    General::areaSize = 20;
    h.pane = std::make_unique<T_Scrollpane>(al_map_rgb(0, 0, 0), al_map_rgb(255, 255, 255));
    h.editor = std::make_unique<T_Leveleditor>(nullptr, General::startLayers, nullptr);
    h.pane->addScrollable(h.editor.get());
    h.path = fuzz::scratchFile("map");
  }
  return h;
}

void useSheet(bool loaded) {
  Harness& h = harness();
  tileSheets.clear();
  if (loaded) tileSheets.push_back(h.sheet);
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

// Whatever the writer accepts, its reader gives back, and writing that again gives the same
// bytes.
void checkRoundTrip(const T_Leveleditor& e) {
  // A few bytes can declare 32767 tagged groups; writing them over and over would take most of
  // the run's time and cover nothing new.
  if (Access::groups(e).size() > 64) return;
  FormatContext context;
  context.tilesPerRow = tiles_per_row();
  context.fixedLayers = General::startLayers;
  std::vector<uint8_t> first;
  std::string message;
  if (!writeMap(kFormat, Access::tiles(e), Access::groups(e), context, first, message)) {
    fuzz::check(!message.empty(), "a refusal without a message");
    return;
  }
  MapData again;
  fuzz::check(readMap(kFormat, first.data(), first.size(), context, again, message),
              "the reader refuses what the writer wrote");
  std::vector<uint8_t> second;
  fuzz::check(writeMap(kFormat, again.tiles, again.groups, context, second, message),
              "the writer refuses what it wrote itself");
  fuzz::check(first == second, "a second round trip changes the bytes");
}

void openOnce(bool withSheet) {
  Harness& h = harness();
  General::tileSize = 16;
  General::scale = 3;
  my_tile_size = 16;
  use_filename_based_level_types = false;
  command_line_level_type = kFormat;
  recent_files.clear();
  useSheet(withSheet);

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
  } else {
    fuzz::check(h.ui->boxCount == boxesBefore + 1 && h.ui->lastTitle == "Load Error",
                "a failed load without its box");
    const auto& messages = formatMessages();
    fuzz::check(std::find(messages.begin(), messages.end(), h.ui->lastHeading) != messages.end(),
                "a load error with another format's message");
    fuzz::check(e.getWidth() == 20 && e.getHeight() == 20 && e.getNumLayers() == 4 &&
                    e.get_level_type() == LEVEL_TYPE_UNSET,
                "a failed load leaves no default map");
    return;
  }
  checkRoundTrip(e);
  if (!withSheet) {
    // The sheets arrive after the map, as Reload Tiles brings them.
    useSheet(true);
    e.tilesLoaded();
    checkRoundTrip(e);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = harness();
  fuzz::writeBytes(h.path, data, size);
  openOnce(true);
  openOnce(false);
  return 0;
}
