#pragma once
// The one list of the program's commands. The native menu, the keys (the editor's and the
// window's own) and the tool bar all run commands from it, so a command is added in one place:
// its id, its caption and shortcut as the menu shows them, the keys that run it, when it can
// run and what it does.
#include <cstdint>

#include "shell/general/menu_items.h"

class T_Leveleditor;

// The commands that have no menu item. Their ids lie above every menu item's and below the
// Open Recent items'.
enum CommandId : int {
  TOOL_PENCIL_ID = 100,
  TOOL_CLEAR_ID,
  TOOL_SOLIDS_ID,
  TOOL_MACRO_ID,
  TOOL_CLONE_ID,
  TOOL_LAYER_MOVER_ID,
  TOOL_FILL_ID,
  TOOL_MARQUEE_ID,
  TOOL_MAGIC_WAND_ID,
  RECORD_ID,
  TOGGLE_LAYER_ID,
  TOGGLE_SOLIDS_ID,
  SCREENSHOT_ID,
  CHOOSE_LAYER_ID,
  INSERT_ROW_ID,
  INSERT_ROW_AFTER_ID,
  DELETE_ROW_ID,
  INSERT_COLUMN_ID,
  INSERT_COLUMN_AFTER_ID,
  DELETE_COLUMN_ID,
  GROUP_ADD_ID,
  GROUP_DELETE_ID,
};

// Where a key reaches the commands: in the editor (its keyDown, through the toolkit), or in
// the window's own handling before the widgets, as a press, a typed character or a release.
enum class KeyRoute : uint8_t { None, Editor, WindowPress, WindowChar, WindowRelease };

// Modifier keys, as a key binding needs or refuses them (bit masks). Alt is Alt or AltGr.
enum Modifier : uint8_t { kCtrl = 1, kShift = 2, kAlt = 4 };

struct KeyBinding {
  KeyRoute route = KeyRoute::None;
  int firstKey = 0;
  int lastKey = 0;      // a run of keys (the digits, F1 to F12), else firstKey
  uint8_t needs = 0;    // modifiers that must be held
  uint8_t refuses = 0;  // modifiers that must not be held
};

struct CommandContext {
  T_Leveleditor& editor;
  int id;           // the menu item chosen (a member of a family of items), or the command's
  int key = 0;      // the key that ran the command; 0 from the menu or the tool bar
  bool leave = false;  // set when the program is to end
};

struct Command {
  int id;
  int lastId;            // a family of menu items (Scale, Group, Open Recent): id to lastId
  const char* caption;   // the menu's text; for a family what follows each item's number
  const char* shortcut;  // shown after the caption in the menu; null for none
  KeyBinding keys[2];
  bool (*enabled)(const CommandContext&);  // null: always; else it runs only when true
  void (*run)(CommandContext&);
};

// The command of `id` (a family's member included), or null.
const Command* find_command(int id);

// Runs the command of `id`, when it is enabled, for the editor of the window. False when the
// user chose to leave the program.
bool run_command(int id);

enum class KeyResult : uint8_t { None, Ran, Refused };
// Modifier bits (Modifier) of the toolkit's key state, and of an event's modifiers.
uint8_t held_modifiers();
uint8_t modifiers_of(unsigned eventModifiers);
// Runs the command bound to `keyCode` on `route` with the modifiers `held`: the first binding in
// the list that matches, when its command is enabled. Refused: a binding matched, but its
// command was not enabled.
KeyResult run_key_command(KeyRoute route, int keyCode, uint8_t held, T_Leveleditor& editor);
