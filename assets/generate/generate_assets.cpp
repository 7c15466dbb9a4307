// Draws Tilvane's embedded images, the two sample tile sheets and the sample map.
//
//   generate_assets OUTPUT_DIR
//
// writes OUTPUT_DIR/*.png and OUTPUT_DIR/sample/{tiles0.png,tiles1.png,sample.qv2}. Every
// picture is plotted pixel by pixel from simple shapes, so the output is the same on every
// run and on every machine; nothing is read from disk.
//
// Index:
//   1. Pixels, shapes and the canvas
//   2. Writing files
//   3. Small images: icon, pointer, markers
//   4. Tool bar images
//   5. Tile sheet 0: ground, water, paths, buildings
//   6. Tile sheet 1: decorations on magenta
//   7. Sample map
//   8. main

#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

// ===========================================================================================
// 1. Pixels, shapes and the canvas
// ===========================================================================================

struct Rgba {
  // Alpha starts at 0, so a default Rgba is a clear pixel. Black and clear differ in alpha alone,
  // which is why tests for drawn pixels look at a and not at the colour.
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

// Takes an int so that a sum past the byte range saturates: 250 + 30 becomes 255 here, where a
// plain cast would wrap it to 24.
constexpr std::uint8_t clampByte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }
// Alpha is fixed at 255, so a colour made here counts as drawn, whatever its channels are.
constexpr Rgba rgb(int r, int g, int b) { return Rgba{clampByte(r), clampByte(g), clampByte(b), 255}; }
constexpr Rgba kClear{};

// Adds the same amount to each channel and lets rgb() cut off the ends. The result is opaque even
// when c was clear.
Rgba lighter(Rgba c, int d) { return rgb(c.r + d, c.g + d, c.b + d); }
Rgba darker(Rgba c, int d) { return lighter(c, -d); }

// Shared palette of the tool bar images: strong dark outlines keep them readable when they
// are drawn at three quarters of their size on a light background.
constexpr Rgba kInk = rgb(28, 28, 36);
constexpr Rgba kWhite = rgb(255, 255, 255);
constexpr Rgba kBlack = rgb(0, 0, 0);
constexpr Rgba kYellow = rgb(255, 216, 0);
constexpr Rgba kMagenta = rgb(255, 0, 255);

struct Pt {
  double x, y;
};
Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
Pt operator*(double k, Pt a) { return {k * a.x, k * a.y}; }

// A shape is a point test in pixel-edge coordinates: pixel (x, y) belongs to the shape when
// its centre (x + 0.5, y + 0.5) does. No anti-aliasing, so edges stay crisp.
using Shape = std::function<bool(double, double)>;

Shape operator|(Shape a, Shape b) {
  // Holds copies of both operands, so shapes can be nested freely from temporaries.
  return [a, b](double x, double y) { return a(x, y) || b(x, y); };
}
Shape operator&(Shape a, Shape b) {
  return [a, b](double x, double y) { return a(x, y) && b(x, y); };
}
Shape operator-(Shape a, Shape b) {
  return [a, b](double x, double y) { return a(x, y) && !b(x, y); };
}

// Covers the pixels x0 ... x1 - 1 by y0 ... y1 - 1.
Shape box(double x0, double y0, double x1, double y1) {
  // The bounds need not be whole numbers, since the centre is what is tested: 6.5 to 9.5 takes the
  // centres 6.5, 7.5 and 8.5, that is pixels 6, 7 and 8.
  return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

Shape disc(Pt c, double r) {
  return [=](double x, double y) { return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= r * r; };
}

Shape ellipse(Pt c, double rx, double ry) {
  return [=](double x, double y) {
    // Scales both offsets so that the rim becomes the unit circle. Both radii must be other than
    // zero.
    const double dx = (x - c.x) / rx, dy = (y - c.y) / ry;
    return dx * dx + dy * dy <= 1.0;
  };
}

Shape ring(Pt c, double r, double halfWidth) {
  // Measures how far the point lies from the circle of radius r, so the band is twice halfWidth
  // thick.
  return [=](double x, double y) { return std::abs(std::hypot(x - c.x, y - c.y) - r) <= halfWidth; };
}

Shape roundBox(double x0, double y0, double x1, double y1, double r) {
  return [=](double x, double y) {
    if (x < x0 || x >= x1 || y < y0 || y >= y1) return false;
    // Finds the nearest point of the box inset by r; the distance to it is zero in the middle and
    // grows only towards the rim. For roundBox(12, 32, 52, 44, 3) the centre (12.5, 32.5) moves to
    // (15, 35), a squared distance of 12.5 against 9, so that corner pixel stays out. r may be at
    // most half the shorter side, or the clamp bounds would cross.
    const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  };
}

// Projects p onto the line through a and b, limits the foot of the projection to the stretch
// between them and measures from there. That limit is what gives segment() its round ends.
double segmentDistance(Pt p, Pt a, Pt b) {
  const Pt ab = b - a, ap = p - a;
  const double len2 = ab.x * ab.x + ab.y * ab.y;
  // With a equal to b the length is zero and the division would fail, so t stays 0 and the stroke
  // becomes a dot around a.
  const double t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0, 1.0) : 0.0;
  const Pt q = a + t * ab;
  return std::hypot(p.x - q.x, p.y - q.y);
}

// A straight stroke with round ends.
Shape segment(Pt a, Pt b, double halfWidth) {
  return [=](double x, double y) { return segmentDistance({x, y}, a, b) <= halfWidth; };
}

// Even-odd rule, so a polygon may be given in either winding.
Shape polygon(std::vector<Pt> pts) {
  return [pts](double x, double y) {
    bool inside = false;
    // j trails i by one and starts at the last point, so the closing edge is tested like the
    // others. With no points the loop body does not run and the shape is empty.
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const Pt a = pts[i], b = pts[j];
      // Counts the edges crossed by a ray going right from the point. The two comparisons differ
      // only when the edge straddles y, so horizontal edges are skipped before the division, and a
      // corner shared by two edges is not counted twice on the way through.
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
        inside = !inside;
      }
    }
    return inside;
  };
}

// A four-pointed sparkle: long points up, down, left and right, pinched between them.
Shape sparkle(Pt c, double r) {
  // Places the four inner corners at 0.28 of the radius on both axes; a smaller factor would make
  // the points thinner.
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

// A frame turned by `degrees` (clockwise on screen, y grows downwards) about `origin`:
// shapes are described upright in (u, v) and placed with at().
struct Frame {
  // Frame coordinates count from here: at(0, 0) gives back the origin, whatever the angle.
  Pt origin;
  double degrees;
  // Turns (u, v) and then shifts by the origin. With origin (9, 55) and -45 degrees, at(14, 0)
  // gives about (18.9, 45.1), so u runs up and to the right.
  Pt at(double u, double v) const {
    const double a = degrees * std::numbers::pi / 180.0;
    return {origin.x + u * std::cos(a) - v * std::sin(a), origin.y + u * std::sin(a) + v * std::cos(a)};
  }
  Shape quad(double u0, double v0, double u1, double v1) const {
    // The corners go round in order; swapping two of them would make a bow tie, of which the
    // even-odd rule fills only the two halves.
    return polygon({at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1)});
  }
  // The inverse of at(): screen point to (u, v).
  Pt local(double x, double y) const {
    // Removes the origin first and then turns the other way, the reverse order of at().
    const double a = degrees * std::numbers::pi / 180.0, dx = x - origin.x, dy = y - origin.y;
    return {dx * std::cos(a) + dy * std::sin(a), -dx * std::sin(a) + dy * std::cos(a)};
  }
  Shape ellipse(double u, double v, double ru, double rv) const {
    // The closure keeps its own copy of the frame, so it stays valid after the frame it was made
    // from is gone.
    const Frame f = *this;
    return [=](double x, double y) {
      // Turns the tested point into the frame instead of turning the ellipse, so the upright
      // formula can be used unchanged.
      const Pt p = f.local(x, y);
      const double du = (p.x - u) / ru, dv = (p.y - v) / rv;
      return du * du + dv * dv <= 1.0;
    };
  }
  Shape poly(const std::vector<Pt>& uv) const {
    std::vector<Pt> pts;
    for (const Pt& p : uv) pts.push_back(at(p.x, p.y));
    return polygon(pts);
  }
};

