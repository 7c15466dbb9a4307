#pragma once
#include <string>
// The shell's commands that other parts of the program call.

// Sets the window title: "Tilvane", or "Tilvane - " and the editor's operating file name.
void setTitle();
// The window title setTitle() would set now.
std::string window_title();
