// Tile sheet 0: ground, water, paths, buildings.
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "assets/generate/sheets.h"

namespace gen {

// Paints into a scratch canvas first, so that the outline belongs to the leaves alone and whatever
// t already holds stays untouched until the finished shape is laid over it.
void foliage(Canvas& t, const Shape& s, Rgba base, Rgba outlineColour, int seed) {
  Canvas f(t.width(), t.height());
  f.fill(s, [&](int x, int y) {
    const double cx = x + 0.5, cy = y + 0.5;
    // The shape is probed two pixels further down and right, then two pixels up and left. A pixel
    // that leaves the shape on the first probe lies on the shaded rim, on the second on the lit
    // rim. Where a shape is so thin that both probes leave it, shade wins because it is tested
    // first.
    if (!s(cx + 2, cy + 2)) return darker(base, 28);
    if (!s(cx - 2, cy - 2)) return lighter(base, 30);
    // One random number picks among three tones inside the rims: below 0.18 dark, from there to
    // 0.26 light, otherwise the base colour.
    const double n = random01(x, y, seed);
    return n < 0.18 ? darker(base, 18) : n < 0.26 ? lighter(base, 18) : base;
  });
  f.outline(outlineColour, 1.0);
  t.over(f);
}

namespace {

using TilePainter = std::function<void(Canvas&)>;

// A speckled surface in three tones. The two shares are fractions of the range 0 to 1, so their
// sum must stay below 1 for the base colour to appear.
struct Texture {
  Rgba base, dark, light;
  double darkShare, lightShare;
  int seed;
  Rgba at(int x, int y) const {
    // The number depends on position and seed alone, so a pixel gets the same tone each time it is
    // asked for. For kGrass, 0.05 gives dark, 0.15 gives light because it is below 0.12 + 0.08,
    // and 0.5 gives base.
    const double n = random01(x, y, seed);
    if (n < darkShare) return dark;
    if (n < darkShare + lightShare) return light;
    return base;
  }
};

const Texture kGrass{rgb(98, 170, 66), rgb(82, 150, 54), rgb(118, 188, 80), 0.12, 0.08, 11};
const Texture kWater{rgb(62, 126, 206), rgb(54, 114, 192), rgb(76, 140, 216), 0.06, 0.05, 12};
const Texture kSand{rgb(232, 208, 150), rgb(214, 188, 128), rgb(244, 224, 172), 0.12, 0.1, 13};
const Texture kDirt{rgb(150, 106, 64), rgb(130, 90, 52), rgb(170, 124, 78), 0.16, 0.1, 14};
const Texture kPath{rgb(202, 168, 116), rgb(180, 146, 98), rgb(218, 188, 140), 0.1, 0.08, 15};

// Covers the whole tile, so it has to run before any detail is drawn. The seed varies the speckle
// without changing the colours.
void texture(Canvas& t, const Texture& tex, int seed = 0) {
  // Multiplying by 31 keeps textures with neighbouring seeds apart as long as the offset stays
  // below 31: kGrass with offset 7 uses 348, while kWater starts at 372.
  const Texture shifted{tex.base, tex.dark, tex.light, tex.darkShare, tex.lightShare, tex.seed * 31 + seed};
  t.fill(box(0, 0, kTile, kTile), [&](int x, int y) { return shifted.at(x, y); });
}

// Small "v" shaped tufts of darker blades.
void tufts(Canvas& t, int count, int seed, Rgba c = rgb(66, 132, 46)) {
  // x falls in 1 to 12 and y in 1 to 13. A tuft reaches two pixels right and one down, so it ends
  // at 14 at most and is not cut off at the edge of a 16-pixel tile.
  for (int i = 0; i < count; ++i) {
    const int x = 1 + static_cast<int>(hash(i, 1, seed) % 12),
              y = 1 + static_cast<int>(hash(i, 2, seed) % 13);
    t.put(x, y, c);
    t.put(x + 2, y, c);
    t.put(x + 1, y + 1, c);
  }
}

// A tuftCount of 0 leaves plain speckle, which bush and tallGrass use as a background for their
// own drawing.
void grass(Canvas& t, int seed = 0, int tuftCount = 2) {
  texture(t, kGrass, seed);
  tufts(t, tuftCount, 100 + seed);
}

// Short light wave strokes on a fixed pattern, so neighbouring water tiles agree.
void water(Canvas& t, int seed = 0) {
  texture(t, kWater, seed);
  const Rgba crest = rgb(134, 184, 238);
  // Each entry is a stroke's left end, its row and its length. The first lights x 2 to 4 on row 3
  // and puts a darker pixel under both ends, at (2, 4) and (4, 4). The seed does not move the
  // strokes; it changes only the speckle beneath them.
  for (const auto& [x, y, n] :
       std::vector<std::array<int, 3>>{{2, 3, 3}, {10, 5, 4}, {5, 10, 3}, {12, 12, 3}}) {
    for (int i = 0; i < n; ++i) t.put(x + i, y, crest);
    t.put(x, y + 1, darker(kWater.base, 10));
    t.put(x + n - 1, y + 1, darker(kWater.base, 10));
  }
}

// Grass on land, water elsewhere; `isWater` is asked in tile pixels. A sandy bank on the land
// side and a light foam line on the water side mark the shore.
void shore(Canvas& t, const std::function<bool(int, int)>& isWater) {
  // Both surfaces are painted in full, then each pixel is taken from one of them. The water keeps
  // seed 0, the same as the plain water tile, so the two match when placed side by side.
  Canvas g(kTile, kTile), w(kTile, kTile);
  grass(g, 7, 1);
  water(w);
  for (int y = 0; y < kTile; ++y) {
    for (int x = 0; x < kTile; ++x) {
      const bool wet = isWater(x, y);
      bool edge = false;
      for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        // Neighbours beyond the tile are skipped, so no bank or foam line is drawn along the
        // tile's border just because the tile ends there. The shoreline therefore runs on into the
        // next tile.
        if (nx < 0 || ny < 0 || nx >= kTile || ny >= kTile) continue;
        edge = edge || isWater(nx, ny) != wet;
      }
      if (wet) {
        t.put(x, y, edge ? rgb(168, 212, 244) : w.at(x, y));
      } else {
        t.put(x, y, edge ? rgb(176, 150, 92) : g.at(x, y));
      }
    }
  }
}

// Which sides of a pond tile are land. A pond's border cells carry five pixels of grass on
// their land sides, so a pond is drawn with these around plain water.
enum Side { kNorth = 1, kEast = 2, kSouth = 4, kWest = 8 };

// Only the case with land to the north and west is worked out; the other sides are mirrored onto
// it first. With kEast, x = 12 becomes 3 and is land, being below 5. Opposite sides cannot be
// combined, because a single mirroring serves each axis; pass one side or two adjacent ones.
bool pondWater(int landSides, int x, int y) {
  if (landSides & kEast) x = kTile - 1 - x;
  if (landSides & kSouth) y = kTile - 1 - y;
  const bool landX = (landSides & (kEast | kWest)) != 0, landY = (landSides & (kNorth | kSouth)) != 0;
  if (landX && x < 5) return false;
  if (landY && y < 5) return false;
  // Rounds the pond's corner with an arc of radius 6 around (11, 11), which meets the straight
  // banks at 5. Pixel (5, 5) is about 7.8 from the centre and stays land; (6, 7) is about 5.7 away
  // and is water.
  if (landX && landY && x < 11 && y < 11) return std::hypot(x + 0.5 - 11, y + 0.5 - 11) <= 6.0;
  return true;
}

// Water with land only in one corner, where two shore edges meet on the inside of a bend.
bool pondInnerWater(int corner, int x, int y) {
  // The same mirroring as in pondWater, so the corner is handled as if it were the north-west one.
  if (corner & kEast) x = kTile - 1 - x;
  if (corner & kSouth) y = kTile - 1 - y;
  if (x >= 5 || y >= 5) return true;
  // Land fills five pixels along both tile edges, which lines it up with the five-pixel banks of
  // the adjoining pond tiles, and is rounded in between. Pixel (3, 4) is about 2.9 from (2, 2) and
  // is land; (4, 4) is about 3.5 away and is water.
  return x >= 2 && y >= 2 && std::hypot(x + 0.5 - 2, y + 0.5 - 2) > 3.0;
}

// A path one cell wide whose band runs out of the tile on the `exits` sides.
bool onPath(int exits, int x, int y) {
  // The band covers pixels 3 to 12 on each axis. The middle square belongs to the path whatever
  // the exits are, and each exit extends it to that edge; a side without an exit keeps three
  // pixels of grass.
  const bool midX = x >= 3 && x < 13, midY = y >= 3 && y < 13;
  bool on = (midX && midY) || ((exits & kNorth) && midX && y < 13) || ((exits & kSouth) && midX && y >= 3) ||
            ((exits & kWest) && midY && x < 13) || ((exits & kEast) && midY && x >= 3);
  // Round the outer corner of a bend.
  const bool bendNW = (exits == (kNorth | kWest)), bendNE = (exits == (kNorth | kEast));
  // The comparisons are exact, so rounding applies only when the path has just two adjacent exits.
  // Straight pieces, the three-way piece and the crossing keep their square shape.
  const bool bendSW = (exits == (kSouth | kWest)), bendSE = (exits == (kSouth | kEast));
  // Tests the quadrant lying away from both exits, against a circle of radius 4. For a north-west
  // bend around (9, 9), pixel (12, 12) is about 4.9 away and is cut off, while (11, 11) is about
  // 3.5 away and stays.
  auto outside = [&](double cx, double cy, bool right, bool below) {
    const bool inCorner = (right ? x >= cx : x < cx) && (below ? y >= cy : y < cy);
    return inCorner && std::hypot(x + 0.5 - cx, y + 0.5 - cy) > 4.0;
  };
  if (bendNW && outside(9, 9, true, true)) on = false;
  if (bendNE && outside(7, 9, false, true)) on = false;
  if (bendSW && outside(9, 7, true, false)) on = false;
  if (bendSE && outside(7, 7, false, false)) on = false;
  return on;
}

// The exits value also seeds the speckle and the stones, so each path shape gets its own pattern.
void path(Canvas& t, int exits) {
  Canvas g(kTile, kTile), p(kTile, kTile);
  grass(g, 3, 1);
  texture(p, kPath, exits);
  // The stones go onto the full path surface before the band is cut out, so the border colour
  // chosen below replaces any stone pixel that lands on the rim.
  for (int i = 0; i < 3; ++i) {
    const int x = 4 + static_cast<int>(hash(i, exits, 5) % 8),
              y = 4 + static_cast<int>(hash(i, exits, 6) % 8);
    p.put(x, y, rgb(158, 128, 90));
    p.put(x + 1, y, rgb(232, 210, 170));
  }
  for (int y = 0; y < kTile; ++y) {
    for (int x = 0; x < kTile; ++x) {
      if (!onPath(exits, x, y)) {
        t.put(x, y, g.at(x, y));
        continue;
      }
      bool edge = false;
      for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        // As in shore, the tile's own border is not an edge, so the dark rim stays open at the
        // exits and the bands of neighbouring tiles join. The rim lies inside the band and does
        // not widen it.
        if (nx < 0 || ny < 0 || nx >= kTile || ny >= kTile) continue;
        edge = edge || !onPath(exits, nx, ny);
      }
      t.put(x, y, edge ? rgb(160, 126, 82) : p.at(x, y));
    }
  }
}

