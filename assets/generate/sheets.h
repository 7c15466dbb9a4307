#pragma once
// The two sample tile sheets, kSheetColumns tiles of kTile pixels across, and the names of
// their tiles.
#include "assets/generate/canvas.h"

namespace gen {

constexpr int kTile = 16;
constexpr int kSheetColumns = 8;

// A tile by its position, (column, row) on `sheet`: the sample map refers to tiles by name.
struct TileRef {
  int x, y, sheet;
};

// sheet0.cpp: ground, water, paths, buildings.
namespace t0 {
constexpr TileRef grass{0, 0, 0}, grass2{1, 0, 0}, grass3{2, 0, 0}, flowersRed{3, 0, 0},
    flowersYellow{4, 0, 0}, bush{5, 0, 0}, tallGrass{6, 0, 0};
constexpr TileRef pondTL{0, 1, 0}, pondT{1, 1, 0}, pondTR{2, 1, 0}, water{3, 1, 0}, ripple{4, 1, 0},
    lily{5, 1, 0}, sand{6, 1, 0}, sandPebbles{7, 1, 0};
constexpr TileRef pondL{0, 2, 0}, sparkle{1, 2, 0}, pondR{2, 2, 0}, innerTL{3, 2, 0}, innerTR{4, 2, 0},
    dirt{5, 2, 0}, dirtStones{6, 2, 0};
constexpr TileRef pondBL{0, 3, 0}, pondB{1, 3, 0}, pondBR{2, 3, 0}, innerBL{3, 3, 0}, innerBR{4, 3, 0},
    darkGrass{5, 3, 0}, hedge{6, 3, 0}, crate{7, 3, 0};
constexpr TileRef pathH{0, 4, 0}, pathV{1, 4, 0}, pathNW{2, 4, 0}, pathNE{3, 4, 0}, pathSW{4, 4, 0},
    pathSE{5, 4, 0}, pathT{6, 4, 0}, pathCross{7, 4, 0};
constexpr TileRef brick{0, 5, 0}, brickWindow{1, 5, 0}, brickDoor{2, 5, 0}, brickTop{3, 5, 0},
    stoneWall{4, 5, 0}, stoneWallTop{5, 5, 0}, flagstones{6, 5, 0}, cobbles{7, 5, 0};
constexpr TileRef roofTL{0, 6, 0}, roofRidge{1, 6, 0}, roofTR{2, 6, 0}, planksH{3, 6, 0}, planksV{4, 6, 0},
    fenceH{5, 6, 0}, fencePost{6, 6, 0}, fenceV{7, 6, 0};
constexpr TileRef roofL{0, 7, 0}, roofMid{1, 7, 0}, roofR{2, 7, 0}, bridgeH{3, 7, 0}, bridgeV{4, 7, 0};
}  // namespace t0

// sheet1.cpp: decorations on magenta.
namespace t1 {
constexpr TileRef oakTL{0, 0, 1}, oakTR{1, 0, 1}, oakBL{0, 1, 1}, oakBR{1, 1, 1};
constexpr TileRef pineTop{2, 0, 1}, pineBottom{2, 1, 1}, smallTree{3, 0, 1}, rockBig{4, 0, 1}, rocks{5, 0, 1},
    flowersPink{6, 0, 1}, mushroom{7, 0, 1};
constexpr TileRef bush{3, 1, 1}, sign{4, 1, 1}, stump{5, 1, 1}, flowersBlue{6, 1, 1}, tuft{7, 1, 1};
constexpr TileRef autumnTL{0, 2, 1}, autumnTR{1, 2, 1}, autumnBL{0, 3, 1}, autumnBR{1, 3, 1};
constexpr TileRef lanternTop{2, 2, 1}, lanternBottom{2, 3, 1}, barrel{3, 2, 1}, flowersYellow{4, 2, 1},
    log{5, 2, 1};
}  // namespace t1

Canvas drawTiles0();
Canvas drawTiles1();

// Round leafy shapes: outlined, darker towards the lower right, lighter at the upper left.
// Both sheets use them.
void foliage(Canvas& t, const Shape& s, Rgba base, Rgba outlineColour, int seed);

}  // namespace gen
