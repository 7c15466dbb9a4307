/*
 * Puts the process-wide settings, tile sheets and menu lists into a known state before a test and
 * empties the sheets and lists after it, so tests can run in any order in one process. The editor
 * is built last in set-up, from the layer count just assigned. Helpers then act on whichever
 * editor is current, so references taken from it end when useSheetAndSelector replaces it.
 */
#include "editor_fixture.h"

#include <fstream>
#include <iterator>

#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "shell/settings.h"

void EditorTest::SetUp() {
  General::areaSize = 20;
  General::tileSize = 16;
  General::startLayers = 4;
  General::can_add_and_delete_layers = true;
  General::scale = 3;
  one_solids_layer = false;
  draw_solids.clear();
  use_filename_based_level_types = false;
  command_line_level_type = 1;
  my_tile_size = -1;
  recent_files.clear();
  enable_menu_items.clear();
  disable_menu_items.clear();
  editor = std::make_unique<T_Leveleditor>(nullptr, General::startLayers, nullptr);
}

void EditorTest::TearDown() {
  // The editor goes first, while the sheets it was using still exist.
  editor.reset();
  dropSheets();
  blank.reset(0, 0, 0);
  recent_files.clear();
  enable_menu_items.clear();
  disable_menu_items.clear();
  draw_solids.clear();
}

ALLEGRO_BITMAP* EditorTest::addSheet(int width, int height) {
  ALLEGRO_BITMAP* sheet = al_create_bitmap(width, height);
  tileSheets.push_back(sheet);
  return sheet;
}

void EditorTest::dropSheets() {
  for (ALLEGRO_BITMAP* sheet : tileSheets) al_destroy_bitmap(sheet);
  // Clearing the list leaves no destroyed bitmap behind for a later call to destroy again.
  tileSheets.clear();
}

void EditorTest::useSheetAndSelector(T_Tileselector& selector, int columns, int rows, int width,
                                     int height, int layers) {
  addSheet(columns * 16, rows * 16);
  blank.reset(rows, columns, 1);
  editor = std::make_unique<T_Leveleditor>(nullptr, General::startLayers, &selector);
  resizeMap(width, height, layers);
  // Index 0 is the sheet added above only if tileSheets was empty on entry.
  ed().setSheet(0);
}

void EditorTest::resizeMap(int width, int height, int layers) {
  // size() takes no layer count, so the field is set before it runs.
  Access::numLayers(*editor) = layers;
  ed().size(width, height);
}

MapTile EditorTest::tile(int number, int sheet, int tilesPerRow, bool solid) {
  MapTile t = emptyTile();
  t.number = number;
  t.sheet = static_cast<int16_t>(sheet);
  // Tile 19 with 8 tiles per row gets x 3 and y 2. tilesPerRow must not be zero, and a column or
  // row above 255 wraps.
  t.x = static_cast<uint8_t>(number % tilesPerRow);
  t.y = static_cast<uint8_t>(number / tilesPerRow);
  t.solid = solid ? 1 : 0;
  return t;
}

void EditorTest::chooseTool(int tool) {
  // Each tool's key, in the order of the tool numbers.
  constexpr int kKeys[] = {ALLEGRO_KEY_P, ALLEGRO_KEY_C, ALLEGRO_KEY_S,
                           ALLEGRO_KEY_M, ALLEGRO_KEY_K, ALLEGRO_KEY_V,
                           ALLEGRO_KEY_F, ALLEGRO_KEY_Q, ALLEGRO_KEY_W};
  static_assert(std::size(kKeys) == TOOL_MAGIC_WAND + 1);
  // A failed ASSERT returns from this helper only, before the table is indexed; the calling test
  // carries on.
  ASSERT_TRUE(tool >= 0 && tool < static_cast<int>(std::size(kKeys))) << tool << " has no key";
  if (editor->getToolNum() == tool) return;
  editor->keyDown(kKeys[tool]);
  EXPECT_EQ(editor->getToolNum(), tool) << "its key did not choose the tool";
}

void EditorTest::chooseFormat(LEVEL_TYPE type) {
  use_filename_based_level_types = false;
  command_line_level_type = type;
  my_tile_size = General::tileSize;
}

std::vector<uint8_t> EditorTest::readFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // A file that cannot be opened gives an empty vector, just as an empty file does.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void EditorTest::writeFile(const std::string& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> EditorTest::boxTexts() const {
  std::vector<std::string> out;
  for (const UiCall& c : ui.boxes()) out.push_back(c.title + "|" + c.heading + "|" + c.text);
  return out;
}
