#pragma once
// The sample map shipped with the sample tile sheets.
#include "editor/formats/map_formats.h"

namespace gen {

// A village of 24 x 16 cells on three layers: ground on layer 0, walls, trunks and props on
// layer 1, roofs and tree crowns on layer 2; water, walls, fences, trunks and most props are
// solid. One group of type 1 covers the house. Tiles name their sheet positions, numbered for
// sheets of kSheetColumns tiles per row (sheets.h).
MapData sampleMap();

}  // namespace gen
