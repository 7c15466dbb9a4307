// The tool bar images, 64 x 64 each.
#include <cmath>

#include "assets/generate/images.h"

namespace gen {

namespace {

// Each tool picture is built from parts: a part is filled on its own canvas, given its dark
// rim and then laid over the picture, so later parts overlap earlier ones cleanly.
struct Part {
  Canvas canvas{64, 64};
  Part& fill(const Shape& s, Rgba c) {
    canvas.fill(s, c);
    return *this;
  }
  Part& detail(const Shape& s, Rgba c) {
    canvas.paintOver(s, c);
    return *this;
  }
  Part& rim(double radius = 2.0, Rgba c = kInk) {
    canvas.outline(c, radius);
    return *this;
  }
};

class Picture {
 public:
  Picture& add(const Part& p) {
    canvas_.over(p.canvas);
    return *this;
  }
  const Canvas& canvas() const { return canvas_; }

 private:
  Canvas canvas_{64, 64};
};

}  // namespace

Canvas drawPencil() {
  // Upright frame: u runs from the point (u = 0) to the eraser end, v across the pencil.
  const Frame f{{9, 55}, -45};
  const double hw = 7;
  Part p;
  p.fill(f.poly({{0, 0}, {14, -hw}, {14, hw}}), rgb(238, 200, 146))
      .fill(f.poly({{0, 0}, {5.5, -hw * 5.5 / 14}, {5.5, hw * 5.5 / 14}}), rgb(60, 60, 70))
      .fill(f.quad(14, -hw, 45, -2.4), rgb(255, 222, 90))
      .fill(f.quad(14, -2.4, 45, 2.4), rgb(248, 186, 28))
      .fill(f.quad(14, 2.4, 45, hw), rgb(214, 140, 16))
      .fill(f.quad(45, -hw, 51, hw), rgb(186, 190, 200))
      .fill(f.quad(51, -hw, 57, hw) | disc(f.at(57, 0), hw), rgb(236, 120, 140))
      .detail(segment(f.at(14, -hw), f.at(14, hw), 0.8) | segment(f.at(45, -hw), f.at(45, hw), 0.9) |
                  segment(f.at(48, -hw), f.at(48, hw), 0.6) | segment(f.at(51, -hw), f.at(51, hw), 0.9),
              kInk)
      .rim(2.2);
  return Picture().add(p).canvas();
}

Canvas drawClear() {
  Part trail;
  trail.fill(roundBox(6, 52, 34, 56, 2), rgb(176, 180, 190)).rim(1.2, rgb(120, 124, 134));
  // The eraser block lies tilted, the rubber end on the ground at its lower left.
  const Frame f{{34, 29}, -35};
  Part eraser;
  eraser.fill(f.quad(-21, -9, -3, 6), rgb(232, 84, 104))
      .fill(f.quad(-3, -9, 21, 6), rgb(226, 234, 248))
      .fill(f.quad(-21, 6, -3, 11), rgb(176, 48, 70))
      .fill(f.quad(-3, 6, 21, 11), rgb(150, 170, 204))
      .detail(segment(f.at(-3, -9), f.at(-3, 11), 1.0) | segment(f.at(-21, 6), f.at(21, 6), 0.8), kInk)
      .rim(2.2);
  return Picture().add(trail).add(eraser).canvas();
}

Canvas drawClone() {
  const Rgba wood = rgb(176, 106, 52), woodLight = rgb(214, 150, 88);
  Part imprint;
  imprint.fill(box(10, 54, 54, 58), rgb(90, 140, 220))
      .detail(box(14, 54, 18, 58) | box(24, 54, 28, 58) | box(34, 54, 38, 58) | box(44, 54, 48, 58),
              rgb(150, 190, 245))
      .rim(1.5);
  Part handle;
  handle.fill(ellipse({32, 13}, 10, 8.5), wood)
      .fill(polygon({{27, 18}, {37, 18}, {39, 33}, {25, 33}}), wood)
      .detail(ellipse({28.5, 10.5}, 3.5, 2.5), woodLight)
      .detail(box(28, 21, 30, 31), woodLight)
      .rim(2.2);
  Part base;
  base.fill(roundBox(12, 32, 52, 44, 3), rgb(184, 188, 198))
      .detail(box(15, 35, 49, 37), rgb(226, 228, 236))
      .fill(box(9, 44, 55, 50), rgb(72, 74, 86))
      .detail(segment({9, 44}, {55, 44}, 0.6), kInk)
      .rim(2.2);
  return Picture().add(imprint).add(handle).add(base).canvas();
}

Canvas drawFill() {
  // The bucket is described upright (opening at v = -12, bottom at v = 13) and tipped
  // clockwise onto its side, so the paint runs out of the opening on the right.
  const Frame f{{25, 30}, 115};
  const Rgba metal = rgb(190, 196, 208), metalDark = rgb(132, 140, 156), paint = rgb(40, 110, 225);
  Part bucket;
  bucket.fill(f.poly({{-14, -12}, {14, -12}, {11, 13}, {-11, 13}}) | f.ellipse(0, 13, 11, 4), metal)
      .detail(f.quad(4, -12, 14, 18), metalDark)
      .detail(f.quad(-9, -8, -5, 10), rgb(232, 236, 244))
      .rim(2.2);
  Part opening;
  opening.fill(f.ellipse(0, -12, 14, 5), kInk);
  Part inside;
  inside.fill(f.ellipse(0, -12, 11.5, 3), paint);
  // Paint runs over the lower lip, down in a stream and into a puddle.
  Part pour;
  const Pt lip = f.at(10, -13);
  pour.fill(segment(lip, {lip.x + 7, lip.y + 3}, 3.4) |
                segment({lip.x + 7, lip.y + 3}, {lip.x + 9, 50}, 3.4) | ellipse({lip.x + 10, 54}, 11, 4.5),
            paint)
      .detail(segment({lip.x + 8, lip.y + 6}, {lip.x + 9, 48}, 0.7), rgb(130, 180, 250))
      .rim(2.0);
  return Picture().add(pour).add(bucket).add(opening).add(inside).canvas();
}

Canvas drawMacro() {
  Part page;
  page.fill(polygon({{10, 5}, {35, 5}, {45, 15}, {45, 57}, {10, 57}}), kWhite)
      .detail(box(16, 17, 32, 20) | box(16, 25, 38, 28) | box(16, 33, 30, 36) | box(16, 41, 26, 44),
              rgb(120, 126, 140))
      .rim(2.2);
  Part fold;
  fold.fill(polygon({{35, 6}, {44, 15}, {35, 15}}), rgb(200, 206, 220)).rim(1.2);
  Part badge;
  badge.fill(disc({44, 44}, 14), rgb(46, 170, 70))
      .detail(polygon({{39, 35}, {53, 44}, {39, 53}}), kWhite)
      .rim(2.2);
  return Picture().add(page).add(fold).add(badge).canvas();
}

Canvas drawMagicWand() {
  Part wand;
  wand.fill(segment({9, 55}, {38, 26}, 3.6), rgb(44, 44, 56))
      .detail(segment({32, 32}, {38, 26}, 3.6), kWhite)
      .detail(segment({12, 50}, {30, 32}, 0.8), rgb(110, 110, 130))
      .rim(2.0);
  Part stars;
  stars.fill(sparkle({47, 17}, 12), kYellow)
      .fill(sparkle({28, 11}, 6), kYellow)
      .fill(sparkle({55, 37}, 6), kYellow)
      .fill(sparkle({17, 28}, 4.5), kYellow)
      .detail(sparkle({47, 17}, 4), rgb(255, 250, 200))
      .rim(1.8);
  return Picture().add(wand).add(stars).canvas();
}

Canvas drawMarquee() {
  // A dashed square: each side has a 7-pixel dash at both ends and three 6-pixel dashes
  // between them, all on 4-pixel gaps, so the corners are solid and both axes match.
  Canvas c(64, 64);
  constexpr int x0 = 8, size = 48, band = 4;
  auto dashed = [](int t) {
    if (t < 7 || t >= size - 7) return true;
    return (t - 7) % 10 >= 4;
  };
  for (int y = x0; y < x0 + size; ++y) {
    for (int x = x0; x < x0 + size; ++x) {
      const int tx = x - x0, ty = y - x0;
      const bool horizontal = ty < band || ty >= size - band;
      const bool vertical = tx < band || tx >= size - band;
      if (!horizontal && !vertical) continue;
      const bool ink = (horizontal && dashed(tx)) || (vertical && dashed(ty));
      c.put(x, y, ink ? kInk : kWhite);
    }
  }
  // A small pointer at the lower right corner, dragging the selection open.
  Part cursor;
  cursor
      .fill(polygon({{44, 44}, {44, 61}, {48.5, 56.5}, {52, 63}, {55, 61.5}, {51.5, 55.5}, {57.5, 55.5}}),
            kWhite)
      .rim(1.5);
  c.over(cursor.canvas);
  return c;
}

Canvas drawMover() {
  // Layers seen from above at an angle, bottom to top; a double arrow moves between them.
  auto layer = [](double cy, Rgba colour) {
    Part p;
    p.fill(polygon({{6, cy}, {25, cy - 9}, {44, cy}, {25, cy + 9}}), colour)
        .detail(polygon({{13, cy}, {25, cy - 6}, {37, cy}, {25, cy + 6}}), lighter(colour, 36))
        .rim(2.0);
    return p;
  };
  Part arrow;
  arrow.fill(box(51, 16, 56, 48), kInk)
      .fill(polygon({{45.5, 18}, {53.5, 6}, {61.5, 18}}), kInk)
      .fill(polygon({{45.5, 46}, {53.5, 58}, {61.5, 46}}), kInk);
  return Picture()
      .add(layer(45, rgb(84, 176, 86)))
      .add(layer(32, rgb(74, 132, 222)))
      .add(layer(19, rgb(240, 168, 52)))
      .add(arrow)
      .canvas();
}

Canvas drawRecord() {
  Part dot;
  dot.fill(disc({32, 32}, 19), rgb(222, 36, 36)).detail(ellipse({25, 24}, 5, 3), rgb(248, 136, 136)).rim(2.5);
  return Picture().add(dot).canvas();
}

Canvas drawScreenshot() {
  const Rgba body = rgb(78, 84, 98);
  Part top;
  top.fill(roundBox(19, 10, 39, 22, 3), body).fill(box(44, 13, 53, 20), rgb(214, 52, 52)).rim(2.0);
  Part camera;
  camera.fill(roundBox(6, 18, 58, 53, 5), body)
      .detail(box(6, 24, 58, 27), rgb(104, 110, 126))
      .detail(box(10, 30, 18, 35), rgb(255, 236, 150))
      .rim(2.2);
  Part lens;
  lens.fill(disc({33, 36}, 13.5), rgb(196, 202, 214))
      .detail(disc({33, 36}, 9.5), rgb(36, 58, 112))
      .detail(disc({33, 36}, 5), rgb(22, 34, 70))
      .detail(disc({29, 32}, 2.8), rgb(170, 206, 255))
      .rim(1.6);
  return Picture().add(top).add(camera).add(lens).canvas();
}

namespace {

// Diagonal yellow and dark stripes, the same warning colours as the solid marker.
Shape hazard(int period) {
  return [period](double x, double y) { return static_cast<int>(std::floor((x + y) / period)) % 2 == 0; };
}

}  // namespace

Canvas drawSolids() {
  Part block;
  block.fill(box(10, 10, 54, 54), kYellow).detail(hazard(8), kInk).rim(3.0);
  return Picture().add(block).canvas();
}

namespace {

// An open eye, almond shaped, between y = 5 and y = 31.
Part eye() {
  const Shape almond = disc({32, 18 + 19}, 32) & disc({32, 18 - 19}, 32);
  Part p;
  p.fill(almond, kWhite)
      .detail(disc({32, 18}, 9), rgb(58, 128, 222))
      .detail(disc({32, 18}, 4.2), kInk)
      .detail(disc({29, 15}, 1.8), kWhite)
      .rim(2.4);
  return p;
}

}  // namespace

Canvas drawToggleLayer() {
  auto layer = [](double cy, Rgba colour) {
    Part p;
    p.fill(polygon({{8, cy}, {32, cy - 8}, {56, cy}, {32, cy + 8}}), colour).rim(2.0);
    return p;
  };
  return Picture().add(layer(49, rgb(84, 176, 86))).add(layer(39, rgb(74, 132, 222))).add(eye()).canvas();
}

Canvas drawToggleSolids() {
  Part block;
  block.fill(box(14, 34, 50, 59), kYellow).detail(hazard(8), kInk).rim(2.4);
  return Picture().add(block).add(eye()).canvas();
}

}  // namespace gen
