/*
 * Reads a Tiled map file into the editor's own form: sheets drawn anew from the tilesets, tile
 * records, solid flags and groups, with sentences telling what could not be kept. Reader::read
 * takes the steps in a fixed order: header, tilesets, layers, sheets, map. Reading the layers
 * marks which tilesets the tiles and the solids use; makeSheets turns those marks into sheet
 * numbers; fillMap needs the numbers and the sheets' width. Losses are counted along the way and
 * worded last. The first step that fails ends the import with its reason, and the sheets made so
 * far are destroyed.
 */
#include "shell/tmx_import.h"

#include "shell/general/file_io.h"

#include <glib.h>
#include <pugixml.hpp>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kFlippedHorizontally = 0x80000000;
constexpr uint32_t kFlippedVertically = 0x40000000;
constexpr uint32_t kFlippedDiagonally = 0x20000000;
constexpr uint32_t kRotatedHexagonal120 = 0x10000000;
// These bits share the 32-bit value with the tile id: 0x80000005 is id 5, flipped horizontally.
// readLayers clears them, so the code after it compares plain ids.
constexpr uint32_t kFlagBits =
    kFlippedHorizontally | kFlippedVertically | kFlippedDiagonally | kRotatedHexagonal120;

// The losses, counted while reading and told at the end.
struct Losses {
  long flipped = 0;
  long unknownTiles = 0;
  long imageLayers = 0;
  long otherObjects = 0;
  long roundedObjects = 0;
  long hiddenLayers = 0;
  long drawnLayers = 0;  // opacity, tint or offset
  long animated = 0;
  // Keyed by tileset name, so tilesets of the same name share one count and one sentence.
  std::map<std::string, long> otherSize;  // tiles of a tileset whose tiles are another size
  std::map<std::string, long> magenta;    // tiles used that hold opaque magenta pixels
  std::vector<std::string> tilesetsOffset;
  bool background = false;
};

// One tileset: where its tiles are and what became of them.
struct Tileset {
  uint32_t firstGid = 0;
  std::string name;
  int tileWidth = 0;
  int tileHeight = 0;
  // One past the highest tile id that may be looked up. For an image collection it covers gaps
  // between the ids too.
  int tileCount = 0;
  // A sheet to cut: the image, its columns, margin and spacing; or, for an image collection,
  // one image per tile id.
  ALLEGRO_BITMAP* image = nullptr;
  int columns = 0;
  int margin = 0;
  int spacing = 0;
  std::map<int, ALLEGRO_BITMAP*> tileImages;
  // Tile id -> the id its animation shows first.
  std::map<int, int> firstFrame;
  // Told as a loss if a tile of the set came into the map.
  bool offset = false;
  // Filled while the layers are read.
  bool usedByTiles = false;
  bool usedBySolids = false;
  bool cameIn = false;  // some tile of it came into the map
  // Stays -1 for a tileset that just solids layers use; fillMap passes over such a set.
  int sheet = -1;  // the sheet it became
  // The images are sources to draw the sheets from and are freed with the tileset. The set owns
  // them, which is why tilesets are held by unique_ptr and never copied.
  ~Tileset() {
    if (image) al_destroy_bitmap(image);
    for (auto& [id, bitmap] : tileImages) al_destroy_bitmap(bitmap);
  }
};

// A tile layer as read: one gid per cell with the flags cleared, or a layer of solid flags.
struct TileLayer {
  std::vector<uint32_t> gids;
  int solidsOf = -2;  // -2: a tile layer; -1: "solids"; N: "solids N"
};

// The state of one import, used for a single call of read(). Sheets are put into the result as
// they are made, and this object answers for them until done_ is set; from then on they are the
// caller's. If it goes away before that, it destroys them.
class Reader {
 public:
  explicit Reader(TmxImport& result) : result_(result) {}
  ~Reader() {
    if (!done_)
      for (ALLEGRO_BITMAP* sheet : result_.sheets) al_destroy_bitmap(sheet);
  }

  bool read(const std::string& path, std::string& error);

 private:
  // Returns false so that a step can keep the reason and leave in one statement; read() hands
  // error_ on to its caller.
  bool fail(const std::string& why) {
    error_ = why;
    return false;
  }
  bool readTileset(pugi::xml_node node, const fs::path& folder);
  bool readLayers(pugi::xml_node parent, bool visible, bool drawnPlain);
  bool readData(pugi::xml_node data, std::vector<uint32_t>& gids);
  void readObjects(pugi::xml_node group);
  Tileset* tilesetOf(uint32_t gid, int& local);
  bool makeSheets();
  bool fillMap();
  void tellLosses();

