#pragma once
// The whole map at one pixel per map pixel, composed in software: the picture that
// levelDrawCallback draws at scale 1 for a screenshot (no backdrop, no pointer cell) into a
// target cleared to transparent black, pixel for pixel, made band by band, on as many
// threads as the caller runs.
//
// Tile and marker pixels are composed as the display's OpenGL (Mesa) blends them with the
// platform library's default blender (premultiplied alpha: source + destination x (1 -
// source alpha), each product rounded as an 8-bit GPU rounds it; see blend_pixel). An opaque
// source pixel gives itself and a pixel of all zeros leaves the destination as it is, so
// only the pixels between those two are blended; and under a tile row that is opaque all
// along nothing is drawn at all.
//
// Group outlines are filled in software too: their edges lie on whole pixels. The marquee's
// dashes, and the outlines of groups too thin to have an inside or given with a negative
// size, are drawn through the platform library (drawOverlays), on the caller's thread, into
// the bands they reach.
#include <allegro5/allegro.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "editor/leveleditor.h"

// One pixel, bytes R, G, B, A in memory, premultiplied: `src` over `dst`.
uint32_t blend_pixel(uint32_t src, uint32_t dst);

class MapComposer {
 public:
  // Takes what the drawing reads: the sheets' and markers' pixels (read through the platform
  // library, so on the thread that owns them), the state of the solids overlay, the layers'
  // visibility, the group and marquee outlines and the ants' phase at `clockSeconds`. The
  // editor must not change while the composer is in use. False when a sheet's pixels cannot
  // be read.
  bool prepare(T_Leveleditor& editor, double clockSeconds);

  int width() const { return width_; }    // in pixels
  int height() const { return height_; }  // in pixels
  int mapRows() const { return mapRows_; }
  int tileSize() const { return tileSize_; }

  // Composes map rows [firstRow, endRow) into `out`: pixel rows of width() pixels, `pitch`
  // bytes apart, four bytes R, G, B, A a pixel, all zero on entry. Reads only memory that
  // prepare() took or the editor holds, so several threads may compose bands at once.
  void compose(int firstRow, int endRow, uint8_t* out, size_t pitch) const;

  // Whether an outline drawn by drawOverlays may reach map rows [firstRow, endRow).
  bool overlaysReach(int firstRow, int endRow) const;
  // Draws those outlines into the current target, which holds the picture's pixel rows from
  // firstRow x tileSize() down. Uses the platform library: on the thread that prepared.
  void drawOverlays(int firstRow) const;

 private:
  // A square or marker image: `stride` pixels a row; per row whether it is all zero, all
  // opaque or neither (RowKind).
  struct Image {
    const uint32_t* pixels = nullptr;
    int stride = 0;
    const uint8_t* rows = nullptr;
  };
  // One marker image as it is placed in the cell (scaled already).
  struct Marker {
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> rows;
    int x = 0, y = 0, width = 0, height = 0;
    bool shown() const { return width > 0 && height > 0; }
  };
  struct Sheet {
    std::vector<uint32_t> pixels;
    int width = 0;
    int perRow = 0;  // tiles a row
    int tileRows = 0;
    size_t firstTile = 0;  // index of its tile 0 among all sheets' tiles
  };

  // The image of tile `number` of sheet `sheet`; no pixels when nothing is drawn.
  Image tileImage(int number, int sheet) const;
  void composeCell(int column, int row, uint8_t* out, size_t pitch, Image* drawn,
                   bool* solids) const;
  void drawMarker(const Marker& marker, uint8_t* cell, size_t pitch) const;
  void fillGroups(int firstRow, int endRow, uint8_t* out, size_t pitch) const;
  static bool readMarker(ALLEGRO_BITMAP* image, int tileSize, Marker& out);

  T_Leveleditor* editor_ = nullptr;
  int tileSize_ = 0;
  int width_ = 0, height_ = 0;
  int columns_ = 0, mapRows_ = 0, layers_ = 0;
  std::vector<Sheet> sheets_;
  std::vector<uint8_t> tileRows_;  // per tile of every sheet, tileSize_ row kinds
  std::vector<char> visible_;
  // Solids overlay: shown at all, and which layers' flags count (wide maps: the chosen one).
  bool solidsShown_ = false;
  int solidsFirst_ = 0, solidsEnd_ = 0;
  Marker solid_, moved_;
  std::vector<T_Leveleditor::Group> groups_;       // filled in software
  std::vector<T_Leveleditor::Group> drawnGroups_;  // drawn by drawOverlays
  std::vector<T_Leveleditor::Segment> ants_;
  double clock_ = 0;
};
