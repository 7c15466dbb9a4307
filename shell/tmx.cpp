#include "shell/tmx.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <thread>

#include "shell/map_picture.h"

namespace {

// What the TMX tilesets make of the sheets: the first global id and the tile grid of each.
struct TilesetLayout {
  std::vector<int> firstGid;
  std::vector<int> columns;
  std::vector<int> rows;
  std::vector<int> counts;  // columns * rows: the tiles the drawing shows of each sheet
  int solidGid = 0;  // the one tile of the "solid" tileset
};

TilesetLayout layoutTilesets(const std::vector<TmxSheet>& sheets, int tileSize) {
  TilesetLayout layout;
  int next = 1;
  for (const TmxSheet& sheet : sheets) {
    const int columns = tileSize > 0 ? sheet.width / tileSize : 0;
    const int rows = tileSize > 0 ? sheet.height / tileSize : 0;
    layout.firstGid.push_back(next);
    layout.columns.push_back(columns);
    layout.rows.push_back(rows);
    layout.counts.push_back(columns * rows);
    // A sheet narrower or lower than one tile has no tiles, but its tileset still needs an id
    // range of its own.
    next += columns * rows > 0 ? columns * rows : 1;
  }
  layout.solidGid = next;
  return layout;
}

// The global id of a record, 0 when the map drawing would show nothing for it.
int gidOf(const MapTile& t, const TilesetLayout& layout) {
  if (t.number < 0 || t.sheet < 0 || t.sheet >= static_cast<int>(layout.firstGid.size())) return 0;
  // A row below the sheet's last is a number past its count.
  if (t.number >= layout.counts[t.sheet]) return 0;
  return layout.firstGid[t.sheet] + t.number;
}

void appendEscaped(std::string& out, const std::string& text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
}

void appendInt(std::string& out, long value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// ` name="value"`
void attr(std::string& out, const char* name, long value) {
  out += ' ';
  out += name;
  out += "=\"";
  appendInt(out, value);
  out += '"';
}
void attr(std::string& out, const char* name, const std::string& value) {
  out += ' ';
  out += name;
  out += "=\"";
  appendEscaped(out, value);
  out += '"';
}

void appendTileset(std::string& out, int firstGid, const std::string& name, int tileSize,
                   int tileCount, int columns, const std::string& image, int width, int height) {
  out += " <tileset";
  attr(out, "firstgid", firstGid);
  attr(out, "name", name);
  attr(out, "tilewidth", tileSize);
  attr(out, "tileheight", tileSize);
  attr(out, "tilecount", tileCount);
  attr(out, "columns", columns);
  out += ">\n  <image";
  attr(out, "source", image);
  attr(out, "trans", std::string("ff00ff"));
  attr(out, "width", width);
  attr(out, "height", height);
  out += "/>\n";
}

// A tile layer in CSV: `gid(column, row)` for every cell, row by row.
template <typename Gid>
void appendLayer(std::string& out, int id, const std::string& name, int width, int height,
                 bool visible, Gid gid) {
  out += " <layer";
  attr(out, "id", id);
  attr(out, "name", name);
  attr(out, "width", width);
  attr(out, "height", height);
  if (!visible) attr(out, "visible", 0);
  out += ">\n  <data encoding=\"csv\">\n";
  out.reserve(out.size() + static_cast<size_t>(width) * height * 3 + 64);
  // A row at a time into a buffer of its own: ids are at most 10 digits and a comma.
  std::vector<char> row(static_cast<size_t>(width) * 11 + 2);
  for (int r = 0; r < height; r++) {
    char* at = row.data();
    for (int c = 0; c < width; c++) {
      at = std::to_chars(at, row.data() + row.size(), gid(c, r)).ptr;
      if (c + 1 < width || r + 1 < height) *at++ = ',';
    }
    *at++ = '\n';
    out.append(row.data(), at);
  }
  out += "</data>\n </layer>\n";
}

// "1,3" for the mask of the Group menu items 1 and 3 (bit n is item n + 1).
std::string groupItems(int mask) {
  std::string items;
  for (int n = 0; n < 32; n++) {
    if ((static_cast<unsigned>(mask) >> n & 1u) == 0) continue;
    if (!items.empty()) items += ',';
    items += std::to_string(n + 1);
  }
  return items;
}

}  // namespace

std::string tmx_solids_layer_name(int layer) {
  return layer < 0 ? std::string("solids") : "solids " + std::to_string(layer);
}

bool tmx_cell_solid(const TileGrid& tiles, int column, int row, int layer, bool solidsPerLayer) {
  const MapTile* cell = tiles.cell(column, row);
  if (solidsPerLayer) return cell[layer].solid != 0;
  for (int l = 0; l < tiles.layers(); l++)
    if (cell[l].solid != 0) return true;
  return false;
}

bool tmx_any_solid(const TileGrid& tiles) {
  for (const MapTile& t : tiles.records())
    if (t.solid != 0) return true;
  return false;
}

long tmx_dropped_tiles(const TileGrid& tiles, const std::vector<TmxSheet>& sheets, int tileSize) {
  const TilesetLayout layout = layoutTilesets(sheets, tileSize);
  long dropped = 0;
  for (const MapTile& t : tiles.records()) {
    const bool holdsTile = t.number == UNRESOLVED_TILE || (t.number >= 0 && t.sheet >= 0);
    if (holdsTile && gidOf(t, layout) == 0) dropped++;
  }
  return dropped;
}

std::string tmx_document(const TmxMap& map) {
  const TileGrid& tiles = *map.tiles;
  const int width = tiles.width();
  const int height = tiles.height();
  const int layers = tiles.layers();
  const int ts = map.tileSize;
  const TilesetLayout layout = layoutTilesets(map.sheets, ts);
  const bool writeSolids = !map.solidImage.empty() && tmx_any_solid(tiles);

  std::string out;
  // About 2 to 6 characters per cell and layer.
  out.reserve(static_cast<size_t>(width) * height * (layers + 1) * 4 + 4096);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.8\"";
  out += " tiledversion=\"1.8.2\" orientation=\"orthogonal\" renderorder=\"right-down\"";
  attr(out, "width", width);
  attr(out, "height", height);
  attr(out, "tilewidth", ts);
  attr(out, "tileheight", ts);
  out += " infinite=\"0\"";
  const int solidLayers = map.solidsPerLayer ? layers : 1;
  const int groupLayerId = layers + solidLayers + 1;
  attr(out, "nextlayerid", groupLayerId + 1);
  attr(out, "nextobjectid", static_cast<long>(map.groups->size()) + 1);
  out += ">\n";

  for (size_t s = 0; s < map.sheets.size(); s++) {
    const TmxSheet& sheet = map.sheets[s];
    const int columns = layout.columns[s];
    const int count = columns * layout.rows[s];
    appendTileset(out, layout.firstGid[s], "Sheet " + std::to_string(s), ts, count, columns,
                  sheet.image, sheet.width, sheet.height);
    out += " </tileset>\n";
  }
  if (writeSolids) {
    appendTileset(out, layout.solidGid, "solid", ts, 1, 1, map.solidImage, ts, ts);
    out += "  <tile id=\"0\">\n   <properties>\n"
           "    <property name=\"solid\" type=\"bool\" value=\"true\"/>\n"
           "   </properties>\n  </tile>\n </tileset>\n";
  }

  // The tile layers, then the solids layers: made side by side, one worker per processor,
  // each into a text of its own, and joined in order.
  std::vector<std::string> layerTexts(static_cast<size_t>(layers + solidLayers));
  auto makeLayer = [&](int index) {
    std::string& text = layerTexts[static_cast<size_t>(index)];
    const int id = index + 1;
    if (index < layers) {
      appendLayer(text, id, tmx_layer_name(index), width, height, true,
                  [&](int c, int r) { return gidOf(tiles.at(c, r, index), layout); });
      return;
    }
    // The editor shows the solids of the layer chosen in the layer list, layer 0 after
    // opening; the other layers' solids start hidden.
    const int s = index - layers;
    const int layer = map.solidsPerLayer ? s : -1;
    appendLayer(text, id, tmx_solids_layer_name(layer), width, height, s == 0,
                [&](int c, int r) {
                  return writeSolids && tmx_cell_solid(tiles, c, r, s, map.solidsPerLayer)
                             ? layout.solidGid
                             : 0;
                });
  };
  std::atomic<int> next{0};
  auto work = [&] {
    for (int index = next++; index < static_cast<int>(layerTexts.size()); index = next++)
      makeLayer(index);
  };
  const int workers = std::min(available_cpus(), static_cast<int>(layerTexts.size())) - 1;
  std::vector<std::thread> threads;
  for (int t = 0; t < workers; t++) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  for (std::string& text : layerTexts) {
    out += text;
    std::string().swap(text);
  }

  out += " <objectgroup";
  attr(out, "id", groupLayerId);
  attr(out, "name", std::string(kTmxGroupLayerName));
  out += " color=\"#00ffff\">\n";
  int objectId = 1;
  for (const MapGroup& g : *map.groups) {
    out += "  <object";
    attr(out, "id", objectId++);
    attr(out, "type", g.type);
    attr(out, "x", static_cast<long>(g.x) * ts);
    attr(out, "y", static_cast<long>(g.y) * ts);
    attr(out, "width", static_cast<long>(g.width) * ts);
    attr(out, "height", static_cast<long>(g.height) * ts);
    out += ">\n   <properties>\n    <property name=\"group_type\" type=\"int\"";
    attr(out, "value", g.type);
    out += "/>\n    <property name=\"group_items\"";
    attr(out, "value", groupItems(g.type));
    out += "/>\n   </properties>\n  </object>\n";
  }
  out += " </objectgroup>\n</map>\n";
  return out;
}
