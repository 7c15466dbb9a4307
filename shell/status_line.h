#pragma once
#include <string>

// Pointer cell values before division by the scale (-1 while the pointer is off the map).
extern int levelX;
extern int levelY;

// The status line for the editor's current state, the modifier keys held and the pointer.
std::string build_status_line();
