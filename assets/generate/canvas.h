#pragma once
// Pixels, shapes and the canvas that every picture of the asset generator is plotted on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gen {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

constexpr std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }
constexpr Rgba rgb(int r, int g, int b) { return Rgba{clampByte(r), clampByte(g), clampByte(b), 255}; }
inline constexpr Rgba kClear{};

Rgba lighter(Rgba c, int d);
Rgba darker(Rgba c, int d);

// Shared palette of the tool bar images: strong dark outlines keep them readable when they
// are drawn at three quarters of their size on a light background.
inline constexpr Rgba kInk = rgb(28, 28, 36);
inline constexpr Rgba kWhite = rgb(255, 255, 255);
inline constexpr Rgba kBlack = rgb(0, 0, 0);
inline constexpr Rgba kYellow = rgb(255, 216, 0);
inline constexpr Rgba kMagenta = rgb(255, 0, 255);

struct Pt {
  double x, y;
};
Pt operator+(Pt a, Pt b);
Pt operator-(Pt a, Pt b);
Pt operator*(double k, Pt a);

// A shape is a point test in pixel-edge coordinates: pixel (x, y) belongs to the shape when
// its centre (x + 0.5, y + 0.5) does. No anti-aliasing, so edges stay crisp.
using Shape = std::function<bool(double, double)>;

Shape operator|(Shape a, Shape b);
Shape operator&(Shape a, Shape b);
Shape operator-(Shape a, Shape b);

// Covers the pixels x0 ... x1 - 1 by y0 ... y1 - 1.
Shape box(double x0, double y0, double x1, double y1);
Shape disc(Pt c, double r);
Shape ellipse(Pt c, double rx, double ry);
Shape ring(Pt c, double r, double halfWidth);
Shape roundBox(double x0, double y0, double x1, double y1, double r);
// A straight stroke with round ends.
Shape segment(Pt a, Pt b, double halfWidth);
// Even-odd rule, so a polygon may be given in either winding.
Shape polygon(std::vector<Pt> pts);
// A four-pointed sparkle: long points up, down, left and right, pinched between them.
Shape sparkle(Pt c, double r);

// A frame turned by `degrees` (clockwise on screen, y grows downwards) about `origin`:
// shapes are described upright in (u, v) and placed with at().
struct Frame {
  Pt origin;
  double degrees;
  Pt at(double u, double v) const;
  Shape quad(double u0, double v0, double u1, double v1) const;
  // The inverse of at(): screen point to (u, v).
  Pt local(double x, double y) const;
  Shape ellipse(double u, double v, double ru, double rv) const;
  Shape poly(const std::vector<Pt>& uv) const;
};

class Canvas {
 public:
  Canvas(int w, int h, Rgba fill = kClear) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h), fill) {}

  int width() const { return w_; }
  int height() const { return h_; }

  Rgba at(int x, int y) const { return inside(x, y) ? px_[index(x, y)] : kClear; }
  bool opaque(int x, int y) const { return at(x, y).a != 0; }
  void put(int x, int y, Rgba c) {
    if (inside(x, y)) px_[index(x, y)] = c;
  }

  void fill(const Shape& s, Rgba c) {
    fill(s, [c](int, int) { return c; });
  }
  void fill(const Shape& s, const std::function<Rgba(int, int)>& paint);
  // Repaints only pixels that are already opaque, so details stay inside a silhouette.
  void paintOver(const Shape& s, Rgba c);

  // Grows the opaque area by `radius` pixels in colour c: every clear pixel whose centre is
  // that close to the centre of an opaque pixel. 1 gives a four-neighbour outline, 1.5 an
  // eight-neighbour one.
  void outline(Rgba c, double radius);

  // Copies the opaque pixels of src with its top-left corner at (dx, dy).
  void over(const Canvas& src, int dx = 0, int dy = 0);

  // Every clear pixel becomes c (tile sheets store transparency as magenta).
  void backfill(Rgba c);

 private:
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y * w_ + x); }

  int w_, h_;
  std::vector<Rgba> px_;
};

// Parses a picture drawn in characters, one string per row; `key` maps each character to a
// colour and any other character is clear.
Canvas fromText(const std::vector<std::string>& rows, const std::vector<std::pair<char, Rgba>>& key);

// Stable per-pixel randomness for textures: the same arguments always give the same value.
std::uint32_t hash(int x, int y, int seed);
// hash() as a number from 0 to 1.
double random01(int x, int y, int seed);

}  // namespace gen