  TmxImport& result_;
  std::string error_;
  bool done_ = false;
  int width_ = 0;
  int height_ = 0;
  int tileSize_ = 0;
  std::vector<std::unique_ptr<Tileset>> tilesets_;
  std::vector<TileLayer> layers_;
  Losses losses_;
};

int intAttribute(pugi::xml_node node, const char* name, int otherwise = 0) {
  pugi::xml_attribute attribute = node.attribute(name);
  return attribute ? attribute.as_int(otherwise) : otherwise;
}

// The whole text must be the number: "12" gives 12 and "-3" gives -3, while "", " 12", "+12",
// "12px" and a number too large for an int give nothing.
std::optional<int> wholeNumber(const char* text) {
  int value = 0;
  const char* end = text + std::strlen(text);
  auto [at, error] = std::from_chars(text, end, value);
  if (error != std::errc() || at != end || at == text) return std::nullopt;
  return value;
}

// "solids" gives -1, "solids N" gives N, any other name -2.
int solidsLayerOf(const std::string& name) {
  if (name == "solids") return -1;
  if (name.rfind("solids ", 0) != 0) return -2;
  // The 7 steps over "solids " with its space. A negative number is turned away, so that "solids
  // -1" is a tile layer's name and not taken for plain "solids".
  std::optional<int> n = wholeNumber(name.c_str() + 7);
  return n && *n >= 0 ? *n : -2;
}

// A colour "rrggbb" or "#rrggbb" (also with a leading alpha byte, which is ignored).
std::optional<ALLEGRO_COLOR> hexColour(std::string text) {
  // "#80ff00ff" loses its "#", then the leading "80", and gives 255, 0, 255. Any other length, or
  // a character that is no hex digit, gives no colour, and the image then keeps all its pixels.
  if (!text.empty() && text[0] == '#') text.erase(0, 1);
  if (text.size() == 8) text.erase(0, 2);
  if (text.size() != 6) return std::nullopt;
  unsigned value = 0;
  auto [at, error] = std::from_chars(text.data(), text.data() + 6, value, 16);
  if (error != std::errc() || at != text.data() + 6) return std::nullopt;
  return al_map_rgb(value >> 16 & 0xFF, value >> 8 & 0xFF, value & 0xFF);
}

ALLEGRO_BITMAP* loadImage(pugi::xml_node image, const fs::path& folder, std::string& problem) {
  const std::string source = image.attribute("source").as_string();
  // The path is relative to the folder of the file that names the image. An absolute path takes
  // the folder's place, as fs::path's "/" works.
  const fs::path file = folder / source;
  // The pixels as the file holds them, not premultiplied: the sheets are written from them.
  ALLEGRO_BITMAP* bitmap = al_load_bitmap_flags(file.c_str(), ALLEGRO_NO_PREMULTIPLIED_ALPHA);
  if (!bitmap) {
    problem = "the tileset image " + file.string() + " cannot be read.";
    return nullptr;
  }
  // Pixels of the transparent colour are drawn as nothing.
  if (std::optional<ALLEGRO_COLOR> trans = hexColour(image.attribute("trans").as_string()))
    al_convert_mask_to_alpha(bitmap, *trans);
  return bitmap;
}

