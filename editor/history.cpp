// The undo and redo history: whole snapshots of the editable state, at most 32 each way.
#include "editor/leveleditor.h"
#include "shell/menu_items.h"

void T_Leveleditor::empty_undoes() {
  disable_undo_menu_item();
  undoStack.clear();
}

void T_Leveleditor::empty_redoes() {
  disable_redo_menu_item();
  redoStack.clear();
}

void T_Leveleditor::clear_undoes_redoes() {
  empty_undoes();
  empty_redoes();
}