// Holds a row-major grid in which alpha 0 means clear. Reads outside the grid give a clear pixel
// and writes there are dropped, so drawing code may run over the edges and neighbour tests need no
// bounds checks of their own.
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

  // Wraps the single colour in a paint function and hands over to the general fill below.
  void fill(const Shape& s, Rgba c) {
    fill(s, [c](int, int) { return c; });
  }
  // The shape is asked about the pixel's centre, but paint gets the whole-number pixel position.
  // Paint is called only for pixels inside the shape, and what was there before is replaced.
  void fill(const Shape& s, const std::function<Rgba(int, int)>& paint) {
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        if (s(x + 0.5, y + 0.5)) put(x, y, paint(x, y));
      }
    }
  }
  // Repaints only pixels that are already opaque, so details stay inside a silhouette.
  void paintOver(const Shape& s, Rgba c) {
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        if (opaque(x, y) && s(x + 0.5, y + 0.5)) put(x, y, c);
      }
    }
  }

  // Grows the opaque area by `radius` pixels in colour c: every clear pixel whose centre is
  // that close to the centre of an opaque pixel. 1 gives a four-neighbour outline, 1.5 an
  // eight-neighbour one.
  void outline(Rgba c, double radius) {
    // Rounded up, so the search square contains the whole circle; a radius of 1.5 looks two pixels
    // each way.
    const int r = static_cast<int>(std::ceil(radius));
    std::vector<std::size_t> grow;
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        if (opaque(x, y)) continue;
        bool near = false;
        for (int dy = -r; dy <= r && !near; ++dy) {
          for (int dx = -r; dx <= r && !near; ++dx) {
            // Compares squared distances, with a tiny allowance for rounding at whole radii.
            // Radius 1.0 accepts (1, 0) but refuses (1, 1), whose square is 2. Positions outside
            // the canvas read as clear and so add no rim.
            near = dx * dx + dy * dy <= radius * radius + 1e-9 && opaque(x + dx, y + dy);
          }
        }
        if (near) grow.push_back(index(x, y));
      }
    }
    // Applied only after the scan, because pixels coloured during it would look opaque to their
    // neighbours and the rim would run on across the canvas.
    for (std::size_t i : grow) px_[i] = c;
  }

  // Copies the opaque pixels of src with its top-left corner at (dx, dy).
  void over(const Canvas& src, int dx = 0, int dy = 0) {
    for (int y = 0; y < src.h_; ++y) {
      for (int x = 0; x < src.w_; ++x) {
        if (src.opaque(x, y)) put(x + dx, y + dy, src.at(x, y));
      }
    }
  }

  // Every clear pixel becomes c (tile sheets store transparency as magenta).
  void backfill(Rgba c) {
    for (Rgba& p : px_) {
      if (p.a == 0) p = c;
    }
  }

 private:
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
  // Valid only for positions that pass inside(); the callers check first, or loop over the canvas
  // size.
  std::size_t index(int x, int y) const { return static_cast<std::size_t>(y * w_ + x); }

  int w_, h_;
  std::vector<Rgba> px_;
};

// Parses a picture drawn in characters, one string per row; `key` maps each character to a
// colour and any other character is clear.
Canvas fromText(const std::vector<std::string>& rows, const std::vector<std::pair<char, Rgba>>& key) {
  // The longest row sets the width. Shorter rows are not padded, so the rest of such a row stays
  // clear.
  int w = 0;
  for (const auto& row : rows) w = std::max(w, static_cast<int>(row.size()));
  Canvas c(w, static_cast<int>(rows.size()));
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < static_cast<int>(rows[static_cast<std::size_t>(y)].size()); ++x) {
      for (const auto& [ch, colour] : key) {
        if (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == ch) c.put(x, y, colour);
      }
    }
  }
  return c;
}

// Stable per-pixel randomness for textures: the same arguments always give the same value.
std::uint32_t hash(int x, int y, int seed) {
  // Each argument is spread by its own multiplier and the products wrap in unsigned arithmetic.
  // The shifts and the second multiplication then carry high bits into the low ones, which matters
  // because callers take small remainders of the result.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
// Uses the low 16 bits only; 0 gives 0.0 and 0xffff gives exactly 1.0.
double random01(int x, int y, int seed) { return (hash(x, y, seed) & 0xffffu) / 65535.0; }

// ===========================================================================================
// 2. Writing files
// ===========================================================================================

bool saveRgba(const Canvas& c, const std::filesystem::path& path) {
  // Copies the canvas into a temporary Allegro bitmap and lets the image addon encode it. The
  // addon and the bitmap settings made in main() have to be in place before this runs. The bitmap
  // is destroyed on the way out whether or not the save worked.
  ALLEGRO_BITMAP* bmp = al_create_bitmap(c.width(), c.height());
  if (!bmp) return false;
  al_set_target_bitmap(bmp);
  // A write-only lock does not promise the old contents, so the loop has to write each pixel, the
  // clear ones included. The lock must be released before the bitmap is saved.
  al_lock_bitmap(bmp, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_WRITEONLY);
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const Rgba p = c.at(x, y);
      al_put_pixel(x, y, al_map_rgba(p.r, p.g, p.b, p.a));
    }
  }
  al_unlock_bitmap(bmp);
  // Allegro picks the file format from the extension of the path.
  const bool ok = al_save_bitmap(path.string().c_str(), bmp);
  al_destroy_bitmap(bmp);
  return ok;
}

void appendBigEndian32(std::vector<unsigned char>& out, std::uint32_t v) {
  // Sends the highest byte first, as PNG stores its numbers: 48 becomes 0, 0, 0, 48.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void appendChunk(std::vector<unsigned char>& out, const char type[4],
                 const std::vector<unsigned char>& data) {
  // The length counts the data alone, while the checksum at the end covers the type and the data.
  // That is why the two are joined in body before crc32() is called.
  appendBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  std::vector<unsigned char> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  appendBigEndian32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// The image addon always writes RGBA; the window icon is stored without an alpha channel,
// so it gets this small writer of 8-bit RGB PNGs (no row filters, zlib at its best ratio).
bool saveRgb(const Canvas& c, const std::filesystem::path& path) {
  std::vector<unsigned char> raw;
  for (int y = 0; y < c.height(); ++y) {
    // PNG puts a filter number before each row, and 0 means that the row is stored as it is. For a
    // 48 x 48 picture that makes 48 * (1 + 144) = 6960 raw bytes.
    raw.push_back(0);
    for (int x = 0; x < c.width(); ++x) {
      const Rgba p = c.at(x, y);
      // Alpha is dropped here, so a clear pixel would come out as plain black; the icon avoids
      // that by starting from a white canvas.
      raw.insert(raw.end(), {p.r, p.g, p.b});
    }
  }
  // Goes in as the room available and comes back from compress2() as the bytes used, so the buffer
  // starts at the worst case and is cut to size afterwards.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::vector<unsigned char> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
    return false;
  packed.resize(packedSize);

  std::vector<unsigned char> header;
  appendBigEndian32(header, static_cast<std::uint32_t>(c.width()));
  appendBigEndian32(header, static_cast<std::uint32_t>(c.height()));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // depth 8, RGB, deflate, no filter set, no interlace

  // The fixed PNG signature has to come before the first chunk, followed by header, pixel data and
  // end mark in that order.
  std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  appendChunk(file, "IHDR", header);
  appendChunk(file, "IDAT", packed);
  appendChunk(file, "IEND", {});
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // A stream that failed to open also ends up in the failed state, so this one test covers a bad
  // path as well as a failed write.
  return static_cast<bool>(out);
}

// ===========================================================================================
// 3. Small images: icon, pointer, markers
// ===========================================================================================

// Twelve 4 x 4 squares in rows of 2, 4, 4 and 2 on a 6-pixel gap: a little tile grid with
// its corners cut, centred in 48 x 48.
Canvas drawIcon() {
  Canvas c(48, 48, kWhite);
  // Four squares span 3 * 10 + 4 = 34 pixels, which leaves 14, so the origin is 7. The squares
  // start at 7, 17, 27 and 37, and the last one ends at pixel 40 with 7 white pixels after it.
  constexpr int pitch = 10, origin = (48 - (3 * pitch + 4)) / 2;
  const std::array<std::array<bool, 4>, 4> used = {{{false, true, true, false},
                                                    {true, true, true, true},
                                                    {true, true, true, true},
                                                    {false, true, true, false}}};
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      if (!used[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]) continue;
      const int x = origin + col * pitch, y = origin + row * pitch;
      c.fill(box(x, y, x + 4, y + 4), kBlack);
    }
  }
  return c;
}

// The arrow's tip is pixel (0, 0), the pointer's hot spot. '#' outline, 'o' body.
Canvas drawMouseCursor() {
  // Rows differ in length on purpose: fromText() leaves the area right of each row clear, so the
  // arrow keeps its slanted side.
  Canvas arrow = fromText(
      {
          "#",           "##",           "#o#",           "#oo#",           "#ooo#",
          "#oooo#",      "#ooooo#",      "#oooooo#",      "#ooooooo#",      "#oooooooo#",
          "#ooooooooo#", "#oooooooooo#", "#ooooooooooo#", "#oooooooooooo#", "#ooooooo######",
          "#oooo#oo#",   "#ooo##oo#",    "#oo#  #oo#",    "#o#   #oo#",     "##     #oo#",
          "#      #oo#", "        ##",
      },
      {{'#', kBlack}, {'o', kWhite}});
  // Shade the body along its right-hand outline, away from the light.
  const Rgba shade = rgb(192, 192, 196);
  for (int y = 4; y < arrow.height(); ++y) {
    for (int x = 1; x < arrow.width(); ++x) {
      // Needs a white pixel on the left too, so a body one pixel wide keeps its white. In row 4,
      // "#ooo#", x = 3 is shaded; in row 18, "#o#   #oo#", x = 1 is not. Comparing whole colours
      // also keeps clear pixels apart from the black outline.
      if (arrow.at(x, y) == kWhite && arrow.at(x + 1, y) == kBlack && arrow.at(x - 1, y) == kWhite) {
        arrow.put(x, y, shade);
      }
    }
  }
  Canvas c(32, 32);
  // Laid at the top-left corner without an offset; moving it would part the tip from the hot spot.
  c.over(arrow);
  return c;
}