bool Reader::readTileset(pugi::xml_node node, const fs::path& folder) {
  auto set = std::make_unique<Tileset>();
  // Read before `node` may move to a tileset file of its own: the first id belongs to the map, not
  // to that file.
  set->firstGid = node.attribute("firstgid").as_uint();
  // `node` may point into this document further down, so it must live until the end of the method.
  pugi::xml_document external;
  fs::path setFolder = folder;
  if (pugi::xml_attribute source = node.attribute("source")) {
    const fs::path file = folder / source.as_string();
    pugi::xml_parse_result parsed = external.load_file(file.c_str());
    if (!parsed) return fail("the tileset " + file.string() + " cannot be read: " +
                             parsed.description() + ".");
    node = external.child("tileset");
    if (!node) return fail("the tileset " + file.string() + " holds no tileset.");
    // From here on, image paths count from the tileset file's folder, not from the map's.
    setFolder = file.parent_path();
  }
  set->name = node.attribute("name").as_string();
  set->tileWidth = intAttribute(node, "tilewidth");
  set->tileHeight = intAttribute(node, "tileheight");
  set->tileCount = intAttribute(node, "tilecount");
  set->margin = intAttribute(node, "margin");
  set->spacing = intAttribute(node, "spacing");
  set->columns = intAttribute(node, "columns");
  if (pugi::xml_node offset = node.child("tileoffset"))
    set->offset = intAttribute(offset, "x") != 0 || intAttribute(offset, "y") != 0;

  std::string problem;
  if (pugi::xml_node image = node.child("image")) {
    set->image = loadImage(image, setFolder, problem);
    if (!set->image) return fail(problem);
    // From one tile's left edge to the next is a tile and a spacing. The last column has no
    // spacing after it, so one is added back: an image 69 wide with margin 1, spacing 1 and
    // 16-pixel tiles holds (69 - 2 + 1) / 17 = 4 columns.
    const int step = set->tileWidth + set->spacing;
    const int rowStep = set->tileHeight + set->spacing;
    if (set->tileWidth > 0 && set->tileHeight > 0) {
      // The whole tiles the image holds; a part-tile at the right or bottom edge is none.
      const int fitColumns =
          (al_get_bitmap_width(set->image) - 2 * set->margin + set->spacing) / step;
      const int fitRows =
          (al_get_bitmap_height(set->image) - 2 * set->margin + set->spacing) / rowStep;
      // The file's own numbers win; the fitted ones stand in when they are missing or not
      // positive.
      if (set->columns <= 0) set->columns = std::max(0, fitColumns);
      if (set->tileCount <= 0) set->tileCount = std::max(0, set->columns * fitRows);
    }
  }
  for (pugi::xml_node tile : node.children("tile")) {
    const int id = intAttribute(tile, "id", -1);
    // A tile without an id cannot be looked up by a gid, so it is passed over.
    if (id < 0) continue;
    if (pugi::xml_node image = tile.child("image")) {
      ALLEGRO_BITMAP* bitmap = loadImage(image, setFolder, problem);
      if (!bitmap) return fail(problem);
      set->tileImages[id] = bitmap;
      // Ids may have gaps: images for 0 and 5 make the count 6, even where the file says 2.
      // tilesetOf finds out later that 1 to 4 have no image.
      set->tileCount = std::max(set->tileCount, id + 1);
    }
    if (pugi::xml_node animation = tile.child("animation")) {
      // A frame that names no tile stands for the tile itself.
      if (pugi::xml_node frame = animation.child("frame"))
        set->firstFrame[id] = intAttribute(frame, "tileid", id);
    }
  }
  tilesets_.push_back(std::move(set));
  return true;
}

// The decoded bytes of a layer's data: width x height little-endian 32-bit gids.
bool inflateGids(const std::vector<uint8_t>& packed, const std::string& compression,
                 size_t count, std::vector<uint32_t>& gids) {
  std::vector<uint8_t> bytes;
  if (compression.empty()) {
    bytes = packed;
  } else if (compression == "zlib" || compression == "gzip") {
    // One byte more than needed, so that data that is too long shows. For 100 cells the buffer has
    // 401 bytes: a result of 401 fails the size check below, and a longer one cannot finish. A
    // buffer of 400 could not tell these from the right length.
    bytes.resize(4 * count + 1);
    z_stream stream{};
    // 32 more than the window bits: the zlib and the gzip header are both taken.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) return false;
    // zlib declares its input pointer without const, though inflate just reads from it.
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = bytes.data();
    stream.avail_out = static_cast<uInt>(bytes.size());
    const int status = inflate(&stream, Z_FINISH);
    const size_t produced = bytes.size() - stream.avail_out;
    inflateEnd(&stream);
    // Everything is inflated in one call, so any status but the end of the stream means damaged,
    // cut off or overlong data.
    if (status != Z_STREAM_END) return false;
    bytes.resize(produced);
  } else if (compression == "zstd") {
    bytes.resize(4 * count + 1);
    const size_t produced = ZSTD_decompress(bytes.data(), bytes.size(), packed.data(), packed.size());
    if (ZSTD_isError(produced)) return false;
    bytes.resize(produced);
  } else {
    return false;
  }
  // The one size check for all ways of packing, and the first for data that is not compressed.
  if (bytes.size() != 4 * count) return false;
  gids.resize(count);
  // Joined by shifts, so the result does not hang on the machine's byte order: the bytes 01 02 00
  // 00 give 0x0201 = 513.
  for (size_t i = 0; i < count; i++)
    gids[i] = static_cast<uint32_t>(bytes[4 * i]) | static_cast<uint32_t>(bytes[4 * i + 1]) << 8 |
              static_cast<uint32_t>(bytes[4 * i + 2]) << 16 |
              static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
  return true;
}