void flowers(Canvas& t, Rgba petal, Rgba centre, int seed) {
  grass(t, seed, 1);
  // Centres fall in 2 to 12, so the petals stay within 1 to 13. Flowers may overlap, in which case
  // the later one covers the earlier.
  for (int i = 0; i < 5; ++i) {
    const int x = 2 + static_cast<int>(hash(i, 7, seed) % 11),
              y = 2 + static_cast<int>(hash(i, 8, seed) % 11);
    t.put(x, y - 1, petal);
    t.put(x - 1, y, petal);
    t.put(x + 1, y, petal);
    t.put(x, y + 1, petal);
    t.put(x, y, centre);
  }
}

void bush(Canvas& t) {
  grass(t, 9, 0);
  foliage(t, disc({6, 9}, 5) | disc({11, 8}, 4.5) | disc({8, 5.5}, 4), rgb(54, 136, 58), rgb(28, 74, 32), 21);
}

void tallGrass(Canvas& t) {
  grass(t, 5, 0);
  // Blades in two staggered rows, dark with a sunlit tip.
  for (int i = 0; i < 14; ++i) {
    // Stepping by 5 modulo 16 gives the seven blades of a row distinct columns: 0, 5, 10, 15, 4,
    // 9, 14 in the back row. The front row starts at 5. A blade's foot is up to one pixel higher
    // than its row, and it grows upwards for three or four pixels, the last being the tip.
    const int x = (i * 5 + (i / 7) * 2) % 16, y = (i < 7 ? 7 : 14) - static_cast<int>(hash(i, 4, 17) % 2);
    const int len = 3 + static_cast<int>(hash(i, 5, 17) % 2);
    for (int k = 0; k < len; ++k) t.put(x, y - k, k == len - 1 ? rgb(150, 212, 104) : rgb(56, 118, 38));
  }
}