// A black double-headed vertical arrow with a white rim.
Canvas drawMovedTile() {
  Canvas c(7, 9);
  // The empty first row and the blank first column leave room for the rim. The black pixels cover
  // x 1 to 5 and y 1 to 7, so a one-pixel rim just fits into 7 x 9.
  c.over(fromText({"", "   #", "  ###", " #####", "   #", " #####", "  ###", "   #"}, {{'#', kBlack}}));
  // Radius 1.5 also reaches diagonal neighbours, which closes the white rim around the stepped
  // arrow heads.
  c.outline(kWhite, 1.5);
  return c;
}

// Yellow diagonals, black on both sides of every yellow pixel and in the four corners.
Canvas drawSolid() {
  Canvas c(11, 11);
  // Both diagonals stay within 1 to 9 and meet at (5, 5), so one pixel is left on each side for
  // the black.
  for (int i = 1; i <= 9; ++i) {
    c.put(i, i, kYellow);
    c.put(10 - i, i, kYellow);
  }
  c.outline(kBlack, 1.0);
  // The corner (0, 0) touches the yellow pixel (1, 1) only diagonally, too far for an outline of
  // radius 1.0, so the four corners are set by hand.
  for (int x : {0, 10}) {
    for (int y : {0, 10}) c.put(x, y, kBlack);
  }
  return c;
}

// ===========================================================================================
// 4. Tool bar images
// ===========================================================================================

// Each tool picture is built from parts: a part is filled on its own canvas, given its dark
// rim and then laid over the picture, so later parts overlap earlier ones cleanly.
struct Part {
  // Has the size of the finished picture, so a part is drawn at its final position and needs no
  // offset when it is laid down.
  Canvas canvas{64, 64};
  // Returns the part itself so that calls can be chained. Within a chain the order counts: a later
  // fill covers an earlier one.
  Part& fill(const Shape& s, Rgba c) {
    canvas.fill(s, c);
    return *this;
  }
  // Only recolours what is already filled, so it must come after the fill it decorates, and shapes
  // that stick out of the part are cut off at its edge.
  Part& detail(const Shape& s, Rgba c) {
    canvas.paintOver(s, c);
    return *this;
  }
  // Comes last in a chain, because it grows from what has been filled so far. Distances between
  // pixel centres come in steps, so 2.0 and 2.2 give the same rim, reaching (2, 0) and (1, 1),
  // while 2.4 also takes in (2, 1).
  Part& rim(double radius = 2.0, Rgba c = kInk) {
    canvas.outline(c, radius);
    return *this;
  }
};

// Stacks finished parts in the order they are added. Only their opaque pixels are copied, so
// earlier parts show through wherever a later one is clear.
class Picture {
 public:
  Picture& add(const Part& p) {
    canvas_.over(p.canvas);
    return *this;
  }
  // Gives a reference into this object. The draw functions return a Canvas by value, so the pixels
  // are copied out before the temporary Picture is gone.
  const Canvas& canvas() const { return canvas_; }

 private:
  Canvas canvas_{64, 64};
};

Canvas drawPencil() {
  // Upright frame: u runs from the point (u = 0) to the eraser end, v across the pencil.
  const Frame f{{9, 55}, -45};
  // Half the pencil's width; the cone, the body and the end cap all use it, so their edges line
  // up.
  const double hw = 7;
  Part p;
  // The lead repeats the slant of the wooden cone: at u = 5.5 its half width is 7 * 5.5 / 14 =
  // 2.75, right on the edge of the wood. Three lengthwise bands from light to dark make the body
  // look round, and the dark cross lines go on last because a later fill would hide them.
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
  // The smear has a thin grey rim instead of the dark one and is added first, so the eraser
  // overlaps it.
  trail.fill(roundBox(6, 52, 34, 56, 2), rgb(176, 180, 190)).rim(1.2, rgb(120, 124, 134));
  // The eraser block lies tilted, the rubber end on the ground at its lower left.
  const Frame f{{34, 29}, -35};
  Part eraser;
  // The line u = -3 parts the rubber from its sleeve, and v = 6 parts the light upper face from
  // the darker strip that shows the thickness. The detail strokes lie on these two lines and cover
  // the colour joints.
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
  // The handle reaches down to y = 33 and the base starts at 32, so the base has to come after it
  // to hide the handle's lower end and rim.
  return Picture().add(imprint).add(handle).add(base).canvas();
}

Canvas drawFill() {
  // The bucket is described upright (opening at v = -12, bottom at v = 13) and tipped
  // clockwise onto its side, so the paint runs out of the opening on the right.
  const Frame f{{25, 30}, 115};
  const Rgba metal = rgb(190, 196, 208), metalDark = rgb(132, 140, 156), paint = rgb(40, 110, 225);
  Part bucket;
  // The sides narrow from 28 wide at the opening to 22 at the bottom, where the ellipse rounds
  // them off. The shadow band reaches beyond the bucket, but detail() keeps it within the metal.
  bucket.fill(f.poly({{-14, -12}, {14, -12}, {11, 13}, {-11, 13}}) | f.ellipse(0, 13, 11, 4), metal)
      .detail(f.quad(4, -12, 14, 18), metalDark)
      .detail(f.quad(-9, -8, -5, 10), rgb(232, 236, 244))
      .rim(2.2);
  Part opening;
  // Needs no rim, since it is the dark edge itself: the smaller paint ellipse added after it
  // leaves about 2.5 pixels of ink at the ends and 2 at the sides.
  opening.fill(f.ellipse(0, -12, 14, 5), kInk);
  Part inside;
  inside.fill(f.ellipse(0, -12, 11.5, 3), paint);
  // Paint runs over the lower lip, down in a stream and into a puddle.
  Part pour;
  // Works out where the tilted edge ends up on the screen, about (32.6, 44.6), so the stream and
  // the puddle are placed relative to it and follow when the bucket is moved or turned.
  const Pt lip = f.at(10, -13);
  pour.fill(segment(lip, {lip.x + 7, lip.y + 3}, 3.4) |
                segment({lip.x + 7, lip.y + 3}, {lip.x + 9, 50}, 3.4) | ellipse({lip.x + 10, 54}, 11, 4.5),
            paint)
      .detail(segment({lip.x + 8, lip.y + 6}, {lip.x + 9, 48}, 0.7), rgb(130, 180, 250))
      .rim(2.0);
  // The stream goes down first, so the bucket covers the place where it starts. The opening must
  // follow the bucket and the paint must follow the opening.
  return Picture().add(pour).add(bucket).add(opening).add(inside).canvas();
}

Canvas drawMacro() {
  Part page;
  page.fill(polygon({{10, 5}, {35, 5}, {45, 15}, {45, 57}, {10, 57}}), kWhite)
      .detail(box(16, 17, 32, 20) | box(16, 25, 38, 28) | box(16, 33, 30, 36) | box(16, 41, 26, 44),
              rgb(120, 126, 140))
      .rim(2.2);
  Part fold;
  // The page has its corner cut from (35, 5) to (45, 15); this triangle lies just inside that cut
  // and reads as the corner folded over.
  fold.fill(polygon({{35, 6}, {44, 15}, {35, 15}}), rgb(200, 206, 220)).rim(1.2);
  Part badge;
  badge.fill(disc({44, 44}, 14), rgb(46, 170, 70))
      .detail(polygon({{39, 35}, {53, 44}, {39, 53}}), kWhite)
      .rim(2.2);
  return Picture().add(page).add(fold).add(badge).canvas();
}