// Fills `gids` from one of three encodings, flag bits still in place. Each way must give exactly
// one id per cell, row by row, because the later steps index the list up to width times height
// without asking again.
bool Reader::readData(pugi::xml_node data, std::vector<uint32_t>& gids) {
  const size_t count = static_cast<size_t>(width_) * height_;
  const std::string encoding = data.attribute("encoding").as_string();
  const std::string compression = data.attribute("compression").as_string();
  if (encoding == "csv") {
    const std::string text = data.text().as_string();
    gids.clear();
    gids.reserve(count);
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end) {
      while (p < end && (*p == ',' || std::isspace(static_cast<unsigned char>(*p)))) p++;
      if (p == end) break;
      // Unsigned, because a flag bit takes an id past the range of int: 2147483649 is 0x80000001,
      // id 1 flipped. A sign, a letter or a number beyond 32 bits fails. Commas and white space
      // part the ids in any mix, so line ends and a comma at the end do no harm.
      uint32_t gid = 0;
      auto [at, problem] = std::from_chars(p, end, gid);
      if (problem != std::errc()) return fail("a layer's CSV data holds something that is not a tile id.");
      gids.push_back(gid);
      p = at;
    }
    if (gids.size() != count) return fail("a layer's CSV data does not hold one tile id per cell.");
    return true;
  }
  if (encoding == "base64") {
    // GLib's decoder passes over the line breaks and spaces around the text.
    const std::string text = data.text().as_string();
    gsize length = 0;
    guchar* decoded = g_base64_decode(text.c_str(), &length);
    // Copied, because GLib's buffer has to be given back with g_free.
    std::vector<uint8_t> packed(decoded, decoded + length);
    g_free(decoded);
    // Checked before unpacking, so that an unknown compression is named instead of being told as a
    // wrong number of cells.
    if (compression != "" && compression != "zlib" && compression != "gzip" &&
        compression != "zstd")
      return fail("a layer's data is compressed with " + compression +
                  ", which Tilvane does not read.");
    if (!inflateGids(packed, compression, count, gids))
      return fail("a layer's base64 data does not hold one tile id per cell.");
    return true;
  }
  if (encoding.empty()) {
    gids.clear();
    // A tile element without a gid gives 0, an empty cell.
    for (pugi::xml_node tile : data.children("tile")) gids.push_back(tile.attribute("gid").as_uint());
    if (gids.size() != count) return fail("a layer's tile elements are not one per cell.");
    return true;
  }
  return fail("a layer's data is in the encoding " + encoding + ", which Tilvane does not read.");
}

void Reader::readObjects(pugi::xml_node group) {
  for (pugi::xml_node object : group.children("object")) {
    // Tiled marks a rectangle by the absence of these children and of a gid, so the object's shape
    // is known by ruling out the others.
    const bool shaped = object.child("ellipse") || object.child("point") ||
                        object.child("polygon") || object.child("polyline") ||
                        object.child("text") || object.attribute("gid");
    const double x = object.attribute("x").as_double();
    const double y = object.attribute("y").as_double();
    const double w = object.attribute("width").as_double();
    const double h = object.attribute("height").as_double();
    if (shaped || w <= 0 || h <= 0) {
      losses_.otherObjects++;
      continue;
    }
    // The cells the rectangle covers.
    const double ts = tileSize_;
    // Rounded outwards, so a cell that is covered in part belongs to the group. With 16-pixel
    // tiles, x 10 and width 20 give left 0 and right 2, since 30 / 16 rounds up to 2; as 0 is not
    // 10, the rectangle counts as rounded.
    const int left = static_cast<int>(std::floor(x / ts));
    const int top = static_cast<int>(std::floor(y / ts));
    const int right = static_cast<int>(std::ceil((x + w) / ts));
    const int bottom = static_cast<int>(std::ceil((y + h) / ts));
    if (left * ts != x || top * ts != y || right * ts != x + w || bottom * ts != y + h ||
        object.attribute("rotation").as_double() != 0)
      losses_.roundedObjects++;
    // The type is taken from the "group_type" property, then from the object's own type if that is
    // a whole number, and else stays 1. tmx_document writes both, so a map written by it finds its
    // types again.
    int type = 1;
    bool typed = false;
    for (pugi::xml_node property : object.child("properties").children("property")) {
      if (std::string(property.attribute("name").as_string()) != "group_type") continue;
      if (std::optional<int> n = wholeNumber(property.attribute("value").as_string())) {
        type = *n;
        typed = true;
      }
    }
    if (!typed)
      if (std::optional<int> n = wholeNumber(object.attribute("type").as_string())) type = *n;
    // This holds for both sources: a group never comes in with type 0.
    if (type == 0) type = 1;
    // Groups go straight into the result; unlike tiles, they need neither sheets nor layer
    // numbers.
    result_.map.groups.push_back(MapGroup{type, 0, left, top, right - left, bottom - top});
  }
}