void lilyPad(Canvas& t) {
  water(t, 3);
  Canvas pad(kTile, kTile);
  // The polygon takes a wedge out of the disc from its centre to the right, which gives the pad
  // its notch. The two blossom pixels follow the outline so that they stay on top of it.
  pad.fill(disc({7, 8}, 4.5) - polygon({{7, 8}, {12, 5}, {12, 8}}), rgb(70, 160, 70));
  pad.outline(rgb(30, 90, 40), 1.0);
  pad.put(10, 11, rgb(250, 180, 210));
  pad.put(11, 11, rgb(250, 230, 240));
  t.over(pad);
}

void waterRipple(Canvas& t) {
  // Uses the bare texture instead of water, so no wave strokes run across the rings.
  texture(t, kWater, 4);
  t.fill(ring({8, 8}, 5.5, 0.6) | ring({8, 8}, 2.5, 0.6), rgb(134, 184, 238));
}

void waterSparkle(Canvas& t) {
  water(t, 5);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{4, 7}, {11, 2}, {10, 10}}) {
    t.put(x, y, kWhite);
    t.put(x - 1, y, rgb(200, 230, 255));
    t.put(x + 1, y, rgb(200, 230, 255));
    t.put(x, y - 1, rgb(200, 230, 255));
    t.put(x, y + 1, rgb(200, 230, 255));
  }
}

