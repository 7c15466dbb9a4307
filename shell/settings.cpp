#include "shell/settings.h"

#include <allegro5/allegro.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "shell/general/file_io.h"
#include "shell/general/general.h"
#include "shell/general/menu_items.h"
#include "shell/general/native_ui.h"

int window_x = -1;
int window_y = -1;
int window_w = 1280;
int window_h = 800;
bool window_maximized = true;
int save_tile_size = -1;
int last_scale = 3;
std::string tile_load_path = ".";
std::string save_tile_load_path = ".";
std::vector<std::string> recent_files;

namespace {

constexpr size_t kMaxRecent = 10;
constexpr size_t kRecentCaptionLength = 100;

// The ranges a settings value must lie in; a line with a value outside its range is ignored,
// so the setting keeps its default. The window is never made smaller than its minimum (see
// create_window) nor larger than a display's largest drawable size; positions are X11's
// 16-bit coordinates; the tile size and the scale are those the dialog and the Scale menu
// offer.
constexpr int kMinPosition = -32768;
constexpr int kMaxPosition = 32767;
constexpr int kMinWindowWidth = 960;
constexpr int kMinWindowHeight = 540;
constexpr int kMaxWindowEdge = 16384;
constexpr int kMaxTileSize = 256;
constexpr int kMaxScale = 10;

bool within(int value, int low, int high) { return value >= low && value <= high; }

bool isFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates `path` and any missing folder above it (a fresh home may lack ~/.config).
void makeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (!isFolder(prefix)) mkdir(prefix.c_str(), 0755);
  }
  if (!isFolder(path)) mkdir(path.c_str(), 0755);
}

std::string vformat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return {};
  std::string out(static_cast<size_t>(length), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

void applySetting(const std::string& key, const std::string& value,
                  std::map<int, std::string>& recent) {
  int number = std::atoi(value.c_str());
  if (key == "window_x") {
    if (within(number, kMinPosition, kMaxPosition)) window_x = number;
  } else if (key == "window_y") {
    if (within(number, kMinPosition, kMaxPosition)) window_y = number;
  } else if (key == "window_w") {
    if (within(number, kMinWindowWidth, kMaxWindowEdge)) window_w = number;
  } else if (key == "window_h") {
    if (within(number, kMinWindowHeight, kMaxWindowEdge)) window_h = number;
  } else if (key == "window_maximized") {
    window_maximized = number == 1;
  } else if (key == "tile_size") {
    // -1: no tile size of the user's, each map format brings its own.
    if (number == -1 || within(number, 1, kMaxTileSize)) my_tile_size = save_tile_size = number;
    if (within(number, 1, kMaxTileSize)) General::tileSize = number;
  } else if (key == "last_scale") {
    if (within(number, 1, kMaxScale)) last_scale = General::scale = number;
  } else if (key == "tile_path") {
    if (!value.empty()) tile_load_path = save_tile_load_path = value;
  } else if (key.compare(0, 6, "recent") == 0) {
    if (!value.empty()) recent[std::atoi(key.c_str() + 6)] = value;
  }
}

}  // namespace

const char* getUserResource(const char* format, ...) {
  static std::string result;
  std::string folder;
  if (ALLEGRO_PATH* path = al_get_standard_path(ALLEGRO_USER_SETTINGS_PATH)) {
    folder = al_path_cstr(path, '/');
    al_destroy_path(path);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Failures are not reported: the path is returned anyway and its use will fail.
    makeFolders(folder);
  }
  va_list args;
  va_start(args, format);
  std::string name = vformat(format, args);
  va_end(args);
  result = folder + "/" + name;
  return result.c_str();
}

void read_settings(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return;
  std::map<int, std::string> recent;
  char buffer[1000];
  // A line longer than the buffer is read in pieces, each handled as a line of its own.
  while (std::fgets(buffer, sizeof buffer, file)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    // Files edited on Windows end their lines with CR LF; read them as text mode would.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    applySetting(line.substr(0, eq), line.substr(eq + 1), recent);
  }
  std::fclose(file);
  size_t taken = 0;
  for (const auto& [number, value] : recent) {
    if (taken++ == kMaxRecent) break;
    add_to_recent(value, false, true);
  }
}

void write_settings(const std::string& path) {
  std::string text;
  auto line = [&text](const std::string& key, const std::string& value) {
    text += key + "=" + value + "\n";
  };
  line("window_x", std::to_string(window_x));
  line("window_y", std::to_string(window_y));
  line("window_w", std::to_string(window_w));
  line("window_h", std::to_string(window_h));
  line("window_maximized", window_maximized ? "1" : "0");
  line("tile_size", std::to_string(save_tile_size));
  line("last_scale", std::to_string(last_scale));
  line("tile_path", save_tile_load_path);
  for (size_t i = 0; i < recent_files.size(); i++)
    line("recent" + std::to_string(i), recent_files[i]);
  // Written as the maps are, so that a failed write leaves the old file whole. A failure is
  // not reported: the program is on its way out.
  writeFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

CommandLine parse_command_line(int argc, char** argv) {
  CommandLine result;
  int i = 1;
  while (i < argc && argv[i][0] == '-') {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "-tile_size" || arg == "-tiles" || arg == "-load") {
      // An option whose value is missing ends the scan.
      if (!hasValue) break;
      if (arg == "-tile_size") {
        my_tile_size = std::atoi(argv[i + 1]);
        if (my_tile_size >= 1) General::tileSize = my_tile_size;
      } else if (arg == "-tiles") {
        result.tilesArg = i + 1;
      } else {
        result.loadArg = i + 1;
      }
      i += 2;
      continue;
    }
    if (arg == "-zt3") {
      command_line_level_type = 2;
    } else if (arg == "-zt2") {
      command_line_level_type = 3;
    } else if (arg == "-lk") {
      command_line_level_type = 4;
    } else if (arg == "-use-filename-based-level-types") {
      use_filename_based_level_types = true;
    }
    // Any other argument beginning with "-" is skipped.
    i++;
  }
  // The argument the scan stopped at, when it is not an option, is a map to open, as a file
  // manager passes it: later than any "-load", so it wins.
  if (i < argc && argv[i][0] != '-') result.loadArg = i;
  if (result.tilesArg >= 0) tile_load_path = argv[result.tilesArg];
  return result;
}

void add_to_recent(std::string path, bool rebuildMenu, bool atEnd) {
  if (rebuildMenu) destroy_recent();
  auto found = std::find(recent_files.begin(), recent_files.end(), path);
  if (found != recent_files.end()) recent_files.erase(found);
  if (atEnd)
    recent_files.push_back(std::move(path));
  else
    recent_files.insert(recent_files.begin(), std::move(path));
  if (recent_files.size() > kMaxRecent) recent_files.erase(recent_files.begin() + kMaxRecent);
  if (rebuildMenu) build_recent();
}

void build_recent() {
  for (size_t i = 0; i < recent_files.size(); i++) {
    const std::string& path = recent_files[i];
    std::string caption = path.size() > kRecentCaptionLength
                              ? path.substr(0, kRecentCaptionLength) + "..."
                              : path;
    native::ui().appendMenuItem(menu, FILE_OPEN_RECENT_ID, caption,
                                RECENT_FIRST_ID + static_cast<int>(i), 0);
  }
}

void destroy_recent() {
  for (size_t i = 0; i < recent_files.size(); i++)
    native::ui().removeFirstMenuItem(menu, FILE_OPEN_RECENT_ID);
}
