// Draws Tilvane's embedded images, the two sample tile sheets and the sample map.
//
//   generate_assets OUTPUT_DIR
//
// writes OUTPUT_DIR/*.png and OUTPUT_DIR/sample/{tiles0.png,tiles1.png,sample.qv2}. Every
// picture is plotted pixel by pixel from simple shapes, so the output is the same on every
// run and on every machine; nothing is read from disk. The PNGs are written by the image
// addon, except the window icon, which is stored without an alpha channel and so goes through
// libpng's own writer (the addon always writes RGBA); the map is written by the editor's own
// writer of the tagged format.
//
// The parts, one file each:
//   canvas.*             pixels, shapes and the canvas
//   small_images.cpp     icon, pointer, markers
//   toolbar_images.cpp   tool bar images
//   sheet0.cpp           tile sheet 0: ground, water, paths, buildings
//   sheet1.cpp           tile sheet 1: decorations on magenta
//   sample_map.*         the sample map
#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "assets/generate/images.h"
#include "assets/generate/sample_map.h"
#include "assets/generate/sheets.h"
#include "editor/formats/map_formats.h"

namespace {

using gen::Canvas;

// The canvas as an 8-bit RGBA PNG (every picture, the opaque icon too).
bool savePng(const Canvas& c, const std::filesystem::path& path) {
  ALLEGRO_BITMAP* bmp = al_create_bitmap(c.width(), c.height());
  if (!bmp) return false;
  al_set_target_bitmap(bmp);
  al_lock_bitmap(bmp, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_WRITEONLY);
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const gen::Rgba p = c.at(x, y);
      al_put_pixel(x, y, al_map_rgba(p.r, p.g, p.b, p.a));
    }
  }
  al_unlock_bitmap(bmp);
  const bool ok = al_save_bitmap(path.string().c_str(), bmp);
  al_destroy_bitmap(bmp);
  return ok;
}

// The canvas as an 8-bit RGB PNG; its alpha is dropped.
bool savePngWithoutAlpha(const Canvas& c, const std::filesystem::path& path) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const gen::Rgba p = c.at(x, y);
      rgb.insert(rgb.end(), {p.r, p.g, p.b});
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(c.width());
  image.height = static_cast<png_uint_32>(c.height());
  image.format = PNG_FORMAT_RGB;
  const bool ok = png_image_write_to_file(&image, path.string().c_str(), 0, rgb.data(), 0, nullptr);
  png_image_free(&image);
  return ok;
}

// The sample map in the tagged format; false with the writer's refusal in `message`.
bool encodeSampleMap(std::vector<std::uint8_t>& bytes, std::string& message) {
  const MapData map = gen::sampleMap();
  FormatContext context;
  context.tilesPerRow = gen::kSheetColumns;
  return writeTagged(map.tiles, map.groups, context, bytes, message);
}

bool writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  if (!al_install_system(ALLEGRO_VERSION_INT, nullptr) || !al_init_image_addon()) {
    std::fprintf(stderr, "generate_assets: cannot start Allegro\n");
    return 1;
  }
  al_set_config_value(al_get_system_config(), "image", "png_compression_level", "9");
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE);

  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out / "sample");

  const std::vector<std::pair<const char*, Canvas (*)()>> images = {
      {"mouse_cursor.png", gen::drawMouseCursor},
      {"moved_tile.png", gen::drawMovedTile},
      {"solid.png", gen::drawSolid},
      {"pencil.png", gen::drawPencil},
      {"clear.png", gen::drawClear},
      {"clone.png", gen::drawClone},
      {"fill.png", gen::drawFill},
      {"macro.png", gen::drawMacro},
      {"magic_wand.png", gen::drawMagicWand},
      {"marquee.png", gen::drawMarquee},
      {"mover.png", gen::drawMover},
      {"record.png", gen::drawRecord},
      {"screenshot.png", gen::drawScreenshot},
      {"solids.png", gen::drawSolids},
      {"toggle_layer.png", gen::drawToggleLayer},
      {"toggle_solids.png", gen::drawToggleSolids},
      {"sample/tiles0.png", gen::drawTiles0},
      {"sample/tiles1.png", gen::drawTiles1},
  };
  bool ok = true;
  if (!savePngWithoutAlpha(gen::drawIcon(), out / "icon.png")) {
    std::fprintf(stderr, "generate_assets: cannot write %s\n", (out / "icon.png").string().c_str());
    ok = false;
  }
  for (const auto& [name, draw] : images) {
    if (!savePng(draw(), out / name)) {
      std::fprintf(stderr, "generate_assets: cannot write %s\n", (out / name).string().c_str());
      ok = false;
    }
  }
  std::vector<std::uint8_t> map;
  std::string refusal;
  if (!encodeSampleMap(map, refusal)) {
    std::fprintf(stderr, "generate_assets: the sample map cannot be stored: %s\n", refusal.c_str());
    ok = false;
  } else if (!writeBytes(out / "sample" / "sample.qv2", map)) {
    std::fprintf(stderr, "generate_assets: cannot write %s\n",
                 (out / "sample" / "sample.qv2").string().c_str());
    ok = false;
  }
  if (!ok) {
    std::fprintf(stderr, "generate_assets: some files were not written\n");
    return 1;
  }
  return 0;
}