void pebbles(Canvas& t, const Texture& ground, int seed, int count) {
  texture(t, ground, seed);
  for (int i = 0; i < count; ++i) {
    // Stones are two pixels square with their lower row darkened. Starting at 13 at most, they end
    // at 14.
    const int x = 1 + static_cast<int>(hash(i, 9, seed) % 13),
              y = 1 + static_cast<int>(hash(i, 10, seed) % 13);
    const Rgba stone = i % 2 ? rgb(160, 158, 150) : rgb(190, 186, 176);
    t.put(x, y, stone);
    t.put(x + 1, y, stone);
    t.put(x, y + 1, darker(stone, 40));
    t.put(x + 1, y + 1, darker(stone, 40));
  }
}

// Bricks three pixels high on one-pixel mortar, every other course shifted by half a brick.
void brick(Canvas& t) {
  const Rgba mortar = rgb(206, 196, 180);
  for (int y = 0; y < kTile; ++y) {
    for (int x = 0; x < kTile; ++x) {
      // A brick and its mortar take 8 by 4 pixels, which divides a 16-pixel tile evenly, and the
      // shift repeats every two courses, so the joints continue across tile borders. In course 0
      // the upright joints are at x 7 and 15, in course 1 at 3 and 11.
      const int course = y / 4, shift = course % 2 ? 4 : 0;
      const int bx = (x + shift) % 8;
      if (y % 4 == 3 || bx == 7) {
        t.put(x, y, mortar);
        continue;
      }
      // Hashing the brick's own column and course, not the pixel, gives the whole brick one
      // colour.
      const int brickId = static_cast<int>(hash((x + shift) / 8, course, 31) % 3);
      Rgba c = brickId == 0 ? rgb(178, 70, 50) : brickId == 1 ? rgb(164, 62, 46) : rgb(190, 82, 58);
      if (y % 4 == 0) c = lighter(c, 22);
      t.put(x, y, c);
    }
  }
}

