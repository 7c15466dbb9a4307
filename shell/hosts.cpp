// The shell as the host of the layers below it: the editor's keys, recent files and tile
// sheets, and what the value-entry dialogs' accepted values do.
#include "editor/editor_host.h"
#include "shell/commands.h"
#include "shell/layout.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/tilesheets.h"
#include "widgets/input_getter.h"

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

ShellEditorHost editors;
ShellValueDialogHost valueDialogs;

}  // namespace

void install_shell_hosts() {
  setEditorHost(&editors);
  setValueDialogHost(&valueDialogs);
}
