/*
 * Routes a load or save to the reader or writer of the format that `type` selects and returns its
 * result; map, buffers and message pass straight through.
 */
#include "editor/formats/map_formats.h"

bool readMap(LEVEL_TYPE type, const uint8_t* data, size_t size, const FormatContext& context,
             MapData& map, std::string& message) {
  switch (type) {
    case LEVEL_TYPE_TAGGED:
      return readTagged(data, size, context, map, message);
    case LEVEL_TYPE_INDEXED:
      return readIndexed(data, size, context, map, message);
    case LEVEL_TYPE_COMPACT:
      return readCompact(data, size, context, map, message);
    // Keep this choice in step with mapReadLimits(), which works out how much of the file this
    // reader can use.
    default:
      return readWide(data, size, context, map, message);
  }
}

bool writeMap(LEVEL_TYPE type, const TileGrid& tiles, const std::vector<MapGroup>& groups,
              const FormatContext& context, std::vector<uint8_t>& out, std::string& message) {
  switch (type) {
    case LEVEL_TYPE_TAGGED:
      return writeTagged(tiles, groups, context, out, message);
    // Only the tagged writer receives the groups; the other formats are written without them.
    case LEVEL_TYPE_INDEXED:
      return writeIndexed(tiles, context, out, message);
    case LEVEL_TYPE_COMPACT:
      return writeCompact(tiles, context, out, message);
    default:
      return writeWide(tiles, context, out, message);
  }
}