Canvas drawMagicWand() {
  Part wand;
  // The white tip has the same half width as the stick, so it recolours the full width of the last
  // stretch. The thin highlight stops at (30, 32), short of the tip.
  wand.fill(segment({9, 55}, {38, 26}, 3.6), rgb(44, 44, 56))
      .detail(segment({32, 32}, {38, 26}, 3.6), kWhite)
      .detail(segment({12, 50}, {30, 32}, 0.8), rgb(110, 110, 130))
      .rim(2.0);
  Part stars;
  // The pale core is painted after the yellow because detail() needs filled pixels under it. One
  // rim() call then goes round all the stars.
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
  // 8 + 48 + 8 = 64, so the square sits in the middle with 8 clear pixels on each side.
  constexpr int x0 = 8, size = 48, band = 4;
  // Tells whether position t along a side is inked. Between the two end dashes lie 34 positions: 7
  // to 10 is a gap, 11 to 16 a dash, and so on up to the last gap at 37 to 40. That is four gaps
  // of 4 and three dashes of 6, which fills the 34 exactly.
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
      // In a corner a pixel belongs to both bands, and the end dashes make it ink either way. Gaps
      // are painted white and not left clear, so the frame is unbroken on any background.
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
    // A smaller, lighter diamond inside the first leaves a darker border along the edge of each
    // layer. The lambda returns the part by value, so each call gives an independent one.
    Part p;
    p.fill(polygon({{6, cy}, {25, cy - 9}, {44, cy}, {25, cy + 9}}), colour)
        .detail(polygon({{13, cy}, {25, cy - 6}, {37, cy}, {25, cy + 6}}), lighter(colour, 36))
        .rim(2.0);
    return p;
  };
  Part arrow;
  // The shaft runs two pixels into each head, from 16 to 48 against head bases at 18 and 46, so no
  // gap opens between them. The arrow is ink throughout and needs no rim.
  arrow.fill(box(51, 16, 56, 48), kInk)
      .fill(polygon({{45.5, 18}, {53.5, 6}, {61.5, 18}}), kInk)
      .fill(polygon({{45.5, 46}, {53.5, 58}, {61.5, 46}}), kInk);
  // The layers are 13 pixels apart but 18 high, so each covers a strip of the one added before it.
  // Adding them in another order would turn the stack upside down.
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
  // Added before the camera body, which starts at y = 18 and hides the lower part of both the
  // raised housing and the red button.
  top.fill(roundBox(19, 10, 39, 22, 3), body).fill(box(44, 13, 53, 20), rgb(214, 52, 52)).rim(2.0);
  Part camera;
  camera.fill(roundBox(6, 18, 58, 53, 5), body)
      .detail(box(6, 24, 58, 27), rgb(104, 110, 126))
      .detail(box(10, 30, 18, 35), rgb(255, 236, 150))
      .rim(2.2);
  Part lens;
  // The discs shrink from 13.5 to 5, each painted over the middle of the last, so the order from
  // large to small must stay. The small highlight comes after them.
  lens.fill(disc({33, 36}, 13.5), rgb(196, 202, 214))
      .detail(disc({33, 36}, 9.5), rgb(36, 58, 112))
      .detail(disc({33, 36}, 5), rgb(22, 34, 70))
      .detail(disc({29, 32}, 2.8), rgb(170, 206, 255))
      .rim(1.6);
  return Picture().add(top).add(camera).add(lens).canvas();
}

// Diagonal yellow and dark stripes, the same warning colours as the solid marker.
Shape hazard(int period) {
  // x + y is constant along a diagonal, so dividing it into steps of `period` gives slanted bands,
  // of which the even ones belong to the shape. With period 8 the centre (10.5, 10.5) gives 21 /
  // 8, rounded down to 2, so that pixel is inside. The stripes are tied to the canvas and not to
  // the block they are painted on.
  return [period](double x, double y) { return static_cast<int>(std::floor((x + y) / period)) % 2 == 0; };
}

Canvas drawSolids() {
  Part block;
  block.fill(box(10, 10, 54, 54), kYellow).detail(hazard(8), kInk).rim(3.0);
  return Picture().add(block).canvas();
}

// An open eye, almond shaped, between y = 5 and y = 31.
Part eye() {
  // Two large circles overlap in an almond: one reaches up to 37 - 32 = 5, the other down to -1 +
  // 32 = 31. They cross at y = 18, about 25.7 pixels left and right of the middle, which puts the
  // corners near x = 6 and x = 58.
  const Shape almond = disc({32, 18 + 19}, 32) & disc({32, 18 - 19}, 32);
  Part p;
  p.fill(almond, kWhite)
      .detail(disc({32, 18}, 9), rgb(58, 128, 222))
      .detail(disc({32, 18}, 4.2), kInk)
      .detail(disc({29, 15}, 1.8), kWhite)
      .rim(2.4);
  return p;
}

Canvas drawToggleLayer() {
  auto layer = [](double cy, Rgba colour) {
    Part p;
    p.fill(polygon({{8, cy}, {32, cy - 8}, {56, cy}, {32, cy + 8}}), colour).rim(2.0);
    return p;
  };
  // The eye goes on last so that it stays whole; the upper layer reaches up to y = 31 and its rim
  // higher still.
  return Picture().add(layer(49, rgb(84, 176, 86))).add(layer(39, rgb(74, 132, 222))).add(eye()).canvas();
}

Canvas drawToggleSolids() {
  Part block;
  block.fill(box(14, 34, 50, 59), kYellow).detail(hazard(8), kInk).rim(2.4);
  return Picture().add(block).add(eye()).canvas();
}

// ===========================================================================================
// 5. Tile sheet 0: ground, water, paths, buildings
// ===========================================================================================

constexpr int kTile = 16;
using TilePainter = std::function<void(Canvas&)>;

// Describes a speckled ground as three colours and the share of pixels that the dark and the light
// one get. The base colour takes what is left, so the two shares together should stay below 1.
struct Texture {
  Rgba base, dark, light;
  double darkShare, lightShare;
  int seed;
  Rgba at(int x, int y) const {
    // One random number decides, cut into ranges laid end to end. For grass, values below 0.12 are
    // dark, those from there to 0.20 are light and the rest is base.
    const double n = random01(x, y, seed);
    if (n < darkShare) return dark;
    if (n < darkShare + lightShare) return light;
    return base;
  }
};

// Each of these grounds has a seed of its own, so their speckles do not fall on the same pixels.
const Texture kGrass{rgb(98, 170, 66), rgb(82, 150, 54), rgb(118, 188, 80), 0.12, 0.08, 11};
const Texture kWater{rgb(62, 126, 206), rgb(54, 114, 192), rgb(76, 140, 216), 0.06, 0.05, 12};
const Texture kSand{rgb(232, 208, 150), rgb(214, 188, 128), rgb(244, 224, 172), 0.12, 0.1, 13};
const Texture kDirt{rgb(150, 106, 64), rgb(130, 90, 52), rgb(170, 124, 78), 0.16, 0.1, 14};
const Texture kPath{rgb(202, 168, 116), rgb(180, 146, 98), rgb(218, 188, 140), 0.1, 0.08, 15};

void texture(Canvas& t, const Texture& tex, int seed = 0) {
  // Multiplying by 31 keeps ground and variant apart: as long as the variant is below 31, no two
  // pairs give the same seed. Grass variant 1 gets 342 and water variant 0 gets 372.
  const Texture shifted{tex.base, tex.dark, tex.light, tex.darkShare, tex.lightShare, tex.seed * 31 + seed};
  t.fill(box(0, 0, kTile, kTile), [&](int x, int y) { return shifted.at(x, y); });
}

// Small "v" shaped tufts of darker blades.
void tufts(Canvas& t, int count, int seed, Rgba c = rgb(66, 132, 46)) {
  for (int i = 0; i < count; ++i) {
    // x is 1 to 12 and y is 1 to 13, so the tuft, three wide and two high, ends at 14 at the
    // latest and does not touch the tile's edge.
    const int x = 1 + static_cast<int>(hash(i, 1, seed) % 12),
              y = 1 + static_cast<int>(hash(i, 2, seed) % 13);
    t.put(x, y, c);
    t.put(x + 2, y, c);
    t.put(x + 1, y + 1, c);
  }
}

void grass(Canvas& t, int seed = 0, int tuftCount = 2) {
  texture(t, kGrass, seed);
  tufts(t, tuftCount, 100 + seed);
}

// Short light wave strokes on a fixed pattern, so neighbouring water tiles agree.
void water(Canvas& t, int seed = 0) {
  texture(t, kWater, seed);
  const Rgba crest = rgb(134, 184, 238);
  // Each entry is the start and length of a stroke. They all end by x = 14, so no stroke is cut
  // off at the tile's edge.
  for (const auto& [x, y, n] :
       std::vector<std::array<int, 3>>{{2, 3, 3}, {10, 5, 4}, {5, 10, 3}, {12, 12, 3}}) {
    for (int i = 0; i < n; ++i) t.put(x + i, y, crest);
    // A darker pixel under each end of the stroke makes it look slightly curved.
    t.put(x, y + 1, darker(kWater.base, 10));
    t.put(x + n - 1, y + 1, darker(kWater.base, 10));
  }
}

