#pragma once
#include <string>

// The path of a TrueType sans-serif font to stand in for Arial (normally Liberation Sans),
// found with fontconfig; empty when none is installed.
std::string find_ui_font_file();