void brickWindow(Canvas& t) {
  brick(t);
  // Painted from back to front: frame, glass, reflection, glazing bars, sill. The bars must follow
  // the glass, which would otherwise cover them.
  t.fill(box(3, 3, 13, 13), rgb(236, 232, 220));
  t.fill(box(4, 4, 12, 12), rgb(112, 170, 220));
  t.fill(box(4, 4, 7, 6), rgb(190, 224, 250));
  t.fill(box(7, 4, 9, 12) | box(4, 7, 12, 9), rgb(236, 232, 220));
  t.fill(box(2, 13, 14, 15), rgb(180, 176, 166));
}

void brickDoor(Canvas& t) {
  brick(t);
  // The box runs well past the bottom of the tile, so only its upper corners are rounded within
  // view and the door stands straight on the lower edge. The inner box is one pixel smaller and
  // leaves the dark frame visible.
  const Shape door = roundBox(3, 2, 13, 24, 5);
  t.fill(door, rgb(60, 40, 26));
  t.fill(roundBox(4, 3, 12, 24, 4), rgb(132, 84, 44));
  t.fill(box(6, 4, 7, 16) | box(9, 4, 10, 16), rgb(110, 68, 34));
  t.put(10, 10, rgb(240, 210, 90));
  t.put(10, 11, rgb(170, 140, 40));
}

// The coping along the top of a free-standing wall, `depth` pixels deep: lit on its top row,
// shadowed on its bottom one.
void coping(Canvas& t, int depth, Rgba stone, Rgba lit, Rgba shadow) {
  // The shadow is drawn last, so a depth of 1 would show only shadow; use at least 2 to keep the
  // lit row.
  t.fill(box(0, 0, kTile, depth), stone);
  t.fill(box(0, 0, kTile, 1), lit);
  t.fill(box(0, depth - 1, kTile, depth), shadow);
}

// A free-standing wall: bricks under a light coping stone.
void brickTop(Canvas& t) {
  brick(t);
  // Four pixels is exactly one course with its mortar, so the wall below begins with the lit top
  // of a full brick.
  coping(t, 4, rgb(196, 192, 186), rgb(226, 224, 220), rgb(120, 116, 110));
}

void stoneWall(Canvas& t) {
  const Rgba joint = rgb(96, 96, 106);
  for (int y = 0; y < kTile; ++y) {
    for (int x = 0; x < kTile; ++x) {
      // Stones lie on a grid of 10 by 8 pixels, with the lower row shifted by 5. Row 7 of each
      // course and column 9 of each stone are joints, which leaves 9 by 7 pixels of stone.
      const int row = y / 8, shift = row % 2 ? 5 : 0, bx = (x + shift) % 10, by = y % 8;
      if (by == 7 || bx == 9 || (x + shift) % 10 == 9) {
        t.put(x, y, joint);
        continue;
      }
      const int id = static_cast<int>(hash((x + shift) / 10, row, 41) % 3);
      Rgba c = id == 0 ? rgb(150, 150, 158) : id == 1 ? rgb(138, 138, 148) : rgb(162, 160, 166);
      // The adjustments add up in order: lit top and left edges, shaded bottom row, then random
      // pitting over either of them.
      if (by == 0 || bx == 0) c = lighter(c, 26);
      if (by == 6) c = darker(c, 20);
      if (random01(x, y, 43) < 0.1) c = darker(c, 14);
      t.put(x, y, c);
    }
  }
}

void stoneWallTop(Canvas& t) {
  stoneWall(t);
  coping(t, 5, rgb(178, 178, 184), rgb(210, 210, 216), rgb(86, 86, 96));
}

void flagstones(Canvas& t) {
  const Rgba joint = rgb(120, 112, 100);
  // The joint colour goes down first. Each stone is then filled one pixel short on its right and
  // lower sides, so the joints are simply what remains uncovered.
  t.fill(box(0, 0, kTile, kTile), joint);
  const std::vector<std::array<int, 4>> stones = {
      {0, 0, 9, 6}, {10, 0, 16, 8}, {0, 7, 5, 16}, {6, 7, 9, 16}, {10, 9, 16, 16}};
  for (std::size_t i = 0; i < stones.size(); ++i) {
    const auto& s = stones[i];
    const Rgba c = i % 2 ? rgb(196, 186, 168) : rgb(184, 174, 154);
    t.fill(box(s[0], s[1], s[2] - 1, s[3] - 1), [&](int x, int y) {
      return random01(x, y, 47) < 0.12 ? darker(c, 12) : (x == s[0] || y == s[1]) ? lighter(c, 16) : c;
    });
  }
}

