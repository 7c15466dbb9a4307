#include "assets/generate/sample_map.h"

#include <cstdint>
#include <utility>

#include "assets/generate/sheets.h"

namespace gen {
namespace {

constexpr int kMapW = 24, kMapH = 16, kMapLayers = 3;

struct SampleMap {
  MapData map{TileGrid(kMapW, kMapH, kMapLayers), {}};
  // A tile on `layer` of cell (x, y); the cell stays solid if it was.
  void place(int layer, int x, int y, TileRef t) {
    MapTile& record = map.tiles.at(x, y, layer);
    record = makeTile(t.x + t.y * kSheetColumns, t.sheet, record.solid, t.x, t.y);
  }
  // The cell's solid flag is kept on layer 0.
  void block(int x, int y) { map.tiles.at(x, y, 0).solid = 1; }
};

}  // namespace

MapData sampleMap() {
  SampleMap m;
  // Ground: grass with a few variations and flowers.
  for (int y = 0; y < kMapH; ++y) {
    for (int x = 0; x < kMapW; ++x) {
      const std::uint32_t h = hash(x, y, 201) % 20;
      m.place(0, x, y,
              h < 2    ? t0::grass2
              : h < 4  ? t0::grass3
              : h == 4 ? t0::flowersRed
              : h == 5 ? t0::flowersYellow
              : h == 6 ? t0::tallGrass
                       : t0::grass);
    }
  }

  // A pond in the lower left, wider at the bottom, so it has an inside bend.
  auto inPond = [](int x, int y) {
    return (x >= 2 && x <= 7 && y >= 10 && y <= 13) || (x >= 5 && x <= 10 && y >= 12 && y <= 14);
  };
  for (int y = 0; y < kMapH; ++y) {
    for (int x = 0; x < kMapW; ++x) {
      if (!inPond(x, y)) continue;
      const bool n = inPond(x, y - 1), s = inPond(x, y + 1), w = inPond(x - 1, y), e = inPond(x + 1, y);
      TileRef t = t0::water;
      if (!n && !w)
        t = t0::pondTL;
      else if (!n && !e)
        t = t0::pondTR;
      else if (!s && !w)
        t = t0::pondBL;
      else if (!s && !e)
        t = t0::pondBR;
      else if (!n)
        t = t0::pondT;
      else if (!s)
        t = t0::pondB;
      else if (!w)
        t = t0::pondL;
      else if (!e)
        t = t0::pondR;
      else if (!inPond(x - 1, y - 1))
        t = t0::innerTL;
      else if (!inPond(x + 1, y - 1))
        t = t0::innerTR;
      else if (!inPond(x - 1, y + 1))
        t = t0::innerBL;
      else if (!inPond(x + 1, y + 1))
        t = t0::innerBR;
      m.place(0, x, y, t);
      m.block(x, y);
    }
  }
  m.place(0, 4, 12, t0::lily);
  m.place(0, 3, 11, t0::ripple);
  m.place(0, 8, 13, t0::sparkle);

  // The house: brick walls with windows and a door on layer 1, its roof above on layer 2.
  constexpr int hx = 14, hy = 2, hw = 6;
  for (int i = 0; i < hw; ++i) {
    const bool l = i == 0, r = i == hw - 1;
    m.place(2, hx + i, hy, l ? t0::roofTL : r ? t0::roofTR : t0::roofRidge);
    m.place(2, hx + i, hy + 1, l ? t0::roofL : r ? t0::roofR : t0::roofMid);
    m.place(1, hx + i, hy + 2, (i == 1 || i == 4) ? t0::brickWindow : t0::brick);
    m.place(1, hx + i, hy + 3, i == 2 ? t0::brickDoor : t0::brick);
    for (int k = 0; k < 4; ++k) {
      if (!(i == 2 && k == 3)) m.block(hx + i, hy + k);
    }
  }
  // The house, roof and walls, is a group of type 1.
  m.map.groups.push_back(MapGroup{1, 0, hx, hy, hw, 4});
  // A garden wall running east from the house.
  for (int x = hx + hw; x < kMapW; ++x) {
    m.place(1, x, hy + 3, t0::brickTop);
    m.block(x, hy + 3);
  }

  // A path from the door down to a lane that crosses the map.
  const int doorX = hx + 2, laneY = 8;
  for (int y = hy + 4; y < laneY; ++y) m.place(0, doorX, y, t0::pathV);
  for (int x = 0; x < kMapW; ++x) m.place(0, x, laneY, x == doorX ? t0::pathT : t0::pathH);

  // A fenced vegetable patch south of the lane.
  for (int y = 11; y <= 13; ++y) {
    for (int x = 15; x <= 19; ++x) m.place(0, x, y, (x + y) % 2 ? t0::dirt : t0::dirtStones);
  }
  for (int x = 14; x <= 20; ++x) {
    const TileRef t = (x == 14 || x == 20) ? t0::fencePost : t0::fenceH;
    m.place(1, x, 10, t);
    m.block(x, 10);
    if (x == 17) continue;  // the gate
    m.place(1, x, 14, t);
    m.block(x, 14);
  }
  for (int y = 11; y <= 13; ++y) {
    m.place(1, 14, y, t0::fenceV);
    m.place(1, 20, y, t0::fenceV);
    m.block(14, y);
    m.block(20, y);
  }
  m.place(0, 17, 14, t0::pathV);
  m.place(0, 17, 15, t0::pathV);
  for (int x = 16; x <= 18; ++x) m.place(1, x, 12, t1::flowersPink);

  // Trees: trunks block the way on layer 1, their crowns hang over on layer 2.
  auto oak = [&m](int x, int y, bool autumn) {
    m.place(2, x, y, autumn ? t1::autumnTL : t1::oakTL);
    m.place(2, x + 1, y, autumn ? t1::autumnTR : t1::oakTR);
    m.place(1, x, y + 1, autumn ? t1::autumnBL : t1::oakBL);
    m.place(1, x + 1, y + 1, autumn ? t1::autumnBR : t1::oakBR);
    m.block(x, y + 1);
    m.block(x + 1, y + 1);
  };
  oak(1, 1, false);
  oak(5, 3, false);
  oak(10, 1, true);
  oak(21, 10, false);
  oak(11, 10, true);
  auto pine = [&m](int x, int y) {
    m.place(2, x, y, t1::pineTop);
    m.place(1, x, y + 1, t1::pineBottom);
    m.block(x, y + 1);
  };
  pine(8, 5);
  pine(22, 1);
  pine(0, 5);
  pine(21, 13);
  pine(1, 14);

  auto prop = [&m](int x, int y, TileRef t, bool blocks) {
    m.place(1, x, y, t);
    if (blocks) m.block(x, y);
  };
  prop(3, 6, t1::rockBig, true);
  prop(12, 6, t1::rocks, false);
  prop(10, 9, t1::sign, true);
  prop(19, 6, t1::barrel, true);
  prop(13, 5, t1::bush, true);
  prop(20, 6, t1::bush, true);
  prop(9, 11, t1::mushroom, false);
  prop(1, 9, t1::flowersBlue, false);
  prop(12, 14, t1::flowersBlue, false);
  prop(23, 7, t1::tuft, false);
  prop(6, 7, t1::tuft, false);
  prop(15, 7, t1::smallTree, true);
  prop(22, 15, t1::stump, true);
  prop(8, 0, t1::smallTree, true);
  m.place(1, doorX + 1, 7, t1::lanternBottom);
  m.place(2, doorX + 1, 6, t1::lanternTop);
  m.block(doorX + 1, 7);
  return std::move(m.map);
}

}  // namespace gen
