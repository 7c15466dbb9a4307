// Tile sheet 1: decorations on magenta.
#include <utility>
#include <vector>

#include "assets/generate/sheets.h"

namespace gen {
namespace {

// Draws the trees, plants, stones and wooden objects of one sheet, each helper working on clear
// canvases of its own. drawTiles1 lays the finished pictures on the sheet at fixed pixel positions
// and puts the background behind them last. The helpers share no changing state, only the two bark
// colours; whatever varies comes in as a colour, seed or flag.
const Rgba kBark = rgb(122, 80, 44), kBarkDark = rgb(74, 46, 24);

void trunk(Canvas& c, double x0, double y0, double x1, double y1) {
  // The trunk gets its own canvas so that the outline follows the trunk alone, not whatever c
  // already holds.
  Canvas t(c.width(), c.height());
  t.fill(box(x0, y0, x1, y1), kBark);
  t.fill(box(x1 - 2, y0, x1, y1), darker(kBark, 26));
  t.fill(box(x0 + 1, y0, x0 + 2, y1), lighter(kBark, 20));
  t.outline(kBarkDark, 1.0);
  c.over(t);
}

// A broad leafy tree two tiles square.
Canvas bigTree(Rgba leaves, Rgba rim, int seed) {
  Canvas c(32, 32);
  trunk(c, 13, 21, 19, 30);
  c.fill(box(11, 29, 21, 30), kBarkDark);
  // The crown must follow the trunk to hide its top: the lowest disc reaches y = 19 + 6 = 25, the
  // trunk starts at 21.
  foliage(c,
          disc({16, 13}, 10.5) | disc({8.5, 16}, 7) | disc({23.5, 16}, 7) | disc({16, 8}, 6.5) |
              disc({16, 19}, 6),
          leaves, rim, seed);
  return c;
}

// A pine one tile wide and two high.
Canvas pine() {
  Canvas c(16, 32);
  trunk(c, 6.5, 24, 9.5, 31);
  // Each tier starts above the foot of the one before (6 against 10, 12 against 17), so the union
  // has no gaps.
  const Shape tiers = polygon({{8, 1}, {13, 10}, {3, 10}}) | polygon({{8, 6}, {14.5, 17}, {1.5, 17}}) |
                      polygon({{8, 12}, {15.5, 25}, {0.5, 25}});
  foliage(c, tiers, rgb(40, 120, 72), rgb(18, 62, 36), 91);
  return c;
}

Canvas smallTree() {
  Canvas c(16, 16);
  trunk(c, 7, 10, 10, 15);
  foliage(c, disc({8, 6.5}, 5.5) | disc({5, 8.5}, 3.5) | disc({11, 8.5}, 3.5), rgb(80, 160, 64),
          rgb(30, 80, 30), 93);
  return c;
}

Canvas rock(bool big) {
  Canvas c(16, 16);
  // The small variant is three separate stones: the lower two centres are about 6.1 apart, but
  // their radii add up to only 5.5.
  const Shape s = big ? roundBox(2, 4, 14, 14, 4) | disc({7, 6}, 4)
                      : disc({5, 11}, 3) | disc({11, 12}, 2.5) | disc({9, 6}, 2);
  foliage(c, s, rgb(150, 150, 156), rgb(70, 70, 80), 95);
  return c;
}

Canvas flowerClump(Rgba petal) {
  Canvas c(16, 16);
  foliage(c, disc({8, 10}, 5) | disc({5, 12}, 3), rgb(70, 150, 60), rgb(30, 80, 30), 97);
  // Each flower is a 2 x 2 block, added after the foliage so that it gets no dark rim.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{5, 8}, {9, 7}, {11, 11}, {6, 12}}) {
    c.put(x, y, petal);
    c.put(x + 1, y, petal);
    c.put(x, y + 1, petal);
    c.put(x + 1, y + 1, lighter(petal, 40));
  }
  return c;
}

Canvas mushroom() {
  Canvas m(16, 16);
  m.fill(box(6, 9, 10, 14), rgb(240, 232, 214));
  // The cut at y = 9 flattens the cap's underside exactly where the stalk begins.
  m.fill(ellipse({8, 8}, 6, 4.5) - box(0, 9, 16, 16), rgb(214, 44, 40));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{5, 6}, {9, 5}, {11, 7}}) {
    m.put(x, y, kWhite);
    m.put(x + 1, y, kWhite);
  }
  m.outline(rgb(90, 30, 24), 1.0);
  return m;
}

Canvas sign() {
  Canvas s(16, 16);
  s.fill(box(7, 9, 9, 15), kBark);
  s.fill(box(2, 3, 14, 10), rgb(200, 150, 90));
  s.fill(box(4, 5, 12, 6) | box(4, 7, 10, 8), rgb(110, 70, 36));
  s.outline(kBarkDark, 1.0);
  return s;
}