void cobbles(Canvas& t) {
  t.fill(box(0, 0, kTile, kTile), rgb(98, 94, 90));
  for (int row = 0; row < 4; ++row) {
    // Starting at -1 supplies the half cobble at the left edge of the shifted rows, whose centre
    // is at x 0; column 3 gives the matching half at x 16. The highlights then get negative x
    // values, so this relies on put accepting positions outside the canvas.
    for (int col = -1; col < 4; ++col) {
      const double cx = col * 4 + (row % 2 ? 2 : 0) + 2, cy = row * 4 + 2;
      const int id = static_cast<int>(hash(col + 1, row, 53) % 3);
      const Rgba c = id == 0 ? rgb(164, 160, 152) : id == 1 ? rgb(148, 144, 138) : rgb(176, 170, 160);
      t.fill(roundBox(cx - 1.6, cy - 1.6, cx + 1.6, cy + 1.6, 1.2), c);
      t.put(static_cast<int>(cx - 1), static_cast<int>(cy - 1), lighter(c, 30));
    }
  }
}

void planks(Canvas& t, bool vertical) {
  for (int y = 0; y < kTile; ++y) {
    for (int x = 0; x < kTile; ++x) {
      // Working in along and across lets one loop draw both directions. A board is three pixels of
      // wood and a one-pixel gap, and the end joints alternate between 4 and 11 so that they do
      // not line up.
      const int along = vertical ? y : x, across = vertical ? x : y;
      const int board = across / 4, pos = across % 4;
      const int seam = (board % 2 ? 11 : 4);
      Rgba c = board % 2 ? rgb(176, 124, 72) : rgb(164, 112, 64);
      if (pos == 3 || (along == seam && pos < 3))
        c = rgb(104, 68, 38);
      else if (pos == 0)
        c = lighter(c, 18);
      else if (random01(along / 3, across, 59) < 0.25)
        c = darker(c, 14);
      t.put(x, y, c);
    }
  }
}

void bridge(Canvas& t, bool vertical) {
  water(t, 6);
  Canvas deck(kTile, kTile);
  // The boards lie at right angles to the bridge, hence the negation. planks fills a whole tile,
  // so the deck is drawn apart and only its middle twelve pixels are copied, leaving two pixels of
  // water on both sides.
  planks(deck, !vertical);
  Canvas cut(kTile, kTile);
  cut.fill(vertical ? box(2, 0, 14, kTile) : box(0, 2, kTile, 14),
           [&](int x, int y) { return deck.at(x, y); });
  const Rgba rail = rgb(86, 56, 30);
  cut.fill(
      vertical ? box(2, 0, 3, kTile) | box(13, 0, 14, kTile) : box(0, 2, kTile, 3) | box(0, 13, kTile, 14),
      rail);
  t.over(cut);
}