// Grass on land, water elsewhere; `isWater` is asked in tile pixels. A sandy bank on the land
// side and a light foam line on the water side mark the shore.
void shore(Canvas& t, const std::function<bool(int, int)>& isWater) {
  // Both grounds are painted in full and then chosen pixel by pixel. The water uses variant 0, the
  // same as the plain water tile, so open water looks alike on both.
  Canvas g(kTile, kTile), w(kTile, kTile);
  grass(g, 7, 1);
  water(w);
  for (int y = 0; y < kTile; ++y) {
    for (int x = 0; x < kTile; ++x) {
      const bool wet = isWater(x, y);
      bool edge = false;
      for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        // Positions beyond the tile are not asked about. Otherwise a line could be drawn along the
        // tile's border and show as a seam in the middle of a pond.
        if (nx < 0 || ny < 0 || nx >= kTile || ny >= kTile) continue;
        // A pixel is on the shore when one of its four neighbours is of the other kind. Pixels on
        // both sides pass the test, which gives a line of bank next to a line of foam.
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

// Mirrors the pixel so that the land lies at the low end of each axis, and then needs one set of
// rules for all eight border tiles. With kEast, x = 12 becomes 3, which is below 5 and therefore
// land. Opposite sides must not be given together, since only one of them would get its land.
bool pondWater(int landSides, int x, int y) {
  if (landSides & kEast) x = kTile - 1 - x;
  if (landSides & kSouth) y = kTile - 1 - y;
  const bool landX = (landSides & (kEast | kWest)) != 0, landY = (landSides & (kNorth | kSouth)) != 0;
  if (landX && x < 5) return false;
  if (landY && y < 5) return false;
  // Rounds the corner with a quarter circle of radius 6 about (11, 11). Pixel (5, 5) is about 7.8
  // away and stays land, while (7, 7) is about 4.9 away and is water.
  if (landX && landY && x < 11 && y < 11) return std::hypot(x + 0.5 - 11, y + 0.5 - 11) <= 6.0;
  return true;
}

// Water with land only in one corner, where two shore edges meet on the inside of a bend.
bool pondInnerWater(int corner, int x, int y) {
  if (corner & kEast) x = kTile - 1 - x;
  if (corner & kSouth) y = kTile - 1 - y;
  if (x >= 5 || y >= 5) return true;
  // Land fills the 5 x 5 corner except for its rounded tip: (3, 3) lies about 2.1 from (2, 2) and
  // is land, (4, 4) about 3.5 and is water. Along the tile's edges the land is five pixels deep,
  // matching the grass of the border tiles next to it.
  return x >= 2 && y >= 2 && std::hypot(x + 0.5 - 2, y + 0.5 - 2) > 3.0;
}

// A path one cell wide whose band runs out of the tile on the `exits` sides.
bool onPath(int exits, int x, int y) {
  // The band covers pixels 3 to 12, ten wide, and is the same on both axes so that path tiles meet
  // exactly.
  const bool midX = x >= 3 && x < 13, midY = y >= 3 && y < 13;
  // Each exit adds an arm from its edge through to the far side of the middle square, so arms
  // overlap there without a gap. With no exits only the middle square remains.
  bool on = (midX && midY) || ((exits & kNorth) && midX && y < 13) || ((exits & kSouth) && midX && y >= 3) ||
            ((exits & kWest) && midY && x < 13) || ((exits & kEast) && midY && x >= 3);
  // Round the outer corner of a bend.
  const bool bendNW = (exits == (kNorth | kWest)), bendNE = (exits == (kNorth | kEast));
  const bool bendSW = (exits == (kSouth | kWest)), bendSE = (exits == (kSouth | kEast));
  // Cuts the corner opposite the two exits: in that quarter, pixels farther than 4 from (cx, cy)
  // are dropped. For north and west the centre is (9, 9), so (12, 12) at about 4.9 goes and (11,
  // 11) at about 3.5 stays.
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

void path(Canvas& t, int exits) {
  Canvas g(kTile, kTile), p(kTile, kTile);
  grass(g, 3, 1);
  // Uses the exits as the variant, so each path shape has its own grain.
  texture(p, kPath, exits);
  for (int i = 0; i < 3; ++i) {
    // Pebbles start at 4 to 11 and are two pixels wide, so they stay within the middle square. One
    // that lands on a rounded-off corner is lost below, where only path pixels are copied.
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
        // Skipping positions outside the tile leaves the open ends of the path without an edge
        // line, so it runs on into the next tile.
        if (nx < 0 || ny < 0 || nx >= kTile || ny >= kTile) continue;
        edge = edge || !onPath(exits, nx, ny);
      }
      t.put(x, y, edge ? rgb(160, 126, 82) : p.at(x, y));
    }
  }
}

void flowers(Canvas& t, Rgba petal, Rgba centre, int seed) {
  grass(t, seed, 1);
  for (int i = 0; i < 5; ++i) {
    // The centre lies between 2 and 12 on both axes, so the cross of petals stays inside the tile.
    // Flowers may overlap, and then the later one covers the earlier.
    const int x = 2 + static_cast<int>(hash(i, 7, seed) % 11),
              y = 2 + static_cast<int>(hash(i, 8, seed) % 11);
    t.put(x, y - 1, petal);
    t.put(x - 1, y, petal);
    t.put(x + 1, y, petal);
    t.put(x, y + 1, petal);
    t.put(x, y, centre);
  }
}

// Round leafy shapes: outlined, darker towards the lower right, lighter at the upper left.
void foliage(Canvas& t, const Shape& s, Rgba base, Rgba outlineColour, int seed) {
  // The shape gets a canvas of its own, because outline() colours only clear pixels and would find
  // none on a tile already covered with grass.
  Canvas f(t.width(), t.height());
  f.fill(s, [&](int x, int y) {
    const double cx = x + 0.5, cy = y + 0.5;
    // Probes the shape two pixels away on the diagonal: if that point is outside, the pixel lies
    // near the lower right edge and is shaded. This test comes first, so a part too thin to pass
    // either test turns dark and not light.
    if (!s(cx + 2, cy + 2)) return darker(base, 28);
    if (!s(cx - 2, cy - 2)) return lighter(base, 30);
    const double n = random01(x, y, seed);
    // Inside, 18 percent of the pixels turn darker and the next 8 percent lighter, which breaks up
    // the flat colour.
    return n < 0.18 ? darker(base, 18) : n < 0.26 ? lighter(base, 18) : base;
  });
  f.outline(outlineColour, 1.0);
  t.over(f);
}

void bush(Canvas& t) {
  grass(t, 9, 0);
  foliage(t, disc({6, 9}, 5) | disc({11, 8}, 4.5) | disc({8, 5.5}, 4), rgb(54, 136, 58), rgb(28, 74, 32), 21);
}

void tallGrass(Canvas& t) {
  grass(t, 5, 0);
  // Blades in two staggered rows, dark with a sunlit tip.
  for (int i = 0; i < 14; ++i) {
    // Steps of 5 modulo 16 spread the blades without an order that shows: the first row stands at
    // 0, 5, 10, 15, 4, 9 and 14. i / 7 is 0 for that row and 1 for the second, which is moved by
    // two pixels; the hash lifts some blades by one.
    const int x = (i * 5 + (i / 7) * 2) % 16, y = (i < 7 ? 7 : 14) - static_cast<int>(hash(i, 4, 17) % 2);
    const int len = 3 + static_cast<int>(hash(i, 5, 17) % 2);
    // Grows upwards from the root, three or four pixels high, and the last one gets the light tip.
    for (int k = 0; k < len; ++k) t.put(x, y - k, k == len - 1 ? rgb(150, 212, 104) : rgb(56, 118, 38));
  }
}

void lilyPad(Canvas& t) {
  water(t, 3);
  Canvas pad(kTile, kTile);
  // Takes a wedge out of the disc for the notch in the leaf. The outline that follows runs along
  // the notch as well.
  pad.fill(disc({7, 8}, 4.5) - polygon({{7, 8}, {12, 5}, {12, 8}}), rgb(70, 160, 70));
  pad.outline(rgb(30, 90, 40), 1.0);
  // Set after outline(), so the blossom gets no dark rim of its own.
  pad.put(10, 11, rgb(250, 180, 210));
  pad.put(11, 11, rgb(250, 230, 240));
  t.over(pad);
}

void waterRipple(Canvas& t) {
  // Takes the bare texture and not water(), whose wave strokes would cut through the rings.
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
    // x and y are at most 13 and a pebble is 2 x 2, so it stays clear of the tile's edge. Its
    // lower row is darker and serves as a shadow.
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
      // A course is three rows of brick and one of mortar, and a brick is seven pixels and one of
      // mortar. Both 8-pixel repeats fit evenly into 16, so the joints line up from tile to tile.
      const int course = y / 4, shift = course % 2 ? 4 : 0;
      const int bx = (x + shift) % 8;
      if (y % 4 == 3 || bx == 7) {
        t.put(x, y, mortar);
        continue;
      }
      // Hashes the number of the brick and not the pixel, so one brick has one tone.
      const int brickId = static_cast<int>(hash((x + shift) / 8, course, 31) % 3);
      Rgba c = brickId == 0 ? rgb(178, 70, 50) : brickId == 1 ? rgb(164, 62, 46) : rgb(190, 82, 58);
      if (y % 4 == 0) c = lighter(c, 22);
      t.put(x, y, c);
    }
  }
}