Canvas stump() {
  Canvas s(16, 16);
  s.fill(box(4, 7, 12, 13) | ellipse({8, 13}, 4, 1.5), kBark);
  s.fill(ellipse({8, 7}, 4, 2), rgb(214, 170, 110));
  s.fill(ring({8, 7}, 1.8, 0.5), rgb(170, 120, 70));
  s.fill(box(10, 8, 12, 13), darker(kBark, 24));
  s.outline(kBarkDark, 1.0);
  return s;
}

Canvas barrel() {
  Canvas b(16, 16);
  b.fill(roundBox(3, 2, 13, 15, 3), rgb(168, 110, 58));
  // Hoops and seams cross the whole canvas, past the barrel's 3 to 13, so a plain fill would mark
  // the margin too.
  b.paintOver(box(0, 4, 16, 5) | box(0, 12, 16, 13), rgb(96, 96, 104));
  b.paintOver(box(5, 0, 6, 16) | box(10, 0, 11, 16), rgb(138, 88, 44));
  b.outline(kBarkDark, 1.0);
  return b;
}

Canvas grassTuft() {
  Canvas g(16, 16);
  // Blades fan out because tips are 2.5 apart and roots 2; odd ones stop lower, at y = 9 instead
  // of 6.
  for (int i = 0; i < 5; ++i)
    g.fill(segment({4.0 + i * 2, 14}, {3.0 + i * 2.5, 6.0 + (i % 2) * 3}, 0.6),
           i % 2 ? rgb(80, 160, 60) : rgb(120, 196, 84));
  g.outline(rgb(40, 96, 36), 1.0);
  return g;
}

Canvas log() {
  Canvas l(16, 16);
  l.fill(box(3, 7, 14, 13), kBark);
  l.fill(box(3, 7, 14, 8), lighter(kBark, 24));
  l.fill(box(3, 11, 14, 13), darker(kBark, 24));
  l.fill(ellipse({3, 10}, 2.5, 3.2), rgb(214, 170, 110));
  l.put(2, 9, rgb(170, 120, 70));
  l.fill(box(9, 5, 10, 7) | box(10, 4, 12, 5), rgb(70, 150, 60));
  l.outline(kBarkDark, 1.0);
  return l;
}

Canvas lantern() {
  Canvas l(16, 32);
  l.fill(box(7, 10, 9, 31), rgb(60, 60, 70));
  l.fill(box(5, 29, 11, 31), rgb(60, 60, 70));
  l.fill(box(5, 3, 11, 10), rgb(255, 224, 120));
  // The bars go over the glass and leave two panes, x from 5 to 7 and from 9 to 11.
  l.fill(box(5, 3, 11, 4) | box(5, 9, 11, 10) | box(7, 3, 9, 10), rgb(60, 60, 70));
  l.fill(polygon({{4, 3}, {8, 0}, {12, 3}}), rgb(60, 60, 70));
  l.outline(rgb(24, 24, 30), 1.0);
  return l;
}

}  // namespace

Canvas drawTiles1() {
  // Eight columns by four rows of 16-pixel tiles. Positions must agree with t1 in sheets.h: the
  // stump at (80, 16) is column 5, row 1.
  Canvas sheet(128, 64);
  sheet.over(bigTree(rgb(62, 146, 58), rgb(24, 70, 28), 101), 0, 0);
  sheet.over(pine(), 32, 0);
  sheet.over(smallTree(), 48, 0);
  sheet.over(rock(true), 64, 0);
  sheet.over(rock(false), 80, 0);
  sheet.over(flowerClump(rgb(240, 120, 180)), 96, 0);
  sheet.over(mushroom(), 112, 0);
  {
    Canvas b(16, 16);
    foliage(b, disc({6, 10}, 5) | disc({11, 9.5}, 4.5) | disc({8.5, 6}, 4.5), rgb(54, 136, 58),
            rgb(24, 70, 28), 103);
    sheet.over(b, 48, 16);
  }
  sheet.over(sign(), 64, 16);
  sheet.over(stump(), 80, 16);
  sheet.over(flowerClump(rgb(90, 140, 240)), 96, 16);
  sheet.over(grassTuft(), 112, 16);
  sheet.over(bigTree(rgb(214, 120, 40), rgb(110, 50, 16), 105), 0, 32);
  sheet.over(lantern(), 32, 32);
  sheet.over(barrel(), 48, 32);
  sheet.over(flowerClump(rgb(250, 220, 70)), 64, 32);
  sheet.over(log(), 80, 32);
  // This comes last because the pictures need a clear sheet beneath them; unused tiles end up
  // plain background.
  sheet.backfill(kMagenta);
  return sheet;
}

}  // namespace gen
