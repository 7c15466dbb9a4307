#pragma once
// The rule every map input must keep, shared by the fuzz targets and the tests that replay
// their inputs: whatever sheet 0 is loaded, and whatever tile size applies, opening a map and
// saving it in its own format gives bytes that open and save again to the same bytes with any
// other sheet loaded.
#include <cstdint>
#include <string>
#include <vector>

#include "editor/leveleditor.h"

namespace map_checks {

// One way sheet 0 can be cut when a map is opened.
struct SheetCut {
  int columns;   // tiles per row at the cut's tile size
  int tileSize;  // pixels; -1: the format's own tile size applies
};
const std::vector<SheetCut>& sheetCuts();

// Makes tileSheets hold one sheet cut as `cut` says (no sheet for nullptr) and sets the tile
// size the way the user's settings would. The sheets stay owned here.
void useSheet(const SheetCut* cut);

// The name a file of `format` has when file names choose formats ("area" for the wide one).
std::string fileNameOf(LEVEL_TYPE format);

// Turns file-name formats on and saves the map the editor has just opened from a file of
// `format` in `folder`/save1/, opens that file again with sheet 0 cut as `other`, saves it in
// `folder`/save2/ and compares the two files. "" when all of it worked and the bytes are the
// same; otherwise what went wrong. `saved` gets the first file's bytes.
std::string saveReopenSave(T_Leveleditor& editor, LEVEL_TYPE format, const std::string& folder,
                           const SheetCut& other, std::vector<uint8_t>& saved);

// Saves the map the editor holds in `folder`/save3/ and compares the file with `expected`: ""
// when it was saved with the same bytes.
std::string saveGives(T_Leveleditor& editor, LEVEL_TYPE format, const std::string& folder,
                      const std::vector<uint8_t>& expected);

}  // namespace map_checks
