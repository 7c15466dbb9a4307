/*
 * Builds the editor's widgets on a fixed 1000 x 700 screen for each test and takes them down
 * again. The toolkit must be initialised before the widgets are created, and it is shut down
 * before the editor and the tile selector are deleted by hand. The widget pointers are globals, so
 * teardown nulls them.
 */
#include "shell_fixture.h"

#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "vela/vela.h"
#include "widgets/tileselector.h"

// Reaches the editor's fields directly, so a test can mark the map changed without making an edit.
struct LevelEditorTestAccess {
  static void setChanged(T_Leveleditor& e) { e.changed = true; }
  static int groupType(const T_Leveleditor& e) { return e.groupType; }
};

void ShellFixture::SetUp() {
  General::tileSize = 16;
  General::scale = 3;
  window_maximized = false;
  recent_files.clear();
  vela::setScreenSize(1000, 700);
  vela::init(nullptr);
  create_splitters_and_lists();
  create_views_and_assemble();
  ui.clearCalls();
}

void ShellFixture::TearDown() {
  vela::shutdown();
  // The scroll panes' contents belong to no toolkit layer.
  delete levelEditor;
  delete tileSelector;
  levelEditor = nullptr;
  layerCombo = sheetCombo = nullptr;
  tileSelector = nullptr;
  levelScrollpane = tileScrollpane = nullptr;
  toolbar = nullptr;
  statusLabel = nullptr;
  draw_solids.clear();
  recent_files.clear();
  enable_menu_items.clear();
  disable_menu_items.clear();
  General::scale = 3;
}

void ShellFixture::markChanged() { LevelEditorTestAccess::setChanged(*levelEditor); }

int ShellFixture::groupTypeOf(const T_Leveleditor& editor) {
  return LevelEditorTestAccess::groupType(editor);
}
