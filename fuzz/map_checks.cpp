/*
 * Checks that a map survives saving, opening and saving again byte for byte while the loaded sheet
 * changes in between. useSheet sets the global sheet list and tile size, saveReopenSave takes the
 * editor through the round trip, and saveGives compares a later save with the bytes that trip
 * handed back. Both report failure as text, leaving the reaction to the caller.
 */
#include "fuzz/map_checks.h"

#include <allegro5/allegro.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "shell/general/general.h"

namespace map_checks {

namespace {

std::vector<uint8_t> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// File names are fixed per format, so separate subfolders keep the saves from overwriting one
// another.
std::string fileIn(const std::string& folder, const char* sub, LEVEL_TYPE format) {
  const std::string dir = folder + "/" + sub;
  std::filesystem::create_directories(dir);
  return dir + "/" + fileNameOf(format);
}

}  // namespace

const std::vector<SheetCut>& sheetCuts() {
  // Narrow and wide sheets, tiles of several sizes and the formats' own tile sizes.
  static const std::vector<SheetCut> cuts = {{8, 16}, {3, 16}, {256, 8}, {300, 4},
                                             {1, -1}, {5, -1}};
  return cuts;
}

void useSheet(const SheetCut* cut) {
  // Keyed by address: a cut must stay in place and unchanged, as those in sheetCuts do, for its
  // bitmap to be reused.
  static std::map<const SheetCut*, ALLEGRO_BITMAP*> sheets;
  tileSheets.clear();
  if (!cut) return;
  // A cut of {5, -1} gives an 80 by 32 pixel sheet, while my_tile_size still receives the -1.
  const int pixels = cut->tileSize > 0 ? cut->tileSize : 16;
  my_tile_size = cut->tileSize;
  General::tileSize = pixels;
  ALLEGRO_BITMAP*& sheet = sheets[cut];
  if (!sheet) sheet = al_create_bitmap(cut->columns * pixels, 2 * pixels);
  tileSheets.push_back(sheet);
}

std::string fileNameOf(LEVEL_TYPE format) {
  switch (format) {
    case LEVEL_TYPE_TAGGED:
      return "map.qv2";
    case LEVEL_TYPE_COMPACT:
      return "map.map";
    case LEVEL_TYPE_INDEXED:
      return "map.area";
    default:
      return "area";
  }
}

std::string saveReopenSave(T_Leveleditor& editor, LEVEL_TYPE format, const std::string& folder,
                           const SheetCut& other, std::vector<uint8_t>& saved) {
  use_filename_based_level_types = true;
  const std::string first = fileIn(folder, "save1", format);
  // A format keeps everything its own reader gives: the save cannot be refused.
  if (!editor.save(first, LEVEL_TYPE_UNSET)) return "a map its own reader read is refused";
  saved = bytesOf(first);
  // The switch comes before the load so that the file is read against the other cut.
  useSheet(&other);
  if (!editor.load(first)) return "a file the writer wrote does not open";
  const std::string second = fileIn(folder, "save2", format);
  if (!editor.save(second, LEVEL_TYPE_UNSET)) return "a file the writer wrote is refused";
  if (bytesOf(second) != saved) return "opening and saving with another sheet changes the bytes";
  return "";
}

// Does not reload, so the caller can test the same map before and after its sheets arrive.
std::string saveGives(T_Leveleditor& editor, LEVEL_TYPE format, const std::string& folder,
                      const std::vector<uint8_t>& expected) {
  use_filename_based_level_types = true;
  const std::string file = fileIn(folder, "save3", format);
  if (!editor.save(file, LEVEL_TYPE_UNSET)) return "a map its own reader read is refused";
  if (bytesOf(file) != expected) return "the map saves to other bytes";
  return "";
}

}  // namespace map_checks
