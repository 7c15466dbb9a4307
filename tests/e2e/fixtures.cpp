/*
 * Builds the sheets, map files and settings the window tests start from, and reads back what the
 * window shows. One colour formula ties both ends together: the sheet is painted with it, and
 * tests compare screen pixels with the same formula. startWithMap puts the sheet, the map and the
 * settings on disk before it starts the program, which is given their paths as arguments.
 */
#include "fixtures.h"

#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>

#include <fstream>
#include <iterator>
#include <string>

namespace e2e {

// Red tells the column, green the row and blue sheet 0 from the others: tile (2, 1) of sheet 0 is
// 86, 105, 140. Columns above 8 or rows above 4 would wrap around in a byte.
Rgb testTileColour(int column, int row, int sheet) {
  if (sheet == 0 && column == 7 && row == 3) return Rgb{255, 0, 255};
  return Rgb{static_cast<uint8_t>(30 + column * 28), static_cast<uint8_t>(60 + row * 45),
             static_cast<uint8_t>(sheet == 0 ? 140 : 40)};
}

void writeTestSheet(const std::filesystem::path& folder, int sheetNumber, int columns, int rows) {
  al_install_system(ALLEGRO_VERSION_INT, nullptr);
  al_init_image_addon();
  // Memory bitmaps need no display, so the sheet can be drawn in the test process.
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  ALLEGRO_BITMAP* sheet = al_create_bitmap(columns * 16, rows * 16);
  ALLEGRO_BITMAP* old = al_get_target_bitmap();
  al_set_target_bitmap(sheet);
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < columns; c++) {
      Rgb colour = testTileColour(c, r, sheetNumber);
      for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
          al_put_pixel(c * 16 + x, r * 16 + y, al_map_rgb(colour.r, colour.g, colour.b));
    }
  // The earlier target is put back before the sheet is destroyed, so drawing never points at a
  // freed bitmap.
  al_set_target_bitmap(old);
  std::filesystem::create_directories(folder);
  al_save_bitmap((folder / ("tiles" + std::to_string(sheetNumber) + ".png")).c_str(), sheet);
  al_destroy_bitmap(sheet);
}

// Layout: 4 bytes of tag, width and height in 16 bits, a byte for the layers, a solid byte per
// cell, the tile records and two zero bytes. An empty 6 x 4 map of 2 layers takes 9 + 24 + 48 + 2
// = 83 bytes. Tiles and solids must lie inside the map, as their positions are used as indexes
// unchecked.
std::vector<uint8_t> taggedMap(int width, int height, int layers, const std::vector<TestTile>& tiles,
                               const std::vector<std::pair<int, int>>& solids) {
  std::vector<uint8_t> out = {'Q', 'V', '3', '!'};
  // Low byte first: 1024 is written as 0, 4.
  auto put16 = [&](int v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
  };
  put16(width);
  put16(height);
  out.push_back(static_cast<uint8_t>(layers));
  std::vector<uint8_t> solid(static_cast<size_t>(width) * height, 0);
  for (auto [c, r] : solids) solid[static_cast<size_t>(r) * width + c] = 1;
  out.insert(out.end(), solid.begin(), solid.end());
  // Each record's tile, the last one given for it: a big map takes as long as its records.
  std::vector<const TestTile*> at(static_cast<size_t>(width) * height * layers, nullptr);
  for (const TestTile& t : tiles)
    at[(static_cast<size_t>(t.layer) * height + t.row) * width + t.column] = &t;
  // Records run by layer, then row, then column. An empty cell takes one byte and a filled one
  // four, so a record's offset depends on the filled cells before it.
  for (int layer = 0; layer < layers; layer++)
    for (int r = 0; r < height; r++)
      for (int c = 0; c < width; c++) {
        const TestTile* found = at[(static_cast<size_t>(layer) * height + r) * width + c];
        if (!found) {
          out.push_back(0);
          continue;
        }
        out.push_back(1);
        out.push_back(static_cast<uint8_t>(found->x));
        out.push_back(static_cast<uint8_t>(found->y));
        out.push_back(static_cast<uint8_t>(found->sheet));
      }
  put16(0);
  return out;
}

// The temporary stream closes at the end of the statement, so the file is complete when the
// program under test opens it.
void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// When the image cannot be loaded, width and height are left untouched.
bool pngSize(const std::filesystem::path& path, int* width, int* height) {
  al_install_system(ALLEGRO_VERSION_INT, nullptr);
  al_init_image_addon();
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  ALLEGRO_BITMAP* png = al_load_bitmap(path.c_str());
  if (!png) return false;
  *width = al_get_bitmap_width(png);
  *height = al_get_bitmap_height(png);
  al_destroy_bitmap(png);
  return true;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace e2e

namespace e2e {

bool MapWindowTest::startWithMap(const std::vector<uint8_t>& map, std::vector<std::string> extraArgs) {
  writeTestSheet(session.home() / "tiles");
  writeFile(mapPath(), map);
  session.writeConfig(Config{});
  std::vector<std::string> args = {"-tiles", (session.home() / "tiles").string(), "-load",
                                   mapPath().string()};
  args.insert(args.begin(), extraArgs.begin(), extraArgs.end());
  if (!session.start(args)) return false;
  // Keys go to the window under the pointer.
  session.move(300, 300);
  return true;
}

// Adds the drawing area's origin to turn window positions into capture positions. Each call takes
// a new capture, so loops over many pixels do better with one shared capture.
Rgb MapWindowTest::pixel(int x, int y) {
  int ox = 0, oy = 0;
  session.origin(&ox, &oy);
  return session.capture().at(ox + x, oy + y);
}

bool MapWindowTest::waitForCell(int c, int r, Rgb want) {
  return waitUntil([&] { return cellColour(c, r) == want; });
}

// The 3-pixel step gives the window a motion with the button held near the start before the
// pointer jumps to the last cell.
void MapWindowTest::drag(int c0, int r0, int c1, int r1) {
  session.press(cx(c0), cy(r0));
  session.move(cx(c0) + 3, cy(r0) + 3);
  session.move(cx(c1), cy(r1));
  session.release();
}

}  // namespace e2e
