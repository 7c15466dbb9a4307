#pragma once
// Settings file, command line and the recent-files list.
//
// The settings globals below start at their first-run values; read_settings() applies
// config.txt and parse_command_line() the options, which win for the run. Only the settings
// file itself, the tile size dialog and Load Tiles change the "save_" values that are written
// back at exit.
#include <string>
#include <vector>

extern int window_x;
extern int window_y;
extern int window_w;
extern int window_h;
extern bool window_maximized;
extern int save_tile_size;
extern int last_scale;
extern std::string tile_load_path;
extern std::string save_tile_load_path;
extern std::vector<std::string> recent_files;

// The path of `name` in the user's settings folder ("%s/%s" of the folder and the formatted
// name), creating the organisation and settings folders when missing. The result stays valid
// until the next call.
const char* getUserResource(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Applies config.txt at `path`; a file that cannot be opened leaves every setting alone, and so
// does a line whose value lies outside the range the setting needs.
void read_settings(const std::string& path);
// Writes every setting to `path` as the maps are written: the old file is replaced only by a
// complete new one. A failure is silently skipped.
void write_settings(const std::string& path);

// What the command line named, as positions in argv (-1 when not given).
struct CommandLine {
  int tilesArg = -1;
  int loadArg = -1;
};
// Scans argv[1] onwards; applies -tile_size and the format options directly. The scan stops at
// the first argument that does not begin with "-", which then names the map to open.
CommandLine parse_command_line(int argc, char** argv);

// Moves `path` to the front (or the end) of the recent list, keeping at most 10 entries.
void add_to_recent(std::string path, bool rebuildMenu, bool atEnd);
// Adds and removes the Open Recent menu items for the entries of recent_files.
void build_recent();
void destroy_recent();