// Adds the layers under `parent` to layers_ in document order, which fillMap turns into the order
// of the map's layers. `visible` and `drawnPlain` tell how the groups around them are drawn: a
// layer inside a hidden group counts as hidden even when its own attribute says shown.
bool Reader::readLayers(pugi::xml_node parent, bool visible, bool drawnPlain) {
  for (pugi::xml_node node : parent.children()) {
    const std::string kind = node.name();
    if (kind != "layer" && kind != "group" && kind != "objectgroup" && kind != "imagelayer")
      continue;
    const bool shown = visible && node.attribute("visible").as_int(1) != 0;
    const bool plain = drawnPlain && node.attribute("opacity").as_double(1.0) == 1.0 &&
                       !node.attribute("tintcolor") &&
                       node.attribute("offsetx").as_double() == 0 &&
                       node.attribute("offsety").as_double() == 0;
    if (kind == "group") {
      // A layer group leaves no trace of its own: its layers join the same flat list.
      if (!readLayers(node, shown, plain)) return false;
      continue;
    }
    if (kind == "imagelayer") {
      // An image layer that names no image shows nothing, so leaving it out is no loss.
      if (node.child("image")) losses_.imageLayers++;
      continue;
    }
    if (kind == "objectgroup") {
      readObjects(node);
      continue;
    }
    // Each layer read takes 4 bytes a cell, and 8 more in the map: the map must fit in memory
    // before a layer's data is decoded.
    const uint64_t cells = static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_);
    if (cells * 12 * (layers_.size() + 1) > physicalMemory())
      return fail("the map's " + std::to_string(width_) + " x " + std::to_string(height_) +
                  " cells in " + std::to_string(layers_.size() + 1) +
                  " layers do not fit in this computer's memory.");
    TileLayer layer;
    // The name alone decides whether a layer holds tiles or solid flags.
    layer.solidsOf = solidsLayerOf(node.attribute("name").as_string());
    // A size that is not given counts as the map's.
    if (intAttribute(node, "width", width_) != width_ ||
        intAttribute(node, "height", height_) != height_)
      return fail("a tile layer is not as large as the map.");
    if (!readData(node.child("data"), layer.gids)) return false;
    bool holdsTiles = false;
    for (uint32_t& gid : layer.gids) {
      if (gid & kFlagBits) {
        // Solids layers are not counted here or below: for them it matters just whether a cell is
        // filled, so a flip changes nothing.
        if (layer.solidsOf == -2) losses_.flipped++;
        gid &= ~kFlagBits;
      }
      if (gid == 0) continue;
      holdsTiles = true;
      int local = 0;
      Tileset* set = tilesetOf(gid, local);
      if (!set) {
        if (layer.solidsOf == -2) losses_.unknownTiles++;
        // Emptied here, so that fillMap finds no unknown ids.
        gid = 0;
        continue;
      }
      (layer.solidsOf == -2 ? set->usedByTiles : set->usedBySolids) = true;
    }
    // A layer that shows nothing loses nothing by being hidden or drawn otherwise.
    if (holdsTiles && layer.solidsOf == -2) {
      if (!shown) losses_.hiddenLayers++;
      if (!plain) losses_.drawnLayers++;
    }
    layers_.push_back(std::move(layer));
  }
  return true;
}

// Finds the tileset with the greatest first id not above `gid`, and the tile's number in it. With
// first ids 1 and 101, gid 105 is tile 4 of the second set. An id past the set's last tile, or one
// without an image in a collection, gives null; `gid` must have its flag bits cleared.
Tileset* Reader::tilesetOf(uint32_t gid, int& local) {
  Tileset* found = nullptr;
  for (const auto& set : tilesets_)
    if (set->firstGid <= gid && (!found || set->firstGid > found->firstGid)) found = set.get();
  if (!found) return nullptr;
  local = static_cast<int>(gid - found->firstGid);
  if (local >= found->tileCount) return nullptr;
  if (!found->image && !found->tileImages.count(local)) return nullptr;
  return found;
}

