/*
 * Builds a floating two-column panel of key shortcuts and takes it down again, with the global
 * widget pointers as the shared state: a non-null quickRefFrame means the panel is open. add_help
 * measures both texts in help_font, so choose_help_font has to have picked a font first. Closing
 * runs in two stages: a request pushes an event carrying the title bar, and close_panel_of later
 * recognises that widget and frees the panel. Opening disables the panel's menu item and closing
 * enables it again.
 */
#include "shell/quick_reference.h"

#include <algorithm>
#include <string>

#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "shell/layout.h"
#include "vela/vela.h"
#include "widgets/frame.h"
#include "widgets/label.h"
#include "widgets/splitter.h"
#include "widgets/titlebar.h"

T_Frame* quickRefFrame = nullptr;
T_Titlebar* quickRefTitlebar = nullptr;
T_Splitter* quickRefSplitter = nullptr;
T_Splitter* quickRefBottomSplitter = nullptr;
T_Label* quickRefContent1 = nullptr;
T_Label* quickRefContent2 = nullptr;

namespace {

// Keys and what they do, side by side line by line; empty rows separate the tables.
const char* const kKeys =
    "\n"
    "P\nF\nC\nS\nK\nV\nM\nR\n"
    "\n"
    "Q\nW\nCtrl+A\nCtrl+D\nCtrl+Shift+I\nCtrl+C\nCtrl+X\nDelete\nCtrl+V\n"
    "\n"
    "G\nAlt+G\n"
    "\n"
    "T\nCtrl+T\n"
    "\n"
    "F1\u2192F12\n1\u21920\n"
    "\n"
    "Ctrl+Left\nCtrl+Right\nAlt+X\nCtrl+Up\nCtrl+Down\nAlt+Y\nAlt+Up\nAlt+Down\nAlt+L\n"
    "\n"
    "Ctrl+N\nCtrl+O\nCtrl+S\nCtrl+Shift+S\n"
    "\n"
    "Ctrl+Z\nCtrl+Y\n"
    "\n"
    "Enter\n"
    "\n";

// Row n here explains row n of kKeys, and both texts have 49 rows. A description split over two
// literals is still one row, as the first literal has no newline. A new row must go into both
// texts at the same place, and the factor 51 in add_help must grow with it.
const char* const kDescriptions =
    "\n"
    "Switch to the pencil tool (RMB to pick tile)\n"
    "Switch to fill tool (Alt for clear fill, Ctrl for non-contiguous, RMB to test visible "
    "layers)\n"
    "Switch to the clear tool (Shift clears all layers)\n"
    "Switch to the solids tool\n"
    "Switch to the clone tool\n"
    "Switch to the layer mover tool\n"
    "Switch to the macro tool\n"
    "Start/stop recording a macro\n"
    "\n"
    "Switch to the marquee tool (Shift to add, Alt to subtract)\n"
    "Switch to the magic wand tool (Shift to add, Alt to subtract, Ctrl for non-contiguous, RMB "
    "to test visible layers)\n"
    "Select all\n"
    "Select none\n"
    "Invert selection\n"
    "Copy (Shift for all layers)\n"
    "Cut (Shift for all layers)\n"
    "Delete (Shift for all layers)\n"
    "Paste\n"
    "\n"
    "Add a group (using marquee)\n"
    "Delete a group (using marquee)\n"
    "\n"
    "Toggle current layer drawing\n"
    "Toggle current layer solids drawing\n"
    "\n"
    "Jump to layer/Toggle layer visibility\n"
    "Set the scale factor\n"
    "\n"
    "Insert a column at the cursor\n"
    "Insert a column after the cursor\n"
    "Delete the column at the cursor\n"
    "Insert a row at the cursor\n"
    "Insert a row after the cursor\n"
    "Delete the row at the cursor\n"
    "Insert a layer before the current layer\n"
    "Insert a layer after the current layer\n"
    "Delete the current layer\n"
    "\n"
    "Start a new map\n"
    "Open a map\n"
    "Save the map\n"
    "Save the map with a new name\n"
    "\n"
    "Undo\n"
    "Redo\n"
    "\n"
    "Save a screenshot as PNG (Tilvane-Screenshot-####.png)\n"
    "\n";

constexpr int kTitleRow = 28;
constexpr int kKeysGap = 75;
constexpr int kRightPadding = 45;
constexpr int kKeysIndent = 35;

// Without a display yet, the screen's size stands in, so a font can be chosen before the window
// exists.
void displaySize(int* w, int* h) {
  if (display) {
    *w = al_get_display_width(display);
    *h = al_get_display_height(display);
  } else {
    vela::getScreenSize(w, h);
  }
}

// Measures with the global help_font, not the label's own font, so add_help can call it before
// setFont. A label without lines gives 0.
int widestLine(const T_Label& label) {
  int widest = 0;
  for (const std::string& line : label.getLines())
    widest = std::max(widest, al_get_text_width(help_font, line.c_str()));
  return widest;
}

}  // namespace

const char* quick_reference_keys() { return kKeys; }
const char* quick_reference_descriptions() { return kDescriptions; }