// Clay shingles in overlapping rows of scallops; `ridge` adds the ridge tiles along the top,
// `left` and `right` the barge boards along a gable end, `eaves` the shadowed lower edge.
void roof(Canvas& t, bool ridge, bool left, bool right, bool eaves) {
  for (int y = 0; y < kTile; ++y) {
    for (int x = 0; x < kTile; ++x) {
      const int row = y / 4, shift = row % 2 ? 2 : 0;
      const int sx = (x + shift) % 4, sy = y % 4;
      Rgba c = rgb(196, 66, 52);
      // The order of the tests shapes the scallops. Row 3 is all shadow and row 2 only at its two
      // outer pixels, which rounds the lower edge; the left side is then shaded, and the top row
      // is lit where neither applied.
      if (sy == 3 || (sy == 2 && (sx == 0 || sx == 3)))
        c = rgb(128, 38, 32);
      else if (sx == 0)
        c = rgb(164, 50, 42);
      else if (sy == 0)
        c = rgb(220, 96, 76);
      t.put(x, y, c);
    }
  }
  // The trims are layered: the ridge hides the first row of shingles, the barge boards cover the
  // ridge's ends, and the eaves cover the feet of the boards.
  if (ridge) {
    t.fill(box(0, 0, kTile, 4), rgb(150, 46, 38));
    t.fill(box(0, 0, kTile, 1), rgb(206, 92, 74));
    for (int x = 1; x < kTile; x += 4) t.put(x, 2, rgb(112, 32, 28));
  }
  const Rgba board = rgb(110, 72, 40), boardLight = rgb(150, 104, 62);
  if (left) {
    t.fill(box(0, 0, 3, kTile), board);
    t.fill(box(1, 0, 2, kTile), boardLight);
  }
  if (right) {
    t.fill(box(13, 0, 16, kTile), board);
    t.fill(box(14, 0, 15, kTile), boardLight);
  }
  if (eaves) {
    t.fill(box(0, 13, kTile, 16), rgb(96, 62, 36));
    t.fill(box(0, 13, kTile, 14), rgb(140, 96, 56));
  }
}

void hedge(Canvas& t) {
  // The shape fills the tile, so foliage puts its light and dark rims along the tile's own
  // borders.
  foliage(t, box(0, 0, kTile, kTile), rgb(46, 118, 50), rgb(26, 70, 30), 61);
  for (int i = 0; i < 7; ++i) {
    const int x = static_cast<int>(hash(i, 1, 63) % 15), y = static_cast<int>(hash(i, 2, 63) % 15);
    t.put(x, y, rgb(28, 80, 34));
    t.put(x + 1, y, rgb(86, 160, 76));
  }
}

void crate(Canvas& t) {
  // Drawn apart from the ground so that the outline follows the crate.
  Canvas c(kTile, kTile);
  c.fill(box(1, 2, 15, 15), rgb(176, 122, 64));
  c.fill(box(1, 2, 15, 4) | box(1, 13, 15, 15) | box(1, 2, 3, 15) | box(13, 2, 15, 15), rgb(132, 86, 42));
  c.fill(segment({3, 4}, {13, 13}, 0.8) | segment({13, 4}, {3, 13}, 0.8), rgb(132, 86, 42));
  c.outline(rgb(70, 44, 22), 1.0);
  t.over(c);
}

// Fences are overlays: clear around the wood, for a layer above the ground. Rails run
// across the tile, or down it when `vertical`.
void fence(Canvas& t, bool rails, bool vertical = false) {
  // A separate canvas lets the outline go around rails and post together. Nothing is painted
  // behind them, so the rest of the tile stays clear until buildSheet fills it.
  Canvas f(kTile, kTile);
  const Rgba wood = rgb(196, 150, 96);
  if (rails && !vertical) {
    f.fill(box(0, 5, kTile, 7) | box(0, 10, kTile, 12), wood);
    f.fill(box(0, 5, kTile, 6) | box(0, 10, kTile, 11), lighter(wood, 24));
  }
  if (rails && vertical) {
    f.fill(box(7, 0, 9, kTile), wood);
    f.fill(box(7, 0, 8, kTile), lighter(wood, 24));
  }
  // The post is drawn over the rails and appears in each variant; without rails, vertical has no
  // effect.
  f.fill(box(6, 2, 10, 15), wood);
  f.fill(box(7, 2, 8, 15), lighter(wood, 30));
  f.fill(box(6, 2, 10, 3), lighter(wood, 40));
  f.outline(rgb(92, 60, 32), 1.0);
  t.over(f);
}

void darkGrass(Canvas& t) {
  const Texture dark{rgb(70, 140, 56), rgb(56, 120, 46), rgb(88, 156, 66), 0.16, 0.1, 71};
  texture(t, dark);
  tufts(t, 3, 72, rgb(46, 104, 38));
}

void magenta(Canvas& t) { t.fill(box(0, 0, kTile, kTile), kMagenta); }

