// The shell as the host of the layers below it: what the value-entry dialogs' accepted values
// do.
#include "shell/layout.h"
#include "shell/shell.h"
#include "widgets/input_getter.h"

namespace {

class ShellValueDialogHost final : public T_ValueDialogHost {
 public:
  void applyTileSize(int size) override { apply_tile_size(size); }
  void makeNewMap(int width, int height) override { new_map_real(width, height); }
};

ShellValueDialogHost valueDialogs;

}  // namespace

void install_shell_hosts() { setValueDialogHost(&valueDialogs); }