// Whether the tile holds a pixel of pure, opaque magenta, which the sheets' loader makes
// transparent.
bool holdsMagenta(ALLEGRO_BITMAP* bitmap, int x, int y, int w, int h) {
  for (int py = y; py < y + h; py++)
    for (int px = x; px < x + w; px++) {
      unsigned char r, g, b, a;
      al_unmap_rgba(al_get_pixel(bitmap, px, py), &r, &g, &b, &a);
      // Alpha is tested too: magenta that the image's own "trans" colour has made transparent
      // looks the same in the editor and is no loss.
      if (r == 255 && g == 0 && b == 255 && a == 255) return true;
    }
  return false;
}

// Draws each tileset into a new sheet without margin or spacing, tile k at column k mod columns
// and row k div columns. Sets that just solids layers use get no sheet; sets that nothing uses
// still get one.
bool Reader::makeSheets() {
  // Every sheet as wide as the first one's tileset: a tile's column and row then mean the same
  // on every sheet, as the editor numbers tiles by sheet 0's width.
  int columns = 0;
  for (const auto& set : tilesets_) {
    // The same test as in the loop below, so that the width comes from the set that really becomes
    // sheet 0. An image collection is laid out as a single row.
    if (!set->usedByTiles && set->usedBySolids) continue;
    columns = set->image ? set->columns : std::max(1, set->tileCount);
    break;
  }
  columns = std::max(columns, 1);
  const int ts = tileSize_;
  for (const auto& set : tilesets_) {
    if (!set->usedByTiles && set->usedBySolids) continue;
    const bool sameSize = set->tileWidth == ts && set->tileHeight == ts;
    const int count = std::max(set->tileCount, 0);
    // Rounded up: 10 tiles in 4 columns need (10 + 3) / 4 = 3 rows. An empty tileset still gets
    // one row, as a bitmap needs a height.
    const int rows = std::max(1, (count + columns - 1) / columns);
    ALLEGRO_BITMAP* sheet = al_create_bitmap(columns * ts, rows * ts);
    if (!sheet) return fail("there is not enough memory for the tile sheets.");
    set->sheet = static_cast<int>(result_.sheets.size());
    // Handed to the result before anything is drawn, so that the destructor frees it if a later
    // step fails.
    result_.sheets.push_back(sheet);
    ALLEGRO_BITMAP* oldTarget = al_get_target_bitmap();
    al_set_target_bitmap(sheet);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    // Copies colour and alpha as they are; with the usual blending, half transparent pixels would
    // be changed on the way.
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
    // A set with tiles of another size keeps its sheet clear, but the sheet still takes its
    // number; fillMap leaves those tiles out and counts them.
    for (int k = 0; sameSize && k < count; k++) {
      const float dx = static_cast<float>(k % columns * ts);
      const float dy = static_cast<float>(k / columns * ts);
      if (set->image) {
        if (set->columns <= 0) break;
        // The tileset's own columns rule here, the sheets' columns above. With 8 columns in the
        // image, margin 1, spacing 1 and 16-pixel tiles, tile 5 is cut at 86,1; in sheets 4
        // columns wide it lands at 16,16.
        const int sx = set->margin + k % set->columns * (ts + set->spacing);
        const int sy = set->margin + k / set->columns * (ts + set->spacing);
        al_draw_bitmap_region(set->image, static_cast<float>(sx), static_cast<float>(sy),
                              static_cast<float>(ts), static_cast<float>(ts), dx, dy, 0);
      } else if (auto image = set->tileImages.find(k); image != set->tileImages.end()) {
        if (al_get_bitmap_width(image->second) == ts && al_get_bitmap_height(image->second) == ts)
          al_draw_bitmap(image->second, dx, dy, 0);
      }
    }
    // Allegro's default blender, set again for the drawing that follows.
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
    al_set_target_bitmap(oldTarget);
  }
  return true;
}

