#pragma once
// Pieces of the map drawing that tests and benchmarks reach directly. The callbacks
// themselves are declared in editor/leveleditor.h.
#include <allegro5/allegro_primitives.h>

#include <vector>

#include "editor/leveleditor.h"

// Line-list vertices of the marquee outline. Reused by every frame; it only ever grows.
extern std::vector<ALLEGRO_VERTEX> marquee_v;

// The marching ants' state at a clock reading: `phase` 0 to 3 moves the dashes by one pixel
// every quarter second; `firstWhite` is the colour of every segment's first dash.
struct AntsPhase {
  int phase;
  bool firstWhite;
};
AntsPhase ants_phase(double clockSeconds);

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
