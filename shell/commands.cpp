// The command list that the menu, the keys and the tool bar run, and the New, Open and Open
// Recent commands with the refresh of the shell after the map was replaced.
#include "shell/commands.h"

#include <allegro5/allegro.h>

#include <climits>
#include <iterator>

#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "shell/general/native_ui.h"
#include "shell/layout.h"
#include "shell/menu.h"
#include "shell/quick_reference.h"
#include "shell/recovery.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/tilesheets.h"
#include "vela/vela.h"
#include "widgets/combobox.h"
#include "widgets/scrollpane.h"

// Folder from which Load Tiles starts; while it is empty, loadTilesStart falls back to the current
// directory.
std::string command_line_tiles_path;

namespace {

// Asks before the map with unsaved changes is replaced; true when the user agreed (or there
// was nothing to lose).
bool mayReplaceMap(const char* question) {
  // An unchanged map is replaced without a question, and its recovery data is not discarded here.
  if (!levelEditor->getChanged()) return true;
  int answer = native::ui().messageBox(display, "Warning", "The map has changed!", question,
                                       nullptr, ALLEGRO_MESSAGEBOX_YES_NO);
  // The dialog takes the keyboard, so the release of a key held when it opened may not reach the
  // toolkit. A Ctrl that still counted as down would make held_modifiers pick the wrong binding
  // for the next key. This is done before the answer is read, so it covers a refusal too.
  vela::clearKeyState();
  // Only the first button, Yes, gives 1. Closing the box counts as a refusal, and the recovery
  // data then stays.
  if (answer != 1) return false;
  recovery::discard();
  return true;
}

// Brings the title, the layer menu items, the solids flags and the layer list in line with the
// editor's present map. It reads the state from levelEditor, so it must run after the map has been
// replaced.
void refreshLayers() {
  setTitle();
  levelEditor->sync_layer_menu_items();
  // One flag for each layer, all true: solids that were hidden on the former map are shown again,
  // and toggleSolids can index the vector by layer.
  draw_solids.assign(static_cast<size_t>(levelEditor->getNumLayers()), true);
  if (layerCombo) {
    // The count is set before the selection, so that the selected index is one the list already
    // has.
    layerCombo->setNumItems(levelEditor->getNumLayers());
    layerCombo->setSelected(levelEditor->getLayer());
  }
}

// Run after undo, redo and the commands that insert or delete a layer, so that a list left open
// does not go on showing the layers as they were.
void closeLayerList() {
  if (layerCombo) layerCombo->close_combo();
}

// Builds the group type from the check marks of all 32 Group items instead of from the item just
// chosen, so several can be combined. With the first and third items checked, bits 0 and 2 are set
// and the mask is 5.
void setGroupTypeFromMenu() {
  int mask = 0;
  for (int n = 0; n < 32; n++) {
    int flags = native::ui().getMenuItemFlags(menu, GROUP_1_ID + n);
    // A negative result means the item has no flags to read, and it counts as unchecked. The shift
    // is done on an unsigned value because bit 31 does not fit a positive int.
    if (flags >= 0 && (flags & ALLEGRO_MENU_ITEM_CHECKED)) mask |= static_cast<int>(1u << n);
  }
  levelEditor->set_group_type(mask);
}

std::string loadTilesStart() {
  if (!command_line_tiles_path.empty()) return command_line_tiles_path;
  // Allegro allocates this string and the caller must release it with al_free, so it is copied
  // into `start` first. Null gives "." instead, since a std::string must not be built from null.
  char* cwd = al_get_current_directory();
  std::string start = cwd ? cwd : ".";
  al_free(cwd);
  return start;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// File commands

void map_refresh() {
  // The scroll pane takes the new map's size before the view is moved, so that the move is made
  // within the new range.
  refreshLayers();
  levelEditor->resizeScrollpane();
  scroll_map_view_to_start();
}

// Only asks and then starts the size entry; new_map_real is the step that replaces the map, once a
// width and height are known.
void new_map() {
  if (!mayReplaceMap("Really create a new map?")) return;
  add_level_size_getter();
}

void new_map_real(int width, int height) {
  levelEditor->new_level(width, height);
  map_refresh();
}

// A load that returns false changes nothing in the shell here. After a successful one the refresh
// comes first, and recovery is then offered for the name the editor holds since the load.
void do_open() {
  if (!mayReplaceMap("Really load a new map?")) return;
  if (levelEditor->load()) {
    map_refresh();
    recovery::offer_for_opened(levelEditor->getLastSaveName());
  }
}

void open_recent(int index) {
  // The Open Recent family accepts every id from RECENT_FIRST_ID up to INT_MAX, so an index past
  // the end of the list can arrive here; it is ignored before the user is asked anything.
  if (index < 0 || static_cast<size_t>(index) >= recent_files.size()) return;
  if (!mayReplaceMap("Really load a new map?")) return;
  // The load reorders the list.
  std::string path = recent_files[static_cast<size_t>(index)];
  if (levelEditor->load(path)) {
    // Loading by path needs both names set here: the full path as the save name, the bare file
    // name as the operating name. They are set before map_refresh, which also sets the title.
    levelEditor->setLastSaveName(path);
    levelEditor->setOperatingFilename(file_name_part(path));
    map_refresh();
    recovery::offer_for_opened(path);
  } else {
    // After a failed load the title and layer controls are still matched to whatever map the
    // editor holds, but the view is not scrolled back to the start.
    refreshLayers();
  }
}

// The single place where keys and menu change the scale. The factor is stored first because the
// sizes worked out below may depend on it, and the menu's check marks are updated last.
void set_scale(int factor) {
  General::scale = factor;
  last_scale = factor;
  levelEditor->resizeScrollpane();
  // Without tile sheets, or before the pane exists, there is no scroll size to set.
  if (!tileSheets.empty() && tileScrollpane) {
    int w = 0;
    int h = 0;
    get_ss(&w, &h);
    tileScrollpane->setScrollSize(w, h);
  }
  toggleCheckboxes(factor);
}

// ---------------------------------------------------------------------------------------
// The list

namespace {

// Binds one key, so first and last are the same code. A modifier named in neither mask is ignored:
// S with needs kCtrl and refuses kShift matches Ctrl+S and Ctrl+Alt+S, but not Ctrl+Shift+S.
constexpr KeyBinding editorKey(int key, uint8_t needs = 0, uint8_t refuses = 0) {
  return {KeyRoute::Editor, key, key, needs, refuses};
}
// Cannot refuse modifiers, so a binding without `needs`, such as Enter, also matches while Ctrl,
// Shift or Alt is held.
constexpr KeyBinding windowKey(int key, uint8_t needs = 0) {
  return {KeyRoute::WindowPress, key, key, needs, 0};
}
// Binds an inclusive run of key codes, which relies on Allegro numbering the digits consecutively.
// The command finds out from the context's key which one was pressed.
constexpr KeyBinding windowKeys(int first, int last) {
  return {KeyRoute::WindowPress, first, last, 0, 0};
}
// `needs` has no default here, so a binding on typed characters has to state its modifiers.
constexpr KeyBinding windowChar(int key, uint8_t needs) {
  return {KeyRoute::WindowChar, key, key, needs, 0};
}
constexpr KeyBinding windowRelease(int first, int last) {
  return {KeyRoute::WindowRelease, first, last, 0, 0};
}

// When commands can run.
bool cursorOnMap(const CommandContext& c) { return c.editor.cursorOnMap(); }
// The pointer has been over the editor.
bool pointerSeen(const CommandContext& c) { return c.editor.getCursorX() >= 0; }
bool layerEdits(const CommandContext&) { return General::can_add_and_delete_layers; }
bool selectionMarked(const CommandContext& c) { return c.editor.is_marquee_marked(); }
// F1 to F12 name layers 0 to 11.
int layerOfKey(const CommandContext& c) { return c.key - ALLEGRO_KEY_F1; }
// Key 0 means the command was not run by a key, and layerOfKey would then be negative. On a map
// with 4 layers F4 gives 3 and passes, while F5 gives 4 and is refused.
bool layerExists(const CommandContext& c) {
  return c.key != 0 && layerOfKey(c) < c.editor.getNumLayers();
}

// Serves both Save and Save As. Recovery data is dropped only once the editor reports success,
// while the title and the layer items are refreshed either way.
void save(CommandContext& c, bool saveAs) {
  // A save may have changed the format, and with it whether layers can be added.
  if (c.editor.save(saveAs)) recovery::discard();
  setTitle();
  c.editor.sync_layer_menu_items();
  // A save from the keyboard drops the input that queued up behind its dialogs.
  if (c.key && queue) al_flush_event_queue(queue);
}

// Relies on layerExists having passed, which keeps n below the number of layers. F3 selects layer
// 2; pressed again, it hides or shows that layer.
void chooseLayer(CommandContext& c) {
  const int n = layerOfKey(c);
  if (n == c.editor.getLayer()) {
    c.editor.toggleLayerVisibility(n);
  } else {
    c.editor.setLayer(n);
    if (layerCombo) layerCombo->setSelected(n);
  }
}

void toggleSolids(CommandContext& c) {
  size_t index = static_cast<size_t>(get_solids_layer(c.editor.getCurrentLayer()));
  // A negative layer turns into a huge size_t, so this one test rejects both a missing solids
  // layer and one past the end.
  if (index < draw_solids.size()) draw_solids[index] = !draw_solids[index];
}

// The digit keys 1 to 9 and 0 are the factors 1 to 10; the menu's items are ids 25 to 34.
int scaleFactor(const CommandContext& c) {
  // The context carries the id of the item chosen, not the first id of the family, so the factor
  // follows from the id's distance to SCALE_ID.
  if (c.key == 0) return c.id - SCALE_ID;
  // Allegro's keypad digits have higher codes than the main row, so the comparison picks the base
  // to subtract. Keypad 7 gives 7; a 0 from either row gives 0, which becomes 10.
  const int digit = c.key - (c.key >= ALLEGRO_KEY_PAD_0 ? ALLEGRO_KEY_PAD_0 : ALLEGRO_KEY_0);
  return digit == 0 ? 10 : digit;
}

using Ctx = CommandContext;
using T = T_Leveleditor;

// The editor's keys come first, in the order in which a key is matched against them; the
// first binding that matches a key and its modifiers is the key's command.
const Command kCommands[] = {
    // --- Keys of the editor ------------------------------------------------------------------
    {EDIT_INVERT_ID, EDIT_INVERT_ID, "Invert Selection", "Ctrl+Shift+I",
     {editorKey(ALLEGRO_KEY_I, kCtrl | kShift)}, nullptr,
     [](Ctx& c) { c.editor.invertSelection(); }},
    {EDIT_SELECT_ALL_ID, EDIT_SELECT_ALL_ID, "Select All", "Ctrl+A",
     {editorKey(ALLEGRO_KEY_A, kCtrl)}, nullptr, [](Ctx& c) { c.editor.selectAll(); }},
    {EDIT_SELECT_NONE_ID, EDIT_SELECT_NONE_ID, "Select None", "Ctrl+D",
     {editorKey(ALLEGRO_KEY_D, kCtrl)}, nullptr, [](Ctx& c) { c.editor.anchor_marquee(false); }},
    {FILE_SAVE_ID, FILE_SAVE_ID, "Save", "Ctrl+S", {editorKey(ALLEGRO_KEY_S, kCtrl, kShift)},
     nullptr, [](Ctx& c) { save(c, false); }},
    {FILE_SAVE_AS_ID, FILE_SAVE_AS_ID, "Save As...", "Ctrl+Shift+S",
     {editorKey(ALLEGRO_KEY_S, kCtrl | kShift)}, nullptr, [](Ctx& c) { save(c, true); }},
    {TOOL_SOLIDS_ID, TOOL_SOLIDS_ID, "Solids", "S", {editorKey(ALLEGRO_KEY_S, 0, kCtrl)}, nullptr,
     [](Ctx& c) { c.editor.chooseTool(TOOL_SOLIDS); }},
    {EDIT_UNDO_ID, EDIT_UNDO_ID, "Undo", "Ctrl+Z", {editorKey(ALLEGRO_KEY_Z, kCtrl)}, nullptr,
     [](Ctx& c) {
       c.editor.doUndo();
       closeLayerList();
     }},
    {EDIT_REDO_ID, EDIT_REDO_ID, "Redo", "Ctrl+Y", {editorKey(ALLEGRO_KEY_Y, kCtrl)}, nullptr,
     [](Ctx& c) {
       c.editor.doRedo();
       closeLayerList();
     }},
    {DELETE_ROW_ID, DELETE_ROW_ID, "Delete Row", "Alt+Y", {editorKey(ALLEGRO_KEY_Y, kAlt, kCtrl)},
     cursorOnMap, [](Ctx& c) { c.editor.deleteRow(c.editor.getCursorY()); }},
    {TOGGLE_LAYER_ID, TOGGLE_LAYER_ID, "Toggle Layer", "T", {editorKey(ALLEGRO_KEY_T, 0, kCtrl)},
     nullptr, [](Ctx& c) { c.editor.toggleLayerVisibility(c.editor.getCurrentLayer()); }},
    {INSERT_ROW_ID, INSERT_ROW_ID, "Insert Row", "Ctrl+Up", {editorKey(ALLEGRO_KEY_UP, kCtrl)},
     cursorOnMap, [](Ctx& c) { c.editor.insertRow(c.editor.getCursorY()); }},
    {LAYER_BEFORE_ID, LAYER_BEFORE_ID, "Insert Layer Before", "Alt+Up",
     {editorKey(ALLEGRO_KEY_UP, kAlt, kCtrl)}, layerEdits,
     [](Ctx& c) {
       c.editor.insertLayer(c.editor.getLayer());
       closeLayerList();
     }},
    {INSERT_ROW_AFTER_ID, INSERT_ROW_AFTER_ID, "Insert Row After", "Ctrl+Down",
     {editorKey(ALLEGRO_KEY_DOWN, kCtrl)}, cursorOnMap,
     [](Ctx& c) {
       const int row = c.editor.getCursorY();
       // On the last row there is no following row to name, so -1 is passed instead. In a map of
       // 20 rows, row 5 passes 6 and row 19 passes -1.
       c.editor.insertRow(row == c.editor.getHeight() - 1 ? -1 : row + 1);
     }},
    {LAYER_AFTER_ID, LAYER_AFTER_ID, "Insert Layer After", "Alt+Down",
     {editorKey(ALLEGRO_KEY_DOWN, kAlt, kCtrl)}, layerEdits,
     [](Ctx& c) {
       const int layer = c.editor.getLayer();
       // The same rule as for rows: after the last layer the position is -1, otherwise the index
       // that follows the current layer.
       c.editor.insertLayer(layer == c.editor.getNumLayers() - 1 ? -1 : layer + 1);
       closeLayerList();
     }},
    {RECORD_ID, RECORD_ID, "Record", "R", {editorKey(ALLEGRO_KEY_R)}, nullptr,
     [](Ctx& c) { c.editor.record(); }},
    {EDIT_COPY_ID, EDIT_COPY_ID, "Copy", "Ctrl+C", {editorKey(ALLEGRO_KEY_C, kCtrl, kShift)},
     nullptr, [](Ctx& c) { c.editor.copy_cut(ALLEGRO_KEY_C, false); }},
    {EDIT_COPY_ALL_ID, EDIT_COPY_ALL_ID, "Copy (all layers)", "Ctrl+Shift+C",
     {editorKey(ALLEGRO_KEY_C, kCtrl | kShift)}, nullptr,
     [](Ctx& c) { c.editor.copy_cut(ALLEGRO_KEY_C, true); }},
    {EDIT_CUT_ID, EDIT_CUT_ID, "Cut", "Ctrl+X", {editorKey(ALLEGRO_KEY_X, kCtrl, kShift)}, nullptr,
     [](Ctx& c) { c.editor.copy_cut(ALLEGRO_KEY_X, false); }},
    {EDIT_CUT_ALL_ID, EDIT_CUT_ALL_ID, "Cut (all layers)", "Ctrl+Shift+X",
     {editorKey(ALLEGRO_KEY_X, kCtrl | kShift)}, nullptr,
     [](Ctx& c) { c.editor.copy_cut(ALLEGRO_KEY_X, true); }},
    {EDIT_DELETE_ID, EDIT_DELETE_ID, "Delete", "Delete", {editorKey(ALLEGRO_KEY_DELETE, 0, kShift)},
     nullptr, [](Ctx& c) { c.editor.delete_selection(false); }},
    {EDIT_DELETE_ALL_ID, EDIT_DELETE_ALL_ID, "Delete (all layers)", "Shift+Delete",
     {editorKey(ALLEGRO_KEY_DELETE, kShift)}, nullptr,
     [](Ctx& c) { c.editor.delete_selection(true); }},
    {INSERT_COLUMN_ID, INSERT_COLUMN_ID, "Insert Column", "Ctrl+Left",
     {editorKey(ALLEGRO_KEY_LEFT, kCtrl)}, cursorOnMap,
     [](Ctx& c) { c.editor.insertColumn(c.editor.getCursorX()); }},
    {INSERT_COLUMN_AFTER_ID, INSERT_COLUMN_AFTER_ID, "Insert Column After", "Ctrl+Right",
     {editorKey(ALLEGRO_KEY_RIGHT, kCtrl)}, cursorOnMap,
     [](Ctx& c) {
       const int column = c.editor.getCursorX();
       // In a map 30 columns wide, column 29 passes -1 and column 28 passes 29.
       c.editor.insertColumn(column == c.editor.getWidth() - 1 ? -1 : column + 1);
     }},
    {DELETE_COLUMN_ID, DELETE_COLUMN_ID, "Delete Column", "Alt+X",
     {editorKey(ALLEGRO_KEY_X, kAlt, kCtrl)}, cursorOnMap,
     [](Ctx& c) { c.editor.deleteColumn(c.editor.getCursorX()); }},
    {TOOL_CLEAR_ID, TOOL_CLEAR_ID, "Clear", "C", {editorKey(ALLEGRO_KEY_C, 0, kCtrl)}, nullptr,
     [](Ctx& c) { c.editor.chooseTool(TOOL_CLEAR); }},
    {TOOL_PENCIL_ID, TOOL_PENCIL_ID, "Pencil", "P", {editorKey(ALLEGRO_KEY_P)}, nullptr,
     [](Ctx& c) { c.editor.chooseTool(TOOL_PENCIL); }},
    {TOOL_MARQUEE_ID, TOOL_MARQUEE_ID, "Marquee", "Q", {editorKey(ALLEGRO_KEY_Q)}, nullptr,
     [](Ctx& c) { c.editor.chooseTool(TOOL_MARQUEE); }},
    {TOOL_MAGIC_WAND_ID, TOOL_MAGIC_WAND_ID, "Magic Wand", "W", {editorKey(ALLEGRO_KEY_W)},
     nullptr, [](Ctx& c) { c.editor.chooseTool(TOOL_MAGIC_WAND); }},
    {TOOL_MACRO_ID, TOOL_MACRO_ID, "Macro", "M", {editorKey(ALLEGRO_KEY_M)}, nullptr,
     [](Ctx& c) { c.editor.chooseTool(TOOL_MACRO); }},
    {TOOL_FILL_ID, TOOL_FILL_ID, "Fill", "F", {editorKey(ALLEGRO_KEY_F)}, nullptr,
     [](Ctx& c) { c.editor.chooseTool(TOOL_FILL); }},
    {TOOL_CLONE_ID, TOOL_CLONE_ID, "Clone", "K", {editorKey(ALLEGRO_KEY_K)}, pointerSeen,
     [](Ctx& c) { c.editor.chooseTool(TOOL_CLONE); }},
    {EDIT_PASTE_ID, EDIT_PASTE_ID, "Paste", "Ctrl+V", {editorKey(ALLEGRO_KEY_V, kCtrl)}, nullptr,
     [](Ctx& c) { c.editor.paste(); }},
    {TOOL_LAYER_MOVER_ID, TOOL_LAYER_MOVER_ID, "Layer Mover", "V",
     {editorKey(ALLEGRO_KEY_V, 0, kCtrl)}, nullptr,
     [](Ctx& c) { c.editor.chooseTool(TOOL_LAYER_MOVER); }},
    {LAYER_DELETE_ID, LAYER_DELETE_ID, "Delete Layer", "Alt+L", {editorKey(ALLEGRO_KEY_L, kAlt)},
     layerEdits,
     [](Ctx& c) {
       c.editor.deleteLayer(c.editor.getLayer());
       closeLayerList();
     }},
    {GROUP_ADD_ID, GROUP_ADD_ID, "Add Group", "G", {editorKey(ALLEGRO_KEY_G, 0, kAlt)},
     selectionMarked, [](Ctx& c) { c.editor.group_selection(false); }},
    {GROUP_DELETE_ID, GROUP_DELETE_ID, "Delete Group", "Alt+G", {editorKey(ALLEGRO_KEY_G, kAlt)},
     selectionMarked, [](Ctx& c) { c.editor.group_selection(true); }},

    // --- Keys of the window ------------------------------------------------------------------
    {SCREENSHOT_ID, SCREENSHOT_ID, "Screenshot", "Enter",
     {windowKey(ALLEGRO_KEY_ENTER), windowKey(ALLEGRO_KEY_PAD_ENTER)}, nullptr,
     [](Ctx&) { screenshot(); }},
    {TOGGLE_SOLIDS_ID, TOGGLE_SOLIDS_ID, "Toggle Solids", "Ctrl+T",
     {windowKey(ALLEGRO_KEY_T, kCtrl)}, nullptr, toggleSolids},
    {HELP_QUICK_REFERENCE_ID, HELP_QUICK_REFERENCE_ID, "Quick Reference", "Ctrl+H",
     {windowKey(ALLEGRO_KEY_H, kCtrl)}, nullptr, [](Ctx&) { add_help(); }},
    {SCALE_1_ID, SCALE_10_ID, "x", nullptr,
     {windowKeys(ALLEGRO_KEY_0, ALLEGRO_KEY_9), windowKeys(ALLEGRO_KEY_PAD_0, ALLEGRO_KEY_PAD_9)},
     nullptr, [](Ctx& c) { set_scale(scaleFactor(c)); }},
    // Ctrl+O and Ctrl+N are read from the typed characters, with the event's own Ctrl.
    {FILE_OPEN_ID, FILE_OPEN_ID, "Open...", "Ctrl+O", {windowChar(ALLEGRO_KEY_O, kCtrl)}, nullptr,
     [](Ctx&) { do_open(); }},
    {FILE_NEW_ID, FILE_NEW_ID, "New...", "Ctrl+N", {windowChar(ALLEGRO_KEY_N, kCtrl)}, nullptr,
     [](Ctx&) { new_map(); }},
    // On release: the key chooses its layer, or hides and shows the layer it names already.
    {CHOOSE_LAYER_ID, CHOOSE_LAYER_ID, "Choose Layer", "F1\u2192F12",
     {windowRelease(ALLEGRO_KEY_F1, ALLEGRO_KEY_F12)}, layerExists, chooseLayer},

    // --- Menu items without keys ---------------------------------------------------------------
    {RECENT_FIRST_ID, INT_MAX, nullptr, nullptr, {}, nullptr,
     [](Ctx& c) { open_recent(c.id - RECENT_FIRST_ID); }},
    {FILE_RELOAD_TILES_ID, FILE_RELOAD_TILES_ID, "Reload Tiles", nullptr, {}, nullptr,
     [](Ctx&) { reload_tiles(); }},
    {FILE_LOAD_TILES_ID, FILE_LOAD_TILES_ID, "Load Tiles...", nullptr, {}, nullptr,
     [](Ctx&) { load_tiles(loadTilesStart()); }},
    {FILE_SET_TILE_SIZE_ID, FILE_SET_TILE_SIZE_ID, "Set Tile Size...", nullptr, {}, nullptr,
     [](Ctx&) { add_tile_size_getter(); }},
    {FILE_EXIT_ID, FILE_EXIT_ID, "Exit", nullptr, {}, nullptr,
     [](Ctx& c) { c.leave = confirm_leave(); }},
    {GROUP_1_ID, GROUP_32_ID, "", nullptr, {}, nullptr, [](Ctx&) { setGroupTypeFromMenu(); }},
};

// Every needed bit must be held and no refused bit may be. With Ctrl and Alt held (1 + 4 = 5),
// needs 1 and refuses 2 match, since 5 & 1 is 1 and 5 & 2 is 0. The unused second slot of a
// command has the route None, so it matches no real route.
bool matches(const KeyBinding& k, KeyRoute route, int keyCode, uint8_t held) {
  return k.route == route && keyCode >= k.firstKey && keyCode <= k.lastKey &&
         (held & k.needs) == k.needs && (held & k.refuses) == 0;
}

// Runs `command` when it is enabled; false when it was not.
bool runIfEnabled(const Command& command, CommandContext& context) {
  if (command.enabled && !command.enabled(context)) return false;
  command.run(context);
  return true;
}

}  // namespace

const Command* find_command(int id) {
  // The ranges include both ends, so an id in the middle of a family, such as GROUP_1_ID + 4,
  // finds the family's one entry. The first entry that fits wins, so ranges must not overlap.
  for (const Command& command : kCommands)
    if (id >= command.id && id <= command.lastId) return &command;
  return nullptr;
}

bool run_command(int id) {
  const Command* command = find_command(id);
  // An unknown id does nothing and returns true, because false would end the program.
  if (!command) return true;
  // Passes the id asked for, not command->id, since families such as Scale and Open Recent work
  // out their member from it. The key stays 0, which marks a run from the menu or tool bar.
  CommandContext context{*levelEditor, id};
  runIfEnabled(*command, context);
  // Only Exit sets `leave`, so a disabled command also returns true here.
  return !context.leave;
}

// Reads the toolkit's present key state, where the left and right keys count alike. It is
// therefore only as good as that state, which mayReplaceMap clears after its dialog.
uint8_t held_modifiers() {
  uint8_t held = 0;
  if (vela::isKeyDown(ALLEGRO_KEY_LCTRL) || vela::isKeyDown(ALLEGRO_KEY_RCTRL)) held |= kCtrl;
  if (vela::isKeyDown(ALLEGRO_KEY_LSHIFT) || vela::isKeyDown(ALLEGRO_KEY_RSHIFT)) held |= kShift;
  if (vela::isKeyDown(ALLEGRO_KEY_ALT) || vela::isKeyDown(ALLEGRO_KEY_ALTGR)) held |= kAlt;
  return held;
}

uint8_t modifiers_of(unsigned eventModifiers) {
  uint8_t held = 0;
  if (eventModifiers & ALLEGRO_KEYMOD_CTRL) held |= kCtrl;
  if (eventModifiers & ALLEGRO_KEYMOD_SHIFT) held |= kShift;
  // Testing both bits at once is enough, since either one makes the result nonzero.
  if (eventModifiers & (ALLEGRO_KEYMOD_ALT | ALLEGRO_KEYMOD_ALTGR)) held |= kAlt;
  return held;
}

KeyResult run_key_command(KeyRoute route, int keyCode, uint8_t held, T_Leveleditor& editor) {
  for (const Command& command : kCommands) {
    for (const KeyBinding& key : command.keys) {
      // List order decides between bindings that overlap. Ctrl+Alt+Y runs Redo, which stands
      // earlier and does not refuse Alt, while Delete Row refuses Ctrl.
      if (!matches(key, route, keyCode, held)) continue;
      // The id is the family's first one here, so a command bound to a run of keys must tell its
      // member from the key, as scaleFactor and layerOfKey do.
      CommandContext context{editor, command.id, keyCode};
      // The search ends at the first match even when its command is disabled, so no later binding
      // gets the key. Alt+Y with the cursor off the map gives Refused, not None.
      return runIfEnabled(command, context) ? KeyResult::Ran : KeyResult::Refused;
    }
  }
  return KeyResult::None;
}
