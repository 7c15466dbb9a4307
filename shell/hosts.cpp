// The shell as the host of the layers below it: the editor's keys, recent files and tile
// sheets, what the value-entry dialogs' accepted values do, and what the tool bar reads and
// drives.
#include "editor/editor_host.h"
#include "editor/leveleditor.h"
#include "shell/commands.h"
#include "shell/general/general.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/tilesheets.h"
#include "widgets/input_getter.h"
#include "widgets/toolbar.h"

namespace {

class ShellEditorHost final : public T_EditorHost {
 public:
  void editorKey(T_Leveleditor& editor, int keyCode) override {
    run_key_command(KeyRoute::Editor, keyCode, held_modifiers(), editor);
  }
  void mapFileUsed(const std::string& path) override { add_to_recent(path, true, false); }
  void tileSizeChanged() override { recut_tile_sheets(); }
};

class ShellValueDialogHost final : public T_ValueDialogHost {
 public:
  void applyTileSize(int size) override { apply_tile_size(size); }
  void makeNewMap(int width, int height) override { new_map_real(width, height); }
};

// The tool bar of the window's editor. Its tool and recording buttons are keys of the editor,
// the other two commands of the list.
class ShellToolbarHost final : public T_ToolbarHost {
 public:
  int getToolNum() override { return levelEditor->getToolNum(); }
  bool getRecording() override { return levelEditor->getRecording(); }
  int getCurrentLayer() override { return levelEditor->getCurrentLayer(); }
  bool isVisible(int layer) override { return levelEditor->isVisible(layer); }
  bool solidsShown() override {
    size_t index = static_cast<size_t>(get_solids_layer(levelEditor->getCurrentLayer()));
    return index < draw_solids.size() && draw_solids[index];
  }
  void toggleSolids() override { run_command(TOGGLE_SOLIDS_ID); }
  void keyDown(int keyCode) override { levelEditor->keyDown(keyCode); }
  void screenshot() override { run_command(SCREENSHOT_ID); }
};

ShellEditorHost editors;
ShellValueDialogHost valueDialogs;
ShellToolbarHost toolbars;

}  // namespace

T_ToolbarHost& shell_toolbar_host() { return toolbars; }

void install_shell_hosts() {
  setEditorHost(&editors);
  setValueDialogHost(&valueDialogs);
}