// A painter's place in rows is its tile's position in the sheet, and the sample map refers to
// tiles by that position. Moving an entry changes what existing maps show. A row must not hold
// more than kSheetColumns painters; a shorter one leaves magenta at its end.
Canvas buildSheet(const std::vector<std::vector<TilePainter>>& rows) {
  Canvas sheet(kSheetColumns * kTile, static_cast<int>(rows.size()) * kTile);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      // Each painter gets a fresh, clear canvas, because some of them, such as fence, cover only
      // part of the tile.
      Canvas t(kTile, kTile);
      rows[r][c](t);
      sheet.over(t, static_cast<int>(c) * kTile, static_cast<int>(r) * kTile);
    }
  }
  // Comes after all tiles are in place, so that magenta fills what they left clear.
  sheet.backfill(kMagenta);
  return sheet;
}

}  // namespace

Canvas drawTiles0() {
  // These helpers return painters that buildSheet runs later, after the helper's own arguments are
  // gone, so the values are captured by copy.
  auto pond = [](int land) {
    return [land](Canvas& t) { shore(t, [land](int x, int y) { return pondWater(land, x, y); }); };
  };
  auto inner = [](int corner) {
    return [corner](Canvas& t) { shore(t, [corner](int x, int y) { return pondInnerWater(corner, x, y); }); };
  };
  auto pathTile = [](int exits) { return [exits](Canvas& t) { path(t, exits); }; };
  auto roofTile = [](bool ridge, bool l, bool r, bool eaves) {
    return [=](Canvas& t) { roof(t, ridge, l, r, eaves); };
  };
  return buildSheet({
      {[](Canvas& t) { grass(t, 0, 2); }, [](Canvas& t) { grass(t, 1, 5); },
       [](Canvas& t) {
         grass(t, 2, 0);
         // Six bright single pixels in place of tufts; they may fall anywhere in the tile, its
         // borders included.
         for (int i = 0; i < 6; ++i) {
           t.put(static_cast<int>(hash(i, 5, 81) % 16), static_cast<int>(hash(i, 6, 81) % 16),
                 rgb(150, 206, 104));
         }
       },
       [](Canvas& t) { flowers(t, rgb(230, 60, 60), rgb(255, 230, 120), 3); },
       [](Canvas& t) { flowers(t, rgb(250, 220, 60), rgb(200, 120, 30), 4); }, bush, tallGrass, magenta},
      {pond(kNorth | kWest), pond(kNorth), pond(kNorth | kEast), [](Canvas& t) { water(t); }, waterRipple,
       lilyPad, [](Canvas& t) { texture(t, kSand); }, [](Canvas& t) { pebbles(t, kSand, 1, 4); }},
      {pond(kWest), waterSparkle, pond(kEast), inner(kNorth | kWest), inner(kNorth | kEast),
       [](Canvas& t) { texture(t, kDirt); }, [](Canvas& t) { pebbles(t, kDirt, 2, 5); }, magenta},
      {pond(kSouth | kWest), pond(kSouth), pond(kSouth | kEast), inner(kSouth | kWest), inner(kSouth | kEast),
       darkGrass, hedge, crate},
      {pathTile(kEast | kWest), pathTile(kNorth | kSouth), pathTile(kNorth | kWest), pathTile(kNorth | kEast),
       pathTile(kSouth | kWest), pathTile(kSouth | kEast), pathTile(kNorth | kEast | kWest),
       pathTile(kNorth | kEast | kSouth | kWest)},
      {brick, brickWindow, brickDoor, brickTop, stoneWall, stoneWallTop, flagstones, cobbles},
      {roofTile(true, true, false, false), roofTile(true, false, false, false),
       roofTile(true, false, true, false), [](Canvas& t) { planks(t, false); },
       [](Canvas& t) { planks(t, true); }, [](Canvas& t) { fence(t, true); },
       [](Canvas& t) { fence(t, false); }, [](Canvas& t) { fence(t, true, true); }},
      {roofTile(false, true, false, true), roofTile(false, false, false, true),
       roofTile(false, false, true, true), [](Canvas& t) { bridge(t, false); },
       [](Canvas& t) { bridge(t, true); },
       [](Canvas& t) { flowers(t, rgb(240, 240, 250), rgb(250, 210, 60), 6); },
       [](Canvas& t) { flowers(t, rgb(150, 110, 240), rgb(250, 240, 140), 8); }, magenta},
  });
}

}  // namespace gen