void brickWindow(Canvas& t) {
  brick(t);
  // Painted from back to front: frame, glass, glint, then the cross bars over the glass. The sill
  // is last and one pixel wider than the frame on each side.
  t.fill(box(3, 3, 13, 13), rgb(236, 232, 220));
  t.fill(box(4, 4, 12, 12), rgb(112, 170, 220));
  t.fill(box(4, 4, 7, 6), rgb(190, 224, 250));
  t.fill(box(7, 4, 9, 12) | box(4, 7, 12, 9), rgb(236, 232, 220));
  t.fill(box(2, 13, 14, 15), rgb(180, 176, 166));
}

void brickDoor(Canvas& t) {
  brick(t);
  // The shape reaches down to y = 24, below the tile, so its lower rounded corners are cut off and
  // the door stands square on the ground.
  const Shape door = roundBox(3, 2, 13, 24, 5);
  t.fill(door, rgb(60, 40, 26));
  t.fill(roundBox(4, 3, 12, 24, 4), rgb(132, 84, 44));
  t.fill(box(6, 4, 7, 16) | box(9, 4, 10, 16), rgb(110, 68, 34));
  t.put(10, 10, rgb(240, 210, 90));
  t.put(10, 11, rgb(170, 140, 40));
}

// A free-standing wall: bricks under a light coping stone.
void brickTop(Canvas& t) {
  brick(t);
  t.fill(box(0, 0, kTile, 4), rgb(196, 192, 186));
  t.fill(box(0, 0, kTile, 1), rgb(226, 224, 220));
  t.fill(box(0, 3, kTile, 4), rgb(120, 116, 110));
}

void stoneWall(Canvas& t) {
  const Rgba joint = rgb(96, 96, 106);
  for (int y = 0; y < kTile; ++y) {
    for (int x = 0; x < kTile; ++x) {
      // Blocks are nine pixels wide plus a joint and seven high plus a joint; the second row is
      // moved by half a block.
      const int row = y / 8, shift = row % 2 ? 5 : 0, bx = (x + shift) % 10, by = y % 8;
      if (by == 7 || bx == 9 || (x + shift) % 10 == 9) {
        t.put(x, y, joint);
        continue;
      }
      const int id = static_cast<int>(hash((x + shift) / 10, row, 41) % 3);
      Rgba c = id == 0 ? rgb(150, 150, 158) : id == 1 ? rgb(138, 138, 148) : rgb(162, 160, 166);
      // These steps add up: a left-edge pixel in the lowest row of a block is first raised by 26
      // and then lowered by 20.
      if (by == 0 || bx == 0) c = lighter(c, 26);
      if (by == 6) c = darker(c, 20);
      if (random01(x, y, 43) < 0.1) c = darker(c, 14);
      t.put(x, y, c);
    }
  }
}

void stoneWallTop(Canvas& t) {
  stoneWall(t);
  t.fill(box(0, 0, kTile, 5), rgb(178, 178, 184));
  t.fill(box(0, 0, kTile, 1), rgb(210, 210, 216));
  t.fill(box(0, 4, kTile, 5), rgb(86, 86, 96));
}

void flagstones(Canvas& t) {
  const Rgba joint = rgb(120, 112, 100);
  t.fill(box(0, 0, kTile, kTile), joint);
  // Each entry gives left, top, right and bottom. The fill below stops one pixel short on the
  // right and at the bottom, so the first stone covers x 0 to 7 and y 0 to 4 and the joint colour
  // stays visible around it.
  const std::vector<std::array<int, 4>> stones = {
      {0, 0, 9, 6}, {10, 0, 16, 8}, {0, 7, 5, 16}, {6, 7, 9, 16}, {10, 9, 16, 16}};
  for (std::size_t i = 0; i < stones.size(); ++i) {
    const auto& s = stones[i];
    const Rgba c = i % 2 ? rgb(196, 186, 168) : rgb(184, 174, 154);
    t.fill(box(s[0], s[1], s[2] - 1, s[3] - 1), [&](int x, int y) {
      // The dark specks are tested before the lit edge, so a speck can also break the highlight.
      return random01(x, y, 47) < 0.12 ? darker(c, 12) : (x == s[0] || y == s[1]) ? lighter(c, 16) : c;
    });
  }
}

void cobbles(Canvas& t) {
  t.fill(box(0, 0, kTile, kTile), rgb(98, 94, 90));
  for (int row = 0; row < 4; ++row) {
    // Starts at -1 because odd rows are moved by two pixels: there column -1 is centred on x = 0
    // and column 3 on x = 16, so a half stone shows at each edge. Pixels outside the tile are
    // dropped by the canvas.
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
      // Swaps the axes once, so the rest of the loop draws boards in either direction.
      const int along = vertical ? y : x, across = vertical ? x : y;
      const int board = across / 4, pos = across % 4;
      // Neighbouring boards end at different places, 4 and 11, so their joints do not form one
      // line.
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
  // The boards lie across the direction of travel, hence the negation.
  planks(deck, !vertical);
  Canvas cut(kTile, kTile);
  // Copies only a 12-pixel strip of the deck, so two pixels of water stay visible on either side.
  // The rails then cover the outermost pixel of the strip.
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
      // Position within a 4 x 4 shingle. The last row is dark all along, and the row above it only
      // at sx 0 and 3, which rounds the lower end. Every other row is moved by half a shingle.
      const int sx = (x + shift) % 4, sy = y % 4;
      Rgba c = rgb(196, 66, 52);
      if (sy == 3 || (sy == 2 && (sx == 0 || sx == 3)))
        c = rgb(128, 38, 32);
      else if (sx == 0)
        c = rgb(164, 50, 42);
      else if (sy == 0)
        c = rgb(220, 96, 76);
      t.put(x, y, c);
    }
  }
  // The additions are painted over the shingles in a fixed order: barge boards cover the end of
  // the ridge, and the eaves cover the foot of the barge boards.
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
  // The shape fills the whole tile, so outline() finds no clear pixel to colour, and the edges
  // show only through the shading that foliage() does.
  foliage(t, box(0, 0, kTile, kTile), rgb(46, 118, 50), rgb(26, 70, 30), 61);
  for (int i = 0; i < 7; ++i) {
    // A remainder of 15 leaves room for the light pixel at x + 1. The pairs overwrite each other
    // where they meet.
    const int x = static_cast<int>(hash(i, 1, 63) % 15), y = static_cast<int>(hash(i, 2, 63) % 15);
    t.put(x, y, rgb(28, 80, 34));
    t.put(x + 1, y, rgb(86, 160, 76));
  }
}

void crate(Canvas& t) {
  Canvas c(kTile, kTile);
  // Leaves one pixel free on all sides for the outline. What stays clear around the crate turns
  // magenta when the sheet is put together.
  c.fill(box(1, 2, 15, 15), rgb(176, 122, 64));
  c.fill(box(1, 2, 15, 4) | box(1, 13, 15, 15) | box(1, 2, 3, 15) | box(13, 2, 15, 15), rgb(132, 86, 42));
  c.fill(segment({3, 4}, {13, 13}, 0.8) | segment({13, 4}, {3, 13}, 0.8), rgb(132, 86, 42));
  c.outline(rgb(70, 44, 22), 1.0);
  t.over(c);
}

// Fences are overlays: clear around the wood, for a layer above the ground. Rails run
// across the tile, or down it when `vertical`.
void fence(Canvas& t, bool rails, bool vertical = false) {
  Canvas f(kTile, kTile);
  const Rgba wood = rgb(196, 150, 96);
  // Without rails only the post below is drawn, which is how the single post tile is made.
  if (rails && !vertical) {
    f.fill(box(0, 5, kTile, 7) | box(0, 10, kTile, 12), wood);
    f.fill(box(0, 5, kTile, 6) | box(0, 10, kTile, 11), lighter(wood, 24));
  }
  if (rails && vertical) {
    f.fill(box(7, 0, 9, kTile), wood);
    f.fill(box(7, 0, 8, kTile), lighter(wood, 24));
  }
  // Drawn after the rails, so the post stands in front of them.
  f.fill(box(6, 2, 10, 15), wood);
  f.fill(box(7, 2, 8, 15), lighter(wood, 30));
  f.fill(box(6, 2, 10, 3), lighter(wood, 40));
  // The rails fill the tile from edge to edge, so no rim closes their ends and they join the next
  // fence tile.
  f.outline(rgb(92, 60, 32), 1.0);
  t.over(f);
}

void darkGrass(Canvas& t) {
  const Texture dark{rgb(70, 140, 56), rgb(56, 120, 46), rgb(88, 156, 66), 0.16, 0.1, 71};
  texture(t, dark);
  tufts(t, 3, 72, rgb(46, 104, 38));
}

// Fills the cells that hold no tile. They still need a painter, since buildSheet() calls each
// entry and an empty std::function would throw.
void magenta(Canvas& t) { t.fill(box(0, 0, kTile, kTile), kMagenta); }