bool quick_reference_open() { return quickRefFrame != nullptr; }

void add_help() {
  // Returning before the menu item is disabled matters: only close_quick_reference in this code
  // enables it again, and that does nothing without a frame.
  if (quickRefFrame || !help_font) return;
  disable_quickref_menu_item();
  // The 49 rows of text leave two line heights towards the title row.
  int h = al_get_font_line_height(help_font) * 51;
  quickRefSplitter = new T_Splitter(0);
  quickRefBottomSplitter = new T_Splitter(1);
  quickRefContent1 = new T_Label(kKeys, al_map_rgb(255, 0, 39));
  quickRefContent2 = new T_Label(kDescriptions, al_map_rgb(0, 0, 0));
  int keysWidth = widestLine(*quickRefContent1);
  // With keys 100 wide and descriptions 500, w is 100 + 75 + 500 + 45 = 720 and the column split
  // below falls at 175.
  int w = keysWidth + kKeysGap + widestLine(*quickRefContent2) + kRightPadding;
  quickRefFrame = new T_Frame(al_map_rgb(255, 216, 0), w, h, quickRefContent1);
  int dw = 0;
  int dh = 0;
  displaySize(&dw, &dh);
  int x = dw / 2 - w / 2;
  // Three quarters of the centred offset puts the panel a little above the middle: a display 1080
  // high and a panel 800 high give 140 * 0.75 = 105. A panel taller than the display starts at 0,
  // keeping its title bar in view.
  int y = std::max(0, static_cast<int>((dh / 2 - h / 2) * 0.75));
  quickRefFrame->setPosition(x, y);
  quickRefContent1->setFont(help_font);
  quickRefContent2->setFont(help_font);
  quickRefContent1->setIndent(kKeysIndent);
  quickRefTitlebar = new T_Titlebar(quickRefFrame, "Quick Reference", al_map_rgb(0, 0, 0), 1);
  quickRefSplitter->addToFirstPane(quickRefTitlebar);
  quickRefSplitter->addToSecondPane(quickRefBottomSplitter);
  quickRefBottomSplitter->addToFirstPane(quickRefContent1);
  quickRefBottomSplitter->addToSecondPane(quickRefContent2);
  // The parent is a global setting: null makes the frame top-level, the frame then receives the
  // splitter, and the last reset keeps later widgets out of this panel.
  vela::setNewWidgetParent(nullptr);
  vela::addWidget(quickRefFrame);
  vela::setNewWidgetParent(quickRefFrame);
  vela::addWidget(quickRefSplitter);
  vela::setNewWidgetParent(nullptr);
  quickRefSplitter->setSplitSize(kTitleRow, -1);
  quickRefBottomSplitter->setSplitSize(keysWidth + kKeysGap, -1);
  vela::resize(nullptr);
}

void request_close_quick_reference() {
  // Closing deletes the title bar, so it waits for the event instead of happening inside the
  // caller.
  if (quickRefTitlebar) pushEvent(0, quickRefTitlebar);
}

void close_quick_reference() {
  if (!quickRefFrame) return;
  // The frame leaves the widget tree while its children still exist. The panes are reached through
  // their splitters, so they must be deleted before them.
  quickRefFrame->remove();
  delete quickRefTitlebar;
  delete quickRefContent1;
  delete quickRefContent2;
  delete quickRefSplitter->getFirstPane();
  delete quickRefSplitter->getSecondPane();
  delete quickRefBottomSplitter->getFirstPane();
  delete quickRefBottomSplitter->getSecondPane();
  delete quickRefSplitter;
  delete quickRefBottomSplitter;
  delete quickRefFrame;
  // The null pointers mark the panel as closed and let add_help build it afresh.
  quickRefFrame = nullptr;
  quickRefTitlebar = nullptr;
  quickRefSplitter = nullptr;
  quickRefBottomSplitter = nullptr;
  quickRefContent1 = nullptr;
  quickRefContent2 = nullptr;
  enable_quickref_menu_item();
}

void raise_quick_reference() {
  if (quickRefFrame) quickRefFrame->raise();
}

bool pointer_on_quick_reference(int x, int y) {
  // The first test keeps a null owner from matching the null frame of a closed panel.
  return quickRefFrame && vela::determineTopLevelOwner(x, y) == quickRefFrame;
}

void choose_help_font() {
  int w = 0;
  int h = 0;
  displaySize(&w, &h);
  // Both dimensions must reach a step: 1920 x 800 gets the small font, because the height is under
  // 900.
  if (w >= 1900 && h >= 900)
    help_font = help_font_big;
  else if (w >= 1200 && h >= 700)
    help_font = help_font_small;
  else
    help_font = help_font_tiny;
}

void close_panel_of(vela::VelaWidget* widget) {
  // While the panel is closed quickRefTitlebar is null, so a null widget must not count as a
  // match.
  if (widget && widget == quickRefTitlebar)
    close_quick_reference();
  else if (is_input_getter_widget(widget))
    maybe_remove_input_getters();
}