// Writes the layers read before into the tile grid. Tile layers become map layers 0, 1, ... in
// order, while solids layers just set flags on records. It relies on the sheets from makeSheets
// and on readLayers having emptied the unknown ids.
bool Reader::fillMap() {
  // Read back from sheet 0, which gives the same number of columns that makeSheets used for all of
  // them.
  const int columns = result_.sheets.empty() ? 1 : al_get_bitmap_width(result_.sheets[0]) / tileSize_;
  int tileLayers = 0;
  int solidsLayers = 0;
  for (const TileLayer& layer : layers_) {
    if (layer.solidsOf == -2)
      tileLayers++;
    else if (layer.solidsOf >= 0)
      solidsLayers++;
  }
  // One numbered solids layer is enough to make the flags count per layer.
  result_.solidsPerLayer = solidsLayers > 0;
  TileGrid& grid = result_.map.tiles;
  // At least one layer, so that a map holding nothing but solids has records to carry them.
  grid.assign(width_, height_, std::max(1, tileLayers));
  const size_t cells = static_cast<size_t>(width_) * height_;
  // Each tile's pixels are looked at once, however many cells show it; the answer is kept by
  // tileset and tile number.
  std::map<std::pair<const Tileset*, int>, bool> magentaChecked;
  // The map layer being filled. Solids layers do not move it on, so they may stand anywhere
  // between the tile layers.
  int k = 0;
  for (const TileLayer& layer : layers_) {
    if (layer.solidsOf != -2) {
      // Solids of layer N, or of the cell (kept on layer 0).
      const int target = layer.solidsOf >= 0 ? layer.solidsOf : 0;
      // "solids 5" has no place in a map of two layers and is passed over.
      if (target >= grid.layers()) continue;
      // The records of a cell lie side by side, one per layer: cell 3, layer 1 of a map with three
      // layers is record 3 * 3 + 1 = 10.
      for (size_t i = 0; i < cells; i++)
        if (layer.gids[i] != 0) grid.records()[i * grid.layers() + target].solid = 1;
      continue;
    }
    for (size_t i = 0; i < cells; i++) {
      const uint32_t gid = layer.gids[i];
      if (gid == 0) continue;
      int local = 0;
      Tileset* set = tilesetOf(gid, local);
      if (!set || set->sheet < 0) continue;
      if (set->tileWidth != tileSize_ || set->tileHeight != tileSize_) {
        losses_.otherSize[set->name]++;
        continue;
      }
      if (auto frame = set->firstFrame.find(local); frame != set->firstFrame.end()) {
        losses_.animated++;
        // From here on the cell holds the frame's tile: the magenta test and the position below
        // use its number.
        local = frame->second;
      }
      if (set->image && set->columns > 0) {
        auto key = std::make_pair(static_cast<const Tileset*>(set), local);
        auto checked = magentaChecked.find(key);
        if (checked == magentaChecked.end()) {
          // The place in the source image, worked out as in makeSheets.
          const int sx = set->margin + local % set->columns * (tileSize_ + set->spacing);
          const int sy = set->margin + local / set->columns * (tileSize_ + set->spacing);
          checked = magentaChecked.emplace(key, holdsMagenta(set->image, sx, sy, tileSize_, tileSize_)).first;
        }
        if (checked->second) losses_.magenta[set->name]++;
      }
      set->cameIn = true;
      // The place in the sheet, by the sheets' width: tile 5 with 4 columns is column 1, row 1,
      // and 1 + 1 * 4 gives number 5 again.
      const int x = local % columns;
      const int y = local / columns;
      MapTile& t = grid.records()[i * grid.layers() + k];
      // The record is replaced whole, so a flag set by a solids layer that came earlier has to be
      // carried over.
      const uint32_t solid = t.solid;
      t = makeTile(x + y * columns, set->sheet, static_cast<int>(solid), x, y);
    }
    k++;
  }
  return true;
}

void Reader::tellLosses() {
  std::vector<std::string>& out = result_.losses;
  // "1 tile is ...", "3 tiles are ...": `one` and `many` are the words after the count.
  auto say = [&out](long count, const std::string& one, const std::string& many) {
    // A count of 0 says nothing, so each kind of loss can be passed without a test.
    if (count > 0) out.push_back(std::to_string(count) + " " + (count == 1 ? one : many));
  };
  say(losses_.flipped, "tile is flipped or rotated, which Tilvane's tiles cannot be: it comes in unflipped",
      "tiles are flipped or rotated, which Tilvane's tiles cannot be: they come in unflipped");
  const std::string square = std::to_string(tileSize_) + " pixels square like the map's";
  for (const auto& [name, count] : losses_.otherSize)
    say(count, "tile of the tileset \"" + name + "\" is not " + square + ", and is left out",
        "tiles of the tileset \"" + name + "\" are not " + square + ", and are left out");
  say(losses_.unknownTiles, "cell names a tile that no tileset has, and comes in empty",
      "cells name tiles that no tileset has, and come in empty");
  say(losses_.imageLayers, "image layer is left out", "image layers are left out");
  const std::string shapes = "(an ellipse, a point, a polygon, a polyline, a text or a tile)";
  say(losses_.otherObjects, "object is not a rectangle " + shapes + ", and is left out",
      "objects are not rectangles " + shapes + ", and are left out");
  say(losses_.roundedObjects,
      "rectangle does not lie on whole cells, or is rotated: it becomes the group of the cells "
      "it covers",
      "rectangles do not lie on whole cells, or are rotated: they become the groups of the "
      "cells they cover");
  say(losses_.hiddenLayers, "layer is hidden in Tiled, and comes in shown",
      "layers are hidden in Tiled, and come in shown");
  say(losses_.drawnLayers,
      "layer is drawn with an opacity, a tint or an offset, and comes in drawn plainly",
      "layers are drawn with an opacity, a tint or an offset, and come in drawn plainly");
  say(losses_.animated, "tile of an animation comes in as the animation's first frame",
      "tiles of animations come in as their first frames");
  for (const auto& [name, count] : losses_.magenta)
    say(count,
        "tile of the tileset \"" + name + "\" holds pure magenta (ff00ff) pixels, which "
        "Tilvane's sheets show as transparent",
        "tiles of the tileset \"" + name + "\" hold pure magenta (ff00ff) pixels, which "
        "Tilvane's sheets show as transparent");
  for (const std::string& name : losses_.tilesetsOffset)
    out.push_back("the tileset \"" + name + "\" is drawn offset; its tiles come in in their cells");
  if (losses_.background) out.push_back("the map's background colour is not kept");
}

