#pragma once
// The recovery copy's file: the whole map exactly as the editor holds it, so that every
// format's map comes back as it was.
//
// Layout, little-endian:
//   8 bytes  magic "TLVRECOV"
//   4        version (kRecoveryVersion)
//   8        length of the whole file in bytes, this header and the check included
//   8        when the copy was taken, in seconds since 1970 (UTC)
//   4        map format (LEVEL_TYPE)
//   4        tiles per row of sheet 0 that the tile numbers were worked out with
//   4 x 3    width, height and layers of the grid (each at least 1)
//   4        number of groups
//   strings  the map's file, its name as the title shows it, the file last read or written
//            (each a 4-byte length and that many bytes)
//   1 + 40   that file's stamp: exists (0 or 1); device, inode, size, modified seconds and
//            nanoseconds (8 bytes each)
//   24 each  the groups: type, layer, x, y, width, height
//   8 each   the records, row by row, column by column, layer by layer: a record's eight
//            bytes as one little-endian value (see bitsOf in editor/tile_grid.h)
//   8        check: a hash of the header (everything before the records), continued over
//            the records (recoveryCheckStart, recoveryCheckContinue)
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/map_image.h"

inline constexpr uint32_t kRecoveryVersion = 1;

struct RecoveryCopy {
  MapImage map;
  int64_t takenAt = 0;  // seconds since 1970
};

// The file's bytes in `out` (replacing its contents). The grid may be a stored copy.
void encodeRecoveryCopy(const RecoveryCopy& copy, std::vector<uint8_t>& out);
// The same in parts, so that the records can be written from the grid's own storage a block
// at a time: the header (everything before the records) in `out`; the records' bytes, a block
// at a time, through visit(bytes, size) (the grid may be a stored copy read on another
// thread; `scratch` holds a block where the machine's byte order is not the file's); and the
// check, started on the header and continued over each block in order.
void encodeRecoveryHeader(const RecoveryCopy& copy, std::vector<uint8_t>& out);
void forEachRecordBlock(const TileGrid& grid, std::vector<uint8_t>& scratch,
                        const std::function<void(const uint8_t*, size_t)>& visit);
uint64_t recoveryCheckStart(const uint8_t* header, size_t size);
uint64_t recoveryCheckContinue(uint64_t check, const uint8_t* records, size_t size);
// False, with the reason as the end of a sentence ("it is cut short"), when the bytes are not
// a whole recovery copy this program can read: another kind of file, one cut short or with
// bytes after its end, one damaged, or one written by a newer version.
bool decodeRecoveryCopy(const uint8_t* data, size_t size, RecoveryCopy& copy,
                        std::string& reason);