Canvas buildSheet(const std::vector<std::vector<TilePainter>>& rows) {
  // The sheet is eight tiles wide whatever the rows hold: a shorter row leaves its remaining cells
  // to the backfill, and a ninth tile would fall outside and be dropped.
  Canvas sheet(8 * kTile, static_cast<int>(rows.size()) * kTile);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      // Each painter starts on a clear tile of its own, so nothing it draws can spill into a
      // neighbouring cell.
      Canvas t(kTile, kTile);
      rows[r][c](t);
      sheet.over(t, static_cast<int>(c) * kTile, static_cast<int>(r) * kTile);
    }
  }
  // Has to wait until all tiles are laid, since it turns whatever is still clear into the colour
  // that stands for transparency.
  sheet.backfill(kMagenta);
  return sheet;
}

// Tile positions in sheet 0, (column, row): the sample map refers to them by name.
struct TileRef {
  // Counted in tiles, not pixels; sheet is 0 or 1 for the two sheets drawn here.
  int x, y, sheet;
};
namespace t0 {
// These names are tied to the picture only by position: they must follow the rows and columns
// given to buildSheet() in drawTiles0(). lily{5, 1} is the sixth painter of the second row, for
// example. Moving a painter without changing its name here puts the wrong tile on the sample map.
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

Canvas drawTiles0() {
  auto pond = [](int land) {
    // Both lambdas capture the side mask by value, because the painter is run later by
    // buildSheet(), when the call that made it has long returned.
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

// ===========================================================================================
// 6. Tile sheet 1: decorations on magenta
// ===========================================================================================

const Rgba kBark = rgb(122, 80, 44), kBarkDark = rgb(74, 46, 24);

void trunk(Canvas& c, double x0, double y0, double x1, double y1) {
  // Outlined on its own canvas, so the rim goes round the trunk alone and not round what c already
  // holds.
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
  // Comes after the trunk, so the crown covers its upper end: the leaves reach down to y = 25 and
  // the trunk starts at 21. Joining the discs into one shape gives a single rim without lines
  // inside the crown.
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
  // Three overlapping triangles, each wider and lower than the last. They are drawn as one shape,
  // so no outline crosses the tree between the tiers.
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
  // The large rock is one joined shape; the small version has three separate stones. Either way
  // foliage() does the shading, only with grey colours.
  const Shape s = big ? roundBox(2, 4, 14, 14, 4) | disc({7, 6}, 4)
                      : disc({5, 11}, 3) | disc({11, 12}, 2.5) | disc({9, 6}, 2);
  foliage(c, s, rgb(150, 150, 156), rgb(70, 70, 80), 95);
  return c;
}

Canvas flowerClump(Rgba petal) {
  Canvas c(16, 16);
  foliage(c, disc({8, 10}, 5) | disc({5, 12}, 3), rgb(70, 150, 60), rgb(30, 80, 30), 97);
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
  // Cutting the ellipse at y = 9 leaves a cap with a flat underside, which meets the top of the
  // stem.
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
  // The pale cut face goes over the upper end of the bark, and the ring is drawn on top of it.
  s.fill(ellipse({8, 7}, 4, 2), rgb(214, 170, 110));
  s.fill(ring({8, 7}, 1.8, 0.5), rgb(170, 120, 70));
  s.fill(box(10, 8, 12, 13), darker(kBark, 24));
  s.outline(kBarkDark, 1.0);
  return s;
}

Canvas barrel() {
  Canvas b(16, 16);
  b.fill(roundBox(3, 2, 13, 15, 3), rgb(168, 110, 58));
  // The hoops span the whole canvas width but recolour only the barrel, so they end at its rounded
  // sides.
  b.paintOver(box(0, 4, 16, 5) | box(0, 12, 16, 13), rgb(96, 96, 104));
  b.paintOver(box(5, 0, 6, 16) | box(10, 0, 11, 16), rgb(138, 88, 44));
  b.outline(kBarkDark, 1.0);
  return b;
}

Canvas grassTuft() {
  Canvas g(16, 16);
  // Five blades fan out: the roots are 2 pixels apart and the tips 2.5. Odd blades end three
  // pixels lower and have the darker green.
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
  // Covers the left end of the log with its cut face, so it has to come after the bark.
  l.fill(ellipse({3, 10}, 2.5, 3.2), rgb(214, 170, 110));
  l.put(2, 9, rgb(170, 120, 70));
  l.fill(box(9, 5, 10, 7) | box(10, 4, 12, 5), rgb(70, 150, 60));
  l.outline(kBarkDark, 1.0);
  return l;
}

Canvas lantern() {
  // Two tiles high: the lamp lies in the upper one and the foot in the lower, with the post
  // running through both, so the map needs two cells for it.
  Canvas l(16, 32);
  l.fill(box(7, 10, 9, 31), rgb(60, 60, 70));
  l.fill(box(5, 29, 11, 31), rgb(60, 60, 70));
  l.fill(box(5, 3, 11, 10), rgb(255, 224, 120));
  l.fill(box(5, 3, 11, 4) | box(5, 9, 11, 10) | box(7, 3, 9, 10), rgb(60, 60, 70));
  l.fill(polygon({{4, 3}, {8, 0}, {12, 3}}), rgb(60, 60, 70));
  l.outline(rgb(24, 24, 30), 1.0);
  return l;
}

namespace t1 {
// Each position is the pixel offset used in drawTiles1() divided by 16: the lantern drawn at (32,
// 32) is lanternTop{2, 2} and lanternBottom{2, 3}. Offsets and names have to be changed together.
constexpr TileRef oakTL{0, 0, 1}, oakTR{1, 0, 1}, oakBL{0, 1, 1}, oakBR{1, 1, 1};
constexpr TileRef pineTop{2, 0, 1}, pineBottom{2, 1, 1}, smallTree{3, 0, 1}, rockBig{4, 0, 1}, rocks{5, 0, 1},
    flowersPink{6, 0, 1}, mushroom{7, 0, 1};
constexpr TileRef bush{3, 1, 1}, sign{4, 1, 1}, stump{5, 1, 1}, flowersBlue{6, 1, 1}, tuft{7, 1, 1};
constexpr TileRef autumnTL{0, 2, 1}, autumnTR{1, 2, 1}, autumnBL{0, 3, 1}, autumnBR{1, 3, 1};
constexpr TileRef lanternTop{2, 2, 1}, lanternBottom{2, 3, 1}, barrel{3, 2, 1}, flowersYellow{4, 2, 1},
    log{5, 2, 1};
}  // namespace t1

Canvas drawTiles1() {
  // Eight by four tiles. Unlike sheet 0, pictures are placed here by pixel offset, since some are
  // larger than one tile.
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
  // Turns the clear surroundings of the pictures and the cells without a picture into magenta in
  // one go.
  sheet.backfill(kMagenta);
  return sheet;
}

// ===========================================================================================
// 7. Sample map
// ===========================================================================================

constexpr int kMapW = 24, kMapH = 16, kMapLayers = 3;

// A cell that was never placed has set = false and takes a single byte in the encoded map.
struct Cell {
  bool set = false;
  TileRef tile{};
};

struct SampleMap {
  // Indexed by layer, then row, then column, which is also the order in which the map is written.
  std::array<std::array<std::array<Cell, kMapW>, kMapH>, kMapLayers> layers{};
  std::array<std::array<bool, kMapW>, kMapH> solid{};
  // Replaces what the cell held on that layer, so later calls win. The indexes are not checked, so
  // callers have to stay within 3 layers, 16 rows and 24 columns.
  void place(int layer, int x, int y, TileRef t) {
    layers[static_cast<std::size_t>(layer)][static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = {true,
                                                                                                         t};
  }
  // Solidity belongs to the map position and not to a layer, and nothing here clears it again.
  void block(int x, int y) { solid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = true; }
};

// Builds the map from the ground up and depends on the order: the pond, paths and soil replace
// grass that was placed before them on layer 0. Layer 1 holds things standing on the ground and
// layer 2 those that hang above.
SampleMap buildSampleMap() {
  SampleMap m;
  // Ground: grass with a few variations and flowers.
  for (int y = 0; y < kMapH; ++y) {
    for (int x = 0; x < kMapW; ++x) {
      // Gives 0 to 19: two values each for the grass variants, one each for the two flower tiles
      // and the tall grass, and the other 13 for plain grass, about 65 percent of the cells.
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
    // Two rectangles that overlap at x 5 to 7, y 12 to 13.
    return (x >= 2 && x <= 7 && y >= 10 && y <= 13) || (x >= 5 && x <= 10 && y >= 12 && y <= 14);
  };
  for (int y = 0; y < kMapH; ++y) {
    for (int x = 0; x < kMapW; ++x) {
      if (!inPond(x, y)) continue;
      const bool n = inPond(x, y - 1), s = inPond(x, y + 1), w = inPond(x - 1, y), e = inPond(x + 1, y);
      TileRef t = t0::water;
      // Picks the tile from the missing neighbours, and the order of the tests matters: corners
      // lack two sides and must come before the single sides, whose tests they would pass too. The
      // diagonals count only when all four sides are water. Cell (7, 12) has water on all four
      // sides but none at (8, 11), so it becomes innerTR.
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
  // These three cells have water all around them, so replacing their tile does not break the
  // shore. They stay solid from the loop above.
  m.place(0, 4, 12, t0::lily);
  m.place(0, 3, 11, t0::ripple);
  m.place(0, 8, 13, t0::sparkle);

  // The house: brick walls with windows and a door on layer 1, its roof above on layer 2.
  constexpr int hx = 14, hy = 2, hw = 6;
  // The house covers x 14 to 19 and y 2 to 5: two rows of roof, then two of wall. The windows are
  // at x = 15 and 18 and the door at x = 16.
  for (int i = 0; i < hw; ++i) {
    const bool l = i == 0, r = i == hw - 1;
    m.place(2, hx + i, hy, l ? t0::roofTL : r ? t0::roofTR : t0::roofRidge);
    m.place(2, hx + i, hy + 1, l ? t0::roofL : r ? t0::roofR : t0::roofMid);
    m.place(1, hx + i, hy + 2, (i == 1 || i == 4) ? t0::brickWindow : t0::brick);
    m.place(1, hx + i, hy + 3, i == 2 ? t0::brickDoor : t0::brick);
    for (int k = 0; k < 4; ++k) {
      // All cells of the house block the way except the door cell at (16, 5).
      if (!(i == 2 && k == 3)) m.block(hx + i, hy + k);
    }
  }
  // A garden wall running east from the house.
  for (int x = hx + hw; x < kMapW; ++x) {
    m.place(1, x, hy + 3, t0::brickTop);
    m.block(x, hy + 3);
  }

  // A path from the door down to a lane that crosses the map.
  const int doorX = hx + 2, laneY = 8;
  // Runs from below the door to just above the lane, y = 6 and 7; the junction tile at (16, 8) has
  // the matching exit to the north.
  for (int y = hy + 4; y < laneY; ++y) m.place(0, doorX, y, t0::pathV);
  for (int x = 0; x < kMapW; ++x) m.place(0, x, laneY, x == doorX ? t0::pathT : t0::pathH);

  // A fenced vegetable patch south of the lane.
  for (int y = 11; y <= 13; ++y) {
    // Alternates the two soil tiles like a chess board.
    for (int x = 15; x <= 19; ++x) m.place(0, x, y, (x + y) % 2 ? t0::dirt : t0::dirtStones);
  }
  for (int x = 14; x <= 20; ++x) {
    const TileRef t = (x == 14 || x == 20) ? t0::fencePost : t0::fenceH;
    m.place(1, x, 10, t);
    m.block(x, 10);
    // Skips only the southern row, since the northern rail at this x is already placed. That
    // leaves (17, 14) without a fence and not solid.
    if (x == 17) continue;  // the gate
    m.place(1, x, 14, t);
    m.block(x, 14);
  }
  for (int y = 11; y <= 13; ++y) {
    // The sides cover only y 11 to 13; the corner posts belong to the two rows placed above.
    m.place(1, 14, y, t0::fenceV);
    m.place(1, 20, y, t0::fenceV);
    m.block(14, y);
    m.block(20, y);
  }
  // Leads from the gate to the southern edge of the map.
  m.place(0, 17, 14, t0::pathV);
  m.place(0, 17, 15, t0::pathV);
  for (int x = 16; x <= 18; ++x) m.place(1, x, 12, t1::flowersPink);

  // Trees: trunks block the way on layer 1, their crowns hang over on layer 2.
  auto oak = [&m](int x, int y, bool autumn) {
    // (x, y) is the upper left of four cells. Only the lower two are solid, so the cells under the
    // crown stay open. y + 1 must still lie on the map.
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
    // Same split as the oak, but one column wide.
    m.place(2, x, y, t1::pineTop);
    m.place(1, x, y + 1, t1::pineBottom);
    m.block(x, y + 1);
  };
  pine(8, 5);
  pine(22, 1);
  pine(0, 5);
  pine(21, 13);
  pine(1, 14);

  // Puts a single tile on layer 1 and makes the cell solid only on request, so low things such as
  // flowers can be walked over.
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
  // The lantern stands beside the path, its lower half solid on layer 1 and its lamp on layer 2.
  m.place(1, doorX + 1, 7, t1::lanternBottom);
  m.place(2, doorX + 1, 6, t1::lanternTop);
  m.block(doorX + 1, 7);
  return m;
}

// Writes the lowest `bytes` bytes of v, the least significant first, so 24 in two bytes becomes
// 24, 0. This is the opposite order of appendBigEndian32(), which serves PNG. More than four bytes
// would shift v past its width.
void appendLE(std::vector<unsigned char>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// The tagged map format: magic, size, layer count, one solid byte per cell, then per layer a
// flag byte per cell (followed by column, row and sheet of the tile when set), then groups.
std::vector<unsigned char> encodeSampleMap(const SampleMap& m) {
  std::vector<unsigned char> out = {'Q', 'V', '3', '!'};
  appendLE(out, kMapW, 2);
  appendLE(out, kMapH, 2);
  appendLE(out, kMapLayers, 1);
  // Written row by row from the top. With the 9 bytes before it, this block of 24 * 16 = 384 bytes
  // ends at byte 393.
  for (const auto& row : m.solid) {
    for (bool s : row) out.push_back(s ? 1 : 0);
  }
  for (const auto& layer : m.layers) {
    for (const auto& row : layer) {
      for (const Cell& c : row) {
        // An empty cell takes one byte and a set one four, so a cell's place in the file depends
        // on all those before it and the data can only be read in sequence.
        out.push_back(c.set ? 1 : 0);
        if (!c.set) continue;
        out.push_back(static_cast<unsigned char>(c.tile.x));
        out.push_back(static_cast<unsigned char>(c.tile.y));
        out.push_back(static_cast<unsigned char>(c.tile.sheet));
      }
    }
  }
  // One group of type 1 around the house: type int32, then x, y, width, height as int16.
  appendLE(out, 1, 2);
  appendLE(out, 1, 4);
  // Repeats the position and size of the house from buildSampleMap(): x 14, y 2, 6 wide and 4
  // high. Moving the house means changing these numbers too.
  for (int v : {14, 2, 6, 4}) appendLE(out, static_cast<std::uint32_t>(v), 2);
  return out;
}

// ===========================================================================================
// 8. main
// ===========================================================================================

bool writeBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

// Returns 2 for a wrong command line, 1 when Allegro does not start or a file cannot be written,
// and 0 when everything was written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  // The system must be running before its configuration and bitmaps are used, and the image addon
  // supplies the PNG writer behind al_save_bitmap().
  if (!al_install_system(ALLEGRO_VERSION_INT, nullptr) || !al_init_image_addon()) {
    std::fprintf(stderr, "generate_assets: cannot start Allegro\n");
    return 1;
  }
  al_set_config_value(al_get_system_config(), "image", "png_compression_level", "9");
  // No display is opened, so bitmaps are kept in ordinary memory. The flag and the format apply to
  // bitmaps created afterwards and so have to be set before the first saveRgba().
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE);

  const std::filesystem::path out = argv[1];
  // Creates OUTPUT_DIR on the way if needed; directories that already exist are left alone.
  std::filesystem::create_directories(out / "sample");

  // Holds function pointers and not finished pictures, so each one is drawn only when its turn
  // comes in the loop below.
  const std::vector<std::pair<const char*, Canvas (*)()>> images = {
      {"mouse_cursor.png", drawMouseCursor},
      {"moved_tile.png", drawMovedTile},
      {"solid.png", drawSolid},
      {"pencil.png", drawPencil},
      {"clear.png", drawClear},
      {"clone.png", drawClone},
      {"fill.png", drawFill},
      {"macro.png", drawMacro},
      {"magic_wand.png", drawMagicWand},
      {"marquee.png", drawMarquee},
      {"mover.png", drawMover},
      {"record.png", drawRecord},
      {"screenshot.png", drawScreenshot},
      {"solids.png", drawSolids},
      {"toggle_layer.png", drawToggleLayer},
      {"toggle_solids.png", drawToggleSolids},
      {"sample/tiles0.png", drawTiles0},
      {"sample/tiles1.png", drawTiles1},
  };
  // The icon is kept out of the table because it goes through saveRgb().
  bool ok = saveRgb(drawIcon(), out / "icon.png");
  for (const auto& [name, draw] : images) {
    // A failure is reported and remembered, but the loop goes on, so one bad file does not keep
    // the others from being written.
    if (!saveRgba(draw(), out / name)) {
      std::fprintf(stderr, "generate_assets: cannot write %s\n", (out / name).string().c_str());
      ok = false;
    }
  }
  // The call stands to the left of && so that the map is written even when an image has failed;
  // the other way round it would be skipped.
  ok = writeBytes(out / "sample" / "sample.qv2", encodeSampleMap(buildSampleMap())) && ok;
  if (!ok) {
    std::fprintf(stderr, "generate_assets: some files were not written\n");
    return 1;
  }
  return 0;
}