// Runs the whole import. The checks of the header write `error` themselves; the later steps leave
// their reason in error_, which is copied when one of them fails.
bool Reader::read(const std::string& path, std::string& error) {
  pugi::xml_document document;
  pugi::xml_parse_result parsed = document.load_file(path.c_str());
  if (!parsed) {
    error = path + " cannot be read as a Tiled map: " + parsed.description() + ".";
    return false;
  }
  pugi::xml_node map = document.child("map");
  if (!map) {
    error = path + " is not a Tiled map.";
    return false;
  }
  // A map that does not state its orientation is taken as orthogonal.
  const std::string orientation = map.attribute("orientation").as_string("orthogonal");
  if (orientation != "orthogonal") {
    error = "the map is " + orientation + "; Tilvane holds orthogonal maps only.";
    return false;
  }
  if (map.attribute("infinite").as_int() != 0) {
    error = "the map is infinite; Tilvane holds maps of a fixed size only.";
    return false;
  }
  width_ = intAttribute(map, "width");
  height_ = intAttribute(map, "height");
  const int tw = intAttribute(map, "tilewidth");
  const int th = intAttribute(map, "tileheight");
  // A missing number reads as 0 and ends here too. Past this test the sizes are at least 1, which
  // the divisions by the tile size later on rely on.
  if (width_ < 1 || height_ < 1 || tw < 1 || th < 1) {
    error = "the map gives no size or no tile size.";
    return false;
  }
  if (tw != th) {
    error = "the map's tiles are " + std::to_string(tw) + " x " + std::to_string(th) +
            " pixels; Tilvane's tiles are square.";
    return false;
  }
  tileSize_ = tw;
  result_.tileSize = tw;
  losses_.background = static_cast<bool>(map.attribute("backgroundcolor"));

  const fs::path folder = fs::path(path).parent_path();
  for (pugi::xml_node tileset : map.children("tileset"))
    if (!readTileset(tileset, folder)) {
      error = error_;
      return false;
    }
  // In the order of their first ids, so sheets are numbered the way the ids run, whatever order
  // the file lists the sets in.
  std::sort(tilesets_.begin(), tilesets_.end(),
            [](const auto& a, const auto& b) { return a->firstGid < b->firstGid; });
  // The order matters: makeSheets needs the marks that readLayers leaves, and fillMap the sheet
  // numbers from makeSheets. The first step to fail keeps the rest from running.
  if (!readLayers(map, true, true) || !makeSheets() || !fillMap()) {
    error = error_;
    return false;
  }
  // Asked after fillMap, which sets cameIn: an offset on a tileset whose tiles did not come in is
  // no loss.
  for (const auto& set : tilesets_)
    if (set->offset && set->cameIn) losses_.tilesetsOffset.push_back(set->name);
  tellLosses();
  // From here on the sheets belong to the caller, and the destructor leaves them alone.
  done_ = true;
  return true;
}

}  // namespace

bool import_tmx(const std::string& path, TmxImport& result, std::string& error) {
  // Starts from an empty result, so nothing of an earlier import is left in it. After a false
  // return its sheets are already destroyed and must not be used.
  result = TmxImport{};
  Reader reader(result);
  return reader.read(path, error);
}
