#pragma once
// The PNG of the whole map at one pixel per map pixel, for the screenshot and for --render:
// the picture MapComposer composes, made in bands of whole map rows by worker threads, each
// band filtered and deflated where it was made and written out in order as soon as the bands
// above it are. Only a few bands are under way at a time, so the memory taken stays small
// whatever the size of the map.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "editor/map_compose.h"

struct MapPictureWork {
  int threads = 1;  // worker threads; the calling thread only hands out and writes
  // Takes the file's next bytes; false stops the work.
  std::function<bool(const uint8_t*, size_t)> write;
  // Called on the calling thread, with the share of the bands written so far, at least every
  // `progressSeconds` while the work runs (and never while the calling thread waits longer).
  std::function<void(double)> progress;
  double progressSeconds = 1.0 / 30;
};

// Writes the PNG of `composer`'s picture; false when a band cannot be made or `write` fails.
// Runs the drawing of the marquee and of odd group outlines (through the platform library) on
// the calling thread, which must be the one that prepared the composer.
bool write_map_picture(const MapComposer& composer, const MapPictureWork& work);

// The processors this process may run on.
int available_cpus();
