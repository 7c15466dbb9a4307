/*
 * Builds the one-line text that tells the user what the editor is doing. Every call reads the
 * level editor, the tile selector, the modifier keys and the pointer values afresh, and keeps
 * nothing for the next. Words for the active mode come first, then the fixed fields, then a
 * group's type when the marquee lies exactly on a group.
 */
#include "shell/status_line.h"

#include <cstdio>

#include "editor/leveleditor.h"
#include "shell/general/general.h"
#include "vela/vela.h"
#include "widgets/combobox.h"
#include "widgets/tileselector.h"

int levelX = -1;
int levelY = -1;

namespace {

bool shiftHeld() { return vela::isKeyDown(ALLEGRO_KEY_LSHIFT) || vela::isKeyDown(ALLEGRO_KEY_RSHIFT); }
bool altHeld() { return vela::isKeyDown(ALLEGRO_KEY_ALT) || vela::isKeyDown(ALLEGRO_KEY_ALTGR); }
bool ctrlHeld() { return vela::isKeyDown(ALLEGRO_KEY_LCTRL) || vela::isKeyDown(ALLEGRO_KEY_RCTRL); }

}  // namespace

std::string build_status_line() {
  if (!levelEditor) return {};
  T_Leveleditor& editor = *levelEditor;
  std::string tool = editor.getTool();
  std::string line;
  if (editor.getRecording()) line += "(Recording) ";
  // Shift is tested first, so it wins when Alt is held too.
  if ((tool == "Marquee" || tool == "Magic Wand") && editor.is_marquee_marked() &&
      !editor.is_marquee_floating()) {
    if (shiftHeld())
      line += "(Add) ";
    else if (altHeld())
      line += "(Subtract) ";
  }
  if (tool == "Magic Wand" && ctrlHeld()) line += "(Non-contiguous) ";
  if (tool == "Clear" && shiftHeld()) line += "(All Layers) ";
  if (tool == "Fill") {
    if (altHeld()) line += "(Clear) ";
    if (ctrlHeld()) line += "(Non-contiguous) ";
  }

  int selX = 0;
  int selY = 0;
  if (tileSelector) tileSelector->getSelected(&selX, &selY, nullptr, nullptr);
  // Numbers run row by row: with 16 tiles a row, the selection 3,2 is 2 * 16 + 3 = 35.
  int tileNumber = tileSheets.empty() ? 0 : selY * tiles_per_row() + selX;
  int scale = General::scale;
  line += "Tool: " + tool + "     Size: " + std::to_string(editor.getWidth()) + "x" +
          std::to_string(editor.getHeight()) + "     Level: " + std::to_string(levelX / scale) +
          "," + std::to_string(levelY / scale) + "     Pixel: " + std::to_string(mouse_x / scale) +
          "," + std::to_string(mouse_y / scale) + "     Tile: " + std::to_string(selX) + "," +
          std::to_string(selY) + ",#" + std::to_string(tileNumber);

  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
  editor.get_marquee(&x1, &y1, &x2, &y2);
  for (const T_Leveleditor::Group& g : editor.getGroups()) {
    // x2 and y2 lie one past the marquee's last cell: 2,3 to 6,5 matches a group at 2,3 that is 4
    // wide and 2 high. The first group that matches is the one told.
    if (g.x == x1 && g.y == y1 && g.width == x2 - x1 && g.height == y2 - y1) {
      char type[16];
      std::snprintf(type, sizeof type, "0x%08x", static_cast<unsigned>(g.type));
      line += std::string("     Group: ") + type;
      break;
    }
  }
  return line;
}
