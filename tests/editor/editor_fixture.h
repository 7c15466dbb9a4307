#pragma once
// Shared set-up for the editor tests: process-wide settings at their start values, a scripted
// native UI, a temporary folder, test tile sheets and one editor.
#include <allegro5/allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/leveleditor.h"
#include "scripted_ui.h"
#include "temp_dir.h"

// The one friend of T_Leveleditor that tests use to reach its private state. Every test file
// of this folder shares this definition.
struct LevelEditorTestAccess {
  static TileGrid& tiles(T_Leveleditor& e) { return e.tiles; }
  static int& numLayers(T_Leveleditor& e) { return e.numLayers; }
  static std::vector<MapGroup>& groups(T_Leveleditor& e) { return e.groups; }
  static std::vector<bool>& layerVisible(T_Leveleditor& e) { return e.layerVisible; }
  static std::vector<int32_t>& selectedInColumn(T_Leveleditor& e) { return e.selectedInColumn; }
  static std::vector<int32_t>& selectedInRow(T_Leveleditor& e) { return e.selectedInRow; }
  static int32_t& selectedCount(T_Leveleditor& e) { return e.selectedCount; }
  static bool& changed(T_Leveleditor& e) { return e.changed; }
  static int& currentTile(T_Leveleditor& e) { return e.currentTile; }
  static int& currentSheet(T_Leveleditor& e) { return e.currentSheet; }
  static int32_t& groupType(T_Leveleditor& e) { return e.groupType; }
  static LEVEL_TYPE& levelType(T_Leveleditor& e) { return e.levelType; }
  static std::vector<std::pair<int32_t, int32_t>>& movedCells(T_Leveleditor& e) {
    return e.movedCells;
  }
  // The selection, the clipboard and the floating block.
  static T_Leveleditor::Marquee& marquee(T_Leveleditor& e) { return e.marquee; }
  // Everything undo and redo put back but the process-wide solids display flags.
  static const EditState& state(const T_Leveleditor& e) { return e.edit_state(); }
  static std::deque<T_Leveleditor::Snapshot>& undoStack(T_Leveleditor& e) { return e.undoStack; }
  static std::deque<T_Leveleditor::Snapshot>& redoStack(T_Leveleditor& e) { return e.redoStack; }
  static std::string dialogPath(const T_Leveleditor& e) {
    return e.dialogPath ? al_path_cstr(e.dialogPath, '/') : "<none>";
  }
};
using Access = LevelEditorTestAccess;

class EditorTest : public ::testing::Test {
 public:
  // A record holding tile `number` on `sheet`, with the sheet position for `tilesPerRow`.
  static MapTile tile(int number, int sheet, int tilesPerRow, bool solid = false);
  // Makes `tool` the current tool as the user does, with its key, unless it is current
  // already. The keys act with no Ctrl held; the clone's once the pointer has been over the
  // editor; the mover's starts the mover afresh on the current layer, without a destination.
  void chooseTool(int tool);

 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds a transparent memory bitmap to tileSheets.
  ALLEGRO_BITMAP* addSheet(int width, int height);
  // Removes every sheet.
  void dropSheets();
  // One sheet of columns x rows tiles of 16 pixels, none of them blank, and a new editor
  // that reads `selector`, on an empty width x height map of `layers` layers, with sheet 0
  // as its sheet. The blank table is emptied again at tear-down.
  void useSheetAndSelector(T_Tileselector& selector, int columns, int rows, int width,
                           int height, int layers);

  T_Leveleditor& ed() { return *editor; }
  TileGrid& grid() { return Access::tiles(*editor); }
  // Replaces the map by an empty width x height x layers grid.
  void resizeMap(int width, int height, int layers);
  // Makes every load and save use `type`, whatever the file name, and keeps the tile size.
  static void chooseFormat(LEVEL_TYPE type);

  std::string path(const std::string& name) const { return dir.file(name); }
  static std::vector<uint8_t> readFile(const std::string& file);
  static void writeFile(const std::string& file, const std::vector<uint8_t>& bytes);

  // The message boxes shown so far, as "title|heading|text".
  std::vector<std::string> boxTexts() const;

  ScriptedUi ui;
  TempDir dir;
  std::unique_ptr<T_Leveleditor> editor;
};
