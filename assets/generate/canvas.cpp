/*
 * Draws by point tests on a plain pixel grid: the shape functions return closures, the operators
 * combine them, and Canvas asks a closure about each pixel centre before it writes a colour. Frame
 * turns upright (u, v) corners into screen points before a polygon is built, while its ellipse
 * turns the tested point back instead. Closures hold their parameters by value, so a shape may
 * outlive the call that made it. Nothing is blended: a pixel takes the new colour or keeps its old
 * one, so the order of calls decides what ends up on top.
 */
#include "assets/generate/canvas.h"

#include <cmath>
#include <numbers>

namespace gen {

Rgba lighter(Rgba c, int d) { return rgb(c.r + d, c.g + d, c.b + d); }
Rgba darker(Rgba c, int d) { return lighter(c, -d); }

Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
Pt operator*(double k, Pt a) { return {k * a.x, k * a.y}; }

Shape operator|(Shape a, Shape b) {
  return [a, b](double x, double y) { return a(x, y) || b(x, y); };
}
Shape operator&(Shape a, Shape b) {
  return [a, b](double x, double y) { return a(x, y) && b(x, y); };
}
Shape operator-(Shape a, Shape b) {
  return [a, b](double x, double y) { return a(x, y) && !b(x, y); };
}

Shape box(double x0, double y0, double x1, double y1) {
  return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

Shape disc(Pt c, double r) {
  return [=](double x, double y) { return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= r * r; };
}

Shape ellipse(Pt c, double rx, double ry) {
  return [=](double x, double y) {
    const double dx = (x - c.x) / rx, dy = (y - c.y) / ry;
    return dx * dx + dy * dy <= 1.0;
  };
}

Shape ring(Pt c, double r, double halfWidth) {
  return [=](double x, double y) { return std::abs(std::hypot(x - c.x, y - c.y) - r) <= halfWidth; };
}

Shape roundBox(double x0, double y0, double x1, double y1, double r) {
  return [=](double x, double y) {
    if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
    // Moves the point to the nearest spot of the box shrunk by r on each side; only near a corner
    // do both coordinates move, which rounds it. std::clamp needs its low bound not above its high
    // one, so r may be at most half the shorter side.
    const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  };
}

namespace {

double segmentDistance(Pt p, Pt a, Pt b) {
  const Pt ab = b - a, ap = p - a;
  const double len2 = ab.x * ab.x + ab.y * ab.y;
  const double t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0, 1.0) : 0.0;
  const Pt q = a + t * ab;
  return std::hypot(p.x - q.x, p.y - q.y);
}

}  // namespace

Shape segment(Pt a, Pt b, double halfWidth) {
  return [=](double x, double y) { return segmentDistance({x, y}, a, b) <= halfWidth; };
}

Shape polygon(std::vector<Pt> pts) {
  return [pts](double x, double y) {
    bool inside = false;
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const Pt a = pts[i], b = pts[j];
      // The first half holds only for an edge that straddles y, so a.y and b.y differ and the
      // division is never by zero.
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
        inside = !inside;
      }
    }
    return inside;
  };
}

Shape sparkle(Pt c, double r) {
  const double k = r * 0.28;
  return polygon({{c.x, c.y - r},
                  {c.x + k, c.y - k},
                  {c.x + r, c.y},
                  {c.x + k, c.y + k},
                  {c.x, c.y + r},
                  {c.x - k, c.y + k},
                  {c.x - r, c.y},
                  {c.x - k, c.y - k}});
}

Pt Frame::at(double u, double v) const {
  const double a = degrees * std::numbers::pi / 180.0;
  return {origin.x + u * std::cos(a) - v * std::sin(a), origin.y + u * std::sin(a) + v * std::cos(a)};
}

Shape Frame::quad(double u0, double v0, double u1, double v1) const {
  return polygon({at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1)});
}

Pt Frame::local(double x, double y) const {
  const double a = degrees * std::numbers::pi / 180.0, dx = x - origin.x, dy = y - origin.y;
  // Undoes at() by turning through the opposite angle after taking the origin away.
  return {dx * std::cos(a) + dy * std::sin(a), -dx * std::sin(a) + dy * std::cos(a)};
}

Shape Frame::ellipse(double u, double v, double ru, double rv) const {
  const Frame f = *this;
  return [=](double x, double y) {
    const Pt p = f.local(x, y);
    const double du = (p.x - u) / ru, dv = (p.y - v) / rv;
    return du * du + dv * dv <= 1.0;
  };
}

Shape Frame::poly(const std::vector<Pt>& uv) const {
  std::vector<Pt> pts;
  for (const Pt& p : uv) pts.push_back(at(p.x, p.y));
  return polygon(pts);
}

void Canvas::fill(const Shape& s, const std::function<Rgba(int, int)>& paint) {
  for (int y = 0; y < h_; ++y) {
    for (int x = 0; x < w_; ++x) {
      if (s(x + 0.5, y + 0.5)) put(x, y, paint(x, y));
    }
  }
}

void Canvas::paintOver(const Shape& s, Rgba c) {
  for (int y = 0; y < h_; ++y) {
    for (int x = 0; x < w_; ++x) {
      if (opaque(x, y) && s(x + 0.5, y + 0.5)) put(x, y, c);
    }
  }
}

void Canvas::outline(Rgba c, double radius) {
  const int r = static_cast<int>(std::ceil(radius));
  std::vector<std::size_t> grow;
  for (int y = 0; y < h_; ++y) {
    for (int x = 0; x < w_; ++x) {
      if (opaque(x, y)) continue;
      bool near = false;
      for (int dy = -r; dy <= r && !near; ++dy) {
        for (int dx = -r; dx <= r && !near; ++dx) {
          // The limit is on squared distance: radius 1.5 gives 2.25, which admits the diagonal (1,
          // 1) at 2 but not (2, 0) at 4.
          near = dx * dx + dy * dy <= radius * radius + 1e-9 && opaque(x + dx, y + dy);
        }
      }
      if (near) grow.push_back(index(x, y));
    }
  }
  // Colouring waits until the scan is over; done at once, a new pixel would count as opaque for
  // the next one and the rim would keep spreading.
  for (std::size_t i : grow) px_[i] = c;
}

void Canvas::over(const Canvas& src, int dx, int dy) {
  for (int y = 0; y < src.h_; ++y) {
    for (int x = 0; x < src.w_; ++x) {
      if (src.opaque(x, y)) put(x + dx, y + dy, src.at(x, y));
    }
  }
}

void Canvas::backfill(Rgba c) {
  for (Rgba& p : px_) {
    if (p.a == 0) p = c;
  }
}

Canvas fromText(const std::vector<std::string>& rows, const std::vector<std::pair<char, Rgba>>& key) {
  int w = 0;
  for (const auto& row : rows) w = std::max(w, static_cast<int>(row.size()));
  Canvas c(w, static_cast<int>(rows.size()));
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < static_cast<int>(rows[static_cast<std::size_t>(y)].size()); ++x) {
      // The search does not stop at a match, so with a character listed twice the later colour
      // wins.
      for (const auto& [ch, colour] : key) {
        if (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == ch) c.put(x, y, colour);
      }
    }
  }
  return c;
}

std::uint32_t hash(int x, int y, int seed) {
  // Unsigned arithmetic wraps by definition, so negative coordinates and large products are fine.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
// Dividing by 65535 makes both 0 and 1 possible results.
double random01(int x, int y, int seed) { return (hash(x, y, seed) & 0xffffu) / 65535.0; }

}  // namespace gen
