#pragma once
// Pieces of the map drawing that tests and benchmarks reach directly. The callbacks
// themselves are declared in editor/leveleditor.h.
#include <allegro5/allegro_primitives.h>

#include <cstdint>
#include <vector>

#include "editor/leveleditor.h"

// Where a marker image (solid or moved cell) of imageWidth x imageHeight pixels lies in a map
// cell: its offset from the cell's top-left corner and its drawn size, in target pixels, for
// tiles of tileSize pixels shown at `scale`. The image is scaled by tileSize div 12 and by
// `scale` and centred on whole target pixels (an odd margin leaves the extra pixel right of
// and below it), so that every drawing path, through the display or into memory, covers the
// same pixels. Size 0 for tiles below 12 pixels.
struct MarkerPlacement {
  int x, y, width, height;
};
MarkerPlacement marker_placement(int imageWidth, int imageHeight, int tileSize, int scale);

// Line-list vertices of the marquee outline. Reused by every frame; it only ever grows.
extern std::vector<ALLEGRO_VERTEX> marquee_v;

// The marching ants' state at a clock reading: `phase` 0 to 3 moves the dashes by one pixel
// every quarter second; `firstWhite` is the colour of every segment's first dash.
struct AntsPhase {
  int phase;
  bool firstWhite;
};
AntsPhase ants_phase(double clockSeconds);

// What the last map drawing did with the marching ants: the cells whose marks it read for the
// outline, whether any of the outline lies in the view (`placed`), the line-list vertices it
// drew and the phase they were drawn in. The window reads it to know whether the next phase
// needs a frame.
struct MarqueeFrame {
  int64_t cellsRead = 0;
  bool placed = false;
  int vertices = 0;
  AntsPhase ants{0, false};
};
extern MarqueeFrame marquee_frame;

// While set, the map drawing places the ants (marquee_frame says whether any show) but leaves
// them undrawn. draw_placed_marquee() then draws the ants of the last map drawing, at any
// phase, where that drawing would have drawn them (its clip and transform): over a copy of the
// frame without them, a new phase needs no drawing of the map.
extern bool marquee_deferred;
void draw_placed_marquee(AntsPhase ants);

// The rectangle, in target pixels, that both ends of a dash must lie in (edges included).
struct AntsBounds {
  float left, top, right, bottom;
};

// Cuts `segments` (content pixels) into dashes for a cell of `cell` screen pixels, shifts
// them by (dx, dy) onto the target and writes the dashes inside `bounds` into `buffer` as
// line-list vertex pairs, from index 0. The buffer is first grown (never shrunk) to hold
// every dash of every segment. Returns the number of vertices written.
int build_marquee_vertices(const std::vector<T_Leveleditor::Segment>& segments, AntsPhase ants,
                           int cell, float dx, float dy, const AntsBounds& bounds,
                           std::vector<ALLEGRO_VERTEX>& buffer);

// The outlines the map drawing lays over the tiles, for the screenshot's renderer, which
// composes the tiles itself. Group outlines `thickness` pixels thick for cells of `cell`
// pixels, map pixel (0, 0) at target pixel (dx, dy).
void draw_group_outlines(const std::vector<T_Leveleditor::Group>& groups, int cell,
                         int thickness, int dx, int dy);
// The marquee outline from `segments` as the ants stand at `ants`: the dashes inside `bounds`,
// as one line list.
void draw_marquee_outline(const std::vector<T_Leveleditor::Segment>& segments, AntsPhase ants,
                          int cell, float dx, float dy, const AntsBounds& bounds);
// The outline the marquee shows: the floating block's, else the selection's, else none.
std::vector<T_Leveleditor::Segment> marquee_segments(const T_Leveleditor& editor);
